// A run of the preview, from its start to its stop: the buffers of its
// window, the sensor on that window, the engine's threads, the stop's
// bounded waits, and the frame-rate timer both engines run.
#include <algorithm>
#include <new>

#include "ZVCApi.h"
#include "pipeline/preview/run_owner.h"
#include "platform/clock.h"

namespace zvc {

namespace {
constexpr uint32_t kFrameRatePeriodMs = 2000;
constexpr int kExternalTrigger = 1;
constexpr uint32_t kCancelRepeatMs = 1000;
constexpr uint32_t kShowThreadWaitMs = 1000;
// The display buffer holds a frame of up to 32 bits per pixel.
constexpr size_t kDisplayBytesPerRawByte = 4;

// The older camera families, whose stop waits by their own rule.
bool IsOlderFamily(int type) {
  return (type >= 0 && type <= 16) || (type >= 19 && type <= 24) || (type >= 33 && type <= 35) ||
         (type >= 66 && type <= 73) || type == 76;
}

uint32_t NowMs() { return static_cast<uint32_t>(platform::TickCountMs()); }
}  // namespace

int RunOwner::AllocateRun(bool parallel, bool paused) {
  // The run's window and sample width, fixed for its life.
  m_RunWindow = m_Host.FieldOfViewRecord(kPreviewFov);
  m_bRunSixteenBit = m_Road.Is16BitData();
  const uint32_t rawBytes = m_RunWindow.ulTotalBytes;
  const size_t displayBytes = size_t{rawBytes > 0 ? rawBytes : 1u} * kDisplayBytesPerRawByte;
  m_pDisplayBuffer.reset(new (std::nothrow) uint8_t[displayBytes]());
  bool allocated = m_pDisplayBuffer != nullptr;
  if (allocated && parallel) allocated = m_Slots.Allocate(m_nBufferCount, rawBytes);
  if (allocated && !parallel) {
    m_pRawBuffer.reset(new (std::nothrow) uint8_t[rawBytes > 0 ? rawBytes : 1u]);
    allocated = m_pRawBuffer != nullptr;
  }
  if (!allocated) {
    m_pRawBuffer.reset();
    m_pDisplayBuffer.reset();
    m_Slots.Release();
    return RET_MALLOCFAIL;
  }
  m_nRawBufferBytes = rawBytes;
  m_nDisplayBufferBytes = displayBytes;
  m_bRunHasPicture = false;
  // A run that starts paused (a setting's restart of a paused preview)
  // shows the picture of the pause, when it still fits.
  std::lock_guard<platform::Mutex> callbacks(m_mtxCallbacks);
  const size_t pictureBytes = static_cast<size_t>(m_nPausedPictureBits / 8) * m_RunWindow.ulTotalPixels;
  if (!paused || m_vecPausedPicture.empty() || m_vecPausedPicture.size() != pictureBytes ||
      pictureBytes > displayBytes) {
    m_vecPausedPicture.clear();
    return RET_SUCCESS;
  }
  std::copy(m_vecPausedPicture.begin(), m_vecPausedPicture.end(), m_pDisplayBuffer.get());
  m_nShownBitCount = m_nPausedPictureBits;
  m_bRunHasPicture = true;
  return RET_SUCCESS;
}

void RunOwner::ReleaseRun() {
  m_pRawBuffer.reset();
  m_pDisplayBuffer.reset();
  m_nRawBufferBytes = m_nDisplayBufferBytes = 0;
  m_bRunHasPicture = false;
  // The next start makes slots of the preview window it finds.
  m_Slots.Release();
}

int RunOwner::StartRun(bool parallel, bool paused) {
  if (const int allocated = AllocateRun(parallel, paused); allocated != RET_SUCCESS) return allocated;
  {
    // Between captures, which hold the entry lock while the sensor has
    // their window. A window the sensor does not take would never deliver
    // a frame: the start answers the switch's code instead.
    const CaptureEntryScope api(m_Road);
    if (const int switched = m_Host.SwitchFieldOfView(kPreviewFov); switched != RET_SUCCESS) {
      m_Log.Print(3,
                  parallel ? "CDevice:: -- StartPreviewParallel Error. ( Field Of View Not Set ) nRet=%d"
                           : "CDevice:: -- StartPreviewSerial() Error! ( Field Of View Not Set ) nRet=%d",
                  switched);
      ReleaseRun();
      return switched;
    }
    m_Gate.Reset(paused ? 1 : 0);
    // The run counts as running before the entry lock is free: a capture
    // that comes next pauses it and puts the sensor back on its window.
    // One that found no run would leave the sensor on the capture window
    // under a preview that then never gets a frame.
    std::lock_guard<platform::Mutex> state(m_mtxState);
    m_State.StartRun(paused);
    m_bPreviewParallel = parallel;
    PublishStatusLocked();
  }
  m_nLastFilledSlot = -1;
  m_hPreviewStop.Reset();
  m_hEventStopCapture.Reset();
  m_hEventStopShow.Reset();
  RestoreCallbacks();
  UpdatePreviewBitmapInfo();  // the header follows the preview field of view
  m_Host.Device_EmptyFrameBuffer();
  m_nCapturedTotal = m_nShownTotal = 0;
  m_nCapturedCount = m_nShownCount = 0;
  m_fCaptureFrameRate = m_fShowFrameRate = 0.0f;
  m_dwRateStartTime = NowMs();
  m_FrameRateTimer.Start(kFrameRatePeriodMs, [this] { OnFrameRateTimer(); });
  // Both threads or neither: a thread that started ends again at once.
  const bool started = parallel ? m_CaptureWorker.Start([this] { PreviewEx_CaptureThreadX(); }) &&
                                      m_ShowWorker.Start([this] { PreviewEx_ShowThreadX(); })
                                : m_PreviewWorker.Start([this] { PreviewThreadBody(); });
  if (!started) {
    m_Log.Print(3, parallel ? "CDevice:: -- StartPreviewParallel Error. ( Thread Create Fail )"
                            : "CDevice:: -- StartPreviewSerial() Error! ( Thread Create Fail )");
    StopRun(true);
    std::lock_guard<platform::Mutex> state(m_mtxState);
    m_State.SetAppPaused(false);
    PublishStatusLocked();
    return RET_FAIL;
  }
  return RET_SUCCESS;
}

void RunOwner::StopRun(bool switchBack) {
  {
    std::lock_guard<platform::Mutex> state(m_mtxState);
    m_State.BeginStop();
    PublishStatusLocked();
  }
  ParkCallbacks();
  m_hPreviewStop.Set();
  m_hEventStopCapture.Set();
  m_hEventStopShow.Set();
  m_Gate.Stop();
  if (m_bPreviewParallel) {
    WaitForReadingThread(m_CaptureWorker,
                         " ===== ERROR:  CDevice::StopPreviewParallel() Capture thread TerminateThread! ***** ");
    m_CaptureWorker.Join();
    if (!m_ShowWorker.WaitFor(kShowThreadWaitMs)) {
      // Still inside a drawing; it ends when that does (no callback is
      // called any more).
      m_Log.Print(9, " ===== ERROR:  CDevice::StopPreviewParallel() Preview thread TerminateThread! ***** ");
    }
    m_ShowWorker.Join();
  } else {
    WaitForReadingThread(m_PreviewWorker, " ===== ERROR:  CDevice::StopPreviewSerial() -> TerminateThread!");
    m_PreviewWorker.Join();
  }
  m_FrameRateTimer.Kill();
  ReleaseRun();
  if (switchBack) SelectCaptureWindow();
  std::lock_guard<platform::Mutex> state(m_mtxState);
  m_State.EndStop();
  m_nCapturedTotal = m_nShownTotal = 0;
  m_nCapturedCount = m_nShownCount = 0;
  m_fCaptureFrameRate = m_fShowFrameRate = 0.0f;
  PublishStatusLocked();
}

void RunOwner::SelectCaptureWindow() {
  const CaptureEntryScope api(m_Road);
  if (const int ret = m_Host.SwitchFieldOfView(kCaptureFov); ret != RET_SUCCESS) {
    // The next capture selects its window itself.
    m_Log.Print(9, " ===== ERROR:  CDevice::StopPreview() -> capture field of view not set nRet=%d", ret);
  }
}

void RunOwner::WaitForReadingThread(RunThread& worker, const char* errorLine) {
  // The packet end ends the frame transfer under way: only when it is this
  // thread's read (a paused thread reads nothing, and a capture may), and
  // decided and sent while that read cannot end and another begin.
  bool ended;
  if (IsOlderFamily(m_Host.DeviceType())) {
    if (m_Host.TriggerModeFromShadow() == kExternalTrigger && !worker.WaitFor(500)) {
      m_Gate.WhileReading([this] {
        if (m_Host.VendorCmd_SendPktEnd() == RET_SUCCESS) m_Host.UsbdCmd_Reset();
      });
    }
    ended = worker.WaitFor(5000);
  } else {
    if (!worker.WaitFor(100)) m_Gate.WhileReading([this] { m_Host.VendorCmd_SendPktEnd(); });
    ended = worker.WaitFor(2000);
  }
  if (!ended) {
    // The thread is never killed: everything it may hold or use stays as it
    // is until it has ended. The camera did not end its read (no packet end,
    // or an infinite read time-out), so the driver cancels it; again each
    // second, for a read that began after the cancel.
    m_Log.Print(9, "%s", errorLine);
    do {
      m_Host.CancelReadOf(worker.Id());
    } while (!worker.WaitFor(kCancelRepeatMs));
  }
}

void RunOwner::ParkCallbacks() {
  {
    // From here on no show begins; one in flight ends before the recording
    // stops, so a recording holds every frame a callback saw. The stopping
    // thread is never a show thread (a library thread stops no preview).
    std::unique_lock<platform::Mutex> callbacks(m_mtxCallbacks);
    m_CallbacksSaved.callback = m_Callbacks.callback;
    m_CallbacksSaved.callbackEx = m_Callbacks.callbackEx;
    m_Callbacks.callback = nullptr;
    m_Callbacks.callbackEx = nullptr;
    m_bCallbacksParked = true;
    WaitNoShowLocked(callbacks, platform::kInfinite);
  }
  m_Host.RecordStop();
}

void RunOwner::RestoreCallbacks() {
  std::lock_guard<platform::Mutex> callbacks(m_mtxCallbacks);
  m_Callbacks.callback = m_CallbacksSaved.callback;
  m_Callbacks.callbackEx = m_CallbacksSaved.callbackEx;
  m_bCallbacksParked = false;
}

void RunOwner::ClearCallbacks() {
  std::unique_lock<platform::Mutex> callbacks(m_mtxCallbacks);
  m_Callbacks = m_CallbacksSaved = CallbackSet{};
  if (MayWaitForShow()) WaitNoShowLocked(callbacks, platform::kInfinite);
}

void RunOwner::CountCaptured() {
  ++m_nCapturedTotal;
  ++m_nCapturedCount;
}

void RunOwner::CountShown() {
  ++m_nShownTotal;
  ++m_nShownCount;
}

void RunOwner::OnFrameRateTimer() {
  // Frames since the last tick over the time since it: while no frame
  // comes the rates fall to 0, and they come back with the frames.
  const uint32_t now = NowMs();
  const uint32_t elapsed = now - m_dwRateStartTime;
  if (elapsed == 0) return;
  m_fCaptureFrameRate = static_cast<float>(m_nCapturedCount.exchange(0)) * 1000.0f / static_cast<float>(elapsed);
  m_fShowFrameRate = static_cast<float>(m_nShownCount.exchange(0)) * 1000.0f / static_cast<float>(elapsed);
  m_dwRateStartTime = now;
}

}  // namespace zvc
