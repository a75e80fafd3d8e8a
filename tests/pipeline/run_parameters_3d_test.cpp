// The camera library's own reading of the 3D run parameters, and the row
// offset of a region as the 3D library gets it.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include "pipeline/scan3d/run_parameters_3d.h"

namespace zvc {
namespace {

TEST(RunParameters3D, FieldsAreReadLittleEndianAtTheirOffsets) {
  uint8_t block[64] = {'Z'};
  const auto put = [&](int offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) block[offset + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put(4, 160);
  put(8, 0x00010203);
  put(12, 320);
  put(16, 128);
  put(20, 1);
  put(24, 0xFFFFFFFE);
  put(28, 3);
  block[32] = 7;
  const RunParameters3D p = ReadRunParameters3D(block);
  EXPECT_TRUE(p.tagged);
  EXPECT_EQ(p.colStart, 160);
  EXPECT_EQ(p.rowStart, 0x00010203);
  EXPECT_EQ(p.width, 320);
  EXPECT_EQ(p.height, 128);
  EXPECT_EQ(p.rangeMax[1], -2);
  EXPECT_TRUE(p.flip);
  block[0] = 'z';
  EXPECT_FALSE(ReadRunParameters3D(block).tagged);
}

TEST(RunParameters3D, RowsCountFromTheBottomOnlyForFlippedCamerasThatCountSo) {
  RunParameters3D p;
  p.rowStart = 400;
  p.height = 128;
  struct Case {
    bool flip, fromBottom;
    int offset;
  };
  // A region programmed at sensor row 420 with 50 rows.
  const Case cases[] = {{false, false, 20}, {false, true, 20}, {true, false, 20}, {true, true, 400 + 128 - 420 - 50}};
  for (const Case& c : cases) {
    p.flip = c.flip;
    EXPECT_EQ(LibraryRowOffset3D(p, 420, 50, c.fromBottom), c.offset) << c.flip << c.fromBottom;
  }
}

// A sensor whose windows start and end on columns in steps of 8 (starts
// move down, sizes up) and on rows in steps of `rowStep`, at least
// `minWidth` columns wide.
SensorWindowFit3D StepSensor(int minWidth, int rowStep) {
  return [=](Region3D* w) {
    const int end = w->x + w->width;
    w->x -= w->x % 8;
    w->width = std::max(minWidth, (end - w->x + 7) / 8 * 8);
    w->y -= w->y % rowStep;
    w->height = std::max(rowStep, (w->height + rowStep - 1) / rowStep * rowStep);
    return true;
  };
}

// A stored window's columns (its 128 rows start at the row given), the
// region asked for (zero width: the whole stored window) and the window
// the fit finds (zero width: none, and the region asked for stays).
struct FitCase {
  int col, width;
  Region3D asked;
  Region3D expected;
};

void ExpectFits(const SensorWindowFit3D& sensor, int rowStart, std::initializer_list<FitCase> cases) {
  for (const FitCase& c : cases) {
    RunParameters3D p;
    p.colStart = c.col;
    p.rowStart = rowStart;
    p.width = c.width;
    p.height = 128;
    Region3D got = c.asked.width > 0 ? c.asked : Region3D{p.colStart, p.rowStart, p.width, p.height};
    const Region3D asked = got;
    SCOPED_TRACE(testing::Message() << c.col << "+" << c.width << " asked " << asked.x << "," << asked.y);
    const bool found = c.expected.width > 0;
    EXPECT_EQ(FitSensorWindowInside(p, sensor, &got), found);
    const Region3D expected = found ? c.expected : asked;
    EXPECT_EQ(got.x, expected.x);
    EXPECT_EQ(got.y, expected.y);
    EXPECT_EQ(got.width, expected.width);
    EXPECT_EQ(got.height, expected.height);
  }
}

// A sensor of 8-column steps and whole rows: the window found for the
// stored window, or for a region of it, is the one nearest it inside the
// stored window. One that always answers outside gives none, and the
// window asked for stays.
TEST(RunParameters3D, TheSensorWindowIsFittedInsideTheStoredOne) {
  ExpectFits(StepSensor(0, 1), 400,
             {
                 {400, 320, {}, {400, 400, 320, 128}},  // taken as it is
                 {401, 320, {}, {408, 400, 312, 128}},  // start 400 and end 728 would leave it
                 {160, 250, {}, {160, 400, 248, 128}},  // 256 columns would leave it
                 {401, 7, {}, {0, 0, 0, 0}},            // nothing of 8 columns fits
                 // Regions: rounded where that stays inside, moved in where not.
                 {401, 320, {403, 410, 100, 20}, {408, 410, 96, 20}},
                 {401, 320, {417, 400, 100, 128}, {416, 400, 104, 128}},
                 {401, 320, {700, 400, 21, 128}, {696, 400, 24, 128}},
                 {401, 320, {405, 400, 3, 128}, {0, 0, 0, 0}},
             });
  RunParameters3D p;
  p.width = p.height = 64;
  Region3D got{0, 0, 64, 64};
  EXPECT_FALSE(FitSensorWindowInside(
      p,
      [](Region3D* w) {
        w->x = -1;
        return true;
      },
      &got));
  EXPECT_FALSE(FitSensorWindowInside(
      p, [](Region3D*) { return false; }, &got));
}

// The same sensor reading at least 96 columns, on rows in steps of 2: a
// small region near an edge of the stored window (rows 401..528) grows past
// it, and the window found is the sensor's smallest one shifted inside,
// over the region. None exists where the stored window has less than 96
// columns the sensor can start and end on.
TEST(RunParameters3D, ASmallRegionIsShiftedInsideTheStoredWindow) {
  ExpectFits(StepSensor(96, 2), 401,
             {
                 {401, 256, {402, 402, 1, 1}, {408, 402, 96, 2}},     // its first column no window can read
                 {401, 256, {656, 528, 1, 1}, {560, 526, 96, 2}},     // the last column and row no window can read
                 {401, 256, {648, 401, 9, 4}, {560, 402, 96, 4}},     // the first row no window can read
                 {401, 256, {601, 402, 56, 95}, {560, 402, 96, 96}},  // past the right edge
                 {160, 320, {448, 402, 32, 32}, {384, 402, 96, 32}},  // on the grid: the last 96 columns
                 {401, 100, {450, 410, 10, 10}, {0, 0, 0, 0}},        // 88 columns to start and end on
             });
}

}  // namespace
}  // namespace zvc
