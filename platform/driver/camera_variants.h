// What differs between the cameras of one device type with their firmware
// and FPGA versions, where the library and the camera behind the driver
// must agree: the library sets a camera up by these tables and the
// simulated camera behaves by them, so neither can drift from the other.
// Plain data, read at compile time by both sides.
#pragma once

#include <cstdint>

namespace zvc::camera {

// ---- EV76C560 windows: the 1600 x 1200 cameras (device types 64, 65, 83
// and 84) of these firmware versions hold a sub-sampled width or height in
// their size register as 4 less than the window they send.
inline constexpr int kSubsampledSizeHeldShortBy = 4;

constexpr bool HoldsSubsampledSizesShort(int deviceType, uint16_t firmware) {
  const bool wide = deviceType == 64 || deviceType == 65 || deviceType == 83 || deviceType == 84;
  return wide && (firmware == 0x0703 || firmware == 0x0720 || firmware == 0x0802 || firmware == 0x0803);
}

}  // namespace zvc::camera
