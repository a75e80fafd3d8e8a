// Pairs of calls on one camera from two threads while a preview runs, for
// each engine: the two calls meet behind a barrier, round after round, and
// whatever order they take, the camera must end as one of those orders
// leaves it. A frame is never larger than the buffer it is handed in, no
// callback runs after a stop answered, a capture never answers -6 because a
// preview stops or restarts beside it, and nothing hangs (a watchdog ends
// the program, naming the pair, instead of letting CI wait).
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "api/library_fixture.h"
#include "threads/two_thread_barrier.h"
#include "threads/watchdog.h"

namespace {

constexpr int kColourCamera = 86;  // IMX174 colour, 1936 x 1216
constexpr int kRounds = 24;
constexpr int kWatchdogSeconds = 120;  // a round of a few frames, on a slow sanitizer build
// A capture beside the running preview waits for it to be between frames
// up to its read time-out, then answers -8. The pairs expect captures
// served: a time-out no load reaches, well within the watchdog's time.
constexpr uint32_t kReadTimeOutMs = 60000;

struct Window {
  int width, height;
};
constexpr Window kWindows[] = {{320, 240}, {640, 480}};

// What the preview callback saw. It reads every byte of each frame it is
// handed, so a frame larger than its buffer is a read past it (which the
// sanitizer build reports), and it counts frames of a size no window has,
// and frames that came after a stop had answered.
struct FrameWatch {
  std::atomic<bool> stopAnswered{false};
  std::atomic<int> calls{0}, afterStop{0}, oddSizes{0};
  std::atomic<int> lastWidth{0}, lastHeight{0};
  std::atomic<unsigned> checksum{0};
  // An export the callback calls once when armed; its answer.
  std::function<int()> once;
  std::atomic<bool> armed{false};
  std::atomic<int> onceAnswer{0};
};

bool KnownSize(int width, int height) {
  if (width == 1936 && height == 1216) return true;
  for (const Window& w : kWindows) {
    if (w.width == width && w.height == height) return true;
  }
  return false;
}

void WatchFrame(unsigned char* image, int width, int height, int bits, void* context) {
  auto* watch = static_cast<FrameWatch*>(context);
  if (watch->stopAnswered) ++watch->afterStop;
  if (!KnownSize(width, height)) ++watch->oddSizes;
  unsigned sum = 0;
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bits / 8);
  for (size_t i = 0; i < bytes; i += 7) sum += image[i];
  if (bytes > 0) sum += image[bytes - 1];
  watch->checksum += sum;
  watch->lastWidth = width;
  watch->lastHeight = height;
  if (watch->armed.exchange(false)) watch->onceAnswer = watch->once();
  ++watch->calls;
}

class PreviewCallPairs;
using Step = std::function<void(PreviewCallPairs&, int round)>;

// One pair: what runs before the barrier, the two calls, and what must hold
// after both answered.
struct CallPair {
  const char* name;
  Step prepare, first, second, check;
};
const std::vector<CallPair>& Pairs();

class PreviewCallPairs : public LibraryTest {
 public:
  using LibraryTest::WaitUntil;
  virtual bool Parallel() const = 0;
  void SetUp() override {
    LibraryTest::SetUp();
    ASSERT_EQ(ZVCSim_PlugCamera(0, kColourCamera, 10, 0x1418, 0x1803), 1);
    ASSERT_EQ(ZVCSim_SetEepromType(0, 1), 1);
    ASSERT_EQ(ZVC_Init(), 1);
    ASSERT_EQ(ZVC_CaptureSetTimeOut(0, kReadTimeOutMs), 1);
    ASSERT_EQ(ZVC_CaptureSetFieldOfView(0, 0, 0, 640, 480, 0, 0), 1);
    ASSERT_EQ(ZVC_PreviewSetFieldOfView(0, 0, 0, 320, 240, 0, 0), 1);
    ASSERT_EQ(ZVC_PreviewSetCallback(0, WatchFrame, &m_watch), 1);
  }
  void TearDown() override {
    ZVC_PreviewStart(0, false);
    LibraryTest::TearDown();
  }

