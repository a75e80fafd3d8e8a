// Controller-port GPIO: directions go to the port's output-enable register
// and levels to the port register, shifted to where the layout's pins start.
#include "device/trigger/gpio_ports.h"

#include "ZVCApi.h"
#include "device/trigger/trigger_control.h"
#include "device/trigger/gpio_port_layout.h"

namespace zvc::gpio_ports {

namespace {
// Reads one register and shifts the layout's pins down to bit 0.
int ReadShifted(TriggerControl& device, uint8_t sfr, uint8_t shift, uint8_t* value) {
  uint8_t raw = 0;
  const int ret = device.Host().VendorCmd_RdFx2Sfr(sfr, &raw);
  if (ret == RET_SUCCESS) *value = static_cast<uint8_t>(raw >> shift);
  return ret;
}
}  // namespace

int SetDirection(TriggerControl& device, uint8_t direction) {
  // Every layout the camera has is written; the shift carries over from one
  // layout to the next, as the camera's firmware expects.
  int ret = RET_SUCCESS;
  unsigned shifted = direction;
  for (const GpioPortLayout& layout : kGpioPortLayouts) {
    if (!device.Cap().Has(layout.layout)) continue;
    shifted <<= ShiftOf(layout, device.Cap());
    ret = device.Host().VendorCmd_WrFx2Sfr(layout.directionSfr, static_cast<uint8_t>(shifted));
  }
  return ret;
}

int GetDirection(TriggerControl& device, uint8_t* direction) {
  *direction = 0;
  const GpioPortLayout* layout = FirstGpioPortLayout(device.Cap(), true);
  if (layout == nullptr) return RET_SUCCESS;
  return ReadShifted(device, layout->directionSfr, ShiftOf(*layout, device.Cap()), direction);
}

int SetStatus(TriggerControl& device, uint8_t status) {
  const GpioPortLayout* layout = FirstGpioPortLayout(device.Cap(), true);
  if (layout == nullptr) return RET_SUCCESS;
  return device.Host().VendorCmd_WrFx2Sfr(layout->levelSfr,
                                          static_cast<uint8_t>(status << ShiftOf(*layout, device.Cap())));
}

int GetStatus(TriggerControl& device, uint8_t* status) {
  *status = 0;
  int ret = RET_SUCCESS;
  if (const GpioPortLayout* layout = FirstGpioPortLayout(device.Cap(), false)) {
    ret = ReadShifted(device, layout->levelSfr, ShiftOf(*layout, device.Cap()), status);
    if (ret != RET_SUCCESS) return ret;
  }
  // The single pin of bmPD6 is what the status reports when it is there.
  if (device.Cap().Has(CapField::bmPD6)) ret = ReadShifted(device, fx2::kPortD, 6, status);
  return ret;
}

}  // namespace zvc::gpio_ports
