// The two GPIO pins of FPGA cameras (bmGpioNormal): pin 0 the input, pin 1
// the output, set up in register 29 and driven through register 30.
#pragma once

#include <cstdint>

namespace zvc {

class TriggerControl;

namespace gpio_fpga {
// Direction byte: bit 0 = pin 0 is an output, bit 1 = pin 1 is an output.
int SetDirection(TriggerControl& device, uint8_t direction);
int GetDirection(const TriggerControl& device, uint8_t* direction);
// Status byte bit 1 is the output level; -6 unless pin 1 is a general output.
int SetStatus(TriggerControl& device, uint8_t status);
bool InputPinIsInput(const TriggerControl& device);
}  // namespace gpio_fpga

}  // namespace zvc
