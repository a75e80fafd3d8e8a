// The capability presets compiled into the library: what a camera can do,
// chosen by its device type, firmware version and FPGA version.
#pragma once

#include <cstdint>

#include "device/capability/capability.h"
#include "support/build_profile.h"

namespace zvc {

// Pixel clock of a device type that has no preset and no clock in the
// settings file, so that no clock period is ever derived from zero.
inline constexpr float kDefaultPixelClockMHz = 48.0f;

// True for the device types that have presets (the others keep zero words).
bool HasCapabilityPreset(int deviceType, const BuildProfile& profile = kBuild);

// Base stage: zeroes the record, then fills the sensor, hardware and
// firmware words and the pixel clock for the device type and firmware.
void ApplyBasePreset(DeviceCapability& cap, int deviceType, uint16_t firmwareVersion,
                     const BuildProfile& profile = kBuild);

// FPGA stage, after the base stage and its settings: fills the FPGA word and
// applies the pixel clocks and Bayer phases that depend on the FPGA version.
void ApplyFpgaPreset(DeviceCapability& cap, int deviceType, uint16_t firmwareVersion, uint16_t fpgaVersion,
                     const BuildProfile& profile = kBuild);

// The clock period from the pixel clock, and the FPGA clock. The pixel clock
// must be positive (the presets and the settings file guarantee it).
void DeriveClocks(DeviceCapability& cap, uint16_t fpgaVersion);

}  // namespace zvc
