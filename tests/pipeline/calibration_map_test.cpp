// The calibration map: positions computed from a lens calibration, the map
// file, and when the remaps run.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "ZVCApi.h"
#include "pipeline/corrections/calibration_map.h"
#include "pipeline/geometry/field_of_view.h"
#include "pipeline/image_file_test_support.h"

#if defined(ZVC_TEST_WITH_OPENCV)
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#endif

namespace {

using Bytes = std::vector<uint8_t>;

// A camera matrix whose inverse is exact in binary: fx = fy = 128, cx = 64, cy = 32.
std::array<float, 14> Lens(float k1, float k2, float p1, float p2) {
  // Entries 0 to 8 are the camera matrix row by row, 9 to 12 are the four coefficients given, and
  // entry 13 stays zero. The OpenCV test hands entries 9 to 13 to OpenCV as its five distortion
  // coefficients.
  return {128, 0, 64, 0, 128, 32, 0, 0, 1, k1, k2, p1, p2, 0};
}

// One output pixel's map entry: the integer source column and its fraction, then the row and its
// fraction, read from the four tables at the same index.
struct Position {
  uint16_t x, xFraction, y, yFraction;
  bool operator==(const Position& o) const {
    return x == o.x && xFraction == o.xFraction && y == o.y && yFraction == o.yFraction;
  }
};

TEST(CalibrationMapComputation, BrownConradyPositionsInFixedPoint) {
  constexpr unsigned kW = 130, kH = 100;
  struct Case {
    std::array<float, 14> lens;
    unsigned column, row;
    Position expected;
  };
  // Traced for the first case: column 128 gives x = (128 - 64) / 128 = 0.5 and row 32 gives y = 0.
  // So r^2 = 0.25 and the factor is 1 + 0.25 * 0.25 = 1.0625, and x becomes 0.53125. Then 128 *
  // 0.53125 + 64 = 132 exactly. With 10 fraction bits a fraction counts 1024ths, so the p2 case's
  // 132.5 is stored as 132 and 512.
  const std::vector<Case> cases = {
      {Lens(0.25f, 0, 0, 0), 128, 32, {132, 0, 32, 0}},        // radial 1 + k1 r^2 = 1.0625
      {Lens(0.25f, 0, 0, 0), 128, 96, {136, 0, 104, 0}},       // both axes
      {Lens(0.25f, 0.5f, 0, 0), 128, 32, {134, 0, 32, 0}},     // + k2 r^4
      {Lens(0, 0, 0.125f, 0), 128, 96, {136, 0, 112, 0}},      // tangential p1
      {Lens(0, 0, 0, 0.046875f), 128, 32, {132, 512, 32, 0}},  // p2: a half-pixel fraction
      {Lens(0.25f, 0, 0, 0), 64, 32, {64, 0, 32, 0}},          // the centre stays
      {Lens(0.25f, 0, 0, 0), 0, 32, {0xFFFF, 0, 32, 0}},       // left of the frame: u = -4
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> x(kW * kH), xf(x.size()), y(x.size()), yf(x.size());
    // Each case computes a whole 130 x 100 map, but only the entry at its own pixel is checked.
    ASSERT_TRUE(zvc::MakeCalibrationMap(c.lens.data(), kW, kH, 10, x.data(), xf.data(), y.data(), yf.data()));
    const size_t k = size_t(c.row) * kW + c.column;
    EXPECT_TRUE((Position{x[k], xf[k], y[k], yf[k]}) == c.expected)
        << c.column << "," << c.row << ": " << x[k] << "+" << xf[k] << ", " << y[k] << "+" << yf[k];
  }
  std::array<float, 14> flat = Lens(0, 0, 0, 0);
  // Zeroing the first row of the camera matrix makes it singular, so it has no inverse and the
  // computation reports failure.
  flat[0] = flat[1] = flat[2] = 0;  // a singular camera matrix
  // One buffer stands for all four output tables here.
  std::vector<uint16_t> m(4);
  EXPECT_FALSE(zvc::MakeCalibrationMap(flat.data(), 2, 1, 10, m.data(), m.data(), m.data(), m.data()));
}

#if defined(ZVC_TEST_WITH_OPENCV)
// The camera matrix is reused as OpenCV's new matrix, with no rectification. OpenCV's maps then
// give the source position for each output pixel, and this map must match them within 2e-3 pixels.
TEST(CalibrationMapComputation, AgreesWithOpenCvUndistortionMaps) {
  const std::array<float, 14> lens = {612.5f, 0, 319.3f, 0,     611.7f, 241.9f,   0,
                                      0,      1, -0.21f, 0.07f, 0.001f, -0.0005f, -0.01f};
  constexpr int kW = 640, kH = 480;
  std::vector<uint16_t> x(kW * kH), xf(x.size()), y(x.size()), yf(x.size());
  ASSERT_TRUE(zvc::MakeCalibrationMap(lens.data(), kW, kH, 10, x.data(), xf.data(), y.data(), yf.data()));
  const cv::Mat k =
      (cv::Mat_<double>(3, 3) << lens[0], lens[1], lens[2], lens[3], lens[4], lens[5], lens[6], lens[7], lens[8]);
  const cv::Mat d = (cv::Mat_<double>(1, 5) << lens[9], lens[10], lens[11], lens[12], lens[13]);
  cv::Mat mapX, mapY;
  cv::initUndistortRectifyMap(k, d, cv::Mat(), k, cv::Size(kW, kH), CV_32FC1, mapX, mapY);
  for (int i = 0; i < kH; ++i) {
    for (int j = 0; j < kW; ++j) {
      const size_t n = size_t(i) * kW + j;
      const float u = mapX.at<float>(i, j), v = mapY.at<float>(i, j);
      // Where OpenCV points left of or above the frame, the map must mark at least one axis
      // 0xFFFF, as the last worked case does for u = -4.
      if (u < 0 || v < 0) {
        ASSERT_TRUE(x[n] == 0xFFFF || y[n] == 0xFFFF) << j << "," << i;
        continue;
      }
      // The stored position is the integer plus the fraction over 1024, the scale of 10 fraction
      // bits.
      ASSERT_NEAR(x[n] + xf[n] / 1024.0, u, 2e-3) << j << "," << i;
      ASSERT_NEAR(y[n] + yf[n] / 1024.0, v, 2e-3) << j << "," << i;
    }
  }
}
#endif

// A map file: header, then the x, x-fraction, y and y-fraction tables.
Bytes MapFile(uint32_t w, uint32_t h, uint32_t f, const std::vector<Position>& positions) {
  // The 24-byte header holds four bytes of magic and version, then five 32-bit fields copied in
  // host byte order: width, height, fraction bits, and the byte sizes of the x and y tables.
  Bytes b(24);
  // Each entry takes two bytes, so a 3 x 2 map has tables of 12 bytes, the size the file test
  // reads back from the header.
  const uint32_t size = w * h * 2;
  const uint32_t fields[] = {w, h, f, size, size};
  b[0] = 0x43, b[1] = 0x4D, b[2] = 0x00, b[3] = 0x01;
  std::memcpy(b.data() + 4, fields, sizeof fields);
  // The four tables follow in the order x, x-fraction, y, y-fraction, each holding one 16-bit
  // entry per position, low byte first.
  for (int table = 0; table < 4; ++table) {
    for (const Position& p : positions) {
      const uint16_t v = table == 0 ? p.x : table == 1 ? p.xFraction : table == 2 ? p.y : p.yFraction;
      b.push_back(uint8_t(v));
      b.push_back(uint8_t(v >> 8));
    }
  }
  return b;
}

// A 3 x 2 map: output pixel 0 halfway between the first two source
// pixels, pixel 3 outside, the rest the identity.
Bytes SampleMap() {
  // Pixel 0 reads x 0 plus 512/1024, which is half a pixel. Pixel 3 reads column 7 of a 3-wide
  // frame.
  return MapFile(3, 2, 10, {{0, 512, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {7, 0, 1, 0}, {1, 0, 1, 0}, {2, 0, 1, 0}});
}

TEST(CalibrationRemap, RunsOnlyWhereSwitchedOnForItsSizeAndMode) {
  zvc::CalibrationMap map;
  ASSERT_EQ(map.LoadBytes(SampleMap().data(), SampleMap().size()), RET_SUCCESS);
  const Bytes raw = {10, 20, 30, 40, 50, 60};
  // Pixel 0 blends 10 and 20 into 15, and pixel 3 has no source, so it becomes 0.
  const Bytes remapped = {15, 20, 30, 0, 50, 60};
  Bytes frame = raw;
  // A fresh map remaps nothing until capture is switched on.
  map.RawData8_Do_Calibration(frame.data(), 3, 2, 0, zvc::kCaptureFov);
  EXPECT_EQ(frame, raw);  // switched off
  map.SetCapture(true);
  // Each of these three calls differs from the matching one in one respect: the field of view, the
  // mode argument, or the frame size swapped to 2 x 3.
  map.RawData8_Do_Calibration(frame.data(), 3, 2, 0, zvc::kPreviewFov);
  map.RawData8_Do_Calibration(frame.data(), 3, 2, 1, zvc::kCaptureFov);  // colour preview mode: not raw frames
  map.RawData8_Do_Calibration(frame.data(), 2, 3, 0, zvc::kCaptureFov);  // another size
  EXPECT_EQ(frame, raw);
  map.RawData8_Do_Calibration(frame.data(), 3, 2, 0, zvc::kCaptureFov);
  EXPECT_EQ(frame, remapped);

  // Nearest mode reads pixel 0 from column 0 and drops the half-pixel fraction, so the pixel keeps
  // 10.
  map.SetMode(0);  // nearest: the source pixel at the integer position
  frame = raw;
  map.RawData8_Do_Calibration(frame.data(), 3, 2, 0, zvc::kCaptureFov);
  EXPECT_EQ(frame, Bytes({10, 20, 30, 0, 50, 60}));

  map.SetMode(zvc::CalibrationMap::kBilinear);
  map.SetPreview(true);
  Bytes bgrx = {0, 0, 100, 5, 0, 0, 200, 5, 1, 1, 1, 5, 2, 2, 2, 5, 3, 3, 3, 5, 4, 4, 4, 5};
  // Mode 0 here marks a raw frame, so the colour remap skips it. The 8-bit call below is skipped
  // for its bit count, as the untouched fourth byte shows.
  map.RgbData8_Do_Calibration(bgrx.data(), 3, 2, 32, 0, zvc::kPreviewFov);  // raw preview mode: not colour frames
  map.RgbData8_Do_Calibration(bgrx.data(), 3, 2, 8, 1, zvc::kPreviewFov);   // not a colour frame
  EXPECT_EQ(bgrx[3], 5);
  map.RgbData8_Do_Calibration(bgrx.data(), 3, 2, 32, 1, zvc::kPreviewFov);
  // Pixel 0 blends the red bytes 100 and 200 into 150, pixel 3 becomes all zero, and every fourth
  // byte comes out 0.
  EXPECT_EQ(bgrx, Bytes({0, 0, 150, 0, 0, 0, 200, 0, 1, 1, 1, 0, 0, 0, 0, 0, 3, 3, 3, 0, 4, 4, 4, 0}));
}

TEST(CalibrationMapFile, LoadsAndFreesAndRefusesMalformedFiles) {
  zvc_test::TempFolder folder;
  const std::string good = folder.File("good.map");
  zvc_test::WriteBytes(good, SampleMap());
  zvc::CalibrationMap map;
  ASSERT_EQ(map.LoadCalibrationMapFile(good.c_str()), RET_SUCCESS);
  const zvc::CalibrationMapHeader h = map.Header();
  EXPECT_EQ((std::array<uint32_t, 5>{h.nWidth, h.nHeight, h.nFractionBits, h.nSizeX, h.nSizeY}),
            (std::array<uint32_t, 5>{3, 2, 10, 12, 12}));

  const Bytes valid = SampleMap();
  // Overwrites the low bytes of the given field in a copy of the valid file, in host byte order.
  auto patched = [&](size_t offset, uint32_t value, size_t bytes = 4) {
    Bytes b = valid;
    std::memcpy(b.data() + offset, &value, bytes);
    return b;
  };
  Bytes longer = valid;
  longer.push_back(0);
  struct Case {
    const char* what;
    Bytes content;
    int expected;
  };
  // Files too short to hold what they claim give RET_FAIL, while files whose length or fields
  // disagree give RET_VERSIONERROR, even when one byte too long. Offset 24 + 12 is the first
  // x-fraction entry, after the six x entries, and with 10 bits a fraction must stay below 1024.
  const std::vector<Case> cases = {
      {"empty", {}, RET_FAIL},
      {"header cut short", Bytes(valid.begin(), valid.begin() + 23), RET_FAIL},
      {"tables cut short", Bytes(valid.begin(), valid.end() - 1), RET_FAIL},
      {"one byte too many", longer, RET_VERSIONERROR},
      {"magic", patched(0, 0x4D44, 2), RET_VERSIONERROR},
      {"version 0x0200", patched(2, 0x0200, 2), RET_VERSIONERROR},
      {"width 0", patched(4, 0), RET_VERSIONERROR},
      {"width past 16 bits", patched(4, 65536), RET_VERSIONERROR},
      {"12 fraction bits", patched(12, 12), RET_VERSIONERROR},
      {"x tables of another size", patched(16, 10), RET_VERSIONERROR},
      {"y tables of another size", patched(20, 14), RET_VERSIONERROR},
      {"a fraction of 1024 with 10 bits", patched(24 + 12, 1024, 2), RET_VERSIONERROR},
  };
  for (const Case& c : cases) {
    const std::string bad = folder.File("bad");
    zvc_test::WriteBytes(bad, c.content);
    EXPECT_EQ(map.LoadCalibrationMapFile(bad.c_str()), c.expected) << c.what;
  }
  EXPECT_EQ(map.LoadCalibrationMapFile(folder.File("missing").c_str()), RET_FAIL);
  // The map loaded first is still in use.
  map.SetCapture(true);
  Bytes frame = {10, 20, 30, 40, 50, 60};
  map.RawData8_Do_Calibration(frame.data(), 3, 2, 0, zvc::kCaptureFov);
  EXPECT_EQ(frame, Bytes({15, 20, 30, 0, 50, 60}));

  // A null path frees the map, clears its header and counts as success.
  EXPECT_EQ(map.LoadCalibrationMapFile(nullptr), RET_SUCCESS);
  EXPECT_FALSE(map.HasMap());
  EXPECT_EQ(map.Header().nWidth, 0u);
}

TEST(CalibrationMapFromCamera, ComputedFromTheStoredRecord) {
  const std::array<float, 14> lens = Lens(0.25f, 0, 0, 0);
  // The record starts with the same magic and version as a map file, then holds width 130 and
  // height 100 as little-endian 32-bit values and a third field of 14. The computed map still
  // reports 10 fraction bits.
  uint8_t header[16] = {0x43, 0x4D, 0x00, 0x01, 130, 0, 0, 0, 100, 0, 0, 0, 14, 0, 0, 0};
  zvc::CalibrationMap map;
  ASSERT_EQ(map.InitCalibrationMap(header, lens.data()), RET_SUCCESS);
  ASSERT_TRUE(map.HasMap());
  EXPECT_EQ(map.Header().nSizeX, 130u * 100 * 2);
  EXPECT_EQ(map.Header().nFractionBits, 10u);
  // A record of no usable size makes no map, and no error.
  header[4] = 0;
  EXPECT_EQ(map.InitCalibrationMap(header, lens.data()), RET_SUCCESS);
  EXPECT_FALSE(map.HasMap());
}

}  // namespace
