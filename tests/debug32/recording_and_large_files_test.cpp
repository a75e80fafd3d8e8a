// The 32-bit library's AVI recordings, read back with the host's ffprobe and
// ffmpeg, and its files past 2 and 4 GiB: frame sizes counted past 32 bits,
// and table files whose data lie beyond 3 GiB (sparse, so they cost no disk).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ZVCApi.h"
#include "ZVCSim.h"
#include "avi_probe.h"
#include "common/lut_file_bytes.h"
#include "debug32/process_lock_folder32.h"
#include "platform/avi/avi_file.h"
#include "temporary_config_home.h"

namespace {

using zvc::platform::AviFrameBytes;
using zvc::platform::kAviMaxFrameBytes;

constexpr uint64_t kTwoGiB = uint64_t{1} << 31;
constexpr uint64_t kFourGiB = uint64_t{1} << 32;

TEST(FrameBytes32, AreCountedPastThirtyTwoBits) {
  ASSERT_EQ(sizeof(size_t), 4u) << "this suite runs the 32-bit build";
  const struct {
    int32_t width, height, bits;
    uint64_t bytes;
  } cases[] = {
      {16, 8, 24, 384},
      {12, 5, 12, 90},                     // width x bits / 8 first, then the rows
      {32768, 65535, 8, kTwoGiB - 32768},  // still fits one sample
      {65536, 32768, 8, kTwoGiB},          // 2^31: one byte more than a sample holds
      {65536, 32768, 24, 3 * kTwoGiB},     // a 32-bit count says 2 GiB
      {128, 33554435, 8, kFourGiB + 384},  // a 32-bit count says 384
      {INT32_MAX, INT32_MAX, 32, uint64_t{INT32_MAX} * 4 * INT32_MAX},
      {INT32_MAX, INT32_MAX, INT32_MAX, UINT64_MAX},  // beyond 64 bits: saturated
      {-1, 8, 24, 0},
      {0, 8, 24, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AviFrameBytes(c.width, c.height, c.bits), c.bytes) << c.width << " x " << c.height << " x " << c.bits;
  }
  EXPECT_EQ(kAviMaxFrameBytes, kTwoGiB - 1);
}

// One simulated colour camera per test; files and compressor options in a
// temporary folder.
class Files32 : public ::testing::Test {
 protected:
  void SetUp() override {
    UseThisProcesssLockFolder();
    ZVCSim_Reset();
    ASSERT_EQ(ZVCSim_PlugCamera(0, 86, 17, 0x1418, 0x1803), 1);  // IMX174 colour
    ASSERT_EQ(ZVCSim_SetEepromType(0, 1), 1);
    ASSERT_EQ(ZVC_Init(), 1);
  }
  void TearDown() override {
    ZVC_UnInit();
    ZVCSim_Reset();
  }
  std::string Path(const std::string& name) const { return m_home.Path(name); }

  TemporaryConfigHome m_home;
};

// A bottom-up 24-bit frame whose pixels all differ from frame to frame.
std::vector<uint8_t> Frame(int width, int height, int seed) {
  std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 7 + seed * 31);
  return frame;
}

