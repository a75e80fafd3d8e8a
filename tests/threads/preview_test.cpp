// Live preview end to end: frames drawn into a window surface, callbacks,
// pause and stop, and start/stop/pause from several threads.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "threads/preview_fixture.h"
#include "threads/watchdog.h"

namespace {

using namespace preview_fixture;

constexpr int kWatchdogSeconds = 120;  // without progress: a hang

// A paused serial preview waits a second for the resume before it redraws;
// a little less allows for the clocks' grain.
constexpr auto kRedrawWaitAtLeast = std::chrono::milliseconds(900);

TEST_F(Preview, DrawsTheColourImageOfEachCameraFrameAndHandsItToTheCallback) {
  PlugAndInit();
  CallbackLog& log = m_log;  // outlives the preview, which the tear-down stops
  ASSERT_EQ(ZVC_PreviewSetCallback(0, PlainCallback, &log), 1);
  ASSERT_EQ(ZVC_PreviewSetPos(0, m_window, 0, 0, m_width, m_height), 1);
  ASSERT_EQ(ZVC_PreviewStart(0, true), 1);
  EXPECT_EQ(Status(), 1);
  ASSERT_TRUE(WaitUntil([&] { return log.calls >= 3 && DrawCount() >= 3; }));
  ASSERT_EQ(ZVC_PreviewPause(0, true), 1);
  EXPECT_EQ(Status(), 2);
  // Paused between frames: the last frame the camera delivered is the one shown.
  const int k = ZVCSim_FramesDelivered(0) - 1;
  const auto expected = ExpectedColour(k);
  std::vector<uint8_t> paused(expected.size());
  int width = 0, height = 0, bits = 0;
  ASSERT_EQ(ZVC_PreviewGetPausedDataEx(0, paused.data(), &width, &height, &bits), 1);
  EXPECT_EQ(width, m_width);
  EXPECT_EQ(height, m_height);
  EXPECT_EQ(bits, 24);
  EXPECT_TRUE(paused == expected);
  // The window shows it upright: its top row is the image's last stored row.
  const auto window = WindowPixels();
  bool same = true;
  for (int y = 0; y < m_height && same; ++y) {
    const uint8_t* want = &expected[static_cast<size_t>(m_height - 1 - y) * m_width * 3];
    const uint8_t* got = &window[static_cast<size_t>(y) * m_width * 4];
    for (int x = 0; x < m_width && same; ++x) same = std::equal(want + 3 * x, want + 3 * x + 3, got + 4 * x);
  }
  EXPECT_TRUE(same);
  {
    std::lock_guard<std::mutex> lock(log.mutex);
    EXPECT_NE(log.thread, std::this_thread::get_id());
    EXPECT_EQ(log.width, m_width);
    EXPECT_EQ(log.height, m_height);
    EXPECT_EQ(log.bits, 24);
    EXPECT_TRUE(log.last == expected);
  }
  // While paused the last frame is drawn again, the callback included, each
  // time after a second's wait for the resume (never once per pass), and
  // nothing is read. The test waits for two such redraws.
  int first = 0, last = 0;
  Clock::time_point firstTime, lastTime;
  const auto lastCall = [&](int* n, Clock::time_point* time) {
    std::lock_guard<std::mutex> lock(log.mutex);
    *n = log.calls;
    *time = log.time;
  };
  const int calls = log.calls;
  ASSERT_TRUE(WaitUntil([&] { return log.calls > calls; }));
  lastCall(&first, &firstTime);
  ASSERT_TRUE(WaitUntil([&] { return log.calls > first; }));
  lastCall(&last, &lastTime);
  EXPECT_GE(lastTime - firstTime, (last - first) * kRedrawWaitAtLeast) << last - first << " redraws";
  EXPECT_EQ(ZVCSim_FramesDelivered(0) - 1, k);
  ASSERT_EQ(ZVC_PreviewPause(0, false), 1);
  EXPECT_TRUE(WaitUntil([&] { return ZVCSim_FramesDelivered(0) - 1 > k; }));
  EXPECT_EQ(ZVC_PreviewStart(0, false), 1);
  EXPECT_EQ(Status(), 0);
}

TEST_F(Preview, RawModeShowsTheFrameWith8Bits) {
  PlugAndInit(kMonoCamera);
  CallbackLog& log = m_log;  // outlives the preview, which the tear-down stops
  ASSERT_EQ(ZVC_PreviewSetCallback(0, PlainCallback, &log), 1);
  ASSERT_EQ(ZVC_PreviewStart(0, true), 1);
  ASSERT_TRUE(WaitUntil([&] { return log.calls >= 2; }));
  std::lock_guard<std::mutex> lock(log.mutex);
  EXPECT_EQ(log.bits, 8);
}

TEST_F(Preview, WithoutARectangleNothingIsDrawnButCallbacksRun) {
  PlugAndInit();
  CallbackLog& log = m_log;  // outlives the preview, which the tear-down stops
  ASSERT_EQ(ZVC_PreviewSetCallback(0, PlainCallback, &log), 1);
  ASSERT_EQ(ZVC_PreviewSetPos(0, m_window, 0, 0, m_width, 0), 1);
  ASSERT_EQ(ZVC_PreviewStart(0, true), 1);
  ASSERT_TRUE(WaitUntil([&] { return log.calls >= 3; }));
  EXPECT_EQ(DrawCount(), 0u);
  ASSERT_EQ(ZVC_PreviewSetPos(0, m_window, 0, 0, m_width / 2, m_height / 2), 1);
  EXPECT_TRUE(WaitUntil([&] { return DrawCount() >= 2; }));
  int x = -1, y = -1, w = -1, h = -1;
  EXPECT_EQ(ZVC_PreviewGetPos(0, &x, &y, &w, &h), 1);
  EXPECT_EQ(w, m_width / 2);
  EXPECT_EQ(ZVC_PreviewStart(0, false), 1);
  // Nothing is drawn once the stop has returned.
  const uint32_t draws = DrawCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(DrawCount(), draws);
}

TEST_F(Preview, ExtendedCallbackDrawingBecomesPartOfTheFrame) {
  PlugAndInit();
  CallbackLog& log = m_log;  // outlives the preview, which the tear-down stops
  ASSERT_EQ(ZVC_PreviewSetCallback(0, PlainCallback, &log), 1);
  ASSERT_EQ(ZVC_PreviewSetCallbackEx(0, PaintingCallback, &log), 1);
  ASSERT_EQ(ZVC_PreviewSetPos(0, m_window, 0, 0, m_width, m_height), 1);
  ASSERT_EQ(ZVC_PreviewStart(0, true), 1);
  ASSERT_TRUE(WaitUntil([&] { return log.calls >= 2 && DrawCount() >= 2; }));
  ASSERT_EQ(ZVC_PreviewPause(0, true), 1);
  {
    std::lock_guard<std::mutex> lock(log.mutex);
    EXPECT_LT(log.plainOrder, log.exOrder);  // the plain callback sees the frame first
  }
  const auto window = WindowPixels();
  EXPECT_EQ(window[0], 0x00);  // blue, green, red of the window's top-left pixel
  EXPECT_EQ(window[1], 0x00);
  EXPECT_EQ(window[2], 0xFF);
  std::vector<uint8_t> paused(static_cast<size_t>(m_width) * m_height * 3);
  ASSERT_EQ(ZVC_PreviewGetPausedData(0, paused.data()), 1);
  const uint8_t* top = &paused[static_cast<size_t>(m_height - 1) * m_width * 3];  // bottom-up: last row is the top
  EXPECT_EQ(top[3 * 3 + 2], 0xFF);
  EXPECT_EQ(top[3 * 3 + 0], 0x00);
  // Removing the callbacks takes effect at once.
  ASSERT_EQ(ZVC_PreviewSetCallbackEx(0, nullptr, nullptr), 1);
  ASSERT_EQ(ZVC_PreviewSetCallback(0, nullptr, nullptr), 1);
  ASSERT_EQ(ZVC_PreviewPause(0, false), 1);
  EXPECT_EQ(ZVC_PreviewStart(0, false), 1);
}

TEST_F(Preview, StateRulesOfTheExports) {
  PlugAndInit();
  std::vector<uint8_t> buffer(static_cast<size_t>(m_width) * m_height * 4);
  float rate = -1;
  bool parallel = true;
  int status = -1, count = 0;
  // Stopped.
  EXPECT_EQ(ZVC_PreviewPause(0, true), -6);
  EXPECT_EQ(ZVC_PreviewPause(0, false), -6);
  EXPECT_EQ(ZVC_PreviewStart(0, false), 1);
  EXPECT_EQ(ZVC_PreviewGetFrameRate(0, &rate), -3);
  EXPECT_EQ(rate, 0.0f);
  EXPECT_EQ(ZVC_PreviewStartEx(0, false, true), 1);  // a stop of nothing, by either engine
  EXPECT_EQ(ZVC_PreviewSetMode(0, 2), -1);
  EXPECT_EQ(ZVC_SetBufferCount(0, 0), 1);
  EXPECT_EQ(ZVC_GetBufferCount(0, &count), 1);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(ZVC_SetBufferCount(0, 5000), 1);
  EXPECT_EQ(ZVC_GetBufferCount(0, &count), 1);
  EXPECT_EQ(count, 4096);
  // Running.
  ASSERT_EQ(ZVC_PreviewStartEx(0, true, false), 1);
  EXPECT_EQ(ZVC_PreviewStart(0, true), -8);
  EXPECT_EQ(ZVC_PreviewGetStatusEx(0, &status, &parallel), 1);
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(parallel);
  EXPECT_EQ(ZVC_PreviewPause(0, false), -6);
  EXPECT_EQ(ZVC_PreviewGetPausedData(0, buffer.data()), -8);
  EXPECT_EQ(ZVC_SetBufferCount(0, 8), -6);
  // Paused.
  ASSERT_EQ(ZVC_PreviewPause(0, true), 1);
  EXPECT_EQ(ZVC_PreviewPause(0, true), 1);
  EXPECT_EQ(ZVC_PreviewGetFrameRate(0, &rate), -3);
  EXPECT_EQ(ZVC_PreviewGetPausedData(0, nullptr), -1);
  // A capture while the application paused the preview leaves it paused.
  EXPECT_EQ(ZVC_CaptureRawData(0, buffer.data()), 1);
  EXPECT_EQ(Status(), 2);
  EXPECT_EQ(ZVC_PreviewStart(0, false), 1);
  EXPECT_EQ(ZVC_PreviewStart(0, false), 1);
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(ZVC_PreviewStart(0, true), 1);  // a stopped preview starts again
}

TEST_F(Preview, CaptureDuringThePreviewPausesAndResumesIt) {
  PlugAndInit();
  ASSERT_EQ(ZVC_PreviewStart(0, true), 1);
  ASSERT_TRUE(WaitUntil([] { return Captured() >= 2; }));
  std::vector<uint8_t> rgb(static_cast<size_t>(m_width) * m_height * 3);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(ZVC_CaptureRgbData(0, rgb.data()), 1);
    EXPECT_EQ(Status(), 1);
    const int before = Captured();
    EXPECT_TRUE(WaitUntil([&] { return Captured() > before; }));  // the preview reads again
  }
  EXPECT_EQ(ZVC_PreviewStart(0, false), 1);
}

