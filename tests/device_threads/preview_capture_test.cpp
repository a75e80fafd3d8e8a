// A capture during a preview: the preview pauses between frames, the sensor
// switches to the capture field of view for the capture and back, and the
// preview reads on.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/device_peer.h"
#include "device/device_fixture.h"
#include "threads/watchdog.h"

namespace {

// The sizes the preview callback reported last, written on the preview thread.
struct ReportedSize {
  std::mutex mutex;
  int width = 0, height = 0, calls = 0;
  void Set(int w, int h) {
    std::lock_guard<std::mutex> lock(mutex);
    width = w;
    height = h;
    ++calls;
  }
  bool Is(int w, int h) {
    std::lock_guard<std::mutex> lock(mutex);
    return width == w && height == h;
  }
  int Calls() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }
};

void RecordSize(unsigned char*, int width, int height, int, void* context) {
  static_cast<ReportedSize*>(context)->Set(width, height);
}

// A callback that makes one call, from the preview's own thread.
struct CallFromCallback {
  std::function<int()> call;
  std::atomic<int> answer{0};
};

void CallOnceFromCallback(unsigned char*, int, int, int, void* context) {
  auto* asked = static_cast<CallFromCallback*>(context);
  if (asked->answer == 0) asked->answer = asked->call();
}

class PreviewCapture : public DeviceTest {
 protected:
  zvc::CDevice* BuildColourCamera() { return BuildCamera(86); }
  zvc::CDevice* BuildCamera(int type) {
    EXPECT_EQ(ZVCSim_PlugCamera(0, type, 10, 0x1418, 0x1803), 1);
    EXPECT_EQ(ZVCSim_SetEepromType(0, 1), 1);
    bool ok = false;
    m_manager = std::make_unique<zvc::CDeviceManager>(&ok);
    EXPECT_TRUE(ok);
    return m_manager->GetDevice(0);
  }
  static int SensorWidth() {
    uint16_t low = 0, high = 0;
    ZVCSim_GetSensorRegister(0, 0x305, &low);
    ZVCSim_GetSensorRegister(0, 0x306, &high);
    return low | (high & 7) << 8;
  }
  // Until pred holds; the bound only ends a hang.
  template <class Pred>
  static bool WaitUntil(Pred&& pred) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
};

TEST_F(PreviewCapture, CaptureSwitchesToItsFieldOfViewAndBack) {
  zvc::CDevice* device = BuildColourCamera();
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(device->CaptureSetFieldOfView(0, 0, 640, 480, 0, 0, 1), 1);
  ASSERT_EQ(device->StartPreview(false), 1);
  EXPECT_EQ(device->CurrentFieldOfViewIndex(), zvc::kPreviewFov);
  EXPECT_EQ(SensorWidth(), 1936);
  ASSERT_TRUE(WaitUntil([&] { return device->Runs().CapturedTotal() >= 2; }));
  for (int i = 0; i < 3; ++i) {
    std::vector<uint8_t> raw(640 * 480 + 16, 0xEE);
    ASSERT_EQ(device->Capture().CaptureRawData(raw.data()), 1);
    // A frame of the capture window: the camera's pattern over 640 x 480 bytes.
    bool pattern = true;
    for (size_t j = 1; j < 640 * 480 && pattern; ++j) pattern = raw[j] == static_cast<uint8_t>(raw[0] + j);
    EXPECT_TRUE(pattern);
    EXPECT_EQ(raw[640 * 480], 0xEE);
    EXPECT_EQ(device->Runs().Status(), 1);
    EXPECT_EQ(device->CurrentFieldOfViewIndex(), zvc::kPreviewFov);
    EXPECT_EQ(SensorWidth(), 1936);
    const int before = device->Runs().CapturedTotal();
    EXPECT_TRUE(WaitUntil([&] { return device->Runs().CapturedTotal() > before; }));
  }
  EXPECT_EQ(device->StopPreview(true), 1);
  EXPECT_EQ(device->CurrentFieldOfViewIndex(), zvc::kCaptureFov);
  EXPECT_EQ(SensorWidth(), 640);
}

