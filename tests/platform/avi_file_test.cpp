#include "platform/avi/avi_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "avi_probe.h"
#include "platform/drawing.h"
#include "temporary_folders.h"

namespace {

using namespace zvc::platform;

// A bottom-up test picture: ramps that differ in every channel and run in
// different directions, with a checker of soft edges, so swapped channels,
// flipped rows or lost row padding show while a JPEG stays close.
std::vector<uint8_t> Picture(int width, int height, int bits, int seed = 0) {
  const int channels = bits / 8;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int edge = (x / 16 + y / 16) % 2 ? 20 : 0;
      const int values[4] = {x * 3 + seed * 5 + edge, y * 4 + seed + edge, 230 - 2 * x - y + edge, (x + y) & 0xFF};
      for (int c = 0; c < channels; ++c) {
        const int v = channels == 1 ? (x * 2 + y * 3 + seed * 7 + edge) : values[c];
        pixels[(static_cast<size_t>(y) * width + x) * channels + c] =
            static_cast<uint8_t>(std::min(std::max(v, 0), 255));
      }
    }
  }
  return pixels;
}

class AviFileTest : public ::testing::Test {
 protected:
  void SetUp() override { m_dir = zvc_test::MakeTemporaryFolder("zvc-avi-"); }
  void TearDown() override { std::filesystem::remove_all(m_dir); }

  // A file with its stream, encoder and format set, ready for frames.
  std::unique_ptr<AviFile> Open(const std::string& name, int width, int height, int bits, uint32_t handler = 0,
                                uint32_t rate = 2500, uint32_t quality = 0xFFFFFFFF) {
    std::string error;
    auto file = AviFile::Create(Path(name), &error);
    EXPECT_NE(file, nullptr) << error;
    if (!file) return nullptr;
    AviStreamInfo stream;
    stream.dwScale = 100;
    stream.dwRate = rate;
    AviCodec codec;
    EXPECT_TRUE(AviCodecForHandler(handler, &codec));
    AviCompressOptions options;
    options.fccHandler = handler;
    options.dwQuality = quality;
    BitmapInfo format;
    InitGreyBitmapInfo(&format, width, height, bits);
    EXPECT_TRUE(file->CreateStream(stream));
    EXPECT_TRUE(file->MakeCompressedStream(codec, options));
    EXPECT_TRUE(file->SetFormat(format.bmiHeader, format.bmiColors)) << file->LastError();
    return file;
  }
  std::string Path(const std::string& name) const { return m_dir + "/" + name; }
  std::string m_dir;
};

// The decoded pixels the file's frames are compared in: palette indices for
// 8 bits (the grey palette is checked on its own).
const char* PixFmt(int bits) { return bits == 8 ? "pal8" : bits == 24 ? "bgr24" : "bgra"; }

TEST_F(AviFileTest, UncompressedFramesComeBackExactlyAtEveryBitCount) {
  // 10 pixels a row: 24-bit rows need padding inside the file.
  const int width = 10, height = 6, frames = 3;
  for (int bits : {8, 24, 32}) {
    SCOPED_TRACE(bits);
    const std::string name = "raw" + std::to_string(bits) + ".avi";
    auto file = Open(name, width, height, bits);
    ASSERT_NE(file, nullptr);
    for (int i = 0; i < frames; ++i) {
      const auto picture = Picture(width, height, bits, i);
      ASSERT_TRUE(file->Write(i, picture.data(), picture.size())) << file->LastError();
    }
    ASSERT_TRUE(file->Close()) << file->LastError();

    const avi_probe::Stream s = avi_probe::Probe(Path(name));
    EXPECT_EQ(s.exitCode, 0);
    EXPECT_EQ(s.warnings, "");
    EXPECT_EQ(s.Summary(), avi_probe::Summary("rawvideo", width, height, "25/1", frames));
    const auto decoded = avi_probe::DecodeFrames(Path(name), PixFmt(bits), size_t{width} * height * (bits / 8));
    ASSERT_EQ(decoded.size(), size_t{frames});
    for (int i = 0; i < frames; ++i) {
      EXPECT_EQ(decoded[i], avi_probe::TopDown(Picture(width, height, bits, i), width, height, bits / 8))
          << "frame " << i;
    }
  }
}

