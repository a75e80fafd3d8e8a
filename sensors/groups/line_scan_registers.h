// Where the line-scan sensors keep their settings: ten registers per
// segment at segment x 16 + 1..10, three global registers, and their places
// in the sensor's register cache.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sensors/sensor.h"

namespace zvc::line_scan {

constexpr int kSegments = 4;
constexpr int kSegmentRegisters = 10;
constexpr uint8_t kReg112 = 112;  // exposure in lines
constexpr uint8_t kReg113 = 113;  // line period in lines
constexpr uint8_t kReg114 = 114;  // control: bit 0 a trigger mode is on, bit 8 the search runs
constexpr uint16_t kSearchBit = 0x100;

// The line period an exposure of `lines` needs: 90 lines more, at least 1058.
constexpr uint16_t LinePeriodFor(uint32_t lines) {
  return static_cast<uint16_t>(lines + 90 > 1058 ? lines + 90 : 1058);
}

// Cache fields: the segment registers segment by segment, then 112..114.
constexpr int kReg112Field = kSegments * kSegmentRegisters;
constexpr int kReg113Field = kReg112Field + 1;
constexpr int kReg114Field = kReg112Field + 2;

constexpr int FieldOf(int segment, int r) { return segment * kSegmentRegisters + (r - 1); }
constexpr uint8_t Address(int segment, int r) { return static_cast<uint8_t>(segment * 16 + r); }
constexpr int SegmentOf(uint8_t address) { return address >> 4; }
constexpr int RegisterOf(uint8_t address) { return address & 0xF; }

// The cache field of a register, or -1 for an address the sensors lack.
constexpr int FieldOfAddress(uint8_t address) {
  if (address >= kReg112 && address <= kReg114) return kReg112Field + (address - kReg112);
  const int segment = SegmentOf(address), r = RegisterOf(address);
  if (segment >= kSegments || r < 1 || r > kSegmentRegisters) return -1;
  return FieldOf(segment, r);
}

// The segment count, kept with the capture road, whose raw chain reads it too.
inline int SegmentCount(const Sensor& d) { return d.Host().LineScanSegmentCount(); }

inline uint32_t Cached(const Sensor& d, int segment, int r) {
  return d.Registers().field[static_cast<size_t>(FieldOf(segment, r))];
}

}  // namespace zvc::line_scan