// A preview window set while a capture has the camera (the preview paused,
// the sensor on the capture window) waits for that capture; then the
// preview runs at the new size, with its callbacks reporting it, a smaller
// window and a larger one alike.
TEST_F(PreviewCapture, APreviewWindowSetDuringACaptureTakesEffectWhenTheCaptureIsDone) {
  const struct { int width, height; } windows[] = {{320, 240}, {1280, 960}};
  Watchdog watchdog(60);
  for (bool parallel : {false, true}) {
    for (const auto& w : windows) {
      SCOPED_TRACE(testing::Message() << (parallel ? "parallel " : "serial ") << w.width << " x " << w.height);
      watchdog.Kick(std::string(parallel ? "parallel " : "serial ") + std::to_string(w.width) + " x " +
                    std::to_string(w.height));
      TearDown();
      SetUp();
      zvc::CDevice* device = BuildColourCamera();
      ASSERT_NE(device, nullptr);
      ASSERT_EQ(device->CaptureSetFieldOfView(0, 0, 640, 480, 0, 0, 1), 1);
      ASSERT_EQ(device->PreviewSetFieldOfView(0, 0, 640, 480, 0, 0, 1), 1);
      ReportedSize reported;
      ASSERT_EQ(device->Runs().PreviewSetCallback(RecordSize, &reported), 1);
      ASSERT_EQ(device->StartPreview(parallel), 1);
      ASSERT_TRUE(WaitUntil([&] { return reported.Calls() >= 1; }));
      ASSERT_TRUE(reported.Is(640, 480));

      // The capture empties the camera's frame buffer once it has switched to
      // its own window; that request lasts until the setter is under way, so
      // the setter comes in the middle of the capture.
      ASSERT_EQ(ZVCSim_DelayRequest(0, 0xCE, 60000, 1), 1);
      std::vector<uint8_t> raw(640 * 480);
      int captured = 0;
      std::thread capture([&] { captured = device->Capture().CaptureRawDataAfterEmptyFrameBuffer(raw.data()); });
      ASSERT_TRUE(WaitUntil([] { return ZVCSim_RequestsInDelay(0, 0xCE) == 1; }));
      const bool captureHasTheSensor = device->CurrentFieldOfViewIndex() == zvc::kCaptureFov;
      std::atomic<bool> setting{false};
      int set = 0;
      std::thread setter([&] {
        setting = true;
        set = device->PreviewSetFieldOfView(0, 0, w.width, w.height, 0, 0, 1);
      });
      ASSERT_TRUE(WaitUntil([&] { return setting.load(); }));
      ASSERT_EQ(ZVCSim_EndRequestDelays(0, 0xCE), 1);
      setter.join();
      capture.join();
      ASSERT_TRUE(captureHasTheSensor);
      EXPECT_EQ(set, 1);
      EXPECT_EQ(captured, 1);

      // The preview reads frames of the new window and reports their size.
      const int calls = reported.Calls();
      const int captures = device->Runs().CapturedTotal();
      EXPECT_TRUE(WaitUntil([&] { return reported.Is(w.width, w.height) && reported.Calls() > calls + 1; }));
      EXPECT_TRUE(WaitUntil([&] { return device->Runs().CapturedTotal() > captures + 1; }));
      EXPECT_EQ(device->Runs().Status(), 1);
      EXPECT_EQ(device->CurrentFieldOfViewIndex(), zvc::kPreviewFov);
      EXPECT_EQ(SensorWidth(), w.width);
      int32_t width = 0, height = 0;
      EXPECT_EQ(device->PreviewGetSize(&width, &height, nullptr), 1);
      EXPECT_EQ(width, w.width);
      EXPECT_EQ(height, w.height);
      EXPECT_EQ(device->StopPreview(true), 1);
    }
  }
}

// A running preview reads frames of the size its buffers were made for, and
// from one of its own callbacks it cannot be stopped and started again: a
// change of the frame size (another window, 16-bit samples) is refused
// there, and nothing changes.
TEST_F(PreviewCapture, AFrameSizeChangeIsRefusedFromThePreviewsOwnCallback) {
  for (const bool sixteenBits : {false, true}) {
    SCOPED_TRACE(sixteenBits ? "16-bit transfer" : "another window");
    TearDown();
    SetUp();
    zvc::CDevice* device = BuildColourCamera();
    ASSERT_NE(device, nullptr);
    zvc::DevicePeer::Cap(*device).Set(zvc::CapField::bm16BitsTransfer, 1);
    ASSERT_EQ(device->PreviewSetFieldOfView(0, 0, 640, 480, 0, 0, 1), 1);
    CallFromCallback asked;
    asked.call = [device, sixteenBits] {
      return sixteenBits ? device->SetData16Bits(true) : device->PreviewSetFieldOfView(0, 0, 320, 240, 0, 0, 1);
    };
    ASSERT_EQ(device->Runs().PreviewSetCallback(CallOnceFromCallback, &asked), 1);
    ASSERT_EQ(device->StartPreview(false), 1);
    ASSERT_TRUE(WaitUntil([&] { return asked.answer != 0; }));
    EXPECT_EQ(asked.answer, -6);
    int32_t width = 0;
    uint32_t bytes = 0;
    EXPECT_EQ(device->PreviewGetSize(&width, nullptr, &bytes), 1);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(bytes, 640u * 480u);
    EXPECT_EQ(SensorWidth(), 640);
    uint16_t workingMode = 0;
    ASSERT_EQ(ZVCSim_GetFpgaRegister(0, 0, &workingMode), 1);
    EXPECT_EQ(workingMode & 0x10, 0);
    const int before = device->Runs().CapturedTotal();
    EXPECT_TRUE(WaitUntil([&] { return device->Runs().CapturedTotal() > before; }));
    EXPECT_EQ(device->StopPreview(true), 1);
  }
}

