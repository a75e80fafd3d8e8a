// The strobe output of the cameras whose FPGA drives it (FPGA register 29,
// `IoMode`): bits 8-9 select the output, 0 on and 3 off; bit 14 inverts it.
#pragma once

#include <cstdint>

#include "sensors/sensor.h"

namespace zvc {

namespace io_mode {
constexpr uint16_t kStrobeSelectBits = 0x0300;
constexpr uint16_t kStrobeInvertBit = 0x4000;
}  // namespace io_mode

inline int IoModeStrobeEnableSet(Sensor& d, bool on) {
  return d.Host().Fpga_UpdateRelateRegBits(fpga::kIoMode, io_mode::kStrobeSelectBits,
                                           on ? 0 : io_mode::kStrobeSelectBits);
}
inline bool IoModeStrobeEnabled(const Sensor& d) { return (d.FpgaShadow().IoMode & io_mode::kStrobeSelectBits) == 0; }

inline int IoModeStrobeInvertSet(Sensor& d, bool on) {
  return d.Host().Fpga_UpdateRelateRegBits(fpga::kIoMode, io_mode::kStrobeInvertBit,
                                           on ? io_mode::kStrobeInvertBit : 0);
}
inline bool IoModeStrobeInverted(const Sensor& d) { return (d.FpgaShadow().IoMode & io_mode::kStrobeInvertBit) != 0; }

}  // namespace zvc
