// AVI recording end to end: the live preview recorded frame by frame,
// uncompressed and as Motion JPEG; recordings ended by a preview stop, by
// ZVC_UnInit and after the camera was unplugged; the application's own
// frames; what bad input answers. Every file is read back with ffprobe
// and ffmpeg. Starts from several threads at once are threaded tests
// (tests/threads/recording_starts_test.cpp).
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "api/recording_fixture.h"
#include "avi_probe.h"
#include "standard_error_capture.h"

namespace {

using namespace recording_fixture;

// What the preview callback does: it starts a recording at one frame and,
// when asked, stops it a number of frames later, keeping a copy of every
// frame that goes into the file. Starting and stopping on the preview
// thread puts the recording's edges between two known frames.
struct PreviewRecording {
  std::string path;
  int startAt = 1;
  int stopAfter = -1;  // frames to record before the stop; -1 records on
  std::atomic<int> seen{0};
  std::atomic<int> startResult{0}, stopResult{0};
  std::atomic<int> pausedCalls{0};  // redraws of a paused preview
  std::mutex mutex;
  std::vector<std::vector<uint8_t>> frames;  // bottom-up, as the callback got them
  int bits = 0;
  int Recorded() {
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int>(frames.size());
  }
};

void RecordingCallback(unsigned char* image, int width, int height, int bits, void* context) {
  auto* r = static_cast<PreviewRecording*>(context);
  const int n = r->seen++;
  if (n == r->startAt) r->startResult = ZVC_RecordStartEx(0, true, 25.0f, r->path.c_str(), false);
  // Every frame whose callback runs while the recording does goes into the
  // file (also while ZVC_UnInit stops the preview, when no export answers).
  if (r->startResult != 1 || r->stopResult != 0) return;
  int status = 1;  // while ZVC_UnInit stops the preview no export answers, and the preview still runs
  ZVC_PreviewGetStatus(0, &status);
  if (status == 2) {
    ++r->pausedCalls;  // a paused preview shows its last frame again, which is not recorded
    return;
  }
  std::lock_guard<std::mutex> lock(r->mutex);
  if (static_cast<int>(r->frames.size()) == r->stopAfter) {
    r->stopResult = ZVC_RecordStart(0, false, 0.0f, nullptr);
    return;
  }
  r->bits = bits;
  r->frames.emplace_back(image, image + static_cast<size_t>(width) * height * (bits / 8));
}

class Recording : public RecordingCameraTest {
 protected:
  void SetUp() override {
    RecordingCameraTest::SetUp();
    m_recording.path = Path("preview.avi");
  }
  // Stores the compressor options a dialog would have chosen.
  void StoreCompressor(const char* values) {
    std::filesystem::create_directories(Path("zvcapi"));
    std::ofstream(Path("zvcapi/user.reg")) << "[SOFTWARE\\Quorvane\\ZVCAPI\\Compossor]\n" << values;
  }
  void StartPreviewRecording() {
    ASSERT_EQ(ZVC_PreviewSetCallback(0, RecordingCallback, &m_recording), 1);
    ASSERT_EQ(ZVC_PreviewStart(0, true), 1);
  }
  static bool IsRecording() {
    bool recording = false;
    EXPECT_EQ(ZVC_RecordStatusGet(0, &recording), 1);
    return recording;
  }
  // The file holds exactly the frames the callback kept, pixel for pixel.
  void ExpectFileHoldsTheRecordedFrames(const std::string& path) {
    const avi_probe::Stream s = avi_probe::Probe(path);
    EXPECT_EQ(s.exitCode, 0);
    EXPECT_EQ(s.warnings, "");
    EXPECT_EQ(s.Summary(), avi_probe::Summary("rawvideo", kWidth, kHeight, "25/1", m_recording.Recorded()));
    ASSERT_EQ(m_recording.bits, 24);
    const auto decoded = avi_probe::DecodeFrames(path, "bgr24", kWidth * kHeight * 3);
    ASSERT_EQ(decoded.size(), m_recording.frames.size());
    for (size_t i = 0; i < decoded.size(); ++i)
      EXPECT_EQ(decoded[i], avi_probe::TopDown(m_recording.frames[i], kWidth, kHeight, 3)) << "frame " << i;
  }

