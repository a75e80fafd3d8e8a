// Rules the sensor groups share when they fit a requested window to the
// sensor: address modes and their divisors, alignment, and the largest
// multi-frame count one read may carry.
#pragma once

#include <cstdint>

#include "device/capability.h"
#include "sensors/sensor_state.h"

namespace zvc {

constexpr int kAddressModeCount = 6;  // 0 full, 1 skip 2, 2 skip 3, 3 skip 4, 4 skip 8, 5 (divides by 6)

constexpr bool AddressModeInRange(int mode) { return mode >= 0 && mode < kAddressModeCount; }

// The divisor of an address mode; 0 for a mode outside 0..5.
constexpr int AddressModeDivisor(int mode) {
  constexpr int kDivisors[kAddressModeCount] = {1, 2, 3, 4, 8, 6};
  return AddressModeInRange(mode) ? kDivisors[mode] : 0;
}

// Skip modes 1..4 need their capability bit; other modes need none.
inline bool AddressModeAllowed(const DeviceCapability& cap, int mode) {
  switch (mode) {
    case 1: return cap.Has(CapField::bmSkip2);
    case 2: return cap.Has(CapField::bmSkip3);
    case 3: return cap.Has(CapField::bmSkip4);
    case 4: return cap.Has(CapField::bmSkip8);
    default: return true;
  }
}

constexpr int32_t AlignDown(int32_t value, int32_t step) {
  const int32_t r = value % step;
  return r < 0 ? value - r - step : value - r;
}
// Up to the next multiple; a value whose multiple would not fit stays at
// the largest one that does.
constexpr int32_t AlignUp(int32_t value, int32_t step) {
  const int64_t r = ((int64_t{value} % step) + step) % step;
  const int64_t up = r == 0 ? value : int64_t{value} + (step - r);
  return up > INT32_MAX ? AlignDown(INT32_MAX, step) : static_cast<int32_t>(up);
}

// Sizes into the geometry's range, then the starts moved (not below 0) so
// that the window stays on the sensor.
inline void ClampWindow(const SensorGeometry& g, int32_t& colStart, int32_t& rowStart, int32_t& width,
                        int32_t& height) {
  width = width < g.minWidth ? g.minWidth : (width > g.maxWidth ? g.maxWidth : width);
  height = height < g.minHeight ? g.minHeight : (height > g.maxHeight ? g.maxHeight : height);
  colStart = colStart > g.maxWidth - width ? g.maxWidth - width : colStart;
  rowStart = rowStart > g.maxHeight - height ? g.maxHeight - height : rowStart;
  if (colStart < 0) colStart = 0;
  if (rowStart < 0) rowStart = 0;
}

// The camera's frame buffer holds 16 MiB: a read of more frames than fit is
// cut to what fits (and to 16 bits); 0 frames mean one.
constexpr uint32_t kFrameBufferBytes = 0x1000000;
inline uint16_t LimitMultiFrames(uint16_t count, uint64_t frameBytes) {
  const uint64_t largest = frameBytes == 0 ? 0xFFFF : kFrameBufferBytes / frameBytes;
  if (count > largest) count = static_cast<uint16_t>(largest > 0xFFFF ? 0xFFFF : largest);
  return count == 0 ? 1 : count;
}
// The same for a window of width x height read with the divisor of its
// address mode, in 8- or 16-bit samples.
inline uint16_t LimitMultiFrames(uint16_t count, int32_t width, int32_t height, int divisor, bool sixteenBit) {
  const int64_t w = width / divisor, h = height / divisor;
  return LimitMultiFrames(count, w > 0 && h > 0 ? static_cast<uint64_t>(w * h) * (sixteenBit ? 2 : 1) : 0);
}

}  // namespace zvc
