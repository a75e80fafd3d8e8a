// The AVX2 form of the colour matrix over 24-bit pixels, compiled with AVX2
// in colour_matrix_avx2.cpp and called only when demosaic::UseAvx2() says
// the processor has it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zvc::colour_avx2 {

// The matrix (rows the outputs of bytes 2, 1, 0; columns the inputs of
// bytes 2, 1, 0) on the first pixels of three bytes, bit-exact with the
// plain step; answers how many were done (a multiple of 8).
size_t ApplyColourMatrix24(uint8_t* pixels, size_t count, const float matrix[9]);

}  // namespace zvc::colour_avx2
