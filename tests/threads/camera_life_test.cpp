// A camera's life beside its runs. A close ends the 3D acquisition before
// it gives the camera up, a 3D stop always returns, and a start on a
// camera given up answers -17. An open or a close of one camera is one
// step: every driver handle the library opens is closed once. A setting
// that tests the runs and then writes the camera lands wholly before a 3D
// start or is refused: a start that comes while the write is on its way
// answers -6. A watchdog ends a test that hangs, naming the step.
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "api/library_fixture.h"
#include "threads/laser_camera.h"
#include "threads/two_thread_barrier.h"
#include "threads/watchdog.h"

namespace {

constexpr int kWatchdogSeconds = 60;
constexpr uint8_t kPacketEnd = 0xE2;
constexpr uint8_t kFpgaWrite = 0x2B;
constexpr uint8_t kSensorWrite = 0xC3;

class CameraLife : public LibraryTest {
 protected:
  // The laser camera at `path`, set up for 3D with frames on the external
  // trigger: a frame read waits for a trigger, without limit.
  static void SetUpLaserOnTrigger(int path, int index) {
    laser_camera::Plug(path);
    ASSERT_EQ(ZVC3D_Inital(), 1);
    ASSERT_EQ(ZVC3D_SetDataTriggerMode(index, 2), 1);
  }
  // Driver opens and closes that succeeded, and closes the driver refused
  // (a handle closed twice, or never opened).
  struct HandleCounts {
    int opened = 0, closed = 0, refusedCloses = 0;
  };
  static HandleCounts CountHandles() {
    HandleCounts counts;
    for (int i = 0; i < ZVCSim_JournalCount(); ++i) {
      ZVCSimJournalEntry e{};
      if (ZVCSim_JournalGet(i, &e) != 1) continue;
      if (e.call == ZVCSIM_CALL_OPEN && e.result == 0) ++counts.opened;
      if (e.call == ZVCSIM_CALL_CLOSE) ++(e.result == 0 ? counts.closed : counts.refusedCloses);
    }
    return counts;
  }
};

// ---- a close and a stop against an acquisition that waits for its trigger

struct CloseExport {
  const char* name;
  int (*close)(int index);
};

TEST_F(CameraLife, ACloseEndsTheAcquisitionWaitingForItsTriggerAndTheCameraGivenUpStartsNothing) {
  const CloseExport closes[] = {{"ZVC_DeviceClose", ZVC_DeviceClose}, {"ZVC3D_DeviceClose", ZVC3D_DeviceClose}};
  Watchdog watchdog(kWatchdogSeconds);
  SetUpLaserOnTrigger(0, 0);
  for (const CloseExport& row : closes) {
    const std::string name = row.name;
    watchdog.Kick(name + " during an acquisition");
    ZVCSim_JournalClear();
    ASSERT_EQ(ZVC3D_StartAcquisition(0), 1);
    ASSERT_TRUE(WaitForPendingRead()) << name;
    EXPECT_EQ(row.close(0), 1) << name;
    bool owned = true;
    EXPECT_EQ(ZVC3D_DeviceGetStatus(0, &owned), 1);
    EXPECT_FALSE(owned) << name;
    EXPECT_EQ(ZVCSim_IsStreaming(0), 0) << name << ": the acquisition went on after the close";
    watchdog.Kick("the 3D stop after " + name);
    EXPECT_EQ(ZVC3D_StopAcquisition(0), 1) << name;
    // Neither run starts on a camera this process gave up.
    watchdog.Kick("starts after " + name);
    EXPECT_EQ(ZVC3D_StartAcquisition(0), -17) << name;
    EXPECT_EQ(ZVC_PreviewStart(0, true), -17) << name;
    EXPECT_EQ(ZVCSim_IsStreaming(0), 0) << name;
    // Taken again, the camera acquires again.
    ASSERT_EQ(ZVC3D_DeviceOpen(0), 1) << name;
    EXPECT_EQ(ZVC3D_StartAcquisition(0), 1) << name;
    EXPECT_EQ(ZVC3D_StopAcquisition(0), 1) << name;
  }
}

TEST_F(CameraLife, AStopReturnsWhenTheCameraRefusesItsPacketEnd) {
  Watchdog watchdog(kWatchdogSeconds);
  SetUpLaserOnTrigger(0, 0);
  ASSERT_EQ(ZVC3D_StartAcquisition(0), 1);
  ASSERT_TRUE(WaitForPendingRead());
  ASSERT_EQ(ZVCSim_FailRequest(0, kPacketEnd, -1), 1);
  watchdog.Kick("a 3D stop whose packet end the camera refuses");
  EXPECT_EQ(ZVC3D_StopAcquisition(0), 1);
  EXPECT_EQ(ZVCSim_IsStreaming(0), 0);
}

// ---- openings and closes of one camera from two threads

struct RacingCalls {
  const char* name;
  int (*first)(int index);
  int (*second)(int index);
};

TEST_F(CameraLife, RacingOpeningsAndClosesCloseEveryHandleTheyOpenOnce) {
  constexpr int kRounds = 300;
  const RacingCalls pairs[] = {{"two opens", ZVC_Open, ZVC_Open}, {"an open and a close", ZVC_Open, ZVC_Close}};
  Watchdog watchdog(kWatchdogSeconds);
  for (const RacingCalls& pair : pairs) {
    ZVCSim_Reset();
    ASSERT_EQ(ZVCSim_PlugCamera(0, 86, 1, 0x1418, 0x1803), 1);
    ASSERT_EQ(ZVC_Init(), 1);
    TwoThreadBarrier barrier;
    std::thread other([&] {
      for (int k = 0; k < kRounds; ++k) {
        barrier.Arrive();
        pair.second(0);
        barrier.Arrive();
      }
    });
    for (int k = 0; k < kRounds; ++k) {
      watchdog.Kick(std::string(pair.name) + ", round " + std::to_string(k));
      ZVC_Close(0);  // both find the camera closed
      barrier.Arrive();
      EXPECT_EQ(pair.first(0), 1);
      barrier.Arrive();
    }
    other.join();
    ZVC_UnInit();
    const HandleCounts counts = CountHandles();
    EXPECT_GT(counts.opened, kRounds) << pair.name;
    EXPECT_EQ(counts.closed, counts.opened) << pair.name << ": handles left open";
    EXPECT_EQ(counts.refusedCloses, 0) << pair.name << ": handles closed twice";
  }
}

// ---- a setting that tests and then writes, against a 3D start

// The 3D start comes from a preview callback of another camera: a library
// thread, where the start waits for nothing and answers -6 while another
// thread starts, stops or changes what runs on the laser camera.
constexpr int kPreviewIndex = 0, kLaserPath = 1, kLaserIndex = 1;
std::atomic<bool> g_startAsked{false};
std::atomic<bool> g_startAnswered{false};
std::atomic<int> g_startAnswer{0};

void StartFromPreviewCallback(unsigned char*, int, int, int, void*) {
  if (!g_startAsked.exchange(false)) return;
  g_startAnswer = ZVC3D_StartAcquisition(kLaserIndex);
  g_startAnswered = true;
}

struct TwoStepSetter {
  const char* name;
  uint8_t request;  // the request its write sends
  std::function<int()> set;
};

void PrintTo(const TwoStepSetter& setter, std::ostream* os) { *os << setter.name; }

const TwoStepSetter kTwoStepSetters[] = {
    {"TriggerDelaySet", kFpgaWrite, [] { return ZVC_TriggerDelaySet(kLaserIndex, 77); }},
    {"TriggerSignalPeriodSet", kFpgaWrite, [] { return ZVC_TriggerSignalPeriodSet(kLaserIndex, 3.0f); }},
    {"SetFixedFrameRateEx", kFpgaWrite, [] { return ZVC_SetFixedFrameRateEx(kLaserIndex, 40.0f); }},
    {"StartEndModeSet", kFpgaWrite, [] { return ZVC_StartEndModeSet(kLaserIndex, 1); }},
    {"CaptureStartDelaySet", kFpgaWrite, [] { return ZVC_CaptureStartDelaySet(kLaserIndex, 9); }},
    {"CaptureStartFilterSet", kFpgaWrite, [] { return ZVC_CaptureStartFilterSet(kLaserIndex, 9); }},
    {"CaptureMultiLineSet", kFpgaWrite, [] { return ZVC_CaptureMultiLineSet(kLaserIndex, 9); }},
    {"GpioFilterSet", kFpgaWrite, [] { return ZVC_GpioFilterSet(kLaserIndex, 9); }},
    {"SetParamFlip", kSensorWrite, [] { return ZVC_SetParam(kLaserIndex, ZVC_FLIP, 1); }},
    {"SetParamMirror", kSensorWrite, [] { return ZVC_SetParam(kLaserIndex, ZVC_MIRROR, 1); }},
};

class SettingAgainstAStart : public CameraLife, public ::testing::WithParamInterface<TwoStepSetter> {};

TEST_P(SettingAgainstAStart, AStartWhileTheWriteIsOnItsWayDoesNotBegin) {
  const TwoStepSetter& row = GetParam();
  Watchdog watchdog(kWatchdogSeconds);
  ASSERT_EQ(ZVCSim_PlugCamera(0, 86, 1, 0x1418, 0x1803), 1);
  laser_camera::Plug(kLaserPath);
  ASSERT_EQ(ZVC3D_Inital(), 1);
  ASSERT_EQ(ZVC_PreviewSetCallback(kPreviewIndex, StartFromPreviewCallback, nullptr), 1);
  ASSERT_EQ(ZVC_PreviewStart(kPreviewIndex, true), 1);
  // The setter's write waits in the camera until the test lets it go.
  watchdog.Kick(std::string(row.name) + " on its way to the camera");
  ASSERT_EQ(ZVCSim_HoldRequest(kLaserPath, row.request, 1), 1);
  std::atomic<int> setAnswer{0};
  std::thread setter([&] { setAnswer = row.set(); });
  const bool held = WaitUntil([&] { return ZVCSim_RequestsInDelay(kLaserPath, row.request) == 1; });
  bool answered = false;
  if (held) {
    watchdog.Kick(std::string("a 3D start beside ") + row.name);
    g_startAnswered = false;
    g_startAsked = true;
    answered = WaitUntil([] { return g_startAnswered.load(); });
  }
  ZVCSim_EndRequestDelays(kLaserPath, row.request);
  setter.join();
  ASSERT_TRUE(held) << row.name << " sent no write";
  // A start that waited for the write has its answer once the write is done.
  if (!answered) answered = WaitUntil([] { return g_startAnswered.load(); });
  g_startAsked = false;
  ASSERT_TRUE(answered);
  EXPECT_EQ(g_startAnswer, -6) << "the acquisition started between the test of " << row.name << " and its write";
  EXPECT_EQ(setAnswer, 1);
  ZVC_PreviewStart(kPreviewIndex, false);
  ZVC3D_StopAcquisition(kLaserIndex);
}

INSTANTIATE_TEST_SUITE_P(, SettingAgainstAStart, ::testing::ValuesIn(kTwoStepSetters),
                         [](const ::testing::TestParamInfo<TwoStepSetter>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