// A CCD camera sends the one frame size of its type and programs no window:
// a preview start that would need another window fails with the sensor's
// answer and starts nothing, instead of answering 1 and never delivering.
TEST_F(PreviewCapture, AStartThatCannotProgramThePreviewWindowFailsAndStartsNothing) {
  zvc::CDevice* device = BuildCamera(46);
  ASSERT_NE(device, nullptr);
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel ? "parallel" : "serial");
    ASSERT_EQ(device->PreviewSetFieldOfView(0, 0, 640, 480, 0, 0, 1), 1);
    const int delivered = ZVCSim_FramesDelivered(0);
    EXPECT_EQ(device->StartPreview(parallel), -3);
    EXPECT_EQ(device->Runs().Status(), 0);
    EXPECT_EQ(device->CurrentFieldOfViewIndex(), zvc::kCaptureFov);
    EXPECT_EQ(ZVCSim_FramesDelivered(0), delivered);  // no thread reads
    std::vector<uint8_t> raw(1360 * 1024);
    EXPECT_EQ(device->Capture().CaptureRawData(raw.data()), 1);

    // The window the camera sends previews.
    ASSERT_EQ(device->PreviewSetFieldOfView(0, 0, 1360, 1024, 0, 0, 1), 1);
    ASSERT_EQ(device->StartPreview(parallel), 1);
    EXPECT_TRUE(WaitUntil([&] { return device->Runs().CapturedTotal() >= 2; }));
    EXPECT_EQ(device->StopPreview(true), 1);
  }
}

TEST_F(PreviewCapture, DestroyingTheDeviceStopsARunningPreview) {
  zvc::CDevice* device = BuildColourCamera();
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(device->StartPreview(false), 1);
  ASSERT_TRUE(WaitUntil([&] { return device->Runs().CapturedTotal() >= 1; }));
  m_manager.reset();  // the thread must be gone before the object it reads
  const int delivered = ZVCSim_FramesDelivered(0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ZVCSim_FramesDelivered(0), delivered);
}

// Stream mode switches with the preview stopped around the camera's reset
// and started again with the engine that ran.
TEST_F(PreviewCapture, StreamStartAndStopRestartARunningPreviewWithItsEngine) {
  zvc::CDevice* device = BuildColourCamera();
  ASSERT_NE(device, nullptr);
  zvc::DevicePeer::Cap(*device).m_FpgaCap |= zvc::kFpgaCapStreamMode;
  ASSERT_TRUE(device->SupportsStream());
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel ? "parallel" : "serial");
    ASSERT_EQ(device->StartPreview(parallel), 1);
    ASSERT_TRUE(WaitUntil([&] { return device->Runs().CapturedTotal() >= 1; }));
    for (int on : {1, 0}) {
      ZVCSim_JournalClear();
      EXPECT_EQ(on ? device->StreamStart() : device->StreamStop(), 1);
      EXPECT_EQ(ZVCSim_IsStreaming(0), on);
      EXPECT_EQ(device->Runs().Status(), 1);
      EXPECT_EQ(device->Runs().Parallel(), parallel);
      EXPECT_EQ(device->CurrentFieldOfViewIndex(), zvc::kPreviewFov);  // the stop kept the preview window
      bool reset = false;
      for (const auto& e : Requests()) reset = reset || e.request == 0xDB;
      EXPECT_TRUE(reset);
      // The restarted preview reads again (its totals began at 0).
      EXPECT_TRUE(WaitUntil([&] { return device->Runs().CapturedTotal() >= 1; }));
    }
    ASSERT_EQ(device->StopPreview(true), 1);
  }
  // Without a preview nothing is started.
  EXPECT_EQ(device->StreamStart(), 1);
  EXPECT_EQ(device->Runs().Status(), 0);
  EXPECT_EQ(device->StreamStop(), 1);
}

// Cameras that drive an output pin switch it off when their object goes.
TEST_F(PreviewCapture, CamerasWithAnOutputPinSwitchItOffAtClose) {
  for (int type : {96, 64}) {
    SCOPED_TRACE(type);
    ZVCSim_Reset();
    ASSERT_EQ(ZVCSim_PlugCamera(0, type, 10, 0x0818, 0x1803), 1);
    bool ok = false;
    m_manager = std::make_unique<zvc::CDeviceManager>(&ok);
    zvc::CDevice* device = m_manager->GetDevice(0);
    ASSERT_NE(device, nullptr);
    zvc::DevicePeer::Cap(*device).Set(zvc::CapField::bmGpioNormal, 1);
    zvc::DevicePeer::FpgaShadow(*device).IoMode = 0x0001;
    ZVCSim_SetFpgaRegister(0, 29, 0x0001);
    m_manager.reset();
    uint16_t ioMode = 0;
    ASSERT_EQ(ZVCSim_GetFpgaRegister(0, 29, &ioMode), 1);
    EXPECT_EQ(ioMode, type == 96 ? 0x0301 : 0x0001);
  }
}

}  // namespace
