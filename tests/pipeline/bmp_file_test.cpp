/*
 * Checks the BMP writer and its header helpers by writing each layout to a temporary file and
 * reading the bytes back at fixed little-endian offsets. Each file holds the 14-byte file header,
 * the 40-byte info header, the 256-entry palette when there are 8 bits, and then the caller's
 * padded rows copied unchanged. A second test decodes the file with ImageMagick's convert and
 * compares it with the pattern read top-down, so bottom-up storage must come out upright. The
 * header helper is checked against a saved file's header whose two size fields are rewritten for
 * unpadded rows. Refused calls must leave the caller's buffer untouched.
 */
#include "pipeline/files/bmp_file.h"

#include <gtest/gtest.h>

#include <climits>

#include "ZVCApi.h"
#include "pipeline/files/bmp_header.h"
#include "pipeline/image_file_test_support.h"
#include "pipeline/image_test_pattern.h"

namespace {

using zvc_test::TempFolder;
using zvc_test::TestImage;

// The top byte is cast to uint32_t before the shift by 24, because a byte of 128 or more promoted
// to int and shifted into the sign bit would overflow.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// One row per layout, with its expected header size and stride.
struct BmpCase {
  int width;
  int height;
  int bitCount;
  // 14 + 40 = 54 bytes, plus 256 four-byte palette entries at 8 bits: 54 + 1024 = 1078.
  uint32_t headerBytes;  // file and info header, plus the palette at 8 bits
  // For example, width 5 at 24 bits is 15 bytes, padded to 16.
  uint32_t stride;       // row bytes padded to four
};

class BmpFileTest : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpFileTest, WritesHeadersAndTheCallersPaddedRows) {
  const BmpCase c = GetParam();
  TempFolder folder;
  const TestImage image(c.width, c.height, c.bitCount, true);
  // This ties the test pattern's own padding to the stride this case expects, so the size checks
  // below compare like with like.
  ASSERT_EQ(image.stride, c.stride);
  const std::string path = folder.File("a.bmp");
  ASSERT_EQ(zvc::SaveBmpFile(image.bytes.data(), c.width, c.height, c.bitCount, path.c_str()), RET_SUCCESS);

  const std::vector<uint8_t> file = zvc_test::ReadBytes(path);
  const uint32_t imageBytes = c.stride * c.height;
  ASSERT_EQ(file.size(), c.headerBytes + imageBytes);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 2), "BM");
  EXPECT_EQ(U32(file, 2), c.headerBytes + imageBytes);  // file size
  EXPECT_EQ(U32(file, 6), 0u);                          // reserved
  EXPECT_EQ(U32(file, 10), c.headerBytes);              // pixel offset
  EXPECT_EQ(U32(file, 14), 40u);
  EXPECT_EQ(static_cast<int32_t>(U32(file, 18)), c.width);
  EXPECT_EQ(static_cast<int32_t>(U32(file, 22)), c.height);  // positive: bottom-up
  EXPECT_EQ(U16(file, 26), 1);
  EXPECT_EQ(U16(file, 28), c.bitCount);
  EXPECT_EQ(U32(file, 30), 0u);  // no compression
  EXPECT_EQ(U32(file, 34), imageBytes);
  // Offsets 38 to 53 hold the resolution and colour-count fields; all four must be zero.
  for (size_t at = 38; at < 54; at += 4) EXPECT_EQ(U32(file, at), 0u) << "offset " << at;
  if (c.bitCount == 8) {
    // All four bytes of entry i equal i, so entry 3 reads as 0x03030303.
    for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(U32(file, 54 + 4 * i), i * 0x01010101u) << "palette entry " << i;
  }
  EXPECT_TRUE(std::equal(image.bytes.begin(), image.bytes.end(), file.begin() + c.headerBytes));
}

