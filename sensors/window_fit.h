// Fitting a requested window to sensors that skip rows and columns (address
// modes 0..4: every row or column, every 2nd, 3rd, 4th, 8th), and the test a
// window must pass before it is programmed.
#pragma once

#include <cstdint>

#include "sensors/sensor_group.h"
#include "sensors/sensor_state.h"

namespace zvc {

struct SkipWindowRule {
  bool rowModeNeedsCapability;  // a row skip needs its capability bit as the column skip does
  bool evenStarts;              // the sensor starts its window on even rows and columns
};

// Column mode or row mode above 4: -1; a skip without its capability: -3.
// Otherwise the starts are made even where the rule says so, the width is
// cut to a multiple of 4, 8, 12, 16, 32 and the height to one of 1, 2, 3, 4,
// 8 by mode, both are rounded up to even and clamped into the geometry, the
// starts are kept inside it, and the multi-frame count (when given) is
// limited to what one read of the skipped frames may carry. A window that
// ends up too small to deliver a column or a row in its modes is refused
// (-1).
int FitSkipWindow(const Sensor& sensor, SensorWindow& window, uint16_t* multiFrames, SkipWindowRule rule);

// The width cut to a multiple of 4, 8, 12, 16 or 32 for column modes 0 to 4
// and the height to a multiple of the row mode's divisor (modes 0..4).
void CutSizesToModes(SensorWindow& window);

// Bytes of one sample as the camera transfers them (2 with 16-bit transfer).
uint32_t TransferBytesPerSample(const Sensor& sensor);

// Sizes into the geometry's range, then the starts moved back (not below 0)
// so that the window stays on the sensor.
void ClampToGeometry(const SensorGeometry& geometry, SensorWindow& window);

// A multi-frame count limited to what one read of frames of width x height
// delivered samples may carry (see LimitMultiFrames).
uint16_t LimitFramesOfSize(const Sensor& sensor, uint16_t count, int32_t width, int32_t height);

// Whether the window's modes (0..5) leave at least one column and one row
// of it to deliver.
bool DeliversPixels(const SensorWindow& window);

// Whether a window can be programmed as it stands: starts not negative,
// sizes within the geometry's limits, the window inside the largest one,
// both modes 0..4 and something to deliver in them.
bool WindowInsideGeometry(const SensorGeometry& geometry, const SensorWindow& window);

}  // namespace zvc
