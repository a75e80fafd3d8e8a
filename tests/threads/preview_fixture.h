// The fixture of the live-preview tests: a camera with a window surface,
// callbacks that record what they saw, and waits on the preview's counts.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "ZVCDraw.h"
#include "api/library_fixture.h"

namespace preview_fixture {

using Clock = std::chrono::steady_clock;

constexpr int kColourCamera = 86;  // IMX174 colour, RGGB
constexpr uint32_t kCaptureBesideThePreviewMs = 60000;
constexpr int kMonoCamera = 87;

// What the plain callback saw, written on the preview thread.
struct CallbackLog {
  std::mutex mutex;
  std::atomic<int> calls{0};
  std::atomic<int> sequence{0};  // shared with the extended callback: call order
  int plainOrder = -1, exOrder = -1;
  std::thread::id thread;
  Clock::time_point time;  // of the last call
  int width = 0, height = 0, bits = 0;
  std::vector<uint8_t> last;
};

inline void PlainCallback(unsigned char* image, int width, int height, int bits, void* context) {
  auto* log = static_cast<CallbackLog*>(context);
  std::lock_guard<std::mutex> lock(log->mutex);
  log->plainOrder = log->sequence++;
  log->thread = std::this_thread::get_id();
  log->time = Clock::now();
  log->width = width;
  log->height = height;
  log->bits = bits;
  log->last.assign(image, image + static_cast<size_t>(width) * height * (bits / 8));
  ++log->calls;
}

// Paints the top-left 4 x 4 pixels red on the frame's device context.
inline void PaintingCallback(ZVC_HDC hdc, unsigned char*, int, int, int, void* context) {
  auto* log = static_cast<CallbackLog*>(context);
  {
    std::lock_guard<std::mutex> lock(log->mutex);
    log->exOrder = log->sequence++;
  }
  ZVCDraw_FillRect(hdc, 0, 0, 4, 4, 0xFF0000);
}

class Preview : public LibraryTest {
 protected:
  void TearDown() override {
    if (m_window != nullptr) ZVCDraw_DestroyWindow(m_window);
    LibraryTest::TearDown();
  }
  void PlugAndInit(int type = kColourCamera) {
    ASSERT_EQ(ZVCSim_PlugCamera(0, type, 10, 0x1418, 0x1803), 1);
    ASSERT_EQ(ZVCSim_SetEepromType(0, 1), 1);
    ASSERT_EQ(ZVC_Init(), 1);
    // A capture beside the running preview waits for it to be between
    // frames up to the read time-out, then answers -8: the tests that
    // expect captures served give it one no load reaches (those about the
    // time-out set their own).
    ASSERT_EQ(ZVC_CaptureSetTimeOut(0, kCaptureBesideThePreviewMs), 1);
    ASSERT_EQ(ZVC_PreviewGetSize(0, &m_width, &m_height), 1);
    m_window = ZVCDraw_CreateWindow(m_width, m_height);
    ASSERT_NE(m_window, nullptr);
  }
  // Waits until pred holds: a bound on liveness, generous enough for a
  // sanitizer build on a busy machine (it ends as soon as pred holds).
  template <class Pred>
  static bool WaitUntil(Pred&& pred, int ms = 60000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  static int Captured() {
    int captured = 0, shown = 0;
    ZVC_GetPreviewFrameCount(0, &captured, &shown);
    return captured;
  }
  static int Status() {
    int status = -1;
    ZVC_PreviewGetStatus(0, &status);
    return status;
  }
  // The colour image of the camera's k-th frame, bottom-up BGR.
  std::vector<uint8_t> ExpectedColour(int k) const {
    std::vector<uint8_t> frame(static_cast<size_t>(m_width) * m_height);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i + static_cast<size_t>(k));
    std::vector<uint8_t> rgb(frame.size() * 3);
    EXPECT_EQ(ZVCCFA_Bilinear_RGGB_Flip(frame.data(), m_width, m_height, rgb.data(), 24), 0);
    return rgb;
  }
  std::vector<uint8_t> WindowPixels() const {
    std::vector<uint8_t> bgrx(static_cast<size_t>(m_width) * m_height * 4);
    EXPECT_EQ(ZVCDraw_GetWindowPixels(m_window, bgrx.data(), static_cast<uint32_t>(bgrx.size())), 1);
    return bgrx;
  }
  uint32_t DrawCount() const {
    uint32_t count = 0;
    ZVCDraw_GetWindowDrawCount(m_window, &count);
    return count;
  }
  int m_width = 0, m_height = 0;
  ZVC_HWND m_window = nullptr;
  CallbackLog m_log;
};

}  // namespace preview_fixture