TEST_P(BmpFileTest, ImageMagickReadsThePictureUpright) {
  ZVC_REQUIRE_TOOL("convert");
  const BmpCase c = GetParam();
  TempFolder folder;
  const TestImage image(c.width, c.height, c.bitCount, true);
  const std::string path = folder.File("a.bmp");
  ASSERT_EQ(zvc::SaveBmpFile(image.bytes.data(), c.width, c.height, c.bitCount, path.c_str()), RET_SUCCESS);
  bool ok = false;
  const std::vector<uint8_t> decoded = zvc_test::DecodeToRgb(path, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(decoded, image.TopDownRgb());
}

INSTANTIATE_TEST_SUITE_P(Layouts, BmpFileTest,
                         ::testing::Values(BmpCase{3, 2, 8, 1078, 4}, BmpCase{5, 3, 24, 54, 16},
                                           BmpCase{3, 4, 32, 54, 12}, BmpCase{1, 1, 8, 1078, 4},
                                           BmpCase{4, 2, 24, 54, 12}));

// The header for callers who write their own file is the file's header with
// unpadded rows: only the two size fields differ.
TEST(BmpHeaderTest, HeaderHelperIsTheFileHeaderWithUnpaddedSizes) {
  for (const BmpCase c : {BmpCase{3, 2, 8, 1078, 4}, BmpCase{5, 3, 24, 54, 16}, BmpCase{3, 4, 32, 54, 12}}) {
    SCOPED_TRACE(c.bitCount);
    TempFolder folder;
    const TestImage image(c.width, c.height, c.bitCount, true);
    const std::string path = folder.File("a.bmp");
    ASSERT_EQ(zvc::SaveBmpFile(image.bytes.data(), c.width, c.height, c.bitCount, path.c_str()), RET_SUCCESS);
    std::vector<uint8_t> expected = zvc_test::ReadBytes(path);
    expected.resize(c.headerBytes);
    // Sizes without row padding, e.g. 5 x 3 at 24 bits gives 15 x 3 = 45 bytes where the file
    // stores 48.
    const uint32_t unpadded = static_cast<uint32_t>(c.width * c.bitCount / 8 * c.height);
    PutU32(expected, 2, c.headerBytes + unpadded);
    PutU32(expected, 34, unpadded);

    int size = 0;
    ASSERT_EQ(zvc::GetBmpFileHeaderSize(c.bitCount, &size), RET_SUCCESS);
    ASSERT_EQ(static_cast<uint32_t>(size), c.headerBytes);
    // One extra 0xAB byte past the reported size catches a write beyond the header.
    std::vector<uint8_t> header(size + 1, 0xAB);
    ASSERT_EQ(zvc::GetBmpFileHeader(c.width, c.height, c.bitCount, header.data()), RET_SUCCESS);
    EXPECT_EQ(header.back(), 0xAB) << "wrote past the header";
    header.pop_back();
    EXPECT_EQ(header, expected);
  }
}

TEST(BmpHeaderTest, RefusesWhatItCannotDescribe) {
  // 7 is a sentinel: a refused call must not write the size.
  int size = 7;
  EXPECT_EQ(zvc::GetBmpFileHeaderSize(16, &size), RET_PARAMERROR);
  EXPECT_EQ(zvc::GetBmpFileHeaderSize(0, &size), RET_PARAMERROR);
  EXPECT_EQ(size, 7);
  EXPECT_EQ(zvc::GetBmpFileHeaderSize(8, nullptr), RET_PARAMERROR);

  struct Case {
    int width, height, bitCount, result;
  };
  const Case cases[] = {
      {0, 2, 8, RET_PARAMERROR},
      {2, -1, 8, RET_PARAMERROR},
      {2, 2, 16, RET_PARAMERROR},
      {2, 2, 1, RET_PARAMERROR},
      // 65535 x 65535 bytes plus the header still fit the 32-bit file size;
      // three times that does not, nor does a product past 64 bits.
      {65535, 65535, 8, RET_SUCCESS},
      {65535, 65535, 24, RET_PARAMERROR},
      {INT_MAX, INT_MAX, 32, RET_PARAMERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bitCount);
    // The buffer is filled with 0xAB at the largest header size, so any write made by a refused
    // call shows up in the comparison below.
    std::vector<uint8_t> header(zvc::kBmpMaxHeaderBytes, 0xAB);
    EXPECT_EQ(zvc::GetBmpFileHeader(c.width, c.height, c.bitCount, header.data()), c.result);
    if (c.result != RET_SUCCESS) {
      EXPECT_EQ(header, std::vector<uint8_t>(zvc::kBmpMaxHeaderBytes, 0xAB));
    }
  }
  EXPECT_EQ(zvc::GetBmpFileHeader(2, 2, 8, nullptr), RET_PARAMERROR);
}

}  // namespace
