// One camera from several threads: a capture's size always describes the
// bytes it wrote while another thread changes the field of view, a status
// query may run while a recovery on another thread closes and re-opens the
// camera, a cancel leaves another thread's read alone, settings that frames
// read change while previews and captures run, and a capture made while a
// setting stops and restarts the preview waits for the restart, and one
// made while that restart starts the preview leaves it on its window. (Also
// run under ThreadSanitizer in CI.)
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "ZVCDraw.h"
#include "api/library_fixture.h"
#include "temporary_folders.h"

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
  std::atomic<int> captured{0}, failed{0};
  std::thread capture([&] {
    std::vector<uint8_t> raw(1936 * 1216);
    while (!stop) {
      // Recovers the camera after each unplug.
      if (ZVC_CaptureRawData(0, raw.data()) == 1) {
        ++captured;
      } else {
        ++failed;
      }
    }
  });
  const auto more = [](const std::atomic<int>& count) {
    const int before = count;
    return WaitUntil([&] { return count > before; });
  };
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(more(captured)) << "the camera captures";
    const int failedBefore = failed;
    ASSERT_EQ(ZVCSim_UnplugCamera(0), 1);
    ASSERT_TRUE(WaitUntil([&] { return failed > failedBefore; })) << "the loss is seen";
    ASSERT_EQ(ZVCSim_PlugCamera(i % 2 == 0 ? 3 : 0, 86, 1, 0x1418, 0x1803), 1);
    ASSERT_TRUE(more(captured)) << "the recovery finds it";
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

// Image format, preview mode, Bayer and filter modes, flip and mirror, the
// FPGA registers (the LUT and watermark switches), the capture window and
// the software corrections change on one thread while a serial preview
// (camera 0) and a parallel one (camera 1) run and captures, which switch
// the sensor to the capture window each time, run on both. A frame reads
// each setting once, under its lock or as one atomic value:
// ThreadSanitizer finds no race, and both previews still deliver frames.
TEST_F(Concurrency, SettingsChangeWhilePreviewsAndCapturesRun) {
  constexpr int kCameras = 2;
  ZVC_HWND windows[kCameras] = {};
  for (int i = 0; i < kCameras; ++i) {
    ASSERT_EQ(ZVCSim_PlugCamera(i, 86, 1 + i, 0x1418, 0x1803), 1);
  }
  ASSERT_EQ(ZVC_Init(), 1);
  for (int i = 0; i < kCameras; ++i) {
    windows[i] = ZVCDraw_CreateWindow(160, 120);
    ASSERT_NE(windows[i], nullptr);
    ASSERT_EQ(ZVC_PreviewSetPos(i, windows[i], 0, 0, 160, 120), 1);
    ASSERT_EQ(ZVC_PreviewSetFieldOfView(i, 0, 0, 320, 240, 0, 0), 1);
    ASSERT_EQ(ZVC_CaptureSetFieldOfView(i, 16, 16, 160, 120, 0, 0), 1);
    ASSERT_EQ(ZVC_PreviewStartEx(i, true, i == 1), 1);
  }
  // A capture waits for a preview between frames, or restarting around a
  // setting, at most its read time-out: one no load reaches.
  for (int i = 0; i < kCameras; ++i) ASSERT_EQ(ZVC_CaptureSetTimeOut(i, 60000), 1);
  std::atomic<bool> stop{false};
  std::atomic<int> captured{0}, rounds{0};
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    std::vector<uint8_t> buffer(320 * 240 * 4);
    for (int n = 0; !stop; ++n) {
      if (ZVC_CaptureRgbData(n % kCameras, buffer.data()) == 1) ++captured;
      // Room for the settings that wait for the capture entry lock.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  threads.emplace_back([&] {
    const int formats[] = {2, 0, 3, 1, 4, 5};
    for (int k = 0; !stop; ++k, ++rounds) {
      const int i = k % kCameras;
      ZVC_PreviewSetMode(i, (k >> 1) & 1);
      ZVC_BayerSetMode(i, (k * 5) % 24);
      ZVC_FilterSetMode(i, k % 6);
      ZVC_SetParam(i, ZVC_FLIP, (k >> 2) & 1);
      ZVC_SetParam(i, ZVC_MIRROR, (k >> 3) & 1);
      ZVC_LutSetEnable(i, (k >> 1) & 1);
      ZVC_WaterMarkSetEnable(i, (k >> 2) & 1);
      ZVC_SetParam(i, ZVC_CONTRAST, k % 40);
      ZVC_SetParam(i, ZVC_GAMMA, k % 5);
      ZVC_SetParam(i, ZVC_SATURATION, k % 30);
      ZVC_HueSaturationSet(i, k % 7, k % 90, k % 50, 0);
      ZVC_ColorCorrectSet(i, k % 5, 180, 180, 180);
      ZVC_BadPixelCorrectionSet(i, (k >> 2) & 1, 0);
      ZVC_AESetRegion(i, k % 64, 8, 64, 64);
      ZVC_PreviewSetCalibration(i, (k >> 1) & 1);
      ZVC_CaptureSetFieldOfView(i, 16, 16, (k >> 1) & 1 ? 160 : 192, 120, 0, 0);
      // The same format again only marks it chosen; a new one restarts the preview.
      ZVC_SetImageFormat(i, formats[(k / 16) % 6]);
    }
  });
  // Until every image format has come round (a restart of both previews
  // each time) and captures on both cameras have been served meanwhile.
  constexpr int kRounds = 6 * 16, kCaptures = 8;
  EXPECT_TRUE(WaitUntil([&] { return rounds >= kRounds && captured >= kCaptures; }))
      << rounds << " rounds, " << captured << " captures";
  stop = true;
  for (auto& t : threads) t.join();
  EXPECT_GT(captured.load(), 0);
  for (int i = 0; i < kCameras; ++i) {
    int before = 0, shown = 0, after = 0;
    ASSERT_EQ(ZVC_GetPreviewFrameCount(i, &before, &shown), 1);
    EXPECT_TRUE(WaitUntil([&] {
      ZVC_GetPreviewFrameCount(i, &after, &shown);
      return after > before;
    })) << "camera "
        << i;
    EXPECT_EQ(ZVC_PreviewStart(i, false), 1);
    ZVCDraw_DestroyWindow(windows[i]);
  }
}

