// One camera from several threads: a capture's size always describes the
// bytes it wrote while another thread changes the field of view, a status
// query may run while a recovery on another thread closes and re-opens the
// camera, and a cancel leaves another thread's read alone. (Also run under
// ThreadSanitizer in CI.)
#include <atomic>
#include <chrono>
#include <future>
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
  const bool returned = cancel.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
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

}  // namespace
