// GPIO on the USB controller's ports, for cameras with bmIo and no FPGA GPIO.
#pragma once

#include <cstdint>

namespace zvc {

class TriggerControl;

namespace gpio_ports {
int SetDirection(TriggerControl& device, uint8_t direction);
int GetDirection(TriggerControl& device, uint8_t* direction);
int SetStatus(TriggerControl& device, uint8_t status);
int GetStatus(TriggerControl& device, uint8_t* status);
}  // namespace gpio_ports

}  // namespace zvc
