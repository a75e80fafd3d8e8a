// DIB frames as the full-range Y'CbCr 4:2:0 planes a JPEG encoder takes:
// the weights and the offset of 128 that JPEG pictures (JFIF) define, and
// each chroma sample the average of its 2 x 2 block of pixels. Ours rather
// than a scaler library's, so the 32-bit build, which has none, writes the
// same pictures as the 64-bit one.
#pragma once

#include <cstdint>

namespace zvc::platform {

// Where the three planes go: rows top-down, strides in bytes. The chroma
// planes have (width + 1) / 2 x (height + 1) / 2 samples.
struct Yuv420Planes {
  uint8_t* y;
  uint8_t* cb;
  uint8_t* cr;
  int yStride;
  int cbStride;
  int crStride;
};

// Converts one frame of width x height pixels: bottom-up, unpadded rows of
// 8-bit grey (the grey palette: the index is the level), 24-bit B, G, R or
// 32-bit B, G, R, X. Other bit counts are left to the caller to refuse.
void DibToYuv420(const uint8_t* dib, int width, int height, int bitCount, const Yuv420Planes& out);

}  // namespace zvc::platform