  PreviewRecording m_recording;  // outlives the preview, which the tear-down stops
};

TEST_F(Recording, ThePreviewIsRecordedFrameByFrame) {
  m_recording.stopAfter = 5;
  StartPreviewRecording();
  ASSERT_TRUE(WaitUntil([&] { return m_recording.stopResult != 0; }));
  EXPECT_EQ(m_recording.startResult, 1);
  EXPECT_EQ(m_recording.stopResult, 1);
  EXPECT_FALSE(IsRecording());
  EXPECT_EQ(ZVC_PreviewStart(0, false), 1);
  ExpectFileHoldsTheRecordedFrames(m_recording.path);
}

TEST_F(Recording, StoredMotionJpegOptionsRecordFramesCloseToTheShownOnes) {
  StoreCompressor("\"fccHandler\"=dword:47504a4d\n\"dwQuality\"=dword:00002710\n");  // "MJPG", best quality
  // A scene with the smooth colours most scenes have, not a pattern of one-pixel steps.
  ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_GRADIENT, 0), 1);
  m_recording.stopAfter = 3;
  StartPreviewRecording();
  ASSERT_TRUE(WaitUntil([&] { return m_recording.stopResult != 0; }));
  ASSERT_EQ(m_recording.startResult, 1);
  const avi_probe::Stream s = avi_probe::Probe(m_recording.path);
  EXPECT_EQ(s.warnings, "");
  EXPECT_EQ(s["codec_tag_string"], "MJPG");
  EXPECT_EQ(s.Int("nb_read_frames"), 3);
  const auto decoded = avi_probe::DecodeFrames(m_recording.path, "bgr24", kWidth * kHeight * 3);
  ASSERT_EQ(decoded.size(), 3u);
  for (size_t i = 0; i < decoded.size(); ++i) {
    const auto shown = avi_probe::TopDown(m_recording.frames[i], kWidth, kHeight, 3);
    EXPECT_GT(avi_probe::Psnr(decoded[i], shown), 40.0) << "frame " << i;
    EXPECT_LE(avi_probe::MeanLevelDifference(decoded[i], shown, 3), 1.0) << "frame " << i;
  }
}

TEST_F(Recording, StoppingThePreviewEndsTheRecordingWithEveryFrameShown) {
  StartPreviewRecording();
  ASSERT_TRUE(WaitUntil([&] { return m_recording.Recorded() >= 4; }));
  ASSERT_EQ(ZVC_PreviewStart(0, false), 1);
  EXPECT_FALSE(IsRecording());
  ExpectFileHoldsTheRecordedFrames(m_recording.path);
}

TEST_F(Recording, APausedPreviewRecordsNoFrames) {
  StartPreviewRecording();
  ASSERT_TRUE(WaitUntil([&] { return m_recording.Recorded() >= 2; }));
  ASSERT_EQ(ZVC_PreviewPause(0, true), 1);
  ASSERT_TRUE(WaitUntil([&] { return m_recording.pausedCalls >= 1; }));
  // The resume waits for a redraw under way: a redraw's callback sees the
  // preview paused whenever the resume comes.
  ASSERT_EQ(ZVC_PreviewPause(0, false), 1);
  const int beforeResume = m_recording.Recorded();
  ASSERT_TRUE(WaitUntil([&] { return m_recording.Recorded() >= beforeResume + 2; }));
  ASSERT_EQ(ZVC_PreviewStart(0, false), 1);
  ExpectFileHoldsTheRecordedFrames(m_recording.path);
}

TEST_F(Recording, UnInitDuringThePreviewCompletesTheFile) {
  StartPreviewRecording();
  ASSERT_TRUE(WaitUntil([&] { return m_recording.Recorded() >= 4; }));
  ASSERT_EQ(ZVC_UnInit(), 1);
  ExpectFileHoldsTheRecordedFrames(m_recording.path);
}

// Searches for a lost camera since the journal was cleared: each opens
// every path, path 0 among them.
int LostCameraSearches() {
  int searches = 0;
  for (int i = 0; i < ZVCSim_JournalCount(); ++i) {
    ZVCSimJournalEntry entry{};
    if (ZVCSim_JournalGet(i, &entry) == 1 && entry.call == ZVCSIM_CALL_OPEN && entry.path == 0 && entry.result != 0) {
      ++searches;
    }
  }
  return searches;
}

TEST_F(Recording, AnUnpluggedCameraLeavesAFileWithTheFramesRecordedUntilThen) {
  StartPreviewRecording();
  ASSERT_TRUE(WaitUntil([&] { return m_recording.Recorded() >= 3; }));
  ZVCSim_JournalClear();
  ASSERT_EQ(ZVCSim_UnplugCamera(0), 1);
  // Each turn of the preview now fails its read and searches for the lost
  // camera. Once the second search has begun, a whole turn has passed since
  // the first failed read, so every frame read before it has been shown. No
  // frame arrives any more: the next turn records nothing. The recording
  // stays open until it is ended.
  ASSERT_TRUE(WaitUntil([] { return LostCameraSearches() >= 2; }));
  const int recorded = m_recording.Recorded();
  ASSERT_TRUE(WaitUntil([] { return LostCameraSearches() >= 3; }));
  EXPECT_EQ(m_recording.Recorded(), recorded);
  EXPECT_TRUE(IsRecording());
  ASSERT_EQ(ZVC_UnInit(), 1);
  ExpectFileHoldsTheRecordedFrames(m_recording.path);
}

