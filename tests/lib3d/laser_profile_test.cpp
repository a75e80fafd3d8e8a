// The 3D computation library through its C interface: line centres on
// synthetic frames, their conversion to X and Z, regions and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "ZVC3DApi.h"
#include "common/guarded_buffer.h"

namespace {

// Power-of-two scales, so every expected value is exact in float.
constexpr float kXScale = 0.25f, kZScale = 0.125f, kXOffset = -4.0f, kZOffset = 2.0f;
constexpr int kWindowWidth = 64, kWindowHeight = 32;

ZVC3DParamBlock Block(bool flip = false) {
  ZVC3DParamBlock b{};
  b.magic = 'Z';
  b.colStart = 100;
  b.rowStart = 200;
  b.width = kWindowWidth;
  b.height = kWindowHeight;
  b.flip = flip ? 1 : 0;
  b.xScale = kXScale;
  b.zScale = kZScale;
  b.xOffset = kXOffset;
  b.zOffset = kZOffset;
  return b;
}

class RunContext {
 public:
  explicit RunContext(ZVC3DParamBlock block = Block()) {
    EXPECT_EQ(ZVC_Init3DRunParam(reinterpret_cast<unsigned char*>(&block), &m_handle), 1);
  }
  ~RunContext() {
    if (m_handle != nullptr) ZVC_Uninit3DRunParam(m_handle);
  }
  ZVC3DHANDLE get() const { return m_handle; }

 private:
  ZVC3DHANDLE m_handle = nullptr;
};

struct Frame {
  Frame(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w * h), 0) {}
  uint8_t& at(int column, int row) { return pixels[static_cast<size_t>(row * width + column)]; }
  int width, height;
  std::vector<uint8_t> pixels;
};

struct Profile {
  std::vector<float> z, x;
  int found;
};

Profile Convert(ZVC3DHANDLE h, Frame& frame, int threshold) {
  Profile p{std::vector<float>(static_cast<size_t>(frame.width), 7.0f),
            std::vector<float>(static_cast<size_t>(frame.width), 7.0f), 0};
  p.found = ZVC_ImageToPointCloud(frame.pixels.data(), h, threshold, p.z.data(), p.x.data());
  return p;
}

float ZOfWindowRow(double row) { return static_cast<float>(kZScale * (kWindowHeight - 1 - row) + kZOffset); }
float XOfWindowColumn(int column) { return kXScale * static_cast<float>(column) + kXOffset; }

TEST(LaserProfile, OneRowLineGivesTheHeightOfItsRowInEveryColumn) {
  RunContext context;
  Frame frame(kWindowWidth, kWindowHeight);
  for (int c = 0; c < kWindowWidth; ++c) frame.at(c, c % kWindowHeight) = 180;
  const Profile p = Convert(context.get(), frame, 20);
  EXPECT_EQ(p.found, kWindowWidth);
  for (int c = 0; c < kWindowWidth; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(p.z[static_cast<size_t>(c)], ZOfWindowRow(c % kWindowHeight));
    EXPECT_EQ(p.x[static_cast<size_t>(c)], XOfWindowColumn(c));
  }
}

TEST(LaserProfile, CentreBetweenRowsFollowsTheBrightnessOfBothRows) {
  // An anti-aliased line: the share of the lower row is the fraction of the centre.
  struct Case {
    uint8_t upper, lower;
    double centre;  // rows below row 10
  };
  const Case cases[] = {{200, 0, 0.0}, {150, 50, 0.25}, {100, 100, 0.5}, {50, 150, 0.75}};
  RunContext context;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.centre);
    Frame frame(kWindowWidth, kWindowHeight);
    for (int c = 0; c < kWindowWidth; ++c) {
      frame.at(c, 10) = k.upper;
      frame.at(c, 11) = k.lower;
    }
    const Profile p = Convert(context.get(), frame, 0);
    EXPECT_EQ(p.z[5], ZOfWindowRow(10 + k.centre));
  }
}

