// Rules the sensor groups share when they fit a requested window to the
// sensor: the address modes a camera allows (their divisors belong to the
// field-of-view record), alignment, and the largest multi-frame count one
// read may carry.
#pragma once

#include <cstdint>

#include "ZVCApi.h"
#include "device/capability/capability.h"
#include "pipeline/geometry/field_of_view.h"

namespace zvc {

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

// A sensor that reads every row and column of its window whatever the
// modes can deliver none of them but full resolution: the capture record
// would take a skipped frame's size from a frame that comes whole, and a
// capture would answer 1 with the top of the window. Any other mode is
// refused (-3), a skip mode without its capability bit as well.
inline int FullResolutionOnly(int colMode, int rowMode) {
  return colMode == 0 && rowMode == 0 ? RET_SUCCESS : RET_NOTSUPPORT;
}

// The nearest multiple of step (> 0) at or below / at or above value, kept
// inside the int range (a caller's INT_MIN or INT_MAX stays representable).
constexpr int32_t ClampToInt32(int64_t value) {
  return value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}
constexpr int32_t AlignDown(int32_t value, int32_t step) {
  const int64_t r = int64_t{value} % step;
  return ClampToInt32(r < 0 ? int64_t{value} - r - step : int64_t{value} - r);
}
constexpr int32_t AlignUp(int32_t value, int32_t step) {
  const int64_t r = int64_t{value} % step;
  return ClampToInt32(r > 0 ? int64_t{value} - r + step : int64_t{value} - r);
}

// The camera's frame buffer holds 16 MiB: a read of more frames than fit is
// cut to what fits (and to 16 bits); 0 frames mean one.
constexpr uint32_t kFrameBufferBytes = 0x1000000;
inline uint16_t LimitMultiFrames(uint16_t count, uint64_t frameBytes) {
  const uint64_t largest = frameBytes == 0 ? 0xFFFF : kFrameBufferBytes / frameBytes;
  if (count > largest) count = static_cast<uint16_t>(largest > 0xFFFF ? 0xFFFF : largest);
  return count == 0 ? 1 : count;
}

}  // namespace zvc
