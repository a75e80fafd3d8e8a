#include "platform/dib_to_yuv420.h"

#include <algorithm>
#include <cstddef>

namespace zvc::platform {

namespace {

// The weights x 65536. Each row sums to 65536 (luma) or 0 (chroma), so a
// grey pixel keeps its level and has chroma 128 exactly.
constexpr int kShift = 16;
constexpr int32_t kYr = 19595, kYg = 38470, kYb = 7471;
constexpr int32_t kCbR = -11059, kCbG = -21709, kCbB = 32768;
constexpr int32_t kCrR = 32768, kCrG = -27439, kCrB = -5329;
constexpr int32_t kChromaOffset = 128;

struct Bgr {
  int32_t b, g, r;
};

Bgr PixelAt(const uint8_t* row, int x, int channels) {
  if (channels == 1) return {row[x], row[x], row[x]};
  const uint8_t* p = row + static_cast<ptrdiff_t>(x) * channels;
  return {p[0], p[1], p[2]};
}

// The average of `count` weighted sums, offset and rounded into 0..255 (a
// pure red or blue lands half a step past the top).
uint8_t ChromaSample(int32_t sum, int count) {
  const int32_t scale = count << kShift;
  const int32_t value = (sum + kChromaOffset * scale + scale / 2) / scale;
  return static_cast<uint8_t>(std::min(value, 255));
}

}  // namespace

void DibToYuv420(const uint8_t* dib, int width, int height, int bitCount, const Yuv420Planes& out) {
  const int channels = bitCount / 8;
  const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
  for (int top = 0; top < height; top += 2) {
    const int rows = std::min(2, height - top);
    const uint8_t* source[2] = {};
    uint8_t* luma[2] = {};
    for (int i = 0; i < rows; ++i) {
      source[i] = dib + static_cast<size_t>(height - 1 - (top + i)) * rowBytes;  // bottom-up
      luma[i] = out.y + static_cast<size_t>(top + i) * static_cast<size_t>(out.yStride);
    }
    uint8_t* cb = out.cb + static_cast<size_t>(top / 2) * static_cast<size_t>(out.cbStride);
    uint8_t* cr = out.cr + static_cast<size_t>(top / 2) * static_cast<size_t>(out.crStride);
    for (int left = 0; left < width; left += 2) {
      const int columns = std::min(2, width - left);
      int32_t cbSum = 0, crSum = 0;
      for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
          const Bgr p = PixelAt(source[i], left + j, channels);
          luma[i][left + j] = static_cast<uint8_t>((kYr * p.r + kYg * p.g + kYb * p.b + (1 << (kShift - 1))) >> kShift);
          cbSum += kCbR * p.r + kCbG * p.g + kCbB * p.b;
          crSum += kCrR * p.r + kCrG * p.g + kCrB * p.b;
        }
      }
      cb[left / 2] = ChromaSample(cbSum, rows * columns);
      cr[left / 2] = ChromaSample(crSum, rows * columns);
    }
  }
}

}  // namespace zvc::platform
