/*
 * Checks SaveTiffFile against outside readers: tiffdump's listing of the first directory must show
 * exactly the fixed tag set in directory order for six sample layouts, and the single strip's
 * bytes are compared pixel by pixel with the source image. ImageMagick must decode a colour file
 * upright, and libtiff's text from a failed write must land in the library log rather than on
 * standard error. DumpTags turns tiffdump's output into tag/value pairs, and the layout test masks
 * the file-dependent strip offset before comparing them with its expected list.
 */
#include "pipeline/files/tiff_file.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "ZVCApi.h"
#include "pipeline/image_file_test_support.h"
#include "pipeline/image_test_pattern.h"
#include "standard_error_capture.h"
#include "support/library_state.h"
#include "support/log.h"

namespace {

using zvc_test::TempFolder;

// Tag number and its values, in the order tiffdump lists them (the order of
// the directory in the file).
using TagList = std::vector<std::pair<int, std::vector<double>>>;

// Parses lines like "ImageWidth (256) SHORT (3) 1<5>" of the first
// directory.
TagList DumpTags(const std::string& path, bool* ok) {
  // The tag number comes from stoi just after the first " (", which stops at ')'. Values between
  // '<' and the first '>' are read until one fails to parse, so "BitsPerSample (258) SHORT (3) 3<8
  // 8 8>" gives 258 with {8, 8, 8}.
  TagList tags;
  std::istringstream dump(zvc_test::RunCommand("tiffdump '" + path + "'", ok));
  std::string line;
  while (std::getline(dump, line)) {
    const size_t open = line.find(" (");
    const size_t values = line.find('<');
    if (open == std::string::npos || values == std::string::npos || line.rfind("Directory", 0) == 0) continue;
    std::vector<double> numbers;
    std::istringstream list(line.substr(values + 1, line.find('>') - values - 1));
    for (double v = 0; list >> v;) numbers.push_back(v);
    tags.emplace_back(std::stoi(line.substr(open + 2)), numbers);
  }
  return tags;
}

struct TiffCase {
  int bitsPerSample;
  int samplesPerPixel;
};

class TiffFileTest : public ::testing::TestWithParam<TiffCase> {};

TEST_P(TiffFileTest, OneUncompressedStripWithTheFixedTags) {
  ZVC_REQUIRE_TOOL("tiffdump");
  const TiffCase c = GetParam();
  const int width = 5, height = 3;
  // Whole bytes only, so bitsPerSample must be a multiple of 8; 16-bit with 3 samples gives 2 * 3
  // = 6.
  const int pixelBytes = c.bitsPerSample / 8 * c.samplesPerPixel;
  TempFolder folder;
  const std::string path = folder.File("a.tif");
  // The test image is sized in bits per pixel, 48 for that 16-bit, 3-sample case.
  const zvc_test::TestImage image(width, height, 8 * pixelBytes, false);
  ASSERT_EQ(zvc::SaveTiffFile(image.bytes.data(), width, height, c.bitsPerSample, c.samplesPerPixel, path.c_str()),
            RET_SUCCESS);

  bool ok = false;
  TagList tags = DumpTags(path, &ok);
  ASSERT_TRUE(ok);
  double stripOffset = -1;
  for (auto& [tag, values] : tags)
    if (tag == 273 && values.size() == 1) stripOffset = values[0], values = {-1};
  auto each = [&](double v) { return std::vector<double>(c.samplesPerPixel, v); };
  // Ascending tag order, the order of a TIFF directory. StripByteCounts for 16-bit RGB is 5 * 3 *
  // 6 = 90.
  const TagList expected = {
      {254, {0}},                                                 // NewSubfileType
      {256, {width}},                                             // ImageWidth
      {257, {height}},                                            // ImageLength
      {258, each(c.bitsPerSample)},                               // BitsPerSample
      {259, {1}},                                                 // Compression: none
      {262, {c.samplesPerPixel == 1 ? 1.0 : 2.0}},                // Photometric: black is zero / RGB
      {273, {-1}},                                                // StripOffsets (one)
      {274, {1}},                                                 // Orientation: top-left
      {277, {static_cast<double>(c.samplesPerPixel)}},            // SamplesPerPixel
      {278, {height}},                                            // RowsPerStrip: all
      {279, {static_cast<double>(width * height * pixelBytes)}},  // StripByteCounts
      {282, {90}},                                                // XResolution
      {283, {90}},                                                // YResolution
      {284, {1}},                                                 // PlanarConfig: contiguous
      {296, {2}},                                                 // ResolutionUnit: inch
      {339, each(1)},                                             // SampleFormat: unsigned
  };
  EXPECT_EQ(tags, expected);

  // The strip holds the rows top-down with the first and third sample of
  // every pixel exchanged (BGR to RGB).
  const std::vector<uint8_t> file = zvc_test::ReadBytes(path);
  // An offset below 8 would overlap the TIFF header, and the initial -1 means no single-valued
  // StripOffsets was found.
  ASSERT_GE(stripOffset, 8);
  const size_t rowBytes = static_cast<size_t>(width) * pixelBytes;
  ASSERT_LE(static_cast<size_t>(stripOffset) + rowBytes * height, file.size());
  const size_t sample = c.bitsPerSample / 8;
  for (int line = 0; line < height; ++line)
    for (int x = 0; x < width; ++x) {
      // Strip row 0 is compared with the source's last row, so the source buffer runs bottom-up
      // and the file runs top-down.
      const uint8_t* in = image.At(x, height - 1 - line);
      const uint8_t* out = &file[static_cast<size_t>(stripOffset) + line * rowBytes + x * pixelBytes];
      for (int s = 0; s < c.samplesPerPixel; ++s) {
        // With 3 or 4 samples, samples 0 and 2 swap and sample 3 keeps its place; one sample maps
        // to itself. The bytes inside a 16-bit sample keep their order.
        const int from = c.samplesPerPixel == 1 ? s : (s == 0 ? 2 : s == 2 ? 0 : s);
        for (size_t b = 0; b < sample; ++b)
          ASSERT_EQ(out[s * sample + b], in[from * sample + b]) << "row " << line << " pixel " << x << " sample " << s;
      }
    }
}

// Covers 8 and 16 bits with 1, 3 and 4 samples each.
INSTANTIATE_TEST_SUITE_P(SampleLayouts, TiffFileTest,
                         ::testing::Values(TiffCase{8, 1}, TiffCase{8, 3}, TiffCase{8, 4}, TiffCase{16, 1},
                                           TiffCase{16, 3}, TiffCase{16, 4}));

// Decodes through ImageMagick, so channel order, byte layout and orientation are checked as a real
// reader sees them.
TEST(TiffFileReaderTest, ImageMagickReadsTheColourPictureUpright) {
  ZVC_REQUIRE_TOOL("convert");
  TempFolder folder;
  const std::string path = folder.File("a.tif");
  const zvc_test::TestImage image(6, 4, 24, false);
  ASSERT_EQ(zvc::SaveTiffFile(image.bytes.data(), 6, 4, 8, 3, path.c_str()), RET_SUCCESS);
  bool ok = false;
  EXPECT_EQ(zvc_test::DecodeToRgb(path, &ok), image.TopDownRgb());
  EXPECT_TRUE(ok);
}

// libtiff's complaints about a file it cannot write reach the library's log;
// nothing reaches the application's standard error.
TEST(TiffFileMessagesTest, GoToTheLibraryLogNotToStandardError) {
  TempFolder folder;
  zvc::CLog log(folder.File("library.log"));
  log.SetThreshold(0);
  zvc::Library().pUserCallLog = &log;
  const zvc_test::TestImage image(64, 64, 24, false);
  StandardErrorCapture standardError;
  {
    // 64 x 64 x 3 = 12288 bytes of pixels exceed the 2048-byte limit. The limit is lifted when
    // this block ends, before the log is read.
    zvc_test::FileSizeLimit limit(2048);  // the image needs more: libtiff's write fails
    EXPECT_EQ(zvc::SaveTiffFile(image.bytes.data(), 64, 64, 8, 3, folder.File("a.tif").c_str()), RET_FAIL);
  }
  // Cleared before log is destroyed at the end of the test, so the library state holds no pointer
  // to it.
  zvc::Library().pUserCallLog = nullptr;
  EXPECT_EQ(standardError.Text(), "");
  const std::string lines = zvc_test::ReadText(folder.File("library.log"));
  EXPECT_NE(lines.find("ZVCAPI:: ** TIFF: "), std::string::npos) << lines;
  // "rror" matches both "Error" and "error".
  EXPECT_NE(lines.find("rror"), std::string::npos) << lines;
}

}  // namespace
