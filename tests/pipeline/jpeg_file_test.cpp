#include "pipeline/files/jpeg_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "ZVCApi.h"
#include "pipeline/image_file_test_support.h"

namespace {

using zvc_test::TempFolder;

// What the frame header of a JPEG says.
struct JpegFrame {
  int marker = 0;  // 0xC0 baseline, 0xC1 extended, 0xC2 progressive ...
  int width = 0;
  int height = 0;
  int components = 0;
};

// Walks the marker segments up to the start of scan and reports the frame
// header; marker 0 when there is none.
JpegFrame ReadFrame(const std::vector<uint8_t>& file) {
  JpegFrame frame;
  if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8) return frame;
  size_t at = 2;
  while (at + 4 <= file.size() && file[at] == 0xFF) {
    const int marker = file[at + 1];
    const size_t length = static_cast<size_t>(file[at + 2] << 8 | file[at + 3]);
    if (marker == 0xDA) break;
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC &&
        at + 10 <= file.size()) {
      frame.marker = marker;
      frame.height = file[at + 5] << 8 | file[at + 6];
      frame.width = file[at + 7] << 8 | file[at + 8];
      frame.components = file[at + 9];
    }
    at += 2 + length;
  }
  return frame;
}

// Four quadrants of distinct colours, so any flip, mirror or channel swap
// shows. Colours as RGB; the buffer gets them as BGR(X) or as the grey value
// in the red slot.
constexpr int kSide = 32;  // quadrants of 16 x 16: whole MCUs at every sampling
const std::array<std::array<uint8_t, 3>, 4> kColours = {{
    {230, 20, 20},   // bottom-left (first pixel of the buffer)
    {20, 230, 20},   // bottom-right
    {20, 20, 230},   // top-left
    {240, 240, 240}  // top-right
}};
const std::array<uint8_t, 4> kGreys = {30, 90, 160, 230};

int Quadrant(int x, int yFromBottom) { return (yFromBottom >= kSide / 2 ? 2 : 0) + (x >= kSide / 2 ? 1 : 0); }

std::vector<uint8_t> QuadrantImage(int bitCount) {
  const int bytes = bitCount / 8;
  std::vector<uint8_t> image(kSide * kSide * bytes, 0x77);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      uint8_t* p = &image[(y * kSide + x) * bytes];
      const int q = Quadrant(x, y);
      if (bytes == 1) {
        p[0] = kGreys[q];
      } else {
        p[0] = kColours[q][2];
        p[1] = kColours[q][1];
        p[2] = kColours[q][0];
      }
    }
  return image;
}

class JpegFileTest : public ::testing::TestWithParam<int> {};

TEST_P(JpegFileTest, BaselineFrameWithOneOrThreeComponents) {
  const int bitCount = GetParam();
  TempFolder folder;
  const std::string path = folder.File("a.jpg");
  const std::vector<uint8_t> image = QuadrantImage(bitCount);
  ASSERT_EQ(zvc::SaveJpegFile(image.data(), kSide, kSide / 2, bitCount, 90, path.c_str()), RET_SUCCESS);
  const JpegFrame frame = ReadFrame(zvc_test::ReadBytes(path));
  EXPECT_EQ(frame.marker, 0xC0);
  EXPECT_EQ(frame.width, kSide);
  EXPECT_EQ(frame.height, kSide / 2);
  EXPECT_EQ(frame.components, bitCount == 8 ? 1 : 3);
}

TEST_P(JpegFileTest, ImageMagickSeesTheQuadrantsUprightInTheirColours) {
  ZVC_REQUIRE_TOOL("convert");
  const int bitCount = GetParam();
  TempFolder folder;
  const std::string path = folder.File("a.jpg");
  const std::vector<uint8_t> image = QuadrantImage(bitCount);
  ASSERT_EQ(zvc::SaveJpegFile(image.data(), kSide, kSide, bitCount, 95, path.c_str()), RET_SUCCESS);
  bool ok = false;
  const std::vector<uint8_t> rgb = zvc_test::DecodeToRgb(path, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(rgb.size(), static_cast<size_t>(kSide * kSide * 3));
  // Centre of every quadrant, read top-down from the decoded picture.
  for (int q = 0; q < 4; ++q) {
    const int x = (q & 1) ? 3 * kSide / 4 : kSide / 4;
    const int yFromBottom = (q & 2) ? 3 * kSide / 4 : kSide / 4;
    const uint8_t* p = &rgb[((kSide - 1 - yFromBottom) * kSide + x) * 3];
    for (int c = 0; c < 3; ++c) {
      const int expected = bitCount == 8 ? kGreys[q] : kColours[q][c];
      EXPECT_NEAR(p[c], expected, 6) << "quadrant " << q << " channel " << c;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BitCounts, JpegFileTest, ::testing::Values(8, 24, 32));

TEST(JpegFileQualityTest, QualityReachesTheEncoder) {
  ZVC_REQUIRE_TOOL("identify");
  const std::vector<uint8_t> image = QuadrantImage(24);
  for (int quality : {30, 90}) {
    TempFolder folder;
    const std::string path = folder.File("q.jpg");
    ASSERT_EQ(zvc::SaveJpegFile(image.data(), kSide, kSide, 24, quality, path.c_str()), RET_SUCCESS);
    EXPECT_EQ(zvc_test::RunCommand("identify -format %Q '" + path + "'"), std::to_string(quality));
  }
}

}  // namespace
