// Baseline JPEG files of 8-bit grey, BGR and BGRX images (through libjpeg).
#pragma once

#include <cstdint>

namespace zvc {

// Writes `pixels` (rows bottom-up, not padded) as a JPEG: grey for 8 bits,
// RGB for 24 and 32 bits (the fourth byte of a BGRX pixel is dropped).
// `quality` is libjpeg's 0..100 scale (libjpeg clamps it) with baseline
// tables forced. RET_SUCCESS, or RET_FAIL for any failure: null pixels or
// path, a size below 1 or beyond what JPEG can record, a bit count other
// than 8, 24 or 32, a file that cannot be saved (platform::FileSave's rules;
// an older file then stays as it was), or an encoder error.
int SaveJpegFile(const uint8_t* pixels, int width, int height, int bitCount, int quality, const char* path);

}  // namespace zvc
