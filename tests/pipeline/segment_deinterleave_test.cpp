// The segment de-interleave of line-scan rows: a row sent as the camera
// sends it (left and right half in turn) comes back in image order, for
// every segment count of the line-scan sensors.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pipeline/capture/segment_deinterleave.h"

namespace {

using zvc::DeinterleaveSegments;

// A frame in image order whose every pixel differs from its neighbours'.
std::vector<uint8_t> ImageRows(int width, int height) {
  std::vector<uint8_t> image(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
  return image;
}

// What the camera sends with more than one segment: pixel k of the left
// half, then pixel k of the right half.
std::vector<uint8_t> AsSent(const std::vector<uint8_t>& image, int width, int height) {
  std::vector<uint8_t> wire(image.size());
  const int left = (width + 1) / 2;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = image.data() + static_cast<size_t>(y) * width;
    uint8_t* out = wire.data() + static_cast<size_t>(y) * width;
    for (int k = 0; k < left; ++k) out[2 * k] = row[k];
    for (int k = 0; left + k < width; ++k) out[2 * k + 1] = row[left + k];
  }
  return wire;
}

TEST(SegmentDeinterleave, RowsComeBackInImageOrderForEverySegmentCount) {
  const struct {
    int segments, width, height;
  } cases[] = {
      {2, 2048, 2},
      {2, 4096, 1},
      {4, 4096, 2},  // the sensors of more than one segment
      {2, 7, 3},     // an odd width: the left half takes the middle pixel
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.segments << " segments, " << c.width << " x " << c.height);
    const std::vector<uint8_t> image = ImageRows(c.width, c.height);
    std::vector<uint8_t> frame = AsSent(image, c.width, c.height);
    ASSERT_NE(frame, image);
    DeinterleaveSegments(frame.data(), c.width, c.height, c.segments);
    EXPECT_EQ(frame, image);
  }
  // The worked row: 0 4 1 5 2 6 3 7 is 0..7.
  std::vector<uint8_t> row = {0, 4, 1, 5, 2, 6, 3, 7};
  DeinterleaveSegments(row.data(), 8, 1, 2);
  EXPECT_EQ(row, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(SegmentDeinterleave, OneSegmentAndEmptyFramesStayAsTheyAre) {
  const std::vector<uint8_t> image = ImageRows(2048, 1);  // one segment: sent in image order
  for (int segments : {1, 0, -1}) {
    std::vector<uint8_t> frame = image;
    DeinterleaveSegments(frame.data(), 2048, 1, segments);
    EXPECT_EQ(frame, image) << segments;
  }
  std::vector<uint8_t> frame = image;
  DeinterleaveSegments(frame.data(), 0, 1, 2);
  DeinterleaveSegments(frame.data(), 2048, 0, 2);
  DeinterleaveSegments(nullptr, 2048, 1, 2);
  EXPECT_EQ(frame, image);
}

}  // namespace
