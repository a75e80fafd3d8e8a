// Two cameras, each captured from two threads at once: every capture
// answers 1 and each camera delivers the frames asked of it. Cameras that
// close, open and recover beside others each keep a camera of their own;
// and one camera's preview callback asks for another before its object is
// built.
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

// What a preview callback asked of the other camera, once.
struct OtherCameraProbe {
  std::atomic<bool> asked{false};
  std::atomic<int> answer{0}, status{-1};
};

void AskForTheOtherCamera(unsigned char*, int, int, int, void* context) {
  auto* probe = static_cast<OtherCameraProbe*>(context);
  if (probe->asked.exchange(true)) return;
  int status = -1;
  probe->answer = ZVC_DeviceGetStatus(1, &status);
  probe->status = status;
}

// The second camera's object could not be built at ZVC_Init (its open
// failed once). A build takes locks ordered before the waits of a preview's
// thread, so a preview callback's call on that camera answers -6 at once
// (the checked builds abort on a lock taken out of order), and the next
// call of an application's thread builds it.
TEST_F(TwoCameras, APreviewCallbackBuildsNoCameraAndTheNextCallDoes) {
  for (int path = 0; path < 2; ++path) {
    ASSERT_EQ(ZVCSim_PlugCamera(path, kColourCamera, 10 + path, 0x1418, 0x1803), 1);
    ASSERT_EQ(ZVCSim_SetEepromType(path, 1), 1);
  }
  ASSERT_EQ(ZVCSim_SetOpenErrorEx(1, 31, 1, 1), 1);  // the count's open works, the object's does not
  ASSERT_EQ(ZVC_Init(), 1);
  ASSERT_EQ(ZVC_DeviceGetCount(), 2);
  Watchdog watchdog(60);
  watchdog.Kick("a preview callback asks for a camera not built");
  OtherCameraProbe probe;
  ASSERT_EQ(ZVC_PreviewSetCallback(0, AskForTheOtherCamera, &probe), 1);
  ASSERT_EQ(ZVC_PreviewStart(0, true), 1);
  while (probe.answer == 0) std::this_thread::yield();
  EXPECT_EQ(ZVC_PreviewStart(0, false), 1);
  EXPECT_EQ(probe.answer, -6);
  EXPECT_EQ(probe.status, -1) << "nothing written";
  int status = -1;
  EXPECT_EQ(ZVC_DeviceGetStatus(1, &status), 1);
  EXPECT_EQ(status, 1) << "built now, and owned";
}

}  // namespace
