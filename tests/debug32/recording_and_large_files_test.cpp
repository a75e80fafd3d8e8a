// The 32-bit library's AVI recordings, read back with the host's ffprobe and
// ffmpeg.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ZVCApi.h"
#include "ZVCSim.h"
#include "avi_probe.h"
#include "temporary_config_home.h"

namespace {

// One simulated colour camera per test; files and compressor options in a
// temporary folder.
class Files32 : public ::testing::Test {
 protected:
  void SetUp() override {
    static const std::string locks = "/tmp/zvc-debug32-locks-" + std::to_string(getpid());
    setenv("ZVCAPI_LOCK_DIR", locks.c_str(), 1);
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
  EXPECT_EQ(s.Int("nb_frames"), 4);  // position 2 is an empty sample
  EXPECT_EQ(s.Int("nb_read_frames"), 3);
  const auto decoded = avi_probe::DecodeFrames(path, "bgr24", frames[0].size());
  ASSERT_EQ(decoded.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(decoded[i], avi_probe::TopDown(frames[i], width, height, 3)) << i;
}

// A bottom-up 24-bit frame of smooth colours, as most scenes have.
std::vector<uint8_t> SmoothFrame(int width, int height, int seed) {
  std::vector<uint8_t> frame;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      frame.push_back(static_cast<uint8_t>(x * 3 + seed * 8));
      frame.push_back(static_cast<uint8_t>(y * 4 + 20));
      frame.push_back(static_cast<uint8_t>(220 - x - y));
    }
  }
  return frame;
}

TEST_F(Files32, StoredMotionJpegOptionsRecordFramesCloseToTheOriginals) {
  // The compressor a dialog chose last: "MJPG" at the best quality.
  std::filesystem::create_directories(Path("zvcapi"));
  std::ofstream(Path("zvcapi/user.reg")) << "[SOFTWARE\\Quorvane\\ZVCAPI\\Compossor]\n"
                                         << "\"fccHandler\"=dword:47504a4d\n\"dwQuality\"=dword:00002710\n";
  const int width = 64, height = 48, frames = 2;
  const std::string path = Path("mjpg.avi");
  ASSERT_EQ(ZVC_RecordStartExEx(0, true, 25.0f, width, height, 24, path.c_str(), false), 1);
  for (int i = 0; i < frames; ++i) {
    EXPECT_EQ(ZVC_RecordAddOneFrame(0, SmoothFrame(width, height, i).data(), i, width, height, 24), 1);
  }
  ASSERT_EQ(ZVC_RecordStartExEx(0, false, 0.0f, 0, 0, 0, nullptr, false), 1);

  const avi_probe::Stream s = avi_probe::Probe(path);
  EXPECT_EQ(s.warnings, "");
  EXPECT_EQ(s["codec_tag_string"], "MJPG");
  EXPECT_EQ(s.Summary(), avi_probe::Summary("mjpeg", width, height, "25/1", frames));
  const auto decoded = avi_probe::DecodeFrames(path, "bgr24", static_cast<size_t>(width) * height * 3);
  ASSERT_EQ(decoded.size(), static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    EXPECT_GT(avi_probe::Psnr(decoded[i], avi_probe::TopDown(SmoothFrame(width, height, i), width, height, 3)), 40.0)
        << "frame " << i;
  }
}

}  // namespace
