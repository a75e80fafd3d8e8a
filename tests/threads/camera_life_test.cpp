// A camera's life beside its runs. A close ends the 3D acquisition before
// it gives the camera up, a 3D stop always returns, and a start on a
// camera given up answers -17. An open or a close of one camera is one
// step: every driver handle the library opens is closed once. A watchdog
// ends a test that hangs, naming the step.
#include <string>
#include <thread>

#include "api/library_fixture.h"
#include "threads/laser_camera.h"
#include "threads/two_thread_barrier.h"
#include "threads/watchdog.h"

namespace {

constexpr int kWatchdogSeconds = 60;
constexpr uint8_t kPacketEnd = 0xE2;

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

}  // namespace