TEST_F(Files32, ApplicationFramesAreRecordedAtTheirPositions) {
  const int width = 16, height = 8;
  const std::string path = Path("frames.avi");
  ASSERT_EQ(ZVC_RecordStartExEx(0, true, 12.345f, width, height, 24, path.c_str(), false), 1);
  const std::vector<std::vector<uint8_t>> frames = {Frame(width, height, 0), Frame(width, height, 1),
                                                    Frame(width, height, 2)};
  EXPECT_EQ(ZVC_RecordAddOneFrame(0, frames[0].data(), 0, width, height, 24), 1);
  // 128 x 33554435 bytes is 2^32 + 384, not the recording's 384: refused.
  EXPECT_EQ(ZVC_RecordAddOneFrame(0, frames[1].data(), 1, 128, 33554435, 8), -8);
  EXPECT_EQ(ZVC_RecordAddOneFrame(0, frames[1].data(), 1, width, height, 24), 1);
  EXPECT_EQ(ZVC_RecordAddOneFrame(0, frames[2].data(), 3, width, height, 24), 1);  // position 2 stays empty
  ASSERT_EQ(ZVC_RecordStartExEx(0, false, 0.0f, 0, 0, 0, nullptr, false), 1);

  const avi_probe::Stream s = avi_probe::Probe(path);
  EXPECT_EQ(s.exitCode, 0);
  EXPECT_EQ(s.warnings, "");
  EXPECT_EQ(s["codec_name"], "rawvideo");
  EXPECT_EQ(s["pix_fmt"], "bgr24");
  EXPECT_EQ(s.Int("width"), width);
  EXPECT_EQ(s.Int("height"), height);
  EXPECT_EQ(s["r_frame_rate"], "617/50");  // 1234 over 100
  EXPECT_EQ(s.Int("nb_frames"), 4);        // position 2 is an empty sample
  EXPECT_EQ(s.Int("nb_read_frames"), 3);
  const auto decoded = avi_probe::DecodeFrames(path, "bgr24", frames[0].size());
  ASSERT_EQ(decoded.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(decoded[i], avi_probe::TopDown(frames[i], width, height, 3)) << i;
}

// A bottom-up frame of smooth colours, as most scenes have: B, G, R (, X)
// or, at 8 bits, grey levels.
std::vector<uint8_t> SmoothFrame(int width, int height, int bits, int seed) {
  std::vector<uint8_t> frame;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (bits == 8) {
        frame.push_back(static_cast<uint8_t>(x * 2 + y + seed * 8));
        continue;
      }
      frame.push_back(static_cast<uint8_t>(x * 3 + seed * 8));
      frame.push_back(static_cast<uint8_t>(y * 4 + 20));
      frame.push_back(static_cast<uint8_t>(220 - x - y));
      if (bits == 32) frame.push_back(0x5A);
    }
  }
  return frame;
}

// The colours of a frame, top-down, as a decoder gives them: B, G, R (the
// fourth byte is no colour) or grey.
std::vector<uint8_t> ShownColours(const std::vector<uint8_t>& frame, int width, int height, int bits) {
  if (bits != 32) return avi_probe::TopDown(frame, width, height, bits / 8);
  std::vector<uint8_t> bgr;
  for (size_t i = 0; i < frame.size(); i += 4) bgr.insert(bgr.end(), &frame[i], &frame[i] + 3);
  return avi_probe::TopDown(bgr, width, height, 3);
}

TEST_F(Files32, StoredMotionJpegOptionsRecordFramesCloseToTheOriginals) {
  // The compressor a dialog chose last: "MJPG" at the best quality.
  std::filesystem::create_directories(Path("zvcapi"));
  std::ofstream(Path("zvcapi/user.reg")) << "[SOFTWARE\\Quorvane\\ZVCAPI\\Compossor]\n"
                                         << "\"fccHandler\"=dword:47504a4d\n\"dwQuality\"=dword:00002710\n";
  const int width = 64, height = 48, frames = 2;
  for (int bits : {24, 32, 8}) {
    SCOPED_TRACE(bits);
    const std::string path = Path("mjpg" + std::to_string(bits) + ".avi");
    ASSERT_EQ(ZVC_RecordStartExEx(0, true, 25.0f, width, height, bits, path.c_str(), false), 1);
    for (int i = 0; i < frames; ++i) {
      EXPECT_EQ(ZVC_RecordAddOneFrame(0, SmoothFrame(width, height, bits, i).data(), i, width, height, bits), 1);
    }
    ASSERT_EQ(ZVC_RecordStartExEx(0, false, 0.0f, 0, 0, 0, nullptr, false), 1);

    const avi_probe::Stream s = avi_probe::Probe(path);
    EXPECT_EQ(s.warnings, "");
    EXPECT_EQ(s["codec_tag_string"], "MJPG");
    EXPECT_EQ(s.Summary(), avi_probe::Summary("mjpeg", width, height, "25/1", frames));
    const int channels = bits == 8 ? 1 : 3;
    const auto decoded =
        avi_probe::DecodeFrames(path, bits == 8 ? "gray" : "bgr24", static_cast<size_t>(width) * height * channels);
    ASSERT_EQ(decoded.size(), static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
      const auto shown = ShownColours(SmoothFrame(width, height, bits, i), width, height, bits);
      EXPECT_GT(avi_probe::Psnr(decoded[i], shown), 40.0) << "frame " << i;
      EXPECT_LE(avi_probe::MeanLevelDifference(decoded[i], shown, channels), 1.0) << "frame " << i;
    }
  }
}

