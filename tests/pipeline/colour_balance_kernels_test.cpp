// White-balance tables, the grey-world measurement, the colour matrix, the
// real regions, the region overlay, the focus figure and the preset
// tables, at worked numbers.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <cstring>
#include <vector>

#include "ZVCApi.h"
#include "demosaic/cpu_features.h"
#include "pipeline/auto/auto_exposure.h"
#include "pipeline/auto/colour_balance_kernels.h"
#include "pipeline/auto/colour_presets.h"
#include "pipeline/auto/frame_regions.h"

namespace {

using Bytes = std::vector<uint8_t>;
using zvc::RealRegion;

// A w x h image of one pixel (first three bytes b0, b1, b2), 24 or 32 bits.
Bytes Uniform(int w, int h, int bitCount, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t fourth = 77) {
  const int bytes = bitCount / 8;
  Bytes image(size_t(w) * h * bytes);
  for (size_t i = 0; i < image.size(); i += bytes) {
    image[i] = b0, image[i + 1] = b1, image[i + 2] = b2;
    if (bytes == 4) image[i + 3] = fourth;
  }
  return image;
}

TEST(WhiteBalanceTables, WorkedEntries) {
  struct Row {
    float gain;
    std::vector<std::array<int, 2>> entries;  // input, output
  } rows[] = {
      {2.0f, {{127, 254}, {128, 255}, {0, 0}}},
      {1.0f, {{0, 0}, {128, 128}, {255, 255}}},
      {1.1640625f, {{100, 116}, {128, 149}, {173, 201}, {200, 233}}},
      {1.46875f, {{100, 147}, {128, 188}, {173, 254}, {174, 255}}},
      {0.0f, {{255, 0}}},
  };
  for (const Row& row : rows) {
    zvc::ByteTable table;
    zvc::BuildGainTable(row.gain, table);
    for (const auto& e : row.entries) EXPECT_EQ(table[e[0]], e[1]) << row.gain << " at " << e[0];
  }
}

TEST(WhiteBalanceTables, ApplyByByteOrderAndKeepTheFourthByte) {
  zvc::ByteTable red, green, blue;
  zvc::BuildGainTable(2.0f, red);
  zvc::BuildGainTable(1.0f, green);
  zvc::BuildGainTable(0.5f, blue);
  Bytes bgrx = Uniform(3, 2, 32, 100, 50, 60);
  ASSERT_EQ(zvc::ApplyGainTables(bgrx.data(), 3, 2, 32, false, red, green, blue), 1);
  EXPECT_EQ(bgrx[0], 50);  // blue halved
  EXPECT_EQ(bgrx[1], 50);
  EXPECT_EQ(bgrx[2], 120);  // red doubled
  EXPECT_EQ(bgrx[3], 77);
  Bytes rgb = Uniform(3, 2, 24, 60, 50, 100);
  ASSERT_EQ(zvc::ApplyGainTables(rgb.data(), 3, 2, 24, true, red, green, blue), 1);
  EXPECT_EQ(rgb[0], 120);
  EXPECT_EQ(rgb[2], 50);
  Bytes grey(6, 9);
  EXPECT_EQ(zvc::ApplyGainTables(grey.data(), 3, 2, 8, false, red, green, blue), -3);
  EXPECT_EQ(grey, Bytes(6, 9));
}

struct MeasureRow {
  uint8_t b, g, r;
  float gains[3];
};

TEST(GreyWorldMeasurement, GainsNormalisedToTheLargestChannel) {
  const MeasureRow rows[] = {
      {100, 150, 120, {1.25f, 1.0f, 1.5f}},          // green largest
      {100, 120, 150, {1.0f, 1.25f, 1.5f}},          // red largest
      {150, 120, 100, {1.5f, 1.25f, 1.0f}},          // blue largest
      {60, 100, 200, {1.0f, 2.000078f, 3.332958f}},  // red largest, far off
  };
  for (const MeasureRow& row : rows) {
    for (bool rgbOrder : {false, true}) {
      Bytes image = rgbOrder ? Uniform(8, 6, 24, row.r, row.g, row.b) : Uniform(8, 6, 24, row.b, row.g, row.r);
      float gains[3] = {};
      ASSERT_EQ(zvc::MeasureGreyWorldGains(image.data(), 8, 24, rgbOrder, {0, 0, 8, 6}, 0, gains), 1);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(gains[c], row.gains[c], 5e-4f) << int(row.b) << " channel " << c;
      // Through the tables the colour comes out grey.
      zvc::ByteTable t[3];
      for (int c = 0; c < 3; ++c) zvc::BuildGainTable(gains[c], t[c]);
      ASSERT_EQ(zvc::ApplyGainTables(image.data(), 8, 6, 24, rgbOrder, t[0], t[1], t[2]), 1);
      EXPECT_EQ(image[0], image[1]);
      EXPECT_EQ(image[1], image[2]);
    }
  }
}

TEST(GreyWorldMeasurement, NothingToMeasureLeavesTheGains) {
  float gains[3] = {7, 8, 9};
  const float before[3] = {7, 8, 9};
  // Every pixel has a saturated channel.
  Bytes saturated = Uniform(4, 4, 24, 10, 255, 10);
  EXPECT_EQ(zvc::MeasureGreyWorldGains(saturated.data(), 4, 24, false, {0, 0, 4, 4}, 0, gains), -1);
  // Pixels that count, but lack red altogether: no finite positive gains.
  Bytes noRed = Uniform(4, 4, 24, 66, 100, 0);
  EXPECT_EQ(zvc::MeasureGreyWorldGains(noRed.data(), 4, 24, false, {0, 0, 4, 4}, 0, gains), -1);
  // A threshold no pixel passes.
  Bytes grey = Uniform(4, 4, 24, 100, 100, 100);
  EXPECT_EQ(zvc::MeasureGreyWorldGains(grey.data(), 4, 24, false, {0, 0, 4, 4}, 100, gains), -1);
  EXPECT_EQ(std::memcmp(gains, before, sizeof gains), 0);
  EXPECT_EQ(zvc::MeasureGreyWorldGains(grey.data(), 4, 8, false, {0, 0, 4, 4}, 0, gains), -3);
}

TEST(ColourMatrixStep, RowsAreOutputsColumnsInputsClampedAndTruncated) {
  const float m[9] = {0.5f, 0.5f, 0, 0, 1, 0, -0.25f, 0, 1.5f};
  Bytes bgrx = Uniform(2, 2, 32, 10, 21, 200);
  zvc::ApplyColourMatrix(bgrx.data(), 2, 2, 32, false, m);
  EXPECT_EQ(bgrx[2], 110);  // R' = 100 + 10.5
  EXPECT_EQ(bgrx[1], 21);
  EXPECT_EQ(bgrx[0], 0);  // B' = -50 + 15 clamped
  EXPECT_EQ(bgrx[3], 77);
  Bytes rgb = Uniform(2, 2, 24, 200, 21, 10);
  zvc::ApplyColourMatrix(rgb.data(), 2, 2, 24, true, m);
  EXPECT_EQ(rgb[0], 110);
  EXPECT_EQ(rgb[2], 0);
  const float bright[9] = {2, 0, 0, 0, 2, 0, 0, 0, 2};
  Bytes light = Uniform(1, 1, 24, 200, 100, 127);
  zvc::ApplyColourMatrix(light.data(), 1, 1, 24, false, bright);
  EXPECT_EQ(light, (Bytes{255, 200, 254}));
  // A row summing to 1 keeps grey grey; the identity keeps every pixel.
  const float greyKeeping[9] = {1.5f, -0.25f, -0.25f, -0.5f, 2, -0.5f, 0, -1, 2};
  Bytes grey = Uniform(2, 1, 24, 90, 90, 90);
  zvc::ApplyColourMatrix(grey.data(), 2, 1, 24, false, greyKeeping);
  EXPECT_EQ(grey, Uniform(2, 1, 24, 90, 90, 90));
}

// The vector form of the matrix gives the plain form's bytes, on noise and
// with a remainder of pixels after the last block of eight.
TEST(ColourMatrixStep, VectorFormMatchesThePlainForm) {
  const float m[9] = {1.2f, -0.1f, -0.1f, -0.15f, 1.3f, -0.15f, -0.05f, -0.2f, 1.25f};
  std::mt19937 rng(7);
  Bytes noise(101 * 7 * 3);
  for (uint8_t& v : noise) v = static_cast<uint8_t>(rng());
  Bytes plain = noise, vector = noise;
  zvc::demosaic::SetAvx2Enabled(false);
  zvc::ApplyColourMatrix(plain.data(), 101, 7, 24, false, m);
  zvc::demosaic::SetAvx2Enabled(true);
  zvc::ApplyColourMatrix(vector.data(), 101, 7, 24, false, m);
  EXPECT_TRUE(plain == vector);
  EXPECT_FALSE(plain == noise);
}

TEST(RealRegions, ClampedToTheFrame) {
  struct Row {
    int x, y, w, h, frameW, frameH, minimum;
    bool otherEnd;
    RealRegion expected;
  } rows[] = {
      {630, -5, 100, 2, 640, 480, 3, true, {630, 477, 10, 3}}, {630, -5, 100, 2, 640, 480, 3, false, {630, 0, 10, 3}},
      {-10, 470, 0, 50, 640, 480, 5, false, {0, 470, 5, 10}},  {0, 0, 640, 480, 640, 480, 4, true, {0, 0, 640, 480}},
      {10, 20, 30, 40, 640, 480, 4, true, {10, 420, 30, 40}},
  };
  for (const Row& r : rows) {
    RealRegion real;
    ASSERT_TRUE(zvc::ClampRegion(r.x, r.y, r.w, r.h, r.frameW, r.frameH, r.minimum, r.otherEnd, &real));
    EXPECT_EQ(real.x, r.expected.x);
    EXPECT_EQ(real.y, r.expected.y);
    EXPECT_EQ(real.w, r.expected.w);
    EXPECT_EQ(real.h, r.expected.h);
  }
  RealRegion untouched{1, 2, 3, 4};
  EXPECT_FALSE(zvc::ClampRegion(0, 0, 10, 10, 640, 2, 3, false, &untouched));  // a 2-row line-scan frame
  EXPECT_EQ(untouched.y, 2);
}

TEST(RegionOverlay, DarkensTheRegionOfABottomUpPaddedBitmap) {
  // 5 x 4 pixels at 24 bits: rows of 15 bytes padded to 16.
  Bytes dib(16 * 4, 0);
  zvc::ShowData_DrawRegion(dib.data(), 5, 4, 24, 1, 0, 2, 1);  // top row, columns 1..2
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 16; ++col) {
      const bool inside = row == 3 && col >= 3 && col < 9;  // the top image row is the last buffer row
      EXPECT_EQ(dib[row * 16 + col], inside ? 246 : 0) << row << "," << col;
    }
  }
  // At 8 bits one byte per pixel; 32 bits keep the fourth byte; a region
  // outside the bitmap is clamped onto its edge.
  Bytes grey(8 * 2, 100);
  zvc::ShowData_DrawRegion(grey.data(), 6, 2, 8, 4, 1, 100, 100);
  EXPECT_EQ(grey, (Bytes{100, 100, 100, 100, 90, 90, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100}));
  Bytes bgrx(4 * 2, 5);
  zvc::ShowData_DrawRegion(bgrx.data(), 2, 1, 32, 1, 0, 1, 1);
  EXPECT_EQ(bgrx, (Bytes{5, 5, 5, 5, 251, 251, 251, 5}));
}

