// Test images in the library's layout (rows bottom-up) and their expected
// look as top-down RGB, the form ImageMagick decodes to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zvc_test {

// A bottom-up image whose every byte differs from its neighbours, so a
// swapped row, channel or pixel shows. `stride` 0 means unpadded rows;
// padding bytes are filled with 0xEE.
struct TestImage {
  int width;
  int height;
  int bytesPerPixel;
  size_t stride;
  std::vector<uint8_t> bytes;

  TestImage(int w, int h, int bitCount, bool padded) : width(w), height(h), bytesPerPixel(bitCount / 8) {
    const size_t rowBytes = static_cast<size_t>(w) * bytesPerPixel;
    stride = padded ? (rowBytes + 3) / 4 * 4 : rowBytes;
    bytes.assign(stride * h, 0xEE);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < bytesPerPixel; ++c) At(x, y)[c] = static_cast<uint8_t>(x * 37 + y * 71 + c * 101 + 5);
  }

  // Pixel x of buffer row y (row 0 is the bottom of the picture).
  uint8_t* At(int x, int y) { return bytes.data() + y * stride + static_cast<size_t>(x) * bytesPerPixel; }
  const uint8_t* At(int x, int y) const { return bytes.data() + y * stride + static_cast<size_t>(x) * bytesPerPixel; }

  // The picture as top-down RGB triples: grey repeated, BGR(X) reordered.
  std::vector<uint8_t> TopDownRgb() const {
    std::vector<uint8_t> rgb;
    for (int row = 0; row < height; ++row)
      for (int x = 0; x < width; ++x) {
        const uint8_t* p = At(x, height - 1 - row);
        if (bytesPerPixel == 1) {
          rgb.insert(rgb.end(), {p[0], p[0], p[0]});
        } else {
          rgb.insert(rgb.end(), {p[2], p[1], p[0]});
        }
      }
    return rgb;
  }
};

}  // namespace zvc_test
