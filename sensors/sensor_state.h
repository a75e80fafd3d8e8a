// What the Sensor keeps besides its exposures and flags: the geometry the group
// gives and the register cache (see sensor_register_cache.h).
#pragma once

#include <cstdint>

#include "sensors/sensor_register_cache.h"

namespace zvc {

// Offsets of the first visible pixel and the smallest and largest window.
struct SensorGeometry {
  int32_t colOffset = 0;
  int32_t rowOffset = 0;
  int32_t minWidth = 0;
  int32_t minHeight = 0;
  int32_t maxWidth = 0;
  int32_t maxHeight = 0;
};

}  // namespace zvc
