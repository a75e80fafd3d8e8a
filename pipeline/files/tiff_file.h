// Uncompressed single-strip TIFF files (through libtiff).
#pragma once

#include <cstdint>

namespace zvc {

// Writes `pixels` (rows bottom-up, not padded; 8- or 16-bit samples in host
// byte order, 1, 3 or 4 per pixel, BGR or BGRA order) as a TIFF whose first
// scanline is the top row, with the colour samples turned to RGB(A).
// RET_SUCCESS; RET_PARAMERROR for null pixels or path, a size below 1, a
// sample layout other than 8/16 bits by 1/3/4 samples, or an image larger
// than one strip of a classic TIFF can record (4 GiB); RET_FAIL when the
// file cannot be saved (platform::FileSave's rules; an older file then
// stays as it was) or memory runs out. libtiff's messages about the file go
// to the library's log.
int SaveTiffFile(const uint8_t* pixels, int width, int height, int bitsPerSample, int samplesPerPixel,
                 const char* path);

}  // namespace zvc
