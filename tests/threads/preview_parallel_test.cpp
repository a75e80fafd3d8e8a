// The parallel preview: a capture thread that fills a ring of slots and a
// show thread that draws only the newest, the ring size, pause and stop,
// and the 2 s frame-rate timer both engines run.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "threads/preview_fixture.h"

namespace {

using namespace preview_fixture;

class PreviewParallel : public Preview {
 protected:
  static int Shown() {
    int captured = 0, shown = 0;
    ZVC_GetPreviewFrameCount(0, &captured, &shown);
    return shown;
  }
  static bool Rates(float* capture, float* show) { return ZVC_PreviewGetFrameRateEx(0, capture, show) == 1; }
  // True when the paused frame is a camera frame and the one a paused preview
  // keeps handing its callback. How old it is depends on how far the show
  // thread lagged behind the camera when the pause came, so only that it is
  // a whole camera frame is checked.
  bool PausedFrameIsTheRedrawnCameraFrame() {
    const int calls = m_log.calls;
    if (!WaitUntil([&] { return m_log.calls >= calls + 2; })) return false;
    std::vector<uint8_t> paused(static_cast<size_t>(m_width) * m_height * 3);
    if (ZVC_PreviewGetPausedData(0, paused.data()) != 1) return false;
    {
      std::lock_guard<std::mutex> lock(m_log.mutex);
      if (m_log.last != paused) return false;
    }
    // The scene repeats every 256 frames.
    const int last = ZVCSim_FramesDelivered(0) - 1;
    for (int k = last; k >= 0 && k > last - 256; --k) {
      if (paused == ExpectedColour(k)) return true;
    }
    return false;
  }
};

// A slow callback: it returns only once the camera has delivered three more
// preview frames (or the test stops the preview), whatever the machine's
// speed. Only the show thread waits for it; the capture thread reads into
// the free slots of the ring meanwhile.
std::atomic<bool> g_slowCallbackEnds{false};
void SlowCallback(unsigned char*, int, int, int, void*) {
  const auto captured = [] {
    int count = 0, shown = 0;
    ZVC_GetPreviewFrameCount(0, &count, &shown);
    return count;
  };
  const int entered = captured();
  while (!g_slowCallbackEnds && captured() < entered + 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(PreviewParallel, ASlowCallbackHoldsUpOnlyTheShowThread) {
  PlugAndInit();
  g_slowCallbackEnds = false;
  struct EndsSlowCallbacks {
    ~EndsSlowCallbacks() { g_slowCallbackEnds = true; }
  } endsSlowCallbacks;  // before the stop, however the test ends
  ASSERT_EQ(ZVC_PreviewSetCallback(0, SlowCallback, nullptr), 1);
  // Small frames and free slots enough for the frames read while the
  // newest is converted and the three the callback waits for.
  ASSERT_EQ(ZVC_PreviewSetFieldOfView(0, 0, 0, 320, 240, 0, 0), 1);
  ASSERT_EQ(ZVC_SetBufferCount(0, 32), 1);
  ASSERT_EQ(ZVC_PreviewStartEx(0, true, true), 1);
  int status = -1;
  bool parallel = false;
  ASSERT_EQ(ZVC_PreviewGetStatusEx(0, &status, &parallel), 1);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(parallel);
  // The camera is read while the callback sleeps; older slots are passed over.
  ASSERT_TRUE(WaitUntil([] { return Captured() >= 40; }));
  EXPECT_LT(Shown() * 2, Captured());
  // The timer turns the counts into rates: the camera's above the display's
  // in a period that showed frames.
  float capture = 0, show = 0;
  EXPECT_TRUE(WaitUntil([&] { return Rates(&capture, &show) && show > 0.0f && capture > show * 2; }))
      << "capture " << capture << ", show " << show;
  g_slowCallbackEnds = true;
  EXPECT_EQ(ZVC_PreviewStartEx(0, false, true), 1);
  // Totals and rates start again from 0.
  int captured = -1, shown = -1;
  EXPECT_EQ(ZVC_GetPreviewFrameCount(0, &captured, &shown), 1);
  EXPECT_EQ(captured, 0);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(ZVC_PreviewGetFrameRateEx(0, &capture, &show), -3);
  EXPECT_EQ(capture, 0.0f);
}

TEST_F(PreviewParallel, OneSlotIsEnoughAndTheNewestFrameIsDrawn) {
  PlugAndInit();
  CallbackLog& log = m_log;  // outlives the preview, which the tear-down stops
  ASSERT_EQ(ZVC_SetBufferCount(0, 1), 1);
  ASSERT_EQ(ZVC_PreviewSetCallback(0, PlainCallback, &log), 1);
  ASSERT_EQ(ZVC_PreviewSetPos(0, m_window, 0, 0, m_width, m_height), 1);
  ASSERT_EQ(ZVC_PreviewStartEx(0, true, true), 1);
  ASSERT_TRUE(WaitUntil([&] { return log.calls >= 3 && DrawCount() >= 3 && Captured() >= 3; }));
  ASSERT_EQ(ZVC_PreviewPause(0, true), 1);
  EXPECT_TRUE(PausedFrameIsTheRedrawnCameraFrame());
  {
    std::lock_guard<std::mutex> lock(log.mutex);
    EXPECT_NE(log.thread, std::this_thread::get_id());
    EXPECT_EQ(log.bits, 24);
  }
  // A stop through the plain export stops the engine that runs.
  EXPECT_EQ(ZVC_PreviewStart(0, false), 1);
  EXPECT_EQ(Status(), 0);
}

TEST_F(PreviewParallel, TheRingSizeIsLimitedAndChangesOnlyWhileStopped) {
  PlugAndInit();
  const struct { int asked, stored; } cases[] = {{0, 5}, {-3, 5}, {1, 1}, {8, 8}, {4096, 4096}, {5000, 4096}, {3, 3}};
  int count = -1;
  for (const auto& c : cases) {
    EXPECT_EQ(ZVC_SetBufferCount(0, c.asked), 1) << c.asked;
    EXPECT_EQ(ZVC_GetBufferCount(0, &count), 1);
    EXPECT_EQ(count, c.stored) << c.asked;
  }
  ASSERT_EQ(ZVC_PreviewStartEx(0, true, true), 1);
  EXPECT_EQ(ZVC_SetBufferCount(0, 7), -6);
  ASSERT_EQ(ZVC_PreviewPause(0, true), 1);
  EXPECT_EQ(ZVC_SetBufferCount(0, 7), -6);
  EXPECT_EQ(ZVC_GetBufferCount(0, &count), 1);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(ZVC_PreviewStartEx(0, true, true), -8);  // a preview exists
  EXPECT_EQ(ZVC_PreviewStart(0, true), -8);
  EXPECT_EQ(ZVC_PreviewStartEx(0, false, false), 1);  // stops the engine that runs
  EXPECT_EQ(ZVC_SetBufferCount(0, 7), 1);
}

TEST_F(PreviewParallel, PauseStopsReadingAndKeepsRedrawingAndAStopWhilePausedEndsIt) {
  PlugAndInit();
  CallbackLog& log = m_log;  // outlives the preview, which the tear-down stops
  ASSERT_EQ(ZVC_PreviewSetCallback(0, PlainCallback, &log), 1);
  ASSERT_EQ(ZVC_PreviewStartEx(0, true, true), 1);
  ASSERT_TRUE(WaitUntil([&] { return log.calls >= 2; }));
  // A capture pauses the running preview and lets it go on.
  std::vector<uint8_t> rgb(static_cast<size_t>(m_width) * m_height * 3);
  ASSERT_EQ(ZVC_CaptureRgbData(0, rgb.data()), 1);
  EXPECT_EQ(Status(), 1);
  const int before = Captured();
  ASSERT_TRUE(WaitUntil([&] { return Captured() > before; }));
  // Paused: nothing is read, the newest frame is drawn again without waiting.
  ASSERT_EQ(ZVC_PreviewPause(0, true), 1);
  EXPECT_EQ(Status(), 2);
  const int delivered = ZVCSim_FramesDelivered(0);
  const int calls = log.calls;
  // Many redraws, and no frame read meanwhile.
  EXPECT_TRUE(WaitUntil([&] { return log.calls >= calls + 50; }));
  EXPECT_EQ(ZVCSim_FramesDelivered(0), delivered);
  EXPECT_TRUE(PausedFrameIsTheRedrawnCameraFrame());
  float rate = -1;
  EXPECT_EQ(ZVC_PreviewGetFrameRate(0, &rate), -3);
  EXPECT_EQ(rate, 0.0f);
  // Resumed, it reads again; paused again and stopped, it ends.
  ASSERT_EQ(ZVC_PreviewPause(0, false), 1);
  EXPECT_TRUE(WaitUntil([&] { return ZVCSim_FramesDelivered(0) > delivered; }));
  ASSERT_EQ(ZVC_PreviewPause(0, true), 1);
  EXPECT_EQ(ZVC_PreviewStartEx(0, false, true), 1);
  EXPECT_EQ(Status(), 0);
  const int after = log.calls;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(log.calls, after);
  // And starts again.
  ASSERT_EQ(ZVC_PreviewStartEx(0, true, true), 1);
  EXPECT_TRUE(WaitUntil([&] { return log.calls > after; }));
}

TEST_F(PreviewParallel, RatesFallToZeroWhileReadsFailAndComeBackWithTheFrames) {
  PlugAndInit();
  ASSERT_EQ(ZVC_PreviewSetFieldOfView(0, 0, 0, 640, 480, 0, 0), 1);
  ASSERT_EQ(ZVC_PreviewStartEx(0, true, true), 1);
  float capture = 0, show = 0;
  ASSERT_TRUE(WaitUntil([&] { return Rates(&capture, &show) && capture > 0 && show > 0; }));
  // Every read now completes without data.
  ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_ZERO, -1, 0), 1);
  ASSERT_TRUE(WaitUntil([&] { return Rates(&capture, &show) && capture == 0 && show == 0; }));
  EXPECT_EQ(Status(), 1);
  ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_NORMAL, 0, 0), 1);
  EXPECT_TRUE(WaitUntil([&] { return Rates(&capture, &show) && capture > 0 && show > 0; }));
  EXPECT_EQ(ZVC_PreviewStartEx(0, false, true), 1);
}

}  // namespace
