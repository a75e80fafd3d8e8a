// The snap button: the FPGA's input pin, or a line of the USB controller
// that the button pulls low.
#include "ZVCApi.h"
#include "device/trigger/trigger_control.h"
#include "device/trigger/gpio_fpga.h"
#include "device/trigger/gpio_port_layout.h"

namespace zvc {

namespace {
int ReadPressed(TriggerControl& device, uint8_t portSfr, int pin, int* pressed) {
  uint8_t levels = 0;
  const int ret = device.Host().VendorCmd_RdFx2Sfr(portSfr, &levels);
  if (ret == RET_SUCCESS) *pressed = (levels & (1u << pin)) == 0 ? 1 : 0;
  return ret;
}

int SnapOnLowestGpioPin(TriggerControl& device, int* pressed) {
  if (!device.Cap().Has(CapField::bmSnapIo0)) return RET_NOTSUPPORT;
  const GpioPortLayout* layout = FirstGpioPortLayout(device.Cap(), true);
  if (layout == nullptr) {
    *pressed = 0;  // no pin to read: a button that is not there is not pressed
    return RET_SUCCESS;
  }
  return ReadPressed(device, layout->levelSfr, layout->snapPin, pressed);
}
}  // namespace

int TriggerControl::SnapButtonStatus(int* pressed) {
  if (pressed == nullptr) return RET_PARAMERROR;
  if (m_Cap.Has(CapField::bmGpioNormal)) {
    if (!gpio_fpga::InputPinIsInput(*this)) return RET_ILLEGALOPERATION;
    uint8_t status = 0;
    const int ret = GpioInStatusGet(&status);
    if (ret != RET_SUCCESS) return ret;
    *pressed = status & 0x01;
    return RET_SUCCESS;
  }
  // The first input the camera has answers.
  int ret = m_Cap.Has(CapField::bmSnapPC2) ? ReadPressed(*this, fx2::kPortC, 2, pressed) : RET_NOTSUPPORT;
  if (ret == RET_SUCCESS) return ret;
  ret = m_Cap.Has(CapField::bmSnapPA1) ? ReadPressed(*this, fx2::kPortA, 1, pressed) : RET_NOTSUPPORT;
  if (ret == RET_SUCCESS) return ret;
  return SnapOnLowestGpioPin(*this, pressed);
}

}  // namespace zvc
