// Grey members: the mean of each 2 x 2 window of the mosaic, whatever the
// pattern.
#pragma once

#include <cstdint>

#include "demosaic/cfa_layout.h"

namespace zvc::demosaic {

// The 8-bit plain and _Flip members repeat the last computed value over the
// two last columns, the mirrored ones over the last column; the last row
// repeats the row above. Needs w >= 4 unless mirrored.
int Grey8(const uint8_t* raw, int w, int h, uint8_t* out, Layout layout);

// As Grey8, but every direction repeats over the last column only.
int Grey16(const uint16_t* raw, int w, int h, uint16_t* out, Layout layout);

}  // namespace zvc::demosaic
