#include "pipeline/auto/frame_regions.h"

#include <algorithm>
#include <cstddef>

namespace zvc {

bool ClampRegion(int x, int y, int w, int h, int frameWidth, int frameHeight, int minimum, bool fromOtherEnd,
                 RealRegion* real) {
  // A frame below the minimum (a short line-scan frame) has no region: the
  // clamp bounds would cross and the passes read outside the frame.
  if (frameWidth < minimum || frameHeight < minimum) return false;
  RealRegion r;
  r.x = std::clamp(x, 0, frameWidth - minimum);
  r.w = std::clamp(w, minimum, frameWidth);
  if (r.x + r.w > frameWidth) r.w = frameWidth - r.x;
  r.y = std::clamp(y, 0, frameHeight - minimum);
  r.h = std::clamp(h, minimum, frameHeight);
  if (r.y + r.h > frameHeight) r.h = frameHeight - r.y;
  if (fromOtherEnd) r.y = frameHeight - r.y - r.h;
  *real = r;
  return true;
}

void ShowData_DrawRegion(uint8_t* dib, int width, int height, int bitCount, int x, int y, int w, int h) {
  if (dib == nullptr || width <= 0 || height <= 0) return;
  if (bitCount != 8 && bitCount != 24 && bitCount != 32) return;
  x = std::clamp(x, 0, width - 1);
  w = std::clamp(w, 1, width);
  if (x + w > width) w = width - x;
  y = std::clamp(y, 0, height - 1);
  h = std::clamp(h, 1, height);
  if (y + h > height) h = height - y;
  const int bytes = bitCount / 8;
  const int colourBytes = bytes == 1 ? 1 : 3;  // an 8-bit pixel is one byte
  const size_t stride = (static_cast<size_t>(width) * bitCount + 31) / 32 * 4;
  const int firstRow = height - y - h;  // bottom-up: the region's lowest row comes first
  for (int row = 0; row < h; ++row) {
    uint8_t* p = dib + static_cast<size_t>(firstRow + row) * stride + static_cast<size_t>(x) * bytes;
    for (int i = 0; i < w; ++i, p += bytes) {
      for (int c = 0; c < colourBytes; ++c) p[c] = static_cast<uint8_t>(p[c] - 10);
    }
  }
}

}  // namespace zvc
