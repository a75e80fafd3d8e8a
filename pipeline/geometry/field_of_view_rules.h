// Deriving a field-of-view record from its window: the delivered width is
// the column size over the column mode's divisor, the height the row size
// over the row mode's divisor times the frames of one read, and the bytes
// double with 16-bit samples.
#pragma once

#include <cstdint>

#include "pipeline/geometry/field_of_view.h"

namespace zvc {

FieldOfView DeriveFieldOfView(int32_t colStart, int32_t rowStart, int32_t colSize, int32_t rowSize, int32_t colMode,
                              int32_t rowMode, uint16_t multiFrames, bool sixteenBit);
// The six values the sensor is programmed with (starts, sizes, modes) agree.
bool SameWindow(const FieldOfView& a, const FieldOfView& b);

}  // namespace zvc
