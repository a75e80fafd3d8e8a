// The camera library's own reading of the 3D run parameters, and the row
// offset of a region as the 3D library gets it.
#include <gtest/gtest.h>

#include "pipeline/run_parameters_3d.h"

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

}  // namespace
}  // namespace zvc
