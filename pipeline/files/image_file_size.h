// Size arithmetic of the image writers: every product of caller-supplied
// dimensions goes through these, so a huge width or height is refused
// instead of wrapping into a small buffer or a short file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zvc {

// Bit counts of the library's 8-bit grey, BGR and BGRX images.
inline bool IsImageBitCount(int bitCount) { return bitCount == 8 || bitCount == 24 || bitCount == 32; }

// a * b into *product; false when it does not fit a size_t.
inline bool MultiplySize(size_t a, size_t b, size_t* product) { return !__builtin_mul_overflow(a, b, product); }

inline bool MultiplySize(size_t a, size_t b, size_t c, size_t* product) {
  size_t ab = 0;
  return MultiplySize(a, b, &ab) && MultiplySize(ab, c, product);
}

}  // namespace zvc