  int Start() { return ZVC_PreviewStartEx(0, true, Parallel()); }
  int Stop() { return ZVC_PreviewStartEx(0, false, Parallel()); }
  static int Status() {
    int status = -1;
    ZVC_PreviewGetStatus(0, &status);
    return status;
  }
  // A running preview: started when it is not, with a frame shown.
  void EnsureRunning() {
    m_watch.stopAnswered = false;
    if (Status() == 0) {
      ASSERT_EQ(Start(), 1);
    }
    WaitForFrames(1);
  }
  void WaitForFrames(int count) {
    const int calls = m_watch.calls;
    ASSERT_TRUE(WaitUntil([&] { return m_watch.calls >= calls + count; }));
  }
  // A running preview delivers frames of the window it reports, whatever
  // the calls before changed.
  void ExpectFramesOfTheReportedWindow() {
    if (Status() != 1) return;
    int width = 0, height = 0;
    ASSERT_EQ(ZVC_PreviewGetSize(0, &width, &height), 1);
    WaitForFrames(2);
    EXPECT_EQ(m_watch.lastWidth, width);
    EXPECT_EQ(m_watch.lastHeight, height);
  }
  static int SetWindow(int round) {
    const Window& w = kWindows[round % 2];
    return ZVC_PreviewSetFieldOfView(0, 0, 0, w.width, w.height, 0, 0);
  }
  // The larger window, moved by a few pixels each round: the same size,
  // so a running preview takes it without a restart.
  static int MoveLargeWindow(int round) {
    const int offset = 16 * (round % 2);
    return ZVC_PreviewSetFieldOfView(0, offset, offset, kWindows[1].width, kWindows[1].height, 0, 0);
  }
  static int OtherFormat(int round) { return ZVC_SetImageFormat(0, 2 + round % 2); }
  int CaptureRaw() { return ZVC_CaptureRawData(0, m_raw.data()); }

  void Run(const CallPair& pair) {
    Watchdog watchdog(kWatchdogSeconds);
    TwoThreadBarrier barrier;
    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
      watchdog.Kick(std::string(pair.name) + (Parallel() ? " (parallel)" : " (serial)") + ", round " +
                    std::to_string(round));
      SCOPED_TRACE(testing::Message() << pair.name << ", round " << round);
      if (pair.prepare) pair.prepare(*this, round);
      std::thread other([&] {
        barrier.Arrive();
        pair.second(*this, round);
      });
      barrier.Arrive();
      pair.first(*this, round);
      other.join();
      pair.check(*this, round);
    }
    EXPECT_EQ(m_watch.oddSizes, 0);
    EXPECT_EQ(m_watch.afterStop, 0);
  }

  FrameWatch m_watch;
  std::vector<uint8_t> m_raw = std::vector<uint8_t>(1936 * 1216);
  std::atomic<int> m_firstAnswer{0}, m_secondAnswer{0};
};

// Both calls answered as asked, and the preview's status is `status`.
Step Expect(int first, int second, int status) {
  return [=](PreviewCallPairs& t, int) {
    EXPECT_EQ(t.m_firstAnswer, first);
    EXPECT_EQ(t.m_secondAnswer, second);
    EXPECT_EQ(PreviewCallPairs::Status(), status);
  };
}

// A call from the preview callback (while a capture on another thread asks
// the preview to pause) against that capture. A callback and a capture
// waiting for each other show as a capture answering -8 once its read
// time-out has passed, before the watchdog's time.
CallPair FromCallbackAgainstACapture(const char* name, std::function<int(int round)> call) {
  return {name, [](PreviewCallPairs& t, int) { t.EnsureRunning(); },
          [call](PreviewCallPairs& t, int round) {
            t.m_watch.once = [call, round] {
              std::this_thread::sleep_for(std::chrono::milliseconds(5));
              return call(round);
            };
            t.m_watch.onceAnswer = 0;
            t.m_watch.armed = true;
            ASSERT_TRUE(PreviewCallPairs::WaitUntil([&] { return t.m_watch.onceAnswer != 0; }));
            t.m_firstAnswer = t.m_watch.onceAnswer.load();
          },
          [](PreviewCallPairs& t, int) {
            // The capture begins once the callback has taken up its call.
            ASSERT_TRUE(PreviewCallPairs::WaitUntil([&] { return !t.m_watch.armed; }));
            t.m_secondAnswer = t.CaptureRaw();
          },
          Expect(1, 1, 1)};
}