TEST_F(Preview, AHugeRectangleCostsOnlyTheWindowsPixels) {
  PlugAndInit();
  ASSERT_EQ(ZVC_PreviewSetPos(0, m_window, INT32_MIN / 2, 0, 2000000000, 2000000000), 1);
  // A drawing that walked the rectangle's pixels would never end: the
  // serial preview reads its next frame only once the last one is drawn.
  ASSERT_EQ(ZVC_PreviewStart(0, true), 1);
  ASSERT_TRUE(WaitUntil([] { return Captured() >= 3; }));
  EXPECT_EQ(ZVC_PreviewStart(0, false), 1);
  EXPECT_GE(DrawCount(), 2u);
}

// Back-to-back captures beside a preview: after each capture the preview is
// owed a frame, which the next capture waits for, so the camera delivers a
// preview frame between every two captures. (How long the captures take
// beside a preview against alone is measured by bench/capture_bench.)
TEST_F(Preview, BackToBackCapturesKeepTheirPaceAndThePreviewGoesOnBetweenThem) {
  PlugAndInit();
  std::vector<uint8_t> rgb(static_cast<size_t>(m_width) * m_height * 3);
  constexpr int kCaptures = 20;
  ASSERT_EQ(ZVC_PreviewStart(0, true), 1);
  ASSERT_TRUE(WaitUntil([] { return Captured() >= 2; }));
  const int before = Captured();
  const int delivered = ZVCSim_FramesDelivered(0);
  for (int i = 0; i < kCaptures; ++i) EXPECT_EQ(ZVC_CaptureRgbData(0, rgb.data()), 1);
  const int previewFrames = ZVCSim_FramesDelivered(0) - delivered - kCaptures;
  EXPECT_GE(previewFrames, kCaptures - 1);
  EXPECT_GE(Captured() - before, 15);  // a preview frame between captures
  EXPECT_EQ(ZVC_PreviewStart(0, false), 1);
}

