// The capability query behind ZVC_QueryFunction: one answer per function id.
#pragma once

#include <cstdint>

#include "device/capability/capability.h"

namespace zvc {

// Function ids 0 .. kLastQueryFunction.
inline constexpr int kLastQueryFunction = 57;

// Sets *info to the answer for the function id and answers 1. A null info
// answers -1; an id outside 0..57 stores 0 and answers -1. The FPGA version
// answers whether the camera has an FPGA; the IO_MODE register value gives
// the input mode (bits 0-1) of general-purpose input/output cameras.
int QueryCapability(const DeviceCapability& cap, uint16_t fpgaVersion, uint16_t ioMode, int function, int* info);

}  // namespace zvc