TEST(LaserProfile, OnlyPixelsBrighterThanTheThresholdMakeAPoint) {
  struct Case {
    int threshold;
    uint8_t pixel;
    bool point;
  };
  const Case cases[] = {{100, 100, false}, {100, 101, true}, {0, 0, false}, {254, 255, true}, {255, 255, false}};
  RunContext context;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "threshold " << k.threshold << " pixel " << int(k.pixel));
    Frame frame(kWindowWidth, kWindowHeight);
    frame.at(3, 12) = k.pixel;
    const Profile p = Convert(context.get(), frame, k.threshold);
    EXPECT_EQ(p.found, k.point ? 1 : 0);
    EXPECT_EQ(p.z[3], k.point ? ZOfWindowRow(12) : ZVC3D_INVALID_VALUE);
    EXPECT_EQ(p.x[3], k.point ? XOfWindowColumn(3) : ZVC3D_INVALID_VALUE);
    // A dark column never has a point.
    EXPECT_EQ(p.z[4], ZVC3D_INVALID_VALUE);
    EXPECT_EQ(p.x[4], ZVC3D_INVALID_VALUE);
  }
}

// Thresholds at the ends of int: below every pixel, a column's whole height
// is its line, weighted by each pixel's brightness above the threshold
// without overflow; above every pixel no column has a line.
TEST(LaserProfile, ThresholdsAtTheEndsOfIntFindEveryOrNoLine) {
  RunContext context;
  Frame frame(kWindowWidth, kWindowHeight);
  for (int c = 0; c < kWindowWidth; ++c) frame.at(c, 7) = 250;
  struct Case {
    int threshold;
    int found;
  };
  for (const Case k : {Case{std::numeric_limits<int>::min(), kWindowWidth}, Case{-1, kWindowWidth},
                       Case{std::numeric_limits<int>::max(), 0}}) {
    SCOPED_TRACE(k.threshold);
    const Profile p = Convert(context.get(), frame, k.threshold);
    EXPECT_EQ(p.found, k.found);
    for (int c = 0; c < kWindowWidth; ++c) {
      const float z = p.z[static_cast<size_t>(c)];
      if (k.found == 0) {
        ASSERT_EQ(z, ZVC3D_INVALID_VALUE);
        continue;
      }
      // The bright row pulls the centre from the column's middle towards row
      // 7 (at the lowest int, by less than a float tells).
      ASSERT_TRUE(z >= ZOfWindowRow((kWindowHeight - 1) / 2.0) && z < ZOfWindowRow(7)) << c << ": " << z;
    }
  }
}

TEST(LaserProfile, AReflectionElsewhereInTheColumnDoesNotMoveTheLine) {
  RunContext context;
  Frame frame(kWindowWidth, kWindowHeight);
  frame.at(0, 20) = 250;
  frame.at(0, 4) = 90;  // a weaker spot far from the line
  frame.at(0, 5) = 90;
  const Profile p = Convert(context.get(), frame, 30);
  EXPECT_EQ(p.z[0], ZOfWindowRow(20));
}

TEST(LaserProfile, RegionOffsetsPlaceTheFrameInsideTheWindow) {
  RunContext context;
  ASSERT_EQ(ZVC_Set3DROI(context.get(), 8, 16, 24, 12), 1);
  Frame frame(24, 12);
  for (int c = 0; c < 24; ++c) frame.at(c, 3) = 200;
  const Profile p = Convert(context.get(), frame, 50);
  EXPECT_EQ(p.found, 24);
  EXPECT_EQ(p.z[0], ZOfWindowRow(16 + 3));
  EXPECT_EQ(p.x[0], XOfWindowColumn(8));
  EXPECT_EQ(p.x[23], XOfWindowColumn(8 + 23));

  float xMin = 0, xMax = 0, zMin = 0, zMax = 0;
  ASSERT_EQ(ZVC_GetMeasurementRange(context.get(), &xMin, &xMax, &zMin, &zMax), 1);
  EXPECT_EQ(xMin, XOfWindowColumn(8));
  EXPECT_EQ(xMax, XOfWindowColumn(31));
  EXPECT_EQ(zMin, ZOfWindowRow(27));
  EXPECT_EQ(zMax, ZOfWindowRow(16));
  EXPECT_EQ(ZVC_GetMeasurementRange(context.get(), nullptr, nullptr, nullptr, nullptr), 1);
}