const std::vector<CallPair>& Pairs() {
  static const std::vector<CallPair> pairs = {
      {"WindowAgainstStartOrStop", nullptr,
       [](PreviewCallPairs& t, int round) { t.m_firstAnswer = round % 2 == 0 ? t.Start() : t.Stop(); },
       [](PreviewCallPairs& t, int round) { t.m_secondAnswer = PreviewCallPairs::SetWindow(round); },
       [](PreviewCallPairs& t, int round) {
         Expect(1, 1, round % 2 == 0 ? 1 : 0)(t, round);
         t.ExpectFramesOfTheReportedWindow();
       }},
      {"WindowAgainstWindow", [](PreviewCallPairs& t, int) { t.EnsureRunning(); },
       [](PreviewCallPairs& t, int round) { t.m_firstAnswer = PreviewCallPairs::MoveLargeWindow(round); },
       [](PreviewCallPairs& t, int) { t.m_secondAnswer = PreviewCallPairs::SetWindow(0); },
       [](PreviewCallPairs& t, int round) {
         Expect(1, 1, 1)(t, round);
         t.ExpectFramesOfTheReportedWindow();
       }},
      {"WindowAgainstImageFormat", [](PreviewCallPairs& t, int) { t.EnsureRunning(); },
       [](PreviewCallPairs& t, int round) { t.m_firstAnswer = PreviewCallPairs::SetWindow(round); },
       [](PreviewCallPairs& t, int round) { t.m_secondAnswer = PreviewCallPairs::OtherFormat(round); },
       [](PreviewCallPairs& t, int round) {
         Expect(1, 1, 1)(t, round);
         t.ExpectFramesOfTheReportedWindow();
       }},
      {"ApplicationStopAgainstASettingsRestart", [](PreviewCallPairs& t, int) { t.EnsureRunning(); },
       [](PreviewCallPairs& t, int) {
         t.m_firstAnswer = t.Stop();
         t.m_watch.stopAnswered = true;
       },
       [](PreviewCallPairs& t, int round) { t.m_secondAnswer = PreviewCallPairs::OtherFormat(round); },
       [](PreviewCallPairs& t, int round) {
         Expect(1, 1, 0)(t, round);
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
         EXPECT_EQ(t.m_watch.afterStop, 0);
       }},
      {"CaptureAgainstStop", [](PreviewCallPairs& t, int) { t.EnsureRunning(); },
       [](PreviewCallPairs& t, int) { t.m_firstAnswer = t.CaptureRaw(); },
       [](PreviewCallPairs& t, int) { t.m_secondAnswer = t.Stop(); }, Expect(1, 1, 0)},
      {"PauseAgainstASettingsRestart", [](PreviewCallPairs& t, int) { t.EnsureRunning(); },
       [](PreviewCallPairs& t, int) { t.m_firstAnswer = ZVC_PreviewPause(0, true); },
       [](PreviewCallPairs& t, int round) { t.m_secondAnswer = PreviewCallPairs::OtherFormat(round); },
       [](PreviewCallPairs& t, int round) {
         Expect(1, 1, 2)(t, round);
         EXPECT_EQ(ZVC_PreviewPause(0, false), 1);
         EXPECT_EQ(PreviewCallPairs::Status(), 1);
       }},
      // A close gives the camera up once its preview has stopped: a start
      // beside it finds the preview running (-8) or the camera given up
      // (-17), never a camera to start on that is given up as it starts.
      {"DeviceCloseAgainstStart",
       [](PreviewCallPairs& t, int) {
         ASSERT_EQ(ZVC_DeviceOpen(0), 1);
         t.EnsureRunning();
       },
       [](PreviewCallPairs& t, int) { t.m_firstAnswer = ZVC_DeviceClose(0); },
       [](PreviewCallPairs& t, int) { t.m_secondAnswer = t.Start(); },
       [](PreviewCallPairs& t, int) {
         EXPECT_EQ(t.m_firstAnswer, 1);
         EXPECT_TRUE(t.m_secondAnswer == -8 || t.m_secondAnswer == -17) << t.m_secondAnswer;
         int owned = -1;
         EXPECT_EQ(ZVC_DeviceGetStatus(0, &owned), 1);
         EXPECT_EQ(owned, 0);
         EXPECT_EQ(PreviewCallPairs::Status(), 0) << "a preview runs on a camera given up";
       }},
      FromCallbackAgainstACapture("CaptureWindowFromACallbackAgainstACapture",
                                  [](int) { return ZVC_CaptureSetFieldOfView(0, 0, 0, 640, 480, 0, 0); }),
      FromCallbackAgainstACapture("ImageFormatFromACallbackAgainstACapture",
                                  [](int round) { return ZVC_SetImageFormat(0, 2 + round % 2); }),
      FromCallbackAgainstACapture("CaptureFromACallbackAgainstACapture",
                                  [](int) {
                                    static std::vector<uint8_t> raw(1936 * 1216);
                                    return ZVC_CaptureRawData(0, raw.data());
                                  }),
  };
  return pairs;
}

