#include "pipeline/files/bitmap_stretch.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "ZVCApi.h"
#include "pipeline/files/bmp_header.h"
#include "pipeline/files/image_file_size.h"

namespace zvc {

namespace {

// The source pixels, with their weights, that make one destination pixel
// along one axis.
struct Span {
  size_t first;   // first source index
  size_t count;   // number of source indexes
  size_t weight;  // index of the first weight
};

struct AxisMap {
  std::vector<Span> spans;  // one per destination index
  std::vector<float> weights;
};

// Destination pixel j covers [j*s, (j+1)*s) and source pixel k covers
// [k*d, (k+1)*d) in units of 1/(s*d) of the axis; each source pixel weighs
// the share of the destination pixel it covers.
void MapShrinkingAxis(int64_t s, int64_t d, AxisMap* map) {
  for (int64_t j = 0; j < d; ++j) {
    const int64_t low = j * s;
    const int64_t high = low + s;
    const int64_t first = low / d;
    const int64_t last = (high - 1) / d;
    map->spans.push_back({static_cast<size_t>(first), static_cast<size_t>(last - first + 1), map->weights.size()});
    for (int64_t k = first; k <= last; ++k) {
      const int64_t covered = std::min((k + 1) * d, high) - std::max(k * d, low);
      map->weights.push_back(static_cast<float>(covered) / static_cast<float>(s));
    }
  }
}

// The centre of destination pixel j lies at source position
// ((2j+1)*s - d) / (2d) in pixel-centre coordinates; beyond the outer
// centres the edge pixel is repeated. Equal sizes land exactly on the
// source centres and copy.
void MapEnlargingAxis(int64_t s, int64_t d, AxisMap* map) {
  const int64_t denominator = 2 * d;
  for (int64_t j = 0; j < d; ++j) {
    const int64_t numerator = (2 * j + 1) * s - d;
    const size_t weight = map->weights.size();
    if (numerator <= 0) {
      map->spans.push_back({0, 1, weight});
      map->weights.push_back(1.0f);
      continue;
    }
    const int64_t left = numerator / denominator;
    const int64_t remainder = numerator % denominator;
    if (left >= s - 1 || remainder == 0) {
      map->spans.push_back({static_cast<size_t>(std::min(left, s - 1)), 1, weight});
      map->weights.push_back(1.0f);
      continue;
    }
    map->spans.push_back({static_cast<size_t>(left), 2, weight});
    map->weights.push_back(static_cast<float>(denominator - remainder) / static_cast<float>(denominator));
    map->weights.push_back(static_cast<float>(remainder) / static_cast<float>(denominator));
  }
}

AxisMap MapAxis(int sourceLength, int destinationLength) {
  AxisMap map;
  map.spans.reserve(static_cast<size_t>(destinationLength));
  if (destinationLength < sourceLength) MapShrinkingAxis(sourceLength, destinationLength, &map);
  else MapEnlargingAxis(sourceLength, destinationLength, &map);
  return map;
}

// Both images are bitmaps whose size a bitmap header's 32-bit image size
// can record; anything larger cannot be a real buffer of the caller's.
bool FitsBitmapHeader(size_t stride, int height) {
  size_t bytes = 0;
  return MultiplySize(stride, static_cast<size_t>(height), &bytes) && bytes <= std::numeric_limits<uint32_t>::max();
}

uint8_t RoundToByte(float value) {
  const float rounded = value + 0.5f;
  if (rounded <= 0.0f) return 0;
  if (rounded >= 255.0f) return 255;
  return static_cast<uint8_t>(rounded);
}

}  // namespace

int StretchBitmap(const uint8_t* source, int sourceWidth, int sourceHeight, int bitCount, uint8_t* destination,
                  int destinationWidth, int destinationHeight) {
  if (source == nullptr || destination == nullptr || sourceWidth < 1 || sourceHeight < 1 || destinationWidth < 1 ||
      destinationHeight < 1 || !IsImageBitCount(bitCount))
    return RET_PARAMERROR;
  const size_t channels = static_cast<size_t>(bitCount / 8);
  size_t sourceStride = 0;
  size_t destinationStride = 0;
  if (!BmpPaddedStride(sourceWidth, bitCount, &sourceStride) ||
      !BmpPaddedStride(destinationWidth, bitCount, &destinationStride) ||
      !FitsBitmapHeader(sourceStride, sourceHeight) || !FitsBitmapHeader(destinationStride, destinationHeight))
    return RET_PARAMERROR;
  const size_t sourceRowValues = static_cast<size_t>(sourceWidth) * channels;
  const size_t destinationRowValues = static_cast<size_t>(destinationWidth) * channels;

  try {
    const AxisMap columns = MapAxis(sourceWidth, destinationWidth);
    const AxisMap rows = MapAxis(sourceHeight, destinationHeight);
    // One source-width row of the vertical blend at a time keeps the work
    // buffer small whatever the scale.
    std::vector<float> blended(sourceRowValues);
    for (size_t y = 0; y < static_cast<size_t>(destinationHeight); ++y) {
      const Span& rowSpan = rows.spans[y];
      std::fill(blended.begin(), blended.end(), 0.0f);
      for (size_t k = 0; k < rowSpan.count; ++k) {
        const uint8_t* in = source + (rowSpan.first + k) * sourceStride;
        const float w = rows.weights[rowSpan.weight + k];
        for (size_t i = 0; i < sourceRowValues; ++i) blended[i] += w * in[i];
      }
      uint8_t* out = destination + y * destinationStride;
      for (size_t x = 0; x < static_cast<size_t>(destinationWidth); ++x) {
        const Span& columnSpan = columns.spans[x];
        for (size_t c = 0; c < channels; ++c) {
          float value = 0.0f;
          for (size_t k = 0; k < columnSpan.count; ++k)
            value += columns.weights[columnSpan.weight + k] * blended[(columnSpan.first + k) * channels + c];
          out[x * channels + c] = RoundToByte(value);
        }
      }
      std::memset(out + destinationRowValues, 0, destinationStride - destinationRowValues);
    }
  } catch (const std::bad_alloc&) {
    return RET_MALLOCFAIL;
  }
  return RET_SUCCESS;
}

}  // namespace zvc