TEST_F(AviFileTest, EightBitStreamFormatCarriesTheGreyPalette) {
  auto file = Open("grey.avi", 4, 2, 8);
  ASSERT_NE(file, nullptr);
  const auto picture = Picture(4, 2, 8);
  ASSERT_TRUE(file->Write(0, picture.data(), picture.size()));
  ASSERT_TRUE(file->Close());
  std::ifstream in(Path("grey.avi"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t strf = bytes.find("strf");
  ASSERT_NE(strf, std::string::npos);
  BitmapInfoHeader header;
  std::memcpy(&header, bytes.data() + strf + 8, sizeof header);
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biHeight, 2);  // bottom-up rows
  EXPECT_EQ(header.biBitCount, 8);
  EXPECT_EQ(header.biCompression, 0u);
  EXPECT_EQ(header.biClrUsed, 256u);
  for (int i : {0, 1, 128, 255}) {
    RgbQuad entry;
    std::memcpy(&entry, bytes.data() + strf + 8 + 40 + 4 * i, 4);
    EXPECT_EQ(entry.rgbBlue, i);
    EXPECT_EQ(entry.rgbGreen, i);
    EXPECT_EQ(entry.rgbRed, i);
    EXPECT_EQ(entry.rgbReserved, 0);
  }
}

TEST_F(AviFileTest, MotionJpegFramesDecodeCloseToTheOriginal) {
  const int width = 64, height = 48;
  double psnrBest = 0.0, psnrWorst = 0.0;
  for (uint32_t quality : {10000u, 0u}) {
    const std::string name = "mjpg" + std::to_string(quality) + ".avi";
    auto file = Open(name, width, height, 24, MakeFourCC('m', 'j', 'p', 'g'), 1234, quality);
    ASSERT_NE(file, nullptr);
    for (int i = 0; i < 4; ++i) {
      const auto picture = Picture(width, height, 24, i);
      ASSERT_TRUE(file->Write(i, picture.data(), picture.size())) << file->LastError();
    }
    ASSERT_TRUE(file->Close());
    const avi_probe::Stream s = avi_probe::Probe(Path(name));
    EXPECT_EQ(s.warnings, "");
    EXPECT_EQ(s["codec_name"], "mjpeg");
    EXPECT_EQ(s["codec_tag_string"], "MJPG");
    EXPECT_EQ(s["r_frame_rate"], "617/50");  // 1234 / 100 in lowest terms
    EXPECT_EQ(s.Int("nb_read_frames"), 4);
    const auto decoded = avi_probe::DecodeFrames(Path(name), "bgr24", width * height * 3);
    ASSERT_EQ(decoded.size(), 4u);
    const auto original = avi_probe::TopDown(Picture(width, height, 24, 3), width, height, 3);
    const double psnr = avi_probe::Psnr(decoded[3], original);
    (quality == 10000u ? psnrBest : psnrWorst) = psnr;
  }
  EXPECT_GT(psnrBest, 38.0);
  EXPECT_LT(psnrWorst, psnrBest);  // the quality setting reaches the encoder
}

TEST_F(AviFileTest, GreyFramesThroughMotionJpeg) {
  auto file = Open("mjpg8.avi", 32, 16, 8, kHandlerMotionJpeg);
  ASSERT_NE(file, nullptr);
  const auto picture = Picture(32, 16, 8);
  ASSERT_TRUE(file->Write(0, picture.data(), picture.size()));
  ASSERT_TRUE(file->Close());
  const auto decoded = avi_probe::DecodeFrames(Path("mjpg8.avi"), "gray", 32 * 16);
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_GT(avi_probe::Psnr(decoded[0], avi_probe::TopDown(picture, 32, 16, 1)), 30.0);
}

// Motion JPEG pictures as the encoder got them: read back as full-range
// Y'CbCr 4:2:0 planes, without a conversion. A JPEG gives back every 8 x 8
// block of one level as it was, so frames made of such blocks show the
// conversion's result in the file. Its rounding may differ from the exact
// values by one level.
class MotionJpegPicture : public AviFileTest {
 protected:
  struct Planes {
    std::vector<uint8_t> y, cb, cr;
  };
  // One frame at the best quality, written and read back.
  Planes Record(const std::string& name, const std::vector<uint8_t>& dib, int width, int height, int bits) {
    auto file = Open(name, width, height, bits, kHandlerMotionJpeg, 2500, 10000);
    if (!file || !file->Write(0, dib.data(), dib.size()) || !file->Close()) {
      ADD_FAILURE() << name << " not written";
      return {};
    }
    EXPECT_EQ(avi_probe::Probe(Path(name)).warnings, "");
    const size_t lumaBytes = static_cast<size_t>(width) * height;
    const size_t chromaBytes = static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2);
    const auto decoded = avi_probe::DecodeFrames(Path(name), "yuvj420p", lumaBytes + 2 * chromaBytes);
    if (decoded.size() != 1) {
      ADD_FAILURE() << name << " decodes to " << decoded.size() << " frames";
      return {};
    }
    const auto at = decoded[0].begin();
    return {{at, at + static_cast<long>(lumaBytes)},
            {at + static_cast<long>(lumaBytes), at + static_cast<long>(lumaBytes + chromaBytes)},
            {at + static_cast<long>(lumaBytes + chromaBytes), decoded[0].end()}};
  }
};

