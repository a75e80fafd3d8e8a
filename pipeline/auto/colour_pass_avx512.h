// The AVX-512 form of the colour steps in one sweep (colour_pass.h): the
// AVX2 form's arithmetic sixteen pixels at a time. Compiled for AVX-512
// (foundation, byte and word, byte permutes) in colour_pass_avx512.cpp and
// called only where the processor has them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pipeline/auto/colour_pass_plan.h"

namespace zvc::colour_pass_avx512 {

// The steps over the first pixels of 3 or 4 bytes, bit-exact with the
// plain steps; answers how many were done (a multiple of 16).
size_t ApplyColourSteps(uint8_t* pixels, size_t count, int pixelBytes, const ColourPassPlan& plan);

}  // namespace zvc::colour_pass_avx512