// The serial thread draws each frame into a large window, far longer than a
// capture takes. Drawing waits for no one, so a capture asked meanwhile
// still waits for the frame the preview is owed: the camera delivers one
// preview frame between every two captures.
TEST_F(Preview, CapturesBesideASlowDrawingLeaveThePreviewAFrameBetweenThem) {
  PlugAndInit();
  constexpr int kSide = 2048;
  ZVC_HWND large = ZVCDraw_CreateWindow(kSide, kSide);
  ASSERT_NE(large, nullptr);
  ASSERT_EQ(ZVC_PreviewSetPos(0, large, 0, 0, kSide, kSide), 1);
  ASSERT_EQ(ZVC_PreviewStart(0, true), 1);
  ASSERT_TRUE(WaitUntil([] { return Captured() >= 2; }));
  std::vector<uint8_t> raw(static_cast<size_t>(m_width) * m_height);
  constexpr int kCaptures = 4;
  const int before = ZVCSim_FramesDelivered(0);
  for (int i = 0; i < kCaptures; ++i) ASSERT_EQ(ZVC_CaptureRawData(0, raw.data()), 1);
  const int previewFrames = ZVCSim_FramesDelivered(0) - before - kCaptures;
  EXPECT_GE(previewFrames, kCaptures - 1);
  EXPECT_EQ(ZVC_PreviewStart(0, false), 1);
  ZVCDraw_DestroyWindow(large);
}