// How far the samples of a plane stray from the levels expected of them
// (INT_MAX when the plane is missing).
int FarthestFrom(const std::vector<uint8_t>& samples, const std::vector<int>& expected) {
  if (samples.size() != expected.size() || samples.empty()) return INT_MAX;
  int farthest = 0;
  for (size_t i = 0; i < samples.size(); ++i) farthest = std::max(farthest, std::abs(samples[i] - expected[i]));
  return farthest;
}

// Frames of one colour: luma and chroma with the weights of JPEG pictures
// (worked out in double precision and rounded), chroma 128 for every grey.
TEST_F(MotionJpegPicture, FramesOfOneColourHoldItsJpegLevelsAtEveryBitCount) {
  const int width = 5, height = 3;  // odd, so the edges' blocks are part-filled
  const int chroma = (width + 1) / 2 * ((height + 1) / 2);
  const struct {
    int bits;
    std::vector<uint8_t> pixel;  // B, G, R (, X) or the grey level
    int y, cb, cr;
  } cases[] = {
      {24, {255, 255, 255}, 255, 128, 128},
      {24, {0, 0, 0}, 0, 128, 128},
      {24, {0, 0, 255}, 76, 85, 255},  // red: Cr 255.5 stays 255
      {24, {0, 255, 0}, 150, 44, 21},
      {24, {255, 0, 0}, 29, 255, 107},
      {32, {0xC0, 0x60, 0x30, 0xFF}, 93, 184, 96},  // the fourth byte is no colour
      {8, {77}, 77, 128, 128},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bits << " bits, first byte " << int{c.pixel[0]});
    std::vector<uint8_t> dib;
    for (int i = 0; i < width * height; ++i) dib.insert(dib.end(), c.pixel.begin(), c.pixel.end());
    const Planes p = Record("uniform.avi", dib, width, height, c.bits);
    EXPECT_LE(FarthestFrom(p.y, std::vector<int>(width * height, c.y)), 1);
    EXPECT_LE(FarthestFrom(p.cb, std::vector<int>(chroma, c.cb)), 1);
    EXPECT_LE(FarthestFrom(p.cr, std::vector<int>(chroma, c.cr)), 1);
  }
}

