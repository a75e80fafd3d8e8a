#include "pipeline/capture/segment_deinterleave.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace zvc {

void DeinterleaveSegments(uint8_t* buffer, int width, int height, int segmentCount) {
  if (buffer == nullptr || width <= 1 || height <= 0 || segmentCount <= 1) return;
  const size_t w = static_cast<size_t>(width);
  const size_t left = (w + 1) / 2;  // an odd width gives the left half the middle pixel
  std::vector<uint8_t> row(w);      // one row-sized buffer for the whole frame
  for (int y = 0; y < height; ++y) {
    uint8_t* line = buffer + static_cast<size_t>(y) * w;
    for (size_t k = 0; k < left; ++k) row[k] = line[2 * k];
    for (size_t k = 0; left + k < w; ++k) row[left + k] = line[2 * k + 1];
    std::memcpy(line, row.data(), w);
  }
}

}  // namespace zvc
