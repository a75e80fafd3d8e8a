// What a paused preview shows, on both engines: the picture of the
// application's pause survives a setting that restarts the preview, and a
// preview held before its run's first frame hands its callbacks no frame
// at all (there is none to show yet).
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "threads/preview_fixture.h"

namespace {

using namespace preview_fixture;

class PreviewPause : public Preview, public ::testing::WithParamInterface<bool> {
 protected:
  int Start() { return ZVC_PreviewStartEx(0, true, GetParam()); }
  std::vector<uint8_t> PausedData() {
    std::vector<uint8_t> data(static_cast<size_t>(m_width) * m_height * 3);
    EXPECT_EQ(ZVC_PreviewGetPausedData(0, data.data()), 1);
    return data;
  }
};

// Counts the callback's frames that are all zero (the display buffer as a
// run allocates it, never a camera frame).
struct ZeroFrames {
  std::atomic<int> calls{0}, zero{0};
};
void CountZeroFrames(unsigned char* image, int width, int height, int bits, void* context) {
  auto* log = static_cast<ZeroFrames*>(context);
  const size_t bytes = static_cast<size_t>(width) * height * (bits / 8);
  if (std::all_of(image, image + bytes, [](unsigned char b) { return b == 0; })) ++log->zero;
  ++log->calls;
}

TEST_P(PreviewPause, ARestartKeepsThePausedPicture) {
  PlugAndInit();
  CallbackLog& log = m_log;
  ASSERT_EQ(ZVC_PreviewSetCallback(0, PlainCallback, &log), 1);
  ASSERT_EQ(Start(), 1);
  ASSERT_TRUE(WaitUntil([&] { return log.calls >= 3; }));
  ASSERT_EQ(ZVC_PreviewPause(0, true), 1);
  const std::vector<uint8_t> before = PausedData();
  ASSERT_TRUE(std::any_of(before.begin(), before.end(), [](uint8_t b) { return b != 0; }));
  // A setting that stops the preview and starts it again, paused.
  for (int method : {1, 0}) {
    ASSERT_EQ(ZVC_TriggerMethodSet(0, static_cast<enum ZVC_TRIGGER_METHOD>(method)), 1);
    EXPECT_EQ(Status(), 2);
    EXPECT_TRUE(PausedData() == before) << "the pause's picture is lost after a restart";
  }
  // The restarted run redraws that picture for its callback.
  const int calls = log.calls;
  ASSERT_TRUE(WaitUntil([&] { return log.calls >= calls + 1; }));
  {
    std::lock_guard<std::mutex> lock(log.mutex);
    EXPECT_TRUE(log.last == before);
  }
  ASSERT_EQ(ZVC_PreviewPause(0, false), 1);
  ASSERT_TRUE(WaitUntil([] { return Captured() >= 1; }));
}

// The camera sends empty frames at first, so the run has no frame yet
// while the application pauses it and a capture holds it: the callbacks
// get camera frames only, from the run's first one on.
TEST_P(PreviewPause, NoFrameBeforeTheRunsFirstFrame) {
  PlugAndInit();
  ZeroFrames frames;
  ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_ZERO, -1, 0), 1);
  ASSERT_EQ(ZVC_PreviewSetCallback(0, CountZeroFrames, &frames), 1);
  ASSERT_EQ(Start(), 1);
  ASSERT_EQ(ZVC_PreviewPause(0, true), 1);
  ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_NORMAL, 0, 0), 1);
  std::vector<uint8_t> raw(static_cast<size_t>(m_width) * m_height);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ZVC_CaptureRawData(0, raw.data()), 1);
  EXPECT_EQ(Status(), 2);
  ASSERT_EQ(ZVC_PreviewPause(0, false), 1);
  ASSERT_TRUE(WaitUntil([&] { return frames.calls >= 2; }));
  EXPECT_EQ(frames.zero, 0);
  EXPECT_EQ(ZVC_PreviewStart(0, false), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, PreviewPause, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Parallel" : "Serial"; });

}  // namespace
