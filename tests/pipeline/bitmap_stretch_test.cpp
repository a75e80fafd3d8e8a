#include "pipeline/files/bitmap_stretch.h"

#include <gtest/gtest.h>

#include <climits>

#include "ZVCApi.h"
#include "pipeline/image_test_pattern.h"

namespace {

using zvc_test::TestImage;

// A destination buffer in the padded layout, prefilled so untouched bytes
// show.
TestImage Destination(int width, int height, int bitCount) {
  TestImage image(width, height, bitCount, true);
  std::fill(image.bytes.begin(), image.bytes.end(), 0x5A);
  return image;
}

int Stretch(const TestImage& source, TestImage& destination) {
  return zvc::StretchBitmap(source.bytes.data(), source.width, source.height, source.bytesPerPixel * 8,
                            destination.bytes.data(), destination.width, destination.height);
}

struct Scale {
  int sourceWidth, sourceHeight, destinationWidth, destinationHeight;
};

class StretchScaleTest : public ::testing::TestWithParam<std::tuple<int, Scale>> {};

// Whatever the scale, a flat colour stays that colour in every channel and
// the row padding of the destination is zero.
TEST_P(StretchScaleTest, FlatColourStaysFlatAndPaddingIsZero) {
  const auto [bitCount, s] = GetParam();
  TestImage source(s.sourceWidth, s.sourceHeight, bitCount, true);
  const uint8_t colour[4] = {17, 200, 254, 99};
  for (int y = 0; y < source.height; ++y)
    for (int x = 0; x < source.width; ++x)
      for (int c = 0; c < source.bytesPerPixel; ++c) source.At(x, y)[c] = colour[c];
  TestImage destination = Destination(s.destinationWidth, s.destinationHeight, bitCount);
  ASSERT_EQ(Stretch(source, destination), RET_SUCCESS);
  const size_t rowBytes = static_cast<size_t>(destination.width) * destination.bytesPerPixel;
  for (int y = 0; y < destination.height; ++y) {
    for (int x = 0; x < destination.width; ++x)
      for (int c = 0; c < destination.bytesPerPixel; ++c)
        ASSERT_EQ(destination.At(x, y)[c], colour[c]) << x << "," << y << " channel " << c;
    for (size_t b = rowBytes; b < destination.stride; ++b) ASSERT_EQ(destination.bytes[y * destination.stride + b], 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, StretchScaleTest,
                         ::testing::Combine(::testing::Values(8, 24, 32),
                                            ::testing::Values(Scale{7, 5, 3, 2}, Scale{3, 2, 13, 11},
                                                              Scale{5, 9, 17, 3}, Scale{1, 1, 6, 5},
                                                              Scale{640, 3, 7, 1})));

TEST(StretchTest, EqualSizeCopiesExactly) {
  for (int bitCount : {8, 24, 32}) {
    const TestImage source(5, 4, bitCount, true);
    TestImage destination = Destination(5, 4, bitCount);
    ASSERT_EQ(Stretch(source, destination), RET_SUCCESS);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x)
        for (int c = 0; c < source.bytesPerPixel; ++c)
          ASSERT_EQ(destination.At(x, y)[c], source.At(x, y)[c]) << bitCount << ": " << x << "," << y;
  }
}

// Grey rows (one channel) with known results: a shrink averages the covered
// source pixels by their share, an enlargement interpolates between source
// pixel centres and repeats the edges, halves round up.
TEST(StretchTest, KnownValuesAlongARow) {
  struct Case {
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
  };
  const Case cases[] = {
      {{0, 255, 10, 20}, {128, 15}},           // 2:1, pairs averaged, 127.5 up to 128
      {{0, 30, 60}, {10, 50}},                 // 3:2, thirds: (0*2+30)/3, (30+60*2)/3
      {{0, 100}, {0, 25, 75, 100}},            // 1:2, centres at -1/4, 1/4, 3/4, 5/4
      {{40}, {40, 40, 40}},                    // single source pixel repeated
      {{90, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {9}},  // all into one
  };
  for (const Case& c : cases) {
    const int in = static_cast<int>(c.in.size()), out = static_cast<int>(c.out.size());
    TestImage source(in, 1, 8, true);
    std::copy(c.in.begin(), c.in.end(), source.bytes.begin());
    TestImage destination = Destination(out, 1, 8);
    ASSERT_EQ(Stretch(source, destination), RET_SUCCESS);
    EXPECT_EQ(std::vector<uint8_t>(destination.bytes.begin(), destination.bytes.begin() + out), c.out);
  }
}

// Rows and columns map in the same order (bottom row stays bottom, left
// stays left) and channels do not bleed into each other: a 2 x 2 picture
// whose bottom-left pixel alone is red becomes a 4 x 4 picture whose
// bottom-left corner pixel is pure red and whose opposite corners are
// untouched by it.
TEST(StretchTest, KeepsOrientationAndChannels) {
  for (int bitCount : {24, 32}) {
    TestImage source(2, 2, bitCount, true);
    std::fill(source.bytes.begin(), source.bytes.end(), 0);
    source.At(0, 0)[2] = 255;  // red of the first (bottom-left) pixel
    source.At(1, 1)[0] = 200;  // blue of the top-right pixel
    TestImage destination = Destination(4, 4, bitCount);
    ASSERT_EQ(Stretch(source, destination), RET_SUCCESS);
    const uint8_t* bottomLeft = destination.At(0, 0);
    const uint8_t* topRight = destination.At(3, 3);
    EXPECT_EQ(bottomLeft[2], 255);
    EXPECT_EQ(bottomLeft[0], 0);
    EXPECT_EQ(bottomLeft[1], 0);
    EXPECT_EQ(topRight[0], 200);
    EXPECT_EQ(topRight[2], 0);
    EXPECT_EQ(destination.At(3, 0)[2], 0);    // bottom-right: no red
    EXPECT_EQ(destination.At(0, 3)[2], 0);    // top-left: no red
    EXPECT_EQ(destination.At(1, 1)[2], 143);  // inner pixel: 255 x 3/4 x 3/4 = 143.4
  }
}

TEST(StretchTest, RefusesBadArgumentsAndLeavesTheDestination) {
  uint8_t source[16] = {};
  struct Case {
    const uint8_t* source;
    int sourceWidth, sourceHeight, bitCount;
    bool destination;
    int destinationWidth, destinationHeight;
  };
  const Case cases[] = {
      {nullptr, 2, 2, 8, true, 2, 2},
      {source, 2, 2, 8, false, 2, 2},
      {source, 0, 2, 8, true, 2, 2},
      {source, 2, -1, 8, true, 2, 2},
      {source, 2, 2, 8, true, 0, 2},
      {source, 2, 2, 8, true, 2, -3},
      {source, 2, 2, 16, true, 2, 2},
      {source, 2, 2, 0, true, 2, 2},
      // images past the 4 GiB a bitmap header records, and past 64 bits
      {source, 65536, 65536, 8, true, 2, 2},
      {source, 2, 2, 8, true, 65536, 65536},
      {source, INT_MAX, INT_MAX, 32, true, 2, 2},
      {source, 2, 2, 32, true, INT_MAX, INT_MAX},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> destination(64, 0x5A);
    EXPECT_EQ(zvc::StretchBitmap(c.source, c.sourceWidth, c.sourceHeight, c.bitCount,
                                 c.destination ? destination.data() : nullptr, c.destinationWidth, c.destinationHeight),
              RET_PARAMERROR)
        << c.sourceWidth << "x" << c.sourceHeight << "x" << c.bitCount << " -> " << c.destinationWidth << "x"
        << c.destinationHeight;
    EXPECT_EQ(destination, std::vector<uint8_t>(64, 0x5A));
  }
}

}  // namespace
