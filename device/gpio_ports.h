// GPIO on the USB controller's ports, for cameras with bmIo and no FPGA GPIO.
#pragma once

#include <cstdint>

namespace zvc {

class CDevice;

namespace gpio_ports {
int SetDirection(CDevice& device, uint8_t direction);
int GetDirection(CDevice& device, uint8_t* direction);
int SetStatus(CDevice& device, uint8_t status);
int GetStatus(CDevice& device, uint8_t* status);
}  // namespace gpio_ports

}  // namespace zvc