// ZVC_CancelIo cancels only what the calling thread started: from a thread
// without a read it answers at once, while another thread's read goes on
// waiting (here forever) until the camera ends it.
TEST_F(Concurrency, CancelIoLeavesAnotherThreadsReadAlone) {
  ASSERT_EQ(ZVCSim_PlugCamera(0, 86, 1, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  ASSERT_EQ(ZVC_CaptureSetTimeOut(0, 0xFFFFFFFFu), 1);
  ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_HANG, 1, 0), 1);
  ZVCSim_JournalClear();
  std::atomic<int> captured{0};
  std::thread reader([&] {
    std::vector<uint8_t> raw(1936 * 1216);
    captured = ZVC_CaptureRawData(0, raw.data());
  });
  ASSERT_TRUE(WaitForPendingRead());
  const int journalBefore = ZVCSim_JournalCount();
  auto cancel = std::async(std::launch::async, [] { return ZVC_CancelIo(0); });
  // A watchdog: a cancel that waited for the read would wait forever.
  const bool returned = cancel.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  EXPECT_TRUE(returned) << "ZVC_CancelIo waited for the other thread's read";
  if (returned) {
    EXPECT_EQ(cancel.get(), 1);
    EXPECT_EQ(ZVCSim_JournalCount(), journalBefore);  // nothing reached the driver
    EXPECT_EQ(captured, 0);                           // the read still waits
  }
  EXPECT_EQ(ZVC_SendPktEnd(0), 1);  // the camera ends it: a zero frame
  reader.join();
  EXPECT_EQ(captured, -14);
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
  // The captures wait for each restart at most their read time-out: one no
  // load reaches.
  ASSERT_EQ(ZVC_CaptureSetTimeOut(0, 60000), 1);
  const std::string file = zvc_test::ProcessFile("restart.par");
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

// A capture that comes while a setting's restart starts the preview again
// (here while the start empties the camera's frame buffer, which the camera
// answers slowly) finds the new run and puts the sensor back on the
// preview's window: the preview goes on delivering frames afterwards.
TEST_F(Concurrency, ACaptureDuringARestartsStartLeavesThePreviewItsWindow) {
  constexpr int kFpgaRegisterWrite = 0xCE;
  ASSERT_EQ(ZVCSim_PlugCamera(0, 86, 1, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  ASSERT_EQ(ZVC_CaptureSetFieldOfView(0, 0, 0, 640, 480, 0, 0), 1);
  ASSERT_EQ(ZVC_PreviewSetFieldOfView(0, 0, 0, 320, 240, 0, 0), 1);
  // The captures wait for the restart at most their read time-out: one no
  // load reaches.
  ASSERT_EQ(ZVC_CaptureSetTimeOut(0, 60000), 1);
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel ? "parallel" : "serial");
    ASSERT_EQ(ZVC_PreviewStartEx(0, true, parallel), 1);
    // The restart writes no FPGA register before its start empties the buffer.
    ASSERT_EQ(ZVCSim_DelayRequest(0, kFpgaRegisterWrite, 400, 1), 1);
    std::atomic<bool> restarted{false};
    std::thread setter([&] {
      EXPECT_EQ(ZVC_SetImageFormat(0, parallel ? 2 : 3), 1);  // another format each time
      restarted = true;
    });
    std::vector<uint8_t> raw(640 * 480);
    do {
      EXPECT_EQ(ZVC_CaptureRawData(0, raw.data()), 1);
    } while (!restarted);
    setter.join();
    int status = 0, before = 0, after = 0, shown = 0;
    EXPECT_EQ(ZVC_PreviewGetStatus(0, &status), 1);
    EXPECT_EQ(status, 1);
    ASSERT_EQ(ZVC_GetPreviewFrameCount(0, &before, &shown), 1);
    EXPECT_TRUE(WaitUntil([&] {
      ZVC_GetPreviewFrameCount(0, &after, &shown);
      return after > before + 2;
    })) << "frames "
        << before << " -> " << after;
    EXPECT_EQ(ZVC_PreviewStart(0, false), 1);
  }
}

}  // namespace
