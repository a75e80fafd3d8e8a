// Where the GPIO pins of cameras without FPGA GPIO sit on the USB
// controller's ports: one row per hardware layout bit, in the order the
// layouts are tried.
#pragma once

#include <cstdint>

#include "device/capability/capability.h"

namespace zvc {

struct GpioPortLayout {
  CapField layout;
  uint8_t directionSfr;   // output-enable register of the port
  uint8_t levelSfr;       // the port register
  uint8_t shift;          // of the first GPIO pin
  uint8_t shiftWithSnap;  // when the snap input takes the lowest pin
  uint8_t snapPin;        // the lowest pin of the layout (the snap input with bmSnapIo0)
};

namespace fx2 {
constexpr uint8_t kPortA = 0x80;
constexpr uint8_t kPortC = 0xA0;
constexpr uint8_t kPortD = 0xB0;
constexpr uint8_t kPortE = 0xB1;
constexpr uint8_t kOutputEnableD = 0xB5;
constexpr uint8_t kOutputEnableE = 0xB6;
}  // namespace fx2

// bmPD6 comes last: its single pin is never the first choice.
inline constexpr GpioPortLayout kGpioPortLayouts[] = {
    {CapField::bmPD0_7, fx2::kOutputEnableD, fx2::kPortD, 0, 1, 0},
    {CapField::bmPD2_3, fx2::kOutputEnableD, fx2::kPortD, 2, 3, 2},
    {CapField::bmPD0_3, fx2::kOutputEnableD, fx2::kPortD, 0, 1, 0},
    {CapField::bmPE0_3, fx2::kOutputEnableE, fx2::kPortE, 0, 1, 0},
    {CapField::bmPD2_5, fx2::kOutputEnableD, fx2::kPortD, 2, 3, 2},
    {CapField::bmPD2_7, fx2::kOutputEnableD, fx2::kPortD, 2, 3, 2},
    {CapField::bmPD6, fx2::kOutputEnableD, fx2::kPortD, 6, 6, 6},
};

inline uint8_t ShiftOf(const GpioPortLayout& layout, const DeviceCapability& cap) {
  return cap.Has(CapField::bmSnapIo0) ? layout.shiftWithSnap : layout.shift;
}

// The first layout the camera has, bmPD6 included or not; null for none.
inline const GpioPortLayout* FirstGpioPortLayout(const DeviceCapability& cap, bool includePD6) {
  for (const GpioPortLayout& layout : kGpioPortLayouts) {
    if (layout.layout == CapField::bmPD6 && !includePD6) continue;
    if (cap.Has(layout.layout)) return &layout;
  }
  return nullptr;
}

}  // namespace zvc
