// A camera's life beside its runs. An open or a close of one camera is one
// step: every driver handle the library opens is closed once. A watchdog
// ends a test that hangs, naming the step.
#include <string>
#include <thread>

#include "api/library_fixture.h"
#include "threads/two_thread_barrier.h"
#include "threads/watchdog.h"

namespace {

constexpr int kWatchdogSeconds = 60;

class CameraLife : public LibraryTest {
 protected:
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