// A read hangs while the preview stops: after its first short wait the stop
// sends the packet end, once, which ends the read, and the engine's thread
// ends with it.
TEST_F(Preview, StopEndsWithinTheBoundedWaitsWhileTheCameraSendsNothing) {
  PlugAndInit();
  Watchdog watchdog(60);
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel ? "parallel" : "serial");
    watchdog.Kick(parallel ? "parallel" : "serial");
    ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_NORMAL, 0, 0), 1);
    ASSERT_EQ(ZVC_PreviewStartEx(0, true, parallel), 1);
    ASSERT_TRUE(WaitUntil([] { return Captured() >= 1; }));  // the totals start at 0
    // Cleared before the fault is set, so the read that hangs cannot be
    // cleared with it; in free run only a read begun with the fault stays
    // pending, so the one the journal shows pending is the one that hangs.
    ZVCSim_JournalClear();
    ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_HANG, -1, 0), 1);
    ASSERT_TRUE(WaitForPendingRead());
    EXPECT_EQ(ZVC_PreviewStart(0, false), 1);
    EXPECT_EQ(Status(), 0);
    EXPECT_EQ(RequestsSent(0xE2), 1) << "one packet end";
  }
}

// A stop ends the frame read of its own preview only: it decides that the
// preview's thread is inside a read and sends the packet end as one step.
// Here the packet end is slow, and meanwhile the preview's read ends with a
// frame and another thread's capture asks for the camera: that capture's
// read begins only after the packet end, which ends nothing of it.
TEST_F(Preview, AStopsPacketEndNeverEndsAnotherThreadsRead) {
  PlugAndInit();
  ASSERT_EQ(ZVC_TriggerModeSet(0, ZVC_TRIGGER_EXTERNAL), 1);
  ZVCSim_JournalClear();
  ASSERT_EQ(ZVC_PreviewStart(0, true), 1);
  ASSERT_TRUE(WaitForPendingRead());  // the preview's, waiting for a trigger
  ASSERT_EQ(ZVCSim_DelayRequest(0, 0xE2, 1500, 1), 1);
  std::thread stop([] { EXPECT_EQ(ZVC_PreviewStart(0, false), 1); });
  ASSERT_TRUE(WaitUntil([] { return ZVCSim_RequestsInDelay(0, 0xE2) == 1; }));
  ASSERT_EQ(ZVCSim_ExternalTrigger(0), 1);  // the preview's read ends with a frame
  std::vector<uint8_t> raw(static_cast<size_t>(m_width) * m_height);
  int captured = 0;
  ZVCSim_JournalClear();
  std::thread capture([&] { captured = ZVC_CaptureRawData(0, raw.data()); });
  // Had the capture's read begun, the packet end would end it: wait a
  // little for that (there is nothing to wait for when it waits itself).
  WaitUntil([] { return ZVCSim_RequestsInDelay(0, 0xE2) == 0; }, 3000);
  // The capture reads once the stop has let go of the preview's thread.
  EXPECT_TRUE(WaitForPendingRead());
  ZVCSim_ExternalTrigger(0);
  capture.join();
  stop.join();
  EXPECT_EQ(captured, 1);
  EXPECT_EQ(Status(), 0);
}

