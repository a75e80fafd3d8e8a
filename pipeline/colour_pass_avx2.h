// The AVX2 form of the colour steps in one sweep (colour_pass.h), compiled
// with AVX2 in colour_pass_avx2.cpp and called only when demosaic::UseAvx2()
// says the processor has it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zvc::colour_pass_avx2 {

// The steps as the sweep takes them: the white balance as its gains (its
// tables computed, not looked up), or the table steps composed into one
// table per byte of the pixel, widened to 32 bits and looked up by gathers.
struct Plan {
  const float* gains = nullptr;   // by byte of the pixel, or null; never with tables
  const int32_t* tables[3] = {};  // by byte of the pixel, or all null
  const float* matrix = nullptr;  // rows R', G', B'; columns R, G, B; or null
  int redByte = 2;                // the byte of red (blue is the other end)
  int saturationFactor = -1;      // saturation + 128 (0..255), or -1 for none
};

// The steps over the first pixels of 3 or 4 bytes, bit-exact with the
// plain steps; answers how many were done (a multiple of 8).
size_t ApplyColourSteps(uint8_t* pixels, size_t count, int pixelBytes, const Plan& plan);

// Entry i of a gain table as the sweep computes it: i x gain in single
// precision, rounded half up, clamped to 0..255. The caller checks a
// table's 256 entries against this before passing its gain.
int GainEntry(int i, float gain);

}  // namespace zvc::colour_pass_avx2