// 33 x 33 pixels: rows turn top-down, each chroma sample averages its 2 x 2
// block, and the blocks of the odd right column and bottom row hold only
// their own pixels. Top-down, four areas of 16 x 16 (a one-pixel checker of
// blue and dark green, which have the same luma; red; white; green), then a
// column of olive and a row of blue that ends in a black corner.
TEST_F(MotionJpegPicture, RowsTurnTopDownAndChromaAveragesEachBlock) {
  const int side = 33, last = 32, chromaSide = 17;
  struct Area {
    uint8_t r, g, b;  // the checker: dark green, every other pixel blue
    int y, cb, cr;
  };
  const Area checker{0, 50, 0, 29, 183, 107}, red{255, 0, 0, 76, 85, 255}, white{255, 255, 255, 255, 128, 128},
      green{0, 255, 0, 150, 44, 21}, olive{200, 140, 20, 144, 58, 168}, blue{0, 0, 255, 29, 255, 107},
      black{0, 0, 0, 0, 128, 128};
  const auto areaAt = [&](int x, int y) -> const Area& {
    if (x == last) return y == last ? black : olive;
    if (y == last) return blue;
    if (y < 16) return x < 16 ? checker : red;
    return x < 16 ? white : green;
  };
  std::vector<int> expectedY, expectedCb, expectedCr;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) expectedY.push_back(areaAt(x, y).y);
  for (int y = 0; y < chromaSide; ++y) {
    for (int x = 0; x < chromaSide; ++x) {
      expectedCb.push_back(areaAt(2 * x, 2 * y).cb);
      expectedCr.push_back(areaAt(2 * x, 2 * y).cr);
    }
  }
  for (int bits : {24, 32}) {
    SCOPED_TRACE(bits);
    std::vector<uint8_t> dib;
    for (int y = side - 1; y >= 0; --y) {  // bottom-up
      for (int x = 0; x < side; ++x) {
        const Area& area = areaAt(x, y);
        const Area& pixel = &area == &checker && (x + y) % 2 == 1 ? blue : area;
        dib.insert(dib.end(), {pixel.b, pixel.g, pixel.r});
        if (bits == 32) dib.push_back(0x5A);
      }
    }
    const Planes p = Record("areas.avi", dib, side, side, bits);
    EXPECT_LE(FarthestFrom(p.y, expectedY), 1);
    EXPECT_LE(FarthestFrom(p.cb, expectedCb), 1);
    EXPECT_LE(FarthestFrom(p.cr, expectedCr), 1);
  }
}

TEST_F(AviFileTest, SkippedPositionsStayEmptyAndTimesAreKept) {
  auto file = Open("sparse.avi", 8, 4, 24);
  ASSERT_NE(file, nullptr);
  const auto picture = Picture(8, 4, 24);
  for (int position : {2, 3, 7}) ASSERT_TRUE(file->Write(position, picture.data(), picture.size())) << position;
  // A position already passed, and the same one again, fail.
  EXPECT_FALSE(file->Write(5, picture.data(), picture.size()));
  EXPECT_FALSE(file->Write(7, picture.data(), picture.size()));
  EXPECT_EQ(file->SamplesWritten(), 8);
  ASSERT_TRUE(file->Close());
  std::string warnings;
  EXPECT_EQ(avi_probe::PacketTimes(Path("sparse.avi"), &warnings), (std::vector<int>{2, 3, 7}));
  EXPECT_EQ(warnings, "");
}

TEST_F(AviFileTest, AFrameOfAnotherSizeIsRefusedAndTheFileStaysWhole) {
  auto file = Open("sizes.avi", 8, 4, 24);
  ASSERT_NE(file, nullptr);
  const auto picture = Picture(8, 4, 24);
  ASSERT_TRUE(file->Write(0, picture.data(), picture.size()));
  EXPECT_FALSE(file->Write(1, picture.data(), picture.size() - 3));
  EXPECT_FALSE(file->Write(1, picture.data(), picture.size() + 24));
  EXPECT_FALSE(file->Write(1, nullptr, picture.size()));
  ASSERT_TRUE(file->Write(1, picture.data(), picture.size()));
  ASSERT_TRUE(file->Close());
  const avi_probe::Stream s = avi_probe::Probe(Path("sizes.avi"));
  EXPECT_EQ(s.warnings, "");
  EXPECT_EQ(s.Int("nb_read_frames"), 2);
}