TEST(LaserProfile, ARegionOutsideTheWindowIsRefusedAndTheOldOneStays) {
  struct Case {
    int x, y, w, h;
  };
  const Case refused[] = {{-1, 0, 4, 4},
                          {0, -1, 4, 4},
                          {0, 0, 0, 4},
                          {0, 0, 4, 0},
                          {61, 0, 4, 4},
                          {0, 29, 4, 4},
                          {0, 0, kWindowWidth + 1, 4},
                          {1, 0, std::numeric_limits<int>::max(), 4}};
  RunContext context;
  ASSERT_EQ(ZVC_Set3DROI(context.get(), 2, 3, 10, 11), 1);
  for (const Case& k : refused) {
    SCOPED_TRACE(testing::Message() << k.x << "," << k.y << " " << k.w << "x" << k.h);
    EXPECT_EQ(ZVC_Set3DROI(context.get(), k.x, k.y, k.w, k.h), ZVC3D_ERROR_PARAM);
    float xMin = 0, zMax = 0;
    ZVC_GetMeasurementRange(context.get(), &xMin, nullptr, nullptr, &zMax);
    EXPECT_EQ(xMin, XOfWindowColumn(2));
    EXPECT_EQ(zMax, ZOfWindowRow(3));
  }
  EXPECT_EQ(ZVC_Set3DROI(context.get(), 60, 28, 4, 4), 1);  // the last corner fits
}

TEST(LaserProfile, TheWatermarkHeaderIsNotPartOfTheImage) {
  RunContext context;
  Frame frame(kWindowWidth, kWindowHeight);
  for (int c = 0; c < kWindowWidth; ++c) frame.at(c, 9) = 120;
  std::memset(frame.pixels.data(), 0xFF, ZVC3D_WATERMARK_BYTES);
  const Profile plain = Convert(context.get(), frame, 40);
  EXPECT_EQ(plain.z[0], ZOfWindowRow(0)) << "without the magic the bytes are pixels";

  std::memcpy(frame.pixels.data(), "*MARK*", 6);
  const Profile marked = Convert(context.get(), frame, 40);
  EXPECT_EQ(marked.found, kWindowWidth);
  for (int c : {0, 6, ZVC3D_WATERMARK_BYTES - 1, ZVC3D_WATERMARK_BYTES})
    EXPECT_EQ(marked.z[static_cast<size_t>(c)], ZOfWindowRow(9));
}

// A frame too small to hold the watermark header is all pixels, and the
// test for the header's magic reads none of the bytes after it: each region
// below the header's size gets a frame that ends just before a page no one
// may touch, beginning with as much of the magic as fits.
TEST(LaserProfile, FramesSmallerThanTheHeaderAreReadOnlyToTheirEnd) {
  RunContext context;
  for (int height = 1; height < ZVC3D_WATERMARK_BYTES; ++height) {
    for (int width = 1; width * height < ZVC3D_WATERMARK_BYTES; ++width) {
      SCOPED_TRACE(testing::Message() << width << "x" << height);
      ASSERT_EQ(ZVC_Set3DROI(context.get(), 0, 0, width, height), 1);
      const size_t bytes = static_cast<size_t>(width * height);
      zvc_test::GuardedBuffer frame(bytes, 200);
      ASSERT_TRUE(frame.ok());
      std::memcpy(frame.data(), "*MARK*", std::min<size_t>(bytes, 6));
      std::vector<float> z(static_cast<size_t>(width)), x(static_cast<size_t>(width));
      // Every byte is bright, the magic's too: every column has a point.
      EXPECT_EQ(ZVC_ImageToPointCloud(frame.data(), context.get(), 0, z.data(), x.data()), width);
    }
  }
}

TEST(LaserProfile, AFlippedCameraCountsHeightFromTheTopOfItsImage) {
  RunContext context(Block(/*flip=*/true));
  Frame frame(kWindowWidth, kWindowHeight);
  frame.at(1, 6) = 200;
  const Profile p = Convert(context.get(), frame, 10);
  EXPECT_EQ(p.z[1], kZScale * 6 + kZOffset);
}

