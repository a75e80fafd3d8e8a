// The capability sections of the settings file: the keys a user may edit to
// override the presets, and the write-back that shows the values in use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "device/capability/capability.h"
#include "platform/private_profile.h"

namespace zvc {

class CIni;

// Pixel clocks the settings file may give: anything else would make the
// clock period (1 / (MHz x 1000)) infinite, zero or meaningless.
inline constexpr float kMinPixelClockMHz = 0.001f;
inline constexpr float kMaxPixelClockMHz = 100000.0f;

// "<model>_<major>.<minor>_CAP_BASE" with the firmware version, or
// "<model>_<major>.<minor>_CAP_FPGA" with the FPGA version.
std::string CapabilitySectionName(int deviceType, uint16_t version, CapSection section);

// "%0.3f" whatever the process locale.
std::string FormatPixelClock(float mhz);
// The clock a settings value gives (leading number, whatever follows it), or
// nothing when it is not a number inside the accepted range.
std::optional<float> ParsePixelClock(const std::string& text);

// Applies the keys of one section that are present to the record, in key
// order: "_CAP_BASE" starts with "fPixClkMHz". A key that is absent keeps
// the value. Answers false when "fPixClkMHz" held no usable clock; the clock
// is then kept and *rejectedClock gets the value's text.
bool ApplyCapabilityOverrides(const platform::PrivateProfile& ini, const std::string& sectionName, CapSection section,
                              DeviceCapability& cap, std::string* rejectedClock);

// Writes every key of one section with the record's values, in key order.
// False when a write failed.
bool WriteCapabilitySection(const CIni& ini, const std::string& sectionName, CapSection section,
                            const DeviceCapability& cap);

}  // namespace zvc