TEST(FocusMeasure, FigureOfTheRegionInterior) {
  Bytes flat(9 * 9, 80);
  EXPECT_EQ(zvc::FocusMeasure(flat.data(), 9, {0, 0, 9, 9}), 0);
  Bytes spike(5 * 5, 0);
  spike[2 * 5 + 2] = 255;
  EXPECT_EQ(zvc::FocusMeasure(spike.data(), 5, {0, 0, 5, 5}), 10200);
  Bytes one(5 * 5, 0);
  one[2 * 5 + 2] = 77;  // 3 x 77 + (77 - 2) = 306
  one[0 * 5 + 2] = 2;
  EXPECT_EQ(zvc::FocusMeasure(one.data(), 5, {0, 0, 5, 5}), 3060);
}

TEST(ColourPresets, FamiliesKeyedByTheirOwnTypeLists) {
  float g[3];
  ASSERT_EQ(zvc::GetWhiteBalancePreset(86, 0, g), 1);
  EXPECT_EQ(g[0], 1.994f);
  EXPECT_EQ(g[2], 2.051f);
  ASSERT_EQ(zvc::GetWhiteBalancePreset(9, 0, g), 1);
  EXPECT_EQ(g[0], 1.16406f);
  ASSERT_EQ(zvc::GetWhiteBalancePreset(200, 0, g), 1);  // every other type
  EXPECT_EQ(g[0], 1.1640625f);
  EXPECT_EQ(g[2], 1.46875f);
  ASSERT_EQ(zvc::GetWhiteBalancePreset(102, 2, g), 1);
  EXPECT_EQ(g[2], 4.27f);
  g[0] = 42;
  EXPECT_EQ(zvc::GetWhiteBalancePreset(86, 3, g), -1);
  EXPECT_EQ(zvc::GetWhiteBalancePreset(86, -1, g), -1);
  EXPECT_EQ(g[0], 42);

  float m[9];
  ASSERT_EQ(zvc::GetColorCorrectionPreset(94, 0, m), 1);  // M21
  EXPECT_EQ(m[0], 1.7974f);
  ASSERT_EQ(zvc::GetColorCorrectionPreset(102, 0, m), 1);  // M24 (its gains come with 94)
  EXPECT_EQ(m[8], 1.28f);
  ASSERT_EQ(zvc::GetColorCorrectionPreset(115, 0, m), 1);  // M29
  EXPECT_EQ(m[8], 1.4f);
  ASSERT_EQ(zvc::GetColorCorrectionPreset(115, 1, m), 1);  // M30
  EXPECT_EQ(m[2], 0.043f);
  ASSERT_EQ(zvc::GetColorCorrectionPreset(17, 3, m), 1);
  for (float v : m) EXPECT_EQ(v, 0.0f);
  ASSERT_EQ(zvc::GetColorCorrectionPreset(200, 7, m), 1);  // M8
  EXPECT_EQ(m[0], 1.42f);
  EXPECT_EQ(zvc::GetColorCorrectionPreset(200, 8, m), -1);
}

}  // namespace