TEST_F(AviFileTest, FormatsOtherThanBottomUpDibsOfEightTwentyFourOrThirtyTwoBitsAreRefused) {
  struct Case {
    int width, height, bits;
  };
  // The last: frames of 2^31 bytes, more than one sample holds.
  for (const Case c : {Case{8, 4, 16}, Case{8, 4, 48}, Case{0, 4, 24}, Case{8, -4, 24}, Case{65536, 32768, 8}}) {
    std::string error;
    auto file = AviFile::Create(Path("bad.avi"), &error);
    ASSERT_NE(file, nullptr);
    AviStreamInfo stream;
    stream.dwScale = 100;
    stream.dwRate = 100;
    ASSERT_TRUE(file->CreateStream(stream));
    ASSERT_TRUE(file->MakeCompressedStream(AviCodec::kUncompressed, {}));
    BitmapInfo format;
    InitGreyBitmapInfo(&format, c.width, c.height, c.bits);
    EXPECT_FALSE(file->SetFormat(format.bmiHeader, format.bmiColors)) << c.width << "x" << c.height << "x" << c.bits;
    file->Discard();
  }
  AviStreamInfo zeroRate;
  zeroRate.dwScale = 100;
  std::string error;
  EXPECT_FALSE(AviFile::Create(Path("bad.avi"), &error)->CreateStream(zeroRate));
}

TEST_F(AviFileTest, DiscardRemovesTheFileAndAnUnwritablePathLeavesAnExistingFileAlone) {
  auto file = Open("gone.avi", 8, 4, 24);
  ASSERT_NE(file, nullptr);
  file->Discard();
  EXPECT_FALSE(std::filesystem::exists(Path("gone.avi")));

  const std::string kept = Path("kept.avi");
  std::ofstream(kept) << "earlier recording";
  chmod(kept.c_str(), 0444);
  std::string error;
  if (geteuid() != 0) {  // root writes anything
    EXPECT_EQ(AviFile::Create(kept, &error), nullptr);
    EXPECT_NE(error, "");
  }
  EXPECT_EQ(AviFile::Create(Path("no/such/folder/x.avi"), &error), nullptr);
  EXPECT_EQ(AviFile::Create(m_dir, &error), nullptr);  // a folder
  EXPECT_TRUE(std::filesystem::exists(kept));
}