TEST_F(Recording, ApplicationFramesGoInAtTheirPositions) {
  int width = 0, height = 0, bits = 0;
  ASSERT_EQ(ZVC_CaptureGetSizeEx(0, &width, &height, &bits), 1);
  ASSERT_EQ(bits, 24);
  std::vector<std::vector<uint8_t>> frames(3, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3));
  for (auto& frame : frames) ASSERT_EQ(ZVC_CaptureRgbData(0, frame.data()), 1);
  const std::string path = Path("application.avi");
  ASSERT_EQ(ZVC_RecordStartExEx(0, true, 12.345f, width, height, 24, path.c_str(), false), 1);
  EXPECT_TRUE(IsRecording());
  EXPECT_EQ(ZVC_RecordStartExEx(0, true, 25.0f, width, height, 24, Path("second.avi").c_str(), false), -6);
  EXPECT_EQ(ZVC_RecordAddOneFrame(0, frames[0].data(), 0, width, height, 24), 1);
  EXPECT_EQ(ZVC_RecordAddOneFrame(0, frames[1].data(), 1, width, height - 1, 24), -8);  // another size
  EXPECT_EQ(ZVC_RecordAddOneFrame(0, nullptr, 1, width, height, 24), -1);
  EXPECT_EQ(ZVC_RecordAddOneFrame(0, frames[1].data(), 1, width, height, 24), 1);
  EXPECT_EQ(ZVC_RecordAddOneFrame(0, frames[2].data(), 3, width, height, 24), 1);  // position 2 stays empty
  EXPECT_EQ(ZVC_RecordStartExEx(0, false, 0.0f, 0, 0, 0, nullptr, false), 1);
  EXPECT_EQ(ZVC_RecordStart(0, false, 0.0f, nullptr), 1);  // not recording: 1 all the same
  EXPECT_EQ(ZVC_RecordAddOneFrame(0, frames[0].data(), 4, width, height, 24), -3);
  EXPECT_FALSE(std::filesystem::exists(Path("second.avi")));

  const avi_probe::Stream s = avi_probe::Probe(path);
  EXPECT_EQ(s.warnings, "");
  EXPECT_EQ(s.Int("width"), width);
  EXPECT_EQ(s.Int("height"), height);
  EXPECT_EQ(s["r_frame_rate"], "617/50");  // 1234 over 100
  EXPECT_EQ(avi_probe::PacketTimes(path), (std::vector<int>{0, 1, 3}));
  const auto decoded = avi_probe::DecodeFrames(path, "bgr24", frames[0].size());
  ASSERT_EQ(decoded.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(decoded[i], avi_probe::TopDown(frames[i], width, height, 3)) << i;
}

// What libav has to say about a file (here: a frame too far beyond the
// last for its muxer) goes to the camera's log, not to the application's
// standard error.
TEST_F(Recording, LibavSaysNothingOnTheApplicationsStandardError) {
  const std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 3, 0x40);
  ASSERT_EQ(ZVC_RecordStartExEx(0, true, 25.0f, kWidth, kHeight, 24, Path("far.avi").c_str(), false), 1);
  StandardErrorCapture standardError;
  EXPECT_EQ(ZVC_RecordAddOneFrame(0, frame.data(), 0, kWidth, kHeight, 24), 1);
  EXPECT_EQ(ZVC_RecordAddOneFrame(0, frame.data(), 100000, kWidth, kHeight, 24), -8);
  EXPECT_EQ(ZVC_RecordStart(0, false, 0.0f, nullptr), 1);
  EXPECT_EQ(standardError.Text(), "");
}

TEST_F(Recording, StartsThatCannotRecordAnswerTheirCodesAndLeaveNoFile) {
  const std::string path = Path("refused.avi");
  EXPECT_EQ(ZVC_RecordStart(0, true, 25.0f, path.c_str()), -6);  // no preview
  EXPECT_EQ(ZVC_RecordStartEx(0, true, 25.0f, path.c_str(), false), -6);
  ASSERT_EQ(ZVC_PreviewStart(0, true), 1);
  EXPECT_EQ(ZVC_RecordStart(0, true, 0.005f, path.c_str()), -8);
  EXPECT_EQ(ZVC_RecordStart(0, true, 25.0f, Path("no/such/folder.avi").c_str()), -8);
  EXPECT_EQ(ZVC_RecordStart(0, true, 25.0f, nullptr), -1);
  ASSERT_EQ(ZVC_PreviewPause(0, true), 1);
  EXPECT_EQ(ZVC_RecordStart(0, true, 25.0f, path.c_str()), -6);  // paused
  EXPECT_EQ(ZVC_RecordStartExEx(0, true, 25.0f, kWidth, kHeight, 16, path.c_str(), false), -1);
  EXPECT_FALSE(IsRecording());
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
