// The GPIO operations, on the FPGA's pins when the camera has them and on
// the USB controller's ports otherwise.
#include "ZVCApi.h"
#include "device/trigger/trigger_control.h"
#include "device/trigger/gpio_fpga.h"
#include "device/trigger/gpio_ports.h"

namespace zvc {

// The FPGA pins win when bmGpioNormal is set. Otherwise the controller ports need bmIo, and
// without either the call returns RET_NOTSUPPORT.
int TriggerControl::GpioSetDirection(uint8_t direction) {
  if (m_Cap.Has(CapField::bmGpioNormal)) return gpio_fpga::SetDirection(*this, direction);
  if (!m_Cap.Has(CapField::bmIo)) return RET_NOTSUPPORT;
  return gpio_ports::SetDirection(*this, direction);
}

int TriggerControl::GpioGetDirection(uint8_t* direction) {
  // A null pointer is refused before the capability checks, so it returns RET_PARAMERROR even on
  // cameras with no GPIO.
  if (direction == nullptr) return RET_PARAMERROR;
  if (m_Cap.Has(CapField::bmGpioNormal)) return gpio_fpga::GetDirection(*this, direction);
  if (!m_Cap.Has(CapField::bmIo)) return RET_NOTSUPPORT;
  return gpio_ports::GetDirection(*this, direction);
}

int TriggerControl::GpioSetStatus(uint8_t status) {
  if (m_Cap.Has(CapField::bmGpioNormal)) return gpio_fpga::SetStatus(*this, status);
  if (!m_Cap.Has(CapField::bmIo)) return RET_NOTSUPPORT;
  return gpio_ports::SetStatus(*this, status);
}

int TriggerControl::GpioGetStatus(uint8_t* status) {
  if (status == nullptr) return RET_PARAMERROR;
  // Goes through GpioInStatusGet, which reads the input level from the camera rather than the
  // cached register.
  if (m_Cap.Has(CapField::bmGpioNormal)) return GpioInStatusGet(status);
  if (!m_Cap.Has(CapField::bmIo)) return RET_NOTSUPPORT;
  return gpio_ports::GetStatus(*this, status);
}

}  // namespace zvc
