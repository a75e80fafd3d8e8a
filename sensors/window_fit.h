// Steps the sensor groups' window checks share: which address modes a
// sensor takes, sizes cut to what a mode reads whole, the window kept on
// the sensor, and the frames one read may carry.
#pragma once

#include <cstdint>

#include "sensors/sensor_group.h"
#include "sensors/sensor_state.h"

namespace zvc {

class CDevice;

// -1 for a column mode (and, with `rowModeChecked`, a row mode) outside
// 0..4, whose divisor these sensors do not have; -3 for a skip mode the
// sensor lacks (the row mode tested only with `rowSkipTested`); else 1.
int CheckSkipModes(const CDevice& device, const SensorWindow& w, bool rowModeChecked, bool rowSkipTested);

// The width lowered to a multiple of 4, 8, 12, 16 or 32 for column modes 0
// to 4 and the height to a multiple of the row mode's divisor. Modes 0..4.
void CutSizesToModes(SensorWindow& w);

// What the sensors that read their window by modes do after the mode
// check: sizes cut to the modes and made even, the window kept on the
// sensor, and the frames of one read counted at the delivered size.
void FitSizesToModes(const CDevice& device, SensorWindow& w, uint16_t* frames);

// Sizes clamped to the geometry, then each start at least 0 and moved
// back so that the window ends on the sensor.
void KeepWindowOnSensor(SensorWindow& w, const SensorGeometry& g);

// Limits the frames of one read to what the camera's frame buffer holds,
// counting the frame as delivered (sizes over the mode divisors) when
// `divided`, else as the whole window; 0 frames mean one. Null: nothing.
void LimitReadFrames(const CDevice& device, const SensorWindow& w, bool divided, uint16_t* frames);

}  // namespace zvc
