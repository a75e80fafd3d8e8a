// What differs between the cameras of one device type with their firmware
// and FPGA versions, where the library and the camera behind the driver
// must agree: the library sets a camera up by these tables and the
// simulated camera behaves by them, so neither can drift from the other.
// Plain data, read at compile time by both sides.
#pragma once

#include <cstdint>

namespace zvc::camera {

// Version words: major in the high byte, minor in the low byte.
struct VersionRange {
  uint16_t first, last;
  constexpr bool Has(uint16_t version) const { return version >= first && version <= last; }
};
inline constexpr VersionRange kEveryVersion{0x0000, 0xFFFF};
constexpr VersionRange FromVersion(int major, int minor) { return {static_cast<uint16_t>(major << 8 | minor), 0xFFFF}; }
constexpr VersionRange MajorVersion(int major) {
  return {static_cast<uint16_t>(major << 8), static_cast<uint16_t>(major << 8 | 0xFF)};
}

// ---- Bayer phase of the sensor: 0 BGGR, 1 GRBG, 2 RGGB, 3 GBRG.
//
// Later generations of these device types mount their colour sensor with
// another phase than the first, and the FPGA version tells them apart. The
// library reads that version only from firmware that reports it, so a
// generation is told by it only there: type 52 from firmware 2.0 on, while
// types 10 and 35, whose firmware never reports it, keep their first phase
// throughout. The first phase is the one of the device type's sensor word.
struct BayerPhaseVariant {
  uint8_t deviceType;
  VersionRange firmware, fpga;
  uint8_t phase;
};

inline constexpr BayerPhaseVariant kBayerPhaseVariants[] = {
    {3, kEveryVersion, FromVersion(1, 0), 2},  {7, kEveryVersion, FromVersion(1, 0), 2},
    {25, kEveryVersion, MajorVersion(1), 1},   {25, kEveryVersion, FromVersion(2, 0), 2},
    {26, kEveryVersion, FromVersion(1, 0), 2}, {27, kEveryVersion, FromVersion(1, 0), 2},
    {36, kEveryVersion, FromVersion(1, 0), 3}, {52, FromVersion(2, 0), FromVersion(1, 0), 2},
    {58, kEveryVersion, FromVersion(1, 0), 3}, {62, kEveryVersion, FromVersion(1, 0), 2},
    {64, kEveryVersion, FromVersion(1, 0), 3},
};

// The phase of a later generation at these versions, or -1 where the
// device type's first phase holds.
constexpr int LaterBayerPhase(int deviceType, uint16_t firmware, uint16_t fpga) {
  for (const BayerPhaseVariant& v : kBayerPhaseVariants) {
    if (v.deviceType == deviceType && v.firmware.Has(firmware) && v.fpga.Has(fpga)) return v.phase;
  }
  return -1;
}

// ---- The EEPROM chip a camera carries: 0 (8 KiB), 1 (256 KiB) or 2
// (16 KiB). The library's presets name it too (the EEPROM type of the
// hardware word) and are checked against this table when they compile.
// The first row that holds names the chip; device types in no row carry
// chip 0.
struct EepromChipRow {
  uint8_t firstType, lastType;
  VersionRange firmware;
  uint8_t chip;
};

inline constexpr EepromChipRow kEepromChips[] = {
    {46, 48, {0x0203, 0x0203}, 0},  {50, 50, {0x0203, 0x0203}, 0},  // firmware 2.3 of the CCD cameras
    {46, 48, kEveryVersion, 2},     {50, 50, kEveryVersion, 2},     {8, 9, FromVersion(2, 0), 2},
    {11, 11, FromVersion(2, 0), 2}, {17, 18, kEveryVersion, 2},     {32, 32, kEveryVersion, 2},
    {39, 42, kEveryVersion, 2},     {66, 67, kEveryVersion, 2},     {79, 80, kEveryVersion, 2},
    {25, 25, FromVersion(3, 0), 2}, {27, 27, FromVersion(2, 0), 2}, {36, 37, FromVersion(2, 0), 2},
    {49, 49, FromVersion(2, 0), 2}, {51, 51, FromVersion(2, 0), 2}, {52, 59, kEveryVersion, 1},
    {62, 65, kEveryVersion, 1},     {74, 74, kEveryVersion, 1},     {86, 89, kEveryVersion, 1},
    {92, 104, kEveryVersion, 1},    {106, 109, kEveryVersion, 1},   {111, 123, kEveryVersion, 1},
    {131, 131, kEveryVersion, 1},   {68, 68, kEveryVersion, 2},     {72, 73, kEveryVersion, 1},
    {76, 76, kEveryVersion, 2},     {90, 91, kEveryVersion, 2},     {105, 105, FromVersion(2, 0), 1},
};

constexpr int EepromChipOf(int deviceType, uint16_t firmware) {
  for (const EepromChipRow& row : kEepromChips) {
    if (deviceType >= row.firstType && deviceType <= row.lastType && row.firmware.Has(firmware)) return row.chip;
  }
  return 0;
}

// ---- EV76C560 windows: the 1600 x 1200 cameras (device types 64, 65, 83
// and 84) of these firmware versions hold a sub-sampled width or height in
// their size register as 4 less than the window they send.
inline constexpr int kSubsampledSizeHeldShortBy = 4;

constexpr bool HoldsSubsampledSizesShort(int deviceType, uint16_t firmware) {
  const bool wide = deviceType == 64 || deviceType == 65 || deviceType == 83 || deviceType == 84;
  return wide && (firmware == 0x0703 || firmware == 0x0720 || firmware == 0x0802 || firmware == 0x0803);
}

}  // namespace zvc::camera
