// BMP files of 8-bit grey (with a grey palette), BGR and BGRX images.
#pragma once

#include <cstdint>

namespace zvc {

// The argument test of SaveBmpFile on its own, for callers that must know
// before anything is touched: RET_SUCCESS or RET_PARAMERROR (null pixels or
// path, a size below 1, a bit count other than 8, 24 or 32, or an image too
// large for the file's 32-bit size field).
int CheckBmpFileArguments(const uint8_t* pixels, int width, int height, int bitCount, const char* path);

// Writes `pixels` (rows bottom-up, each padded to four bytes, height x stride
// bytes) as an uncompressed BMP. RET_SUCCESS; RET_PARAMERROR as above;
// RET_FAIL when the file cannot be saved (platform::FileSave's rules; an
// older file then stays as it was); RET_MALLOCFAIL when memory runs out.
int SaveBmpFile(const uint8_t* pixels, int width, int height, int bitCount, const char* path);

}  // namespace zvc
