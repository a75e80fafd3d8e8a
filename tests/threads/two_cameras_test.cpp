// Two cameras, each captured from two threads at once: every capture
// answers 1 and each camera delivers the frames asked of it.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "api/library_fixture.h"
#include "threads/watchdog.h"

namespace {

constexpr int kColourCamera = 86;  // IMX174, colour

using TwoCameras = LibraryTest;

TEST_F(TwoCameras, SeveralThreadsCaptureFromBoth) {
  for (int path = 0; path < 2; ++path) {
    ASSERT_EQ(ZVCSim_PlugCamera(path, kColourCamera, 10 + path, 0x1418, 0x1803), 1);
    ASSERT_EQ(ZVCSim_SetEepromType(path, 1), 1);
  }
  ASSERT_EQ(ZVC_Init(), 1);
  int width = 0, height = 0, bits = 0;
  ASSERT_EQ(ZVC_CaptureGetSizeEx(0, &width, &height, &bits), 1);
  Watchdog watchdog(60);
  watchdog.Kick("captures on two cameras");
  constexpr int kCapturesEach = 5;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      const int camera = t % 2;
      std::vector<uint8_t> buffer(static_cast<size_t>(width) * height * 3);
      for (int i = 0; i < kCapturesEach; ++i) {
        const int ret = (i % 2) ? ZVC_CaptureRawData(camera, buffer.data()) : ZVC_CaptureRgbData(camera, buffer.data());
        if (ret != 1) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  EXPECT_GE(ZVCSim_FramesDelivered(0), 2 * kCapturesEach);
  EXPECT_GE(ZVCSim_FramesDelivered(1), 2 * kCapturesEach);
}

}  // namespace