// A file whose length or seek target is past 2^31 and 2^32 without the disk
// space: the bytes between the header and the data are a hole.
class SparseFile {
 public:
  explicit SparseFile(const std::string& path) : m_path(path) {
    m_fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  ~SparseFile() {
    if (m_fd >= 0) close(m_fd);
    unlink(m_path.c_str());
  }
  bool Put(uint64_t offset, const std::vector<uint8_t>& bytes) {
    return pwrite(m_fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) == static_cast<ssize_t>(bytes.size());
  }
  bool Resize(uint64_t length) { return ftruncate(m_fd, static_cast<off_t>(length)) == 0; }
  bool Close() {
    const bool ok = close(m_fd) == 0;
    m_fd = -1;
    return ok;
  }

 private:
  std::string m_path;
  int m_fd = -1;
};

TEST_F(Files32, TableFilesPastThreeGibibytesAreRead) {
  const uint64_t gibibyte = uint64_t{1} << 30;
  const struct {
    const char* what;
    uint32_t records;  // 8-byte records between the header and the table
    uint64_t length;   // of the whole file; 0: it ends with the table
  } cases[] = {
      {"the table at the start of a 3 GiB file", 0, 3 * gibibyte},
      {"the table behind 3 GiB of records", static_cast<uint32_t>(3 * gibibyte / 8), 0},
      {"the table behind 5 GiB of records", static_cast<uint32_t>(5 * gibibyte / 8), 0},
  };
  unsigned seed = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint16_t> values = zvc_test::TableValues(4096, ++seed, 0xFF);
    const std::vector<uint8_t> table(values.begin(), values.end());
    zvc_test::LutFileSpec spec{'A', 12, c.records, 4096};
    spec.recordsPresent = 0;  // the records are a hole
    SparseFile file(Path("table.lut"));
    ASSERT_TRUE(file.Put(0, zvc_test::LutFileBytes(spec, {})));
    ASSERT_TRUE(file.Put(32 + uint64_t{c.records} * 8, table));
    if (c.length > 0) {
      ASSERT_TRUE(file.Resize(c.length));
    }
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ZVC_LutFileDownload(0, Path("table.lut").c_str()), 1);
    std::vector<uint8_t> lut(4096);
    ASSERT_EQ(ZVCSim_ReadLut(0, 0, lut.data(), 4096), 1);
    EXPECT_EQ(lut, table);
  }
}

// Past 2 GiB an AVI file goes on through 64-bit offsets. 130 frames of 16
// MiB take 2.1 GB of disk: only when ZVC_LARGE_FILE_TESTS is set
// (ZVC_LARGE_FILE_TESTS=1 qemu-i386 -L / bin/zvc_debug32_tests --gtest_filter='*TwoGibibytes*').
TEST_F(Files32, RecordingsPastTwoGibibytesStayReadable) {
  if (getenv("ZVC_LARGE_FILE_TESTS") == nullptr) {
    GTEST_SKIP() << "writes 2.1 GB: set ZVC_LARGE_FILE_TESTS to run it";
  }
  const int side = 4096, frames = 130;
  const std::string path = Path("big.avi");
  ASSERT_EQ(ZVC_RecordStartExEx(0, true, 25.0f, side, side, 8, path.c_str(), false), 1);
  std::vector<uint8_t> picture(static_cast<size_t>(side) * side);
  for (int i = 0; i < frames; ++i) {
    std::fill(picture.begin(), picture.end(), static_cast<uint8_t>(i));
    picture[0] = 200;  // the first byte of the bottom row
    ASSERT_EQ(ZVC_RecordAddOneFrame(0, picture.data(), i, side, side, 8), 1) << i;
  }
  ASSERT_EQ(ZVC_RecordStartExEx(0, false, 0.0f, 0, 0, 0, nullptr, false), 1);
  EXPECT_GT(std::filesystem::file_size(path), kTwoGiB);

  const avi_probe::Output header = avi_probe::Run(
      "ffprobe -v warning -select_streams v:0 -show_entries "
      "stream=nb_frames -of csv=p=0 " +
      avi_probe::Quote(path));
  EXPECT_EQ(header.err, "");
  EXPECT_EQ(header.out, std::to_string(frames) + "\n");
  // The last frame, reached through the index past 2 GiB.
  const auto decoded = avi_probe::DecodeFrames(path, "pal8", picture.size(), (frames - 1) / 25.0, 1);
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_EQ(decoded[0][static_cast<size_t>(side) * (side - 1)], 200);  // bottom row, first pixel
  EXPECT_EQ(decoded[0][0], frames - 1);
  std::filesystem::remove(path);
}

}  // namespace
