// AVX2 forms of the correction kernels, compiled with AVX2 in
// correction_kernels_avx2.cpp and called only when demosaic::UseAvx2() says
// the processor has it. Declarations only: the AVX2 file shares no inline
// code with the rest of the library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zvc::corrections_avx2 {

// Skips whole blocks of 32 columns from `from` in which no pixel passes the
// hot-pixel test on the row as it is, and answers where it stopped: at a
// block holding a candidate, or where fewer than 32 columns are left before
// `end`. Reads row[from - 4] up to row[end + 3].
int SkipQuietColumns(const uint8_t* row, int from, int end, uint8_t low, uint8_t high);

// The first bytes through a 256-entry table (sixteen 16-entry shuffles
// chosen among by the index's upper four bits); answers how many were done
// (a multiple of 32).
size_t LookUpBytes(uint8_t* data, size_t bytes, const uint8_t table[256]);

// The flat-field correction of the first bytes; answers how many were done
// (a multiple of the block, possibly 0).
size_t CorrectFlatField(uint8_t* data, size_t bytes, const uint8_t* dark, const float* gain);

// The saturation step (factor = saturation + 128, 0..255) of the first
// pixels of 3 or 4 bytes; answers how many were done.
size_t Saturate(uint8_t* pixels, size_t count, int pixelBytes, int factor);

}  // namespace zvc::corrections_avx2