TEST_F(AviFileTest, PathsOtherThanRegularFilesAreRefusedAndLeftAlone) {
  // A pipe without a reader would block the start for ever; a device would
  // take the frames and, on a later failure, be removed with the file.
  const std::string pipe = Path("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::string error;
  EXPECT_EQ(AviFile::Create(pipe, &error), nullptr);
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  const std::string device = Path("null");
  std::filesystem::create_symlink("/dev/null", device);
  EXPECT_EQ(AviFile::Create(device, &error), nullptr);
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  EXPECT_TRUE(std::filesystem::exists("/dev/null"));
  EXPECT_TRUE(std::filesystem::is_symlink(device));
}

TEST_F(AviFileTest, PathsAreFilesNeverProtocols) {
  // libavformat would read "file:..." or "pipe:..." as a protocol; here they
  // are plain relative file names.
  const std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(m_dir);
  std::string error;
  auto file = AviFile::Create("pipe:1", &error);
  AviStreamInfo stream;
  stream.dwScale = 100;
  stream.dwRate = 100;
  BitmapInfo format;
  InitGreyBitmapInfo(&format, 8, 4, 24);
  const bool closed = file && file->CreateStream(stream) && file->MakeCompressedStream(AviCodec::kUncompressed, {}) &&
                      file->SetFormat(format.bmiHeader, format.bmiColors) && file->Close();
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(closed) << error;
  EXPECT_TRUE(std::filesystem::is_regular_file(Path("pipe:1")));
}

TEST_F(AviFileTest, CodesMapOntoEncoders) {
  struct Case {
    uint32_t handler;
    bool known;
    AviCodec codec;
  };
  const Case cases[] = {
      {0, true, AviCodec::kUncompressed},
      {MakeFourCC('D', 'I', 'B', ' '), true, AviCodec::kUncompressed},
      {MakeFourCC('d', 'i', 'b', ' '), true, AviCodec::kUncompressed},
      {MakeFourCC('M', 'J', 'P', 'G'), true, AviCodec::kMotionJpeg},
      {MakeFourCC('m', 'j', 'p', 'g'), true, AviCodec::kMotionJpeg},
      {MakeFourCC('X', 'V', 'I', 'D'), false, AviCodec::kUncompressed},
      {MakeFourCC('c', 'v', 'i', 'd'), false, AviCodec::kUncompressed},
  };
  for (const Case& c : cases) {
    AviCodec codec = AviCodec::kMotionJpeg;
    EXPECT_EQ(AviCodecForHandler(c.handler, &codec), c.known) << FourCCText(c.handler);
    EXPECT_EQ(codec, c.codec) << FourCCText(c.handler);
  }
  EXPECT_EQ(FourCCText(kHandlerMotionJpeg), "MJPG");
  EXPECT_EQ(FourCCText(0), "????");
  EXPECT_TRUE(AviWritingAvailable());
}

// Past 1 GiB the file goes on in extended (OpenDML) parts: frames beyond the
// first gigabyte must be found through the index and decode right. 66
// frames of 16 MiB; written once, read through seeks, removed at once.
// libavformat switches to the extended parts at a fixed 1 GiB, so this test
// writes that much: it runs only when ZVC_LARGE_FILE_TESTS is set
// (ZVC_LARGE_FILE_TESTS=1 bin/zvc_platform_tests --gtest_filter='*Gibibyte*'),
// not in the regular suite.
TEST_F(AviFileTest, FilesPastOneGibibyteStayReadable) {
  if (getenv("ZVC_LARGE_FILE_TESTS") == nullptr) GTEST_SKIP() << "writes 1.1 GB: set ZVC_LARGE_FILE_TESTS to run it";
  const int side = 4096, frames = 66;
  auto file = Open("big.avi", side, side, 8, 0, 2500);
  ASSERT_NE(file, nullptr);
  std::vector<uint8_t> picture(static_cast<size_t>(side) * side);
  for (int i = 0; i < frames; ++i) {
    std::fill(picture.begin(), picture.end(), static_cast<uint8_t>(i));
    picture[0] = 200;  // the first byte of the bottom row
    ASSERT_TRUE(file->Write(i, picture.data(), picture.size())) << i << ": " << file->LastError();
  }
  ASSERT_TRUE(file->Close()) << file->LastError();
  EXPECT_GT(std::filesystem::file_size(Path("big.avi")), 1ull << 30);

  const avi_probe::Output header = avi_probe::Run(
      "ffprobe -v warning -select_streams v:0 -show_entries "
      "stream=nb_frames -of csv=p=0 " +
      avi_probe::Quote(Path("big.avi")));
  EXPECT_EQ(header.err, "");
  EXPECT_EQ(header.out, std::to_string(frames) + "\n");
  // The last frame, 2.6 s in at 25 frames per second: only the extended
  // index leads there without reading the gigabyte before it.
  const auto decoded = avi_probe::DecodeFrames(Path("big.avi"), "pal8", picture.size(), (frames - 1) / 25.0, 1);
  ASSERT_EQ(decoded.size(), 1u);
  const std::vector<uint8_t>& last = decoded[0];
  EXPECT_EQ(last[static_cast<size_t>(side) * (side - 1)], 200);  // bottom row, first pixel
  EXPECT_EQ(last[0], frames - 1);
  EXPECT_EQ(last.back(), frames - 1);
  std::filesystem::remove(Path("big.avi"));
}

}  // namespace