// A preview callback cannot stop the preview it runs in, so it cannot give
// up the camera under it either: the close answers -6 and the preview and
// the ownership stay.
TEST_F(Preview, ADeviceCloseFromThePreviewsCallbackGivesNothingUp) {
  PlugAndInit();
  static std::atomic<int> answer{0};
  answer = 0;
  ASSERT_EQ(ZVC_PreviewSetCallback(
                0,
                [](unsigned char*, int, int, int, void*) {
                  if (answer == 0) answer = ZVC_DeviceClose(0);
                },
                nullptr),
            1);
  ASSERT_EQ(ZVC_PreviewStart(0, true), 1);
  ASSERT_TRUE(WaitUntil([] { return answer != 0; }));
  EXPECT_EQ(answer, -6);
  int owner = -1;
  EXPECT_EQ(ZVC_DeviceGetStatus(0, &owner), 1);
  EXPECT_EQ(owner, 1);
  EXPECT_EQ(Status(), 1);
  EXPECT_EQ(ZVC_PreviewStart(0, false), 1);
  EXPECT_EQ(ZVC_DeviceClose(0), 1);
}

// A read the camera never ends (its packet end refused, an infinite read
// time-out): after the engine's bounded waits the stop cancels the read
// through the driver, and that cancelled read resets nothing.
TEST_F(Preview, StopCancelsAReadTheCameraNeverEnds) {
  PlugAndInit();
  ASSERT_EQ(ZVC_CaptureSetTimeOut(0, 0xFFFFFFFFu), 1);
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel ? "parallel" : "serial");
    ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_NORMAL, 0, 0), 1);
    ASSERT_EQ(ZVCSim_FailRequest(0, 0xE2, 0), 1);
    ASSERT_EQ(ZVC_PreviewStartEx(0, true, parallel), 1);
    ASSERT_TRUE(WaitUntil([] { return Captured() >= 1; }));
    ASSERT_EQ(ZVCSim_FailRequest(0, 0xE2, -1), 1);
    // A frame read begun before the fault still ends with its frame: the
    // wait is for a pending read the journal got once the fault was about
    // to be set, one that hangs.
    ZVCSim_JournalClear();
    const int fromEntry = ZVCSim_JournalCount();
    ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_HANG, -1, 0), 1);
    ASSERT_TRUE(WaitForPendingRead(fromEntry));
    auto stop = std::async(std::launch::async, [] { return ZVC_PreviewStart(0, false); });
    // A watchdog: the stop's own bounded waits take a few seconds.
    const bool returned = stop.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "the stop waited for the read";
    if (!returned) {
      ASSERT_EQ(ZVCSim_FailRequest(0, 0xE2, 0), 1);  // lets the packet end free it
    }
    EXPECT_EQ(stop.get(), 1);
    EXPECT_EQ(Status(), 0);
    EXPECT_EQ(RequestsSent(0xDB), 0);
  }
  ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_NORMAL, 0, 0), 1);
  ASSERT_EQ(ZVCSim_FailRequest(0, 0xE2, 0), 1);
  std::vector<uint8_t> raw(static_cast<size_t>(m_width) * m_height);
  EXPECT_EQ(ZVC_CaptureRawData(0, raw.data()), 1);
}

