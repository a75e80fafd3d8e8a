// A scaled copy of an 8-bit grey, BGR or BGRX image.
#pragma once

#include <cstdint>

namespace zvc {

// Scales `source` (rows bottom-up, padded to four bytes) to the destination
// size into `destination` (same layout; padding bytes are set to 0). Each
// axis is resampled on its own: shrinking averages the source pixels each
// destination pixel covers, weighted by the covered share; enlarging (and
// an equal size, which is then an exact copy) interpolates linearly between
// the two nearest source pixel centres. Every byte of a pixel, also the
// fourth of a BGRX pixel, is treated as its own channel; results are
// rounded to nearest with halves rounded up.
// RET_SUCCESS; RET_PARAMERROR for a null buffer, a size below 1, a bit
// count other than 8, 24 or 32, or an image larger than a bitmap header's
// 32-bit image size can record; RET_MALLOCFAIL when
// the work buffer cannot be had. The two buffers must not overlap.
int StretchBitmap(const uint8_t* source, int sourceWidth, int sourceHeight, int bitCount, uint8_t* destination,
                  int destinationWidth, int destinationHeight);

}  // namespace zvc
