// Recording starts on one camera from several threads: from a preview
// callback and another thread at once, neither waiting for the other, and
// from two threads at once, of which one records.
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "api/recording_fixture.h"
#include "avi_probe.h"
#include "threads/watchdog.h"

namespace {

using RecordingStarts = RecordingCameraTest;

// A preview callback that starts and stops recordings while another thread
// does the same on that camera: the callback holds the display lock, the
// other thread the manager's record lock, and neither may wait for the other.
std::atomic<bool> g_toggling{false};
std::atomic<int> g_toggles{0};
void TogglingCallback(unsigned char*, int, int, int, void* context) {
  if (!g_toggling) return;
  ++g_toggles;
  const std::string& path = *static_cast<const std::string*>(context);
  bool recording = false;
  ZVC_RecordStatusGet(0, &recording);
  if (recording) {
    ZVC_RecordStart(0, false, 0.0f, nullptr);
  } else {
    ZVC_RecordStartEx(0, true, 25.0f, path.c_str(), false);
  }
}

TEST_F(RecordingStarts, StartsFromACallbackAndAnotherThreadDoNotBlockEachOther) {
  const std::string callbackFile = Path("callback.avi");
  ASSERT_EQ(ZVC_PreviewSetCallback(0, TogglingCallback, const_cast<std::string*>(&callbackFile)), 1);
  ASSERT_EQ(ZVC_PreviewStart(0, true), 1);
  Watchdog watchdog(30);
  watchdog.Kick("record starts from a callback and another thread");
  g_toggles = 0;
  g_toggling = true;
  const std::string threadFile = Path("thread.avi");
  // Until the callback has toggled a number of times while the thread
  // started and stopped recordings, and the thread has done so as often.
  constexpr int kToggles = 20;
  for (int starts = 0; starts < kToggles || g_toggles < kToggles; ++starts) {
    watchdog.Kick("record starts from a callback and another thread, " + std::to_string(starts) + " made");
    const int ret = ZVC_RecordStartEx(0, true, 25.0f, threadFile.c_str(), false);
    EXPECT_TRUE(ret == 1 || ret == -6) << ret;
    ZVC_RecordStart(0, false, 0.0f, nullptr);
  }
  g_toggling = false;
  EXPECT_EQ(ZVC_PreviewStart(0, false), 1);
}

// Starts from two threads at once on one camera: one records, the other
// is told a recording runs.
TEST_F(RecordingStarts, ConcurrentStartsOpenOneFile) {
  Watchdog watchdog(30);
  watchdog.Kick("two record starts at once");
  std::atomic<int> go{0};
  int results[2] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      ++go;
      while (go < 2) std::this_thread::yield();
      results[t] = ZVC_RecordStartExEx(0, true, 25.0f, 8, 4, 24, Path("t" + std::to_string(t) + ".avi").c_str(), false);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(results[0] + results[1], 1 + -6);
  ASSERT_EQ(ZVC_RecordStartEx(0, false, 0.0f, nullptr, false), 1);
  const std::string recorded = results[0] == 1 ? Path("t0.avi") : Path("t1.avi");
  EXPECT_EQ(avi_probe::Probe(recorded).warnings, "");
  EXPECT_FALSE(std::filesystem::exists(results[0] == 1 ? Path("t1.avi") : Path("t0.avi")));
}

}  // namespace
