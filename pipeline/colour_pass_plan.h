// The colour steps as the vector forms of the sweep (colour_pass_avx2.h,
// colour_pass_avx512.h) take them: the white balance as its gains (its
// tables computed, not looked up), or the table steps composed into one
// table per byte of the pixel, widened to 32 bits and looked up by gathers.
#pragma once

#include <cstdint>

namespace zvc {

struct ColourPassPlan {
  const float* gains = nullptr;   // by byte of the pixel, or null; never with tables
  const int32_t* tables[3] = {};  // by byte of the pixel, or all null
  const float* matrix = nullptr;  // rows R', G', B'; columns R, G, B; or null
  int redByte = 2;                // the byte of red (blue is the other end)
  int saturationFactor = -1;      // saturation + 128 (0..255), or -1 for none
};

}  // namespace zvc