// Each pair with each engine is a test of its own.
class PreviewCallPair : public PreviewCallPairs, public ::testing::WithParamInterface<std::tuple<bool, int>> {
 public:
  bool Parallel() const override { return std::get<0>(GetParam()); }
};

TEST_P(PreviewCallPair, EndsAsSomeOrderOfItsCalls) { Run(Pairs()[static_cast<size_t>(std::get<1>(GetParam()))]); }

INSTANTIATE_TEST_SUITE_P(Pairs, PreviewCallPair,
                         ::testing::Combine(::testing::Bool(), ::testing::Range(0, static_cast<int>(Pairs().size()))),
                         [](const ::testing::TestParamInfo<std::tuple<bool, int>>& info) {
                           return std::string(std::get<0>(info.param) ? "Parallel_" : "Serial_") +
                                  Pairs()[static_cast<size_t>(std::get<1>(info.param))].name;
                         });

// Faults injected into the window switches, for each engine.
class PreviewSwitchFaults : public PreviewCallPairs, public ::testing::WithParamInterface<bool> {
 public:
  bool Parallel() const override { return GetParam(); }
};

// The reads of a capture (a window of under 64 KiB, so the journal gives
// its length whole) and of the preview, and whether a read of `bytes` is
// pending in the driver.
constexpr Window kSmallCaptureWindow = {256, 128};
bool ReadPending(uint16_t bytes) {
  for (int i = ZVCSim_JournalCount() - 1; i >= 0; --i) {
    ZVCSimJournalEntry entry{};
    if (ZVCSim_JournalGet(i, &entry) == 1 && entry.call == ZVCSIM_CALL_READ && entry.result == 997 &&
        entry.length == bytes) {
      return true;
    }
  }
  return false;
}
constexpr int kSensorWrite = 0xC3;

// The camera refuses one sensor write of the switch back to the preview
// window after a capture: the preview does not go on reading frames of the
// capture window as its own. It starts again on its window, or it stops
// and says so; a larger preview window afterwards is no danger either way.
TEST_P(PreviewSwitchFaults, ARefusedSwitchBackAfterACaptureLeavesNoPreviewOnTheWrongWindow) {
  ASSERT_EQ(ZVC_CaptureSetFieldOfView(0, 0, 0, kSmallCaptureWindow.width, kSmallCaptureWindow.height, 0, 0), 1);
  EnsureRunning();
  // Every read takes a while, so the capture's read can be seen pending.
  ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_LATE, -1, 150), 1);
  std::thread capture([&] { m_secondAnswer = CaptureRaw(); });
  const uint16_t captureBytes = kSmallCaptureWindow.width * kSmallCaptureWindow.height;
  EXPECT_TRUE(WaitUntil([&] { return ReadPending(captureBytes); }));
  ASSERT_EQ(ZVCSim_FailRequest(0, kSensorWrite, 1), 1);
  capture.join();
  ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_NORMAL, 0, 0), 1);
  EXPECT_EQ(m_secondAnswer, 1);  // the frame itself was read whole
  m_watch.calls = 0;
  EXPECT_TRUE(WaitUntil([&] { return Status() == 0 || m_watch.calls >= 3; }));
  ExpectFramesOfTheReportedWindow();
  ASSERT_EQ(SetWindow(1), 1);
  ExpectFramesOfTheReportedWindow();
  EXPECT_EQ(m_watch.oddSizes, 0);
}

// The camera refuses one sensor write of a stop's switch back to the
// capture window: the stop still ends the preview, and the next capture
// selects its window itself instead of answering -6.
TEST_P(PreviewSwitchFaults, ARefusedSwitchBackAtAStopLeavesCapturesWorking) {
  ASSERT_EQ(ZVC_CaptureSetFieldOfView(0, 0, 0, kSmallCaptureWindow.width, kSmallCaptureWindow.height, 0, 0), 1);
  EnsureRunning();
  ASSERT_EQ(ZVCSim_FailRequest(0, kSensorWrite, 1), 1);
  EXPECT_EQ(Stop(), 1);
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(CaptureRaw(), 1);
  EXPECT_EQ(CaptureRaw(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, PreviewSwitchFaults, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Parallel" : "Serial"; });

}  // namespace
