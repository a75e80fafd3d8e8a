// The capability dump written to the camera log at construction.
#pragma once

#include <string>
#include <vector>

#include "device/capability/capability.h"

namespace zvc {

// The lines of the dump: the sensor, hardware and FPGA blocks, each between
// its opening and closing line, one "ZVCAPI::key:   value" line per field.
std::vector<std::string> CapabilityDumpLines(const DeviceCapability& cap);

}  // namespace zvc
