// Model names of the device types: shown in the camera log and opening the
// names of the capability sections of the settings file, so they hold only
// letters, digits and '-'.
#pragma once

#include <string>

namespace zvc {

// The model name of a device type; a type outside the known ones (the
// camera reports one byte) gets a name made from its number.
std::string DeviceModelName(int deviceType);

}  // namespace zvc