// A camera without the frame-buffer command answers -3 before its preview
// is touched: the preview runs on, its frame counts keep growing.
TEST_F(Preview, EmptyFrameBufferWithoutTheCommandLeavesThePreviewRunning) {
  PlugAndInit(28);  // MT9V034: no frame-buffer command
  ASSERT_EQ(ZVC_PreviewStart(0, true), 1);
  ASSERT_TRUE(WaitUntil([] { return Captured() >= 5; }));
  EXPECT_EQ(ZVC_EmptyFrameBuffer(0), -3);
  EXPECT_GE(Captured(), 5);  // a restart would have counted from 0 again
  EXPECT_EQ(Status(), 1);
  EXPECT_EQ(ZVC_PreviewStart(0, false), 1);
}

// The preview stops reading for a pause between two reads (also while its
// thread runs a callback); a thread inside a read that outlasts the read
// time-out leaves the pause unanswered: -8, and the preview runs on.
TEST_F(Preview, PauseWithoutAnAnswerResumesAndFails) {
  PlugAndInit();
  ASSERT_EQ(ZVC_CaptureSetTimeOut(0, 300), 1);
  ASSERT_EQ(ZVC_PreviewStart(0, true), 1);
  ASSERT_TRUE(WaitUntil([] { return Captured() >= 1; }));
  // The next read hangs until its time-out, and the camera reset after it
  // lasts until the test ends it: the thread stays inside that read.
  ZVCSim_JournalClear();
  ASSERT_EQ(ZVCSim_DelayRequest(0, 0xDB, 60000, 1), 1);
  ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_HANG, 1, 0), 1);
  ASSERT_TRUE(WaitForPendingRead());
  EXPECT_EQ(ZVC_PreviewPause(0, true), -8);
  EXPECT_EQ(Status(), 1);
  ASSERT_TRUE(WaitUntil([] { return ZVCSim_RequestsInDelay(0, 0xDB) == 1; }));
  ASSERT_EQ(ZVCSim_EndRequestDelays(0, 0xDB), 1);
  const int before = Captured();
  EXPECT_TRUE(WaitUntil([&] { return Captured() > before + 1; }));
  EXPECT_EQ(ZVC_PreviewStart(0, false), 1);
}

TEST_F(Preview, ImageFormatRestartsARunningPreviewAndFollowsTheCamera) {
  PlugAndInit();
  ASSERT_EQ(ZVC_PreviewStart(0, true), 1);
  ASSERT_TRUE(WaitUntil([] { return Captured() >= 3; }));
  int format = -1, bits = 0;
  ASSERT_EQ(ZVC_SetImageFormat(0, 3), 1);  // BGR32: a restart
  EXPECT_EQ(Status(), 1);
  EXPECT_EQ(ZVC_GetImageFormat(0, &format), 1);
  EXPECT_EQ(format, 3);
  EXPECT_EQ(ZVC_CaptureGetSizeEx(0, nullptr, nullptr, &bits), 1);
  EXPECT_EQ(bits, 32);
  EXPECT_EQ(ZVC_SetImageFormat(0, 6), -3);  // this camera has no 16-bit transfer
  EXPECT_EQ(ZVC_SetImageFormat(0, -1), -1);
  EXPECT_EQ(ZVC_SetImageFormat(0, 12), -1);  // no such format
  EXPECT_EQ(ZVC_GetImageFormat(0, &format), 1);
  EXPECT_EQ(format, 3);
  EXPECT_TRUE(WaitUntil([] { return Captured() >= 2; }));
  ZVC_UnInit();
  ZVCSim_Reset();
  PlugAndInit(kMonoCamera);
  EXPECT_EQ(ZVC_SetImageFormat(0, 2), -1);
  EXPECT_EQ(ZVC_SetImageFormat(0, 0), 1);
}

