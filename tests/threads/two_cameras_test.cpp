// Two cameras, each captured from two threads at once: every capture
// answers 1 and each camera delivers the frames asked of it. Cameras that
// close, open and recover beside others each keep a camera of their own.
#include <atomic>
#include <set>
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

// Camera 0 loses its camera now and then (a failed read whose reset is
// refused: the recovery closes the path, waits and finds the camera
// again); cameras 1 and 2 close and open again and again; camera 3
// captures. An opening takes only a path no other camera holds, a
// recovering camera's included, so every object keeps a camera of its own.
TEST_F(TwoCameras, ClosesOpensAndRecoveriesBesideCapturesKeepACameraEach) {
  constexpr int kCameras = 4;
  for (int path = 0; path < kCameras; ++path) {
    ASSERT_EQ(ZVCSim_PlugCamera(path, kColourCamera, 10 + path, 0x1418, 0x1803), 1);
    ASSERT_EQ(ZVCSim_SetEepromType(path, 1), 1);
  }
  ASSERT_EQ(ZVC_Init(), 1);
  int width = 0, height = 0, bits = 0;
  ASSERT_EQ(ZVC_CaptureGetSizeEx(0, &width, &height, &bits), 1);
  const size_t bytes = static_cast<size_t>(width) * height * 3;
  Watchdog watchdog(120);
  watchdog.Kick("closes, opens and recoveries beside captures");
  constexpr int kRecoveries = 3;
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    std::vector<uint8_t> buffer(bytes);
    for (int r = 0; r < kRecoveries; ++r) {
      ZVCSim_SetReadFault(0, ZVCSIM_READ_ERROR, 1, 31);
      ZVCSim_SetRequestAck(0, 0xDB, 1, 1);
      if (ZVC_CaptureRawData(0, buffer.data()) != -10) ++failures;  // found again
      if (ZVC_CaptureRawData(0, buffer.data()) != 1) ++failures;
    }
    done = true;
  });
  for (int camera : {1, 2}) {
    threads.emplace_back([&, camera] {
      while (!done) {
        if (ZVC_Close(camera) != 1 || ZVC_Open(camera) != 1) ++failures;
      }
    });
  }
  threads.emplace_back([&] {
    std::vector<uint8_t> buffer(bytes);
    while (!done) {
      if (ZVC_CaptureRgbData(3, buffer.data()) != 1) ++failures;
    }
  });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  std::set<int> serials;
  std::vector<uint8_t> buffer(bytes);
  for (int camera = 0; camera < kCameras; ++camera) {
    int type = 0, serial = -1;
    uint16_t firmware = 0;
    EXPECT_EQ(ZVC_DeviceGetInformation(camera, &type, &serial, &firmware), 1) << camera;
    serials.insert(serial);
    EXPECT_EQ(ZVC_CaptureRawData(camera, buffer.data()), 1) << camera;
  }
  EXPECT_EQ(serials, (std::set<int>{10, 11, 12, 13}));
}

}  // namespace
