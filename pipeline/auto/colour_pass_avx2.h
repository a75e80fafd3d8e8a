// The AVX2 form of the colour steps in one sweep (colour_pass.h), compiled
// with AVX2 and FMA in colour_pass_avx2.cpp and called only when
// demosaic::UseAvx2() says the processor has AVX2 (and it has FMA).
#pragma once

#include <cstddef>
#include <cstdint>

#include "pipeline/auto/colour_pass_plan.h"

namespace zvc::colour_pass_avx2 {

// The steps over the first pixels of 3 or 4 bytes, bit-exact with the
// plain steps; answers how many were done (a multiple of 8).
size_t ApplyColourSteps(uint8_t* pixels, size_t count, int pixelBytes, const ColourPassPlan& plan);

// Entry i of a gain table as the sweep computes it: i x gain in single
// precision, rounded half up, clamped to 0..255. The caller checks a
// table's 256 entries against this before passing its gain.
int GainEntry(int i, float gain);

}  // namespace zvc::colour_pass_avx2
