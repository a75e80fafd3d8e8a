// ZVC_UnInit while the library is busy: calls in flight on other threads
// finish, pending reads are cancelled, a paused preview is resumed before
// its stop, later calls answer -5, and a call that would wait for itself is
// refused.
#include <algorithm>
#include <atomic>
#include <iterator>
#include <set>
#include <thread>
#include <vector>

#include "api/library_fixture.h"
#include "threads/watchdog.h"

namespace {

using Shutdown = LibraryTest;

constexpr int kWatchdogSeconds = 60;

// Driver calls of this kind in the journal.
int Calls(int call) {
  int calls = 0;
  for (int i = 0; i < ZVCSim_JournalCount(); ++i) {
    ZVCSimJournalEntry entry{};
    if (ZVCSim_JournalGet(i, &entry) == 1 && entry.call == call) ++calls;
  }
  return calls;
}

TEST_F(Shutdown, CallsInFlightOnOtherThreadsFinishAndLaterOnesAnswerNotInitialised) {
  // The codes a capture or a getter may end with while the library goes away.
  const std::set<int> allowed = {1, -5, -8, -10, -11, -13, -14, -16, -17};
  for (int round = 0; round < 5; ++round) {
    ASSERT_EQ(ZVCSim_PlugCamera(0, 86, 1, 0x1418, 0x1803), 1);
    ASSERT_EQ(ZVCSim_PlugCamera(1, 87, 2, 0x1418, 0x1803), 1);
    ASSERT_EQ(ZVC_Init(), 1);
    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0}, afterUnInit{0};
    std::atomic<bool> retired{false};
    // Per thread: rounds begun, and rounds begun after the retirement.
    std::atomic<int> begun[4] = {}, late[4] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        const int camera = t % 2;
        std::vector<uint8_t> frame(1936 * 1216 * 3);
        while (!stop) {
          const bool isLate = retired.load();
          ++begun[t];
          int ret = (t < 2) ? ZVC_CaptureRawData(camera, frame.data()) : ZVC_CaptureRgbData(camera, frame.data());
          if (allowed.count(ret) == 0) ++unexpected;
          int value = 0;
          ret = ZVC_GetParam(camera, ZVC_EXPOSURE, &value);
          if (allowed.count(ret) == 0) ++unexpected;
          if (isLate && ret != -5) ++afterUnInit;
          if (isLate) ++late[t];
        }
      });
    }
    const auto each = [](const std::atomic<int>(&counts)[4], int atLeast) {
      return WaitUntil([&] {
        return std::all_of(std::begin(counts), std::end(counts),
                           [&](const std::atomic<int>& n) { return n >= atLeast; });
      });
    };
    // The retirement comes with every thread's calls under way (each has
    // begun its second round), and the threads call on until each has made
    // a round after it.
    EXPECT_TRUE(each(begun, 2));
    EXPECT_EQ(ZVC_UnInit(), 1);
    retired = true;
    EXPECT_TRUE(each(late, 1));
    stop = true;
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(unexpected, 0);
    EXPECT_EQ(afterUnInit, 0);
    ZVCSim_Reset();
  }
}

TEST_F(Shutdown, APendingReadThatWouldWaitForeverIsCancelled) {
  ASSERT_EQ(ZVCSim_PlugCamera(0, 86, 1, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  ASSERT_EQ(ZVC_CaptureSetTimeOut(0, 0xFFFFFFFFu), 1);  // waits forever
  ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_HANG, -1, 0), 1);
  std::atomic<int> captured{0};
  std::thread reader([&] {
    std::vector<uint8_t> frame(1936 * 1216);
    captured = ZVC_CaptureRawData(0, frame.data());
  });
  ASSERT_TRUE(WaitForPendingRead());
  // The retirement cancels the read through the driver: it returns (the
  // watchdog reports a hang) without the read ever ending by itself.
  ZVCSim_JournalClear();
  Watchdog watchdog(kWatchdogSeconds);
  watchdog.Kick("the retirement beside a read that never ends");
  EXPECT_EQ(ZVC_UnInit(), 1);
  EXPECT_GE(Calls(ZVCSIM_CALL_CANCEL), 1);
  reader.join();
  EXPECT_EQ(captured, -8);
  EXPECT_EQ(ZVC_CaptureRawData(0, nullptr), -5);
}

// A paused preview is resumed before it is stopped: its thread, which waits
// for the resume, ends at once, and no packet end is needed to end it.
TEST_F(Shutdown, APausedPreviewIsResumedBeforeItsStop) {
  static std::atomic<int> calls{0};
  calls = 0;
  ASSERT_EQ(ZVCSim_PlugCamera(0, 86, 1, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  ASSERT_EQ(ZVC_PreviewSetFieldOfView(0, 0, 0, 256, 128, 0, 0), 1);  // a cheap frame
  ASSERT_EQ(ZVC_PreviewSetCallback(
                0, [](unsigned char*, int, int, int, void*) { ++calls; }, nullptr),
            1);
  ASSERT_EQ(ZVC_PreviewStart(0, true), 1);
  ASSERT_TRUE(WaitUntil([] { return calls >= 1; }));
  ASSERT_EQ(ZVC_PreviewPause(0, true), 1);
  // A paused preview redraws once per wait for the resume: right after a
  // redraw its thread has just begun such a wait.
  const int paused = calls;
  ASSERT_TRUE(WaitUntil([&] { return calls > paused; }));
  ZVCSim_JournalClear();
  EXPECT_EQ(ZVC_UnInit(), 1);
  EXPECT_EQ(RequestsSent(0xE2), 0);
}

std::atomic<int> g_unInitFromCallback{0};

void CallsUnInit(unsigned char*, int, int, int, void*) {
  if (g_unInitFromCallback == 0) g_unInitFromCallback = ZVC_UnInit();
}

TEST_F(Shutdown, UnInitFromAPreviewCallbackIsRefusedAndChangesNothing) {
  g_unInitFromCallback = 0;
  ASSERT_EQ(ZVCSim_PlugCamera(0, 86, 1, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  ASSERT_EQ(ZVC_PreviewSetCallback(0, CallsUnInit, nullptr), 1);
  ASSERT_EQ(ZVC_PreviewStart(0, true), 1);
  ASSERT_TRUE(WaitUntil([] { return g_unInitFromCallback != 0; }));
  EXPECT_EQ(g_unInitFromCallback, -6);
  int status = -1;
  EXPECT_EQ(ZVC_PreviewGetStatus(0, &status), 1);  // the library is still there
  EXPECT_EQ(status, 1);
  EXPECT_EQ(ZVC_UnInit(), 1);  // from this thread it may go
}

}  // namespace
