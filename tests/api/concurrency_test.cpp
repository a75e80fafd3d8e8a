// One camera from several threads: a capture's size always describes the
// bytes it wrote while another thread changes the field of view, a status
// query may run while a recovery on another thread closes and re-opens the
// camera, and a capture made while a setting stops and restarts the preview
// waits for the restart. (Also run under ThreadSanitizer in CI.)
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "api/library_fixture.h"

namespace {

using Concurrency = LibraryTest;

// In the gradient scene red runs from 0 to 255 across the window, so a row
// read with another window's width starts or ends in the wrong place.
bool RowsMatchTheirWidth(const std::vector<uint8_t>& bgr, int width, int height) {
  for (int y = 1; y < height - 1; y += height / 8) {
    const uint8_t* row = &bgr[static_cast<size_t>(y) * width * 3];
    if (row[2] > 24 || row[(width - 1) * 3 + 2] < 231) return false;
  }
  return true;
}

TEST_F(Concurrency, ACapturesSizeDescribesItsBytesWhileTheWindowChanges) {
  ASSERT_EQ(ZVCSim_PlugCamera(0, 86, 1, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_GRADIENT, 0), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  ASSERT_EQ(ZVC_CaptureSetFieldOfView(0, 0, 0, 640, 480, 0, 0), 1);
  std::atomic<bool> stop{false};
  std::thread changer([&] {
    for (int i = 0; !stop; ++i) {
      if (i % 2 == 0) {
        ZVC_CaptureSetFieldOfView(0, 0, 0, 320, 240, 0, 0);
      } else {
        ZVC_CaptureSetFieldOfView(0, 0, 0, 640, 480, 0, 0);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  std::vector<uint8_t> bgr(640 * 480 * 4);
  int mismatches = 0, captures = 0;
  for (; captures < 300; ++captures) {
    int width = 0, height = 0, bits = 0;
    std::fill(bgr.begin(), bgr.end(), 0);
    ASSERT_EQ(ZVC_CaptureRgbDataEx(0, bgr.data(), &width, &height, &bits), 1);
    ASSERT_EQ(bits, 24);
    if (!RowsMatchTheirWidth(bgr, width, height)) ++mismatches;
  }
  stop = true;
  changer.join();
  EXPECT_EQ(mismatches, 0) << "of " << captures;
}

TEST_F(Concurrency, StatusQueriesDuringARecoveryOnAnotherThread) {
  ASSERT_EQ(ZVCSim_PlugCamera(0, 86, 1, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  ASSERT_EQ(ZVC_CaptureSetTimeOut(0, 200), 1);
  std::atomic<bool> stop{false};
  std::thread status([&] {
    while (!stop) {
      int owned = -1;
      EXPECT_EQ(ZVC_DeviceGetStatus(0, &owned), 1);
      EXPECT_TRUE(owned == 0 || owned == 1);
    }
  });
  std::thread capture([&] {
    std::vector<uint8_t> raw(1936 * 1216);
    while (!stop) ZVC_CaptureRawData(0, raw.data());  // recovers the camera after each unplug
  });
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(ZVCSim_UnplugCamera(0), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(ZVCSim_PlugCamera(i % 2 == 0 ? 3 : 0, 86, 1, 0x1418, 0x1803), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));  // the recovery finds it
    if (i % 2 == 0) {
      ASSERT_EQ(ZVCSim_UnplugCamera(3), 1);
      ASSERT_EQ(ZVCSim_PlugCamera(0, 86, 1, 0x1418, 0x1803), 1);
    }
  }
  stop = true;
  status.join();
  capture.join();
  std::vector<uint8_t> raw(1936 * 1216);
  EXPECT_EQ(ZVC_CaptureRawData(0, raw.data()) == 1 || ZVC_CaptureRawData(0, raw.data()) == 1, true);
}

// Settings that stop a running preview and start it again around their
// change: the camera is theirs meanwhile, and a capture on another thread
// waits for the preview to run again, then captures as during any preview.
TEST_F(Concurrency, CapturesWaitForASettingThatRestartsThePreview) {
  ASSERT_EQ(ZVCSim_PlugCamera(0, 86, 1, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVCSim_SetEepromType(0, 1), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  ASSERT_EQ(ZVC_CaptureSetFieldOfView(0, 0, 0, 640, 480, 0, 0), 1);
  ASSERT_EQ(ZVC_PreviewSetFieldOfView(0, 0, 0, 640, 480, 0, 0), 1);
  const std::string file = "/tmp/zvc-restart-" + std::to_string(getpid()) + ".par";
  ASSERT_EQ(ZVC_SaveParamToFile(0, file.c_str()), 1);
  const std::function<int()> settings[] = {
      [] { return ZVC_GlobalResetShutterSet(0, true); },  // this camera has none: -3, restarted all the same
      [] { return ZVC_EmptyFrameBuffer(0); },
      [&] { return ZVC_LoadParamFromFile(0, file.c_str()); },
  };
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel ? "parallel" : "serial");
    ASSERT_EQ(ZVC_PreviewStartEx(0, true, parallel), 1);
    std::atomic<bool> done{false};
    std::thread setter([&] {
      for (int round = 0; round < 2; ++round) {
        for (const auto& set : settings) set();
      }
      done = true;
    });
    std::vector<uint8_t> raw(640 * 480);
    int captures = 0, failures = 0, lastFailure = 1;
    do {
      const int ret = ZVC_CaptureRawData(0, raw.data());
      ++captures;
      if (ret != 1) {
        ++failures;
        lastFailure = ret;
      }
    } while (!done);
    setter.join();
    EXPECT_EQ(failures, 0) << "of " << captures << ", the last " << lastFailure;
    int status = 0;
    EXPECT_EQ(ZVC_PreviewGetStatus(0, &status), 1);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ZVC_PreviewStart(0, false), 1);
  }
  std::remove(file.c_str());
}

}  // namespace
