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

// floor((128 x sum + factor x (2c - sum) + 128) / 256), the saturation of
// channel c with sum = max + min of the pixel's channels, as
// c x scale + (sum x greyWeight + bias): each term a multiple of 1/256
// below 2^10, so single-precision products and sums are exact (fused or
// not) and truncating the result is the floor wherever it is not clamped.
struct SaturationTerms {
  float greyWeight;  // (128 - factor) / 256
  float scale;       // factor / 128
  float bias;        // 1/2, or 0 for a factor of 0 (grey: the sum halved)
};

inline SaturationTerms SaturationTermsOf(int factor) {
  return {static_cast<float>(128 - factor) / 256.0f, static_cast<float>(factor) / 128.0f, factor == 0 ? 0.0f : 0.5f};
}

}  // namespace zvc