TEST_F(Preview, ClosingTheDeviceOrTheLibraryStopsThePreview) {
  PlugAndInit();
  CallbackLog& log = m_log;  // outlives the preview, which the tear-down stops
  ASSERT_EQ(ZVC_PreviewSetCallback(0, PlainCallback, &log), 1);
  ASSERT_EQ(ZVC_PreviewSetPos(0, m_window, 0, 0, m_width, m_height), 1);
  ASSERT_EQ(ZVC_PreviewStart(0, true), 1);
  ASSERT_TRUE(WaitUntil([&] { return log.calls >= 1; }));
  ASSERT_EQ(ZVC_DeviceClose(0), 1);
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(ZVC_PreviewStart(0, true), -17);
  ASSERT_EQ(ZVC_DeviceOpen(0), 1);
  ASSERT_EQ(ZVC_PreviewStart(0, true), 1);
  ASSERT_TRUE(WaitUntil([&] { return log.calls >= 3; }));
  EXPECT_EQ(ZVC_UnInit(), 1);  // with the preview running
  const int calls = log.calls;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(log.calls, calls);
}

TEST_F(Preview, StartStopPauseAndCaptureFromSeveralThreads) {
  PlugAndInit();
  CallbackLog& log = m_log;  // outlives the preview, which the tear-down stops
  ASSERT_EQ(ZVC_PreviewSetCallback(0, PlainCallback, &log), 1);
  ASSERT_EQ(ZVC_PreviewSetPos(0, m_window, 0, 0, m_width / 4, m_height / 4), 1);
  // Each thread makes this many calls at least; the others go on meanwhile.
  constexpr int kCallsEach = 40;
  std::atomic<bool> stop{false};
  std::atomic<int> made[4] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::vector<uint8_t> buffer(static_cast<size_t>(m_width) * m_height * 3);
      unsigned step = static_cast<unsigned>(t) * 7919u;
      for (; !stop; ++made[t]) {
        step = step * 1103515245u + 12345u;
        int status = 0;
        switch ((step >> 16) % 7) {
          // Either engine starts; a stop names either and stops the one that runs.
          case 0: ZVC_PreviewStartEx(0, true, (step >> 8) & 1); break;
          case 1: ZVC_PreviewStartEx(0, false, (step >> 9) & 1); break;
          case 2: ZVC_PreviewPause(0, true); break;
          case 3: ZVC_PreviewPause(0, false); break;
          case 4: ZVC_CaptureRgbData(0, buffer.data()); break;
          case 5: ZVC_PreviewGetPausedData(0, buffer.data()); break;
          default:
            ZVC_PreviewGetStatus(0, &status);
            EXPECT_TRUE(status >= 0 && status <= 2);
            break;
        }
      }
    });
  }
  // Until each thread made its calls; a watchdog reports a time without
  // any call made.
  {
    Watchdog watchdog(kWatchdogSeconds);
    const auto total = [&] {
      int sum = 0;
      for (const auto& n : made) sum += n;
      return sum;
    };
    int seen = -1;
    while (!std::all_of(std::begin(made), std::end(made), [](const std::atomic<int>& n) { return n >= kCallsEach; })) {
      if (total() != seen) {
        seen = total();
        watchdog.Kick("calls of four threads, " + std::to_string(seen) + " made");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  stop = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(ZVC_PreviewStart(0, false), 1);
  EXPECT_EQ(Status(), 0);
  // Whatever happened, a fresh preview runs normally.
  std::vector<uint8_t> raw(static_cast<size_t>(m_width) * m_height);
  EXPECT_EQ(ZVC_CaptureRawData(0, raw.data()), 1);
  ASSERT_EQ(ZVC_PreviewStart(0, true), 1);
  const int calls = log.calls;
  EXPECT_TRUE(WaitUntil([&] { return log.calls > calls + 2; }));
}

}  // namespace