TEST(LaserProfile, ZeroScalesStandForOne) {
  ZVC3DParamBlock b = Block();
  b.xScale = 0.0f;
  b.zScale = 0.0f;
  RunContext context(b);
  Frame frame(kWindowWidth, kWindowHeight);
  frame.at(5, 30) = 200;
  const Profile p = Convert(context.get(), frame, 10);
  EXPECT_EQ(p.z[5], 1.0f + kZOffset);
  EXPECT_EQ(p.x[5], 5.0f + kXOffset);
}

TEST(LaserProfile, BadBlocksAndArgumentsAreRefused) {
  EXPECT_EQ(ZVC_Get3DParamLength(), 64);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float most = std::numeric_limits<float>::max();
  std::vector<ZVC3DParamBlock> bad(9, Block());
  bad[0].magic = 'z';
  bad[1].width = 0;
  bad[2].height = -3;
  bad[3].zScale = nan;
  bad[4].xOffset = std::numeric_limits<float>::infinity();
  // Finite scales and offsets whose X or Z pass the largest float somewhere
  // in the window (63 columns and 31 rows from its first), or whose range
  // does.
  bad[5].xScale = most / 8;
  bad[6].zScale = -most / 16;
  bad[7].zOffset = -most;
  bad[7].zScale = -most / 64;
  bad[8].xOffset = -most * 0.75f;  // from -0.75 to +0.75 of the largest float
  bad[8].xScale = most / 63 * 1.5f;
  for (size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    ZVC3DHANDLE handle = reinterpret_cast<ZVC3DHANDLE>(0x1);
    EXPECT_EQ(ZVC_Init3DRunParam(reinterpret_cast<unsigned char*>(&bad[i]), &handle), ZVC3D_ERROR_PARAM);
    EXPECT_EQ(handle, reinterpret_cast<ZVC3DHANDLE>(0x1));
  }
  ZVC3DParamBlock good = Block();
  ZVC3DHANDLE handle = nullptr;
  good.xScale = most / 128;  // large, yet X stays within a float over the window
  ASSERT_EQ(ZVC_Init3DRunParam(reinterpret_cast<unsigned char*>(&good), &handle), 1);
  float xMin = 0, xMax = 0;
  EXPECT_EQ(ZVC_GetMeasurementRange(handle, &xMin, &xMax, nullptr, nullptr), 1);
  EXPECT_TRUE(std::isfinite(xMax - xMin));
  ZVC_Uninit3DRunParam(handle);
  good = Block();
  EXPECT_EQ(ZVC_Init3DRunParam(nullptr, &handle), ZVC3D_ERROR_PARAM);
  EXPECT_EQ(ZVC_Init3DRunParam(reinterpret_cast<unsigned char*>(&good), nullptr), ZVC3D_ERROR_PARAM);

  RunContext context;
  Frame frame(kWindowWidth, kWindowHeight);
  float z[kWindowWidth], x[kWindowWidth];
  EXPECT_EQ(ZVC_ImageToPointCloud(nullptr, context.get(), 0, z, x), ZVC3D_ERROR_PARAM);
  EXPECT_EQ(ZVC_ImageToPointCloud(frame.pixels.data(), nullptr, 0, z, x), ZVC3D_ERROR_PARAM);
  EXPECT_EQ(ZVC_ImageToPointCloud(frame.pixels.data(), context.get(), 0, nullptr, x), ZVC3D_ERROR_PARAM);
  EXPECT_EQ(ZVC_ImageToPointCloud(frame.pixels.data(), context.get(), 0, z, nullptr), ZVC3D_ERROR_PARAM);
  EXPECT_EQ(ZVC_Set3DROI(nullptr, 0, 0, 1, 1), ZVC3D_ERROR_PARAM);
  EXPECT_EQ(ZVC_GetMeasurementRange(nullptr, nullptr, nullptr, nullptr, nullptr), ZVC3D_ERROR_PARAM);
  EXPECT_EQ(ZVC_Uninit3DRunParam(nullptr), ZVC3D_ERROR_PARAM);
}

}  // namespace
