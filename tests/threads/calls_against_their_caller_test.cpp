// A call from inside a callback that only the end of that callback's own
// caller could serve answers -6 at once: a 3D start during another
// thread's 3D stop (which waits for the processing thread the callback
// runs on), and ZVC_Init during another thread's ZVC_UnInit (which waits
// for the export the callback runs in). A hang fails through the watchdog.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "api/library_fixture.h"
#include "threads/laser_camera.h"
#include "threads/watchdog.h"

namespace {

constexpr int kWatchdogSeconds = 60;

// What a callback saw: that it runs, and the answer of the call it made.
struct CallbackProbe {
  std::atomic<bool> inside{false};
  std::atomic<int> answer{0};
};

void Sleep() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

using CallsAgainstTheirCaller = LibraryTest;

// ---- a 3D start from a 3D callback while another thread stops the acquisition

void Plug3DCamera() { laser_camera::Plug(0); }

// The stop has begun once it ends the capture thread's read with a packet end.
bool PacketEndSent() {
  for (int i = 0; i < ZVCSim_JournalCount(); ++i) {
    ZVCSimJournalEntry e{};
    if (ZVCSim_JournalGet(i, &e) == 1 && e.call == ZVCSIM_CALL_IOCTL && e.request == 0xE2) return true;
  }
  return false;
}

void StartDuringTheStop(int index, unsigned char*, int, int, int, void* context) {
  auto* probe = static_cast<CallbackProbe*>(context);
  if (probe->inside.exchange(true)) return;  // the first frame's callback only
  while (!PacketEndSent()) Sleep();
  probe->answer = ZVC3D_StartAcquisition(index);
}

TEST_F(CallsAgainstTheirCaller, A3DStartFromACallbackDuringAStopIsRefused) {
  Watchdog watchdog(kWatchdogSeconds);
  watchdog.Kick("a 3D start from a callback during a stop");
  Plug3DCamera();
  ASSERT_EQ(ZVC3D_Inital(), 1);
  ASSERT_EQ(ZVC3D_SetDataTriggerMode(0, 2), 1);  // a frame per trigger, then reads wait
  CallbackProbe probe;
  ASSERT_EQ(ZVC3D_RegisterLiveImageCB(0, StartDuringTheStop, &probe), 1);
  ZVCSim_JournalClear();
  ASSERT_EQ(ZVC3D_StartAcquisition(0), 1);
  ASSERT_EQ(ZVCSim_ExternalTrigger(0), 1);
  while (!probe.inside) Sleep();
  std::atomic<int> stopped{0};
  std::thread stopper([&] { stopped = ZVC3D_StopAcquisition(0); });
  stopper.join();
  EXPECT_EQ(probe.answer, -6);
  EXPECT_EQ(stopped, 1);
  // The stop ended the acquisition: a start runs a new one.
  EXPECT_EQ(ZVC3D_StartAcquisition(0), 1);
  EXPECT_EQ(ZVC3D_StopAcquisition(0), 1);
}

// ---- ZVC_Init from a callback inside a capture while another thread retires the library

void InitDuringTheUnInit(float*, void* context) {
  auto* probe = static_cast<CallbackProbe*>(context);
  if (probe->inside.exchange(true)) return;
  // The retirement has taken the cameras away and waits for this capture.
  while (ZVC_DeviceGetCount() != -5) Sleep();
  probe->answer = ZVC_Init();
}

TEST_F(CallsAgainstTheirCaller, InitFromACallbackDuringAnUnInitIsRefused) {
  Watchdog watchdog(kWatchdogSeconds);
  watchdog.Kick("ZVC_Init from a callback during ZVC_UnInit");
  ASSERT_EQ(ZVCSim_PlugCamera(0, 86, 1, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  ASSERT_EQ(ZVC_CaptureSetFieldOfView(0, 0, 0, 128, 96, 0, 0), 1);
  ASSERT_EQ(ZVC_PreviewSetMode(0, 1), 1);   // colour captures run the white balance
  ASSERT_EQ(ZVC_WhiteBalanceSet(0, 3), 1);  // which reports its gains on every frame
  CallbackProbe probe;
  ASSERT_EQ(ZVC_WhiteBalanceAutoSetCallBack(0, InitDuringTheUnInit, &probe), 1);
  std::thread capturer([] {
    std::vector<uint8_t> frame(128 * 96 * 3);
    ZVC_CaptureRgbData(0, frame.data());
  });
  while (!probe.inside) Sleep();
  EXPECT_EQ(ZVC_UnInit(), 1);
  capturer.join();
  EXPECT_EQ(probe.answer, -6);
  EXPECT_EQ(ZVC_DeviceGetCount(), -5) << "the refused call built nothing";
  EXPECT_EQ(ZVC_Init(), 1);
}

}  // namespace
