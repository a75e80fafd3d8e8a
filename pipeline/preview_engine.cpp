// The preview's start and stop by engine, the serial engine (one thread that
// reads, converts and shows each frame in turn), the stop's bounded waits
// and the frame-rate timer both engines run.
#include <chrono>
#include <new>

#include "ZVCApi.h"
#include "pipeline/preview_engine.h"
#include "platform/clock.h"

namespace zvc {

namespace {
constexpr uint32_t kResumeWaitMs = 1000;  // a paused serial preview redraws this often
constexpr uint32_t kRetryAfterFailureMs = 10;
constexpr uint32_t kFrameRatePeriodMs = 2000;
constexpr int kExternalTrigger = 1;
constexpr uint32_t kCancelRepeatMs = 1000;
constexpr int kDisplayBytesPerRawByte = 4;

// The older camera families, whose stop waits by their own rule.
bool IsOlderFamily(int type) {
  return (type >= 0 && type <= 16) || (type >= 19 && type <= 24) || (type >= 33 && type <= 35) ||
         (type >= 66 && type <= 73) || type == 76;
}

uint32_t NowMs() { return static_cast<uint32_t>(platform::TickCountMs()); }
}  // namespace

int PreviewEngine::StartPreview(bool parallel) {
  if (!m_Host.OwnsCamera()) return RET_DEVICECLOSED;
  return parallel ? StartPreviewParallel() : StartPreviewSerial();
}

int PreviewEngine::StopPreview(bool switchBack) {
  // A callback cannot wait for the thread it runs on.
  if (OnPreviewThread()) return RET_ILLEGALOPERATION;
  bool parallel;
  {
    std::unique_lock<std::mutex> control(m_mtxPreviewControl);
    if (m_bPreviewStopping) {
      // Another thread stops it: this stop ends when that one has.
      m_cvPreviewStopped.wait(control, [this] { return !m_bPreviewStopping; });
      return RET_SUCCESS;
    }
    // The engine that runs is stopped, whichever one the caller thinks of:
    // the other engine's stop would free what the running threads use.
    parallel = m_bPreviewParallel;
    m_Log.Print(3, parallel ? "CDevice:: ++ StopPreviewParallel  " : "CDevice:: ++ StopPreviewSerial()");
    if (m_nPreviewStatus == 0 && !AnyWorkerExists()) {
      m_Log.Print(3, parallel ? "CDevice:: -- StopPreviewParallel. ( Has Stop )" : "CDevice:: -- StopPreviewSerial. (Has Stop)");
      return RET_SUCCESS;
    }
    m_bPreviewStopping = true;
  }
  return parallel ? StopPreviewParallel(switchBack) : StopPreviewSerial(switchBack);
}

int PreviewEngine::PrepareStart(bool parallel) {
  // A preview whose window the sensor does not take would never deliver a
  // frame: the start answers the switch's code instead.
  const int switched = m_Host.SwitchFieldOfView(kPreviewFov);
  if (switched != RET_SUCCESS) return switched;
  m_Handshake.Reset();
  {
    platform::CriticalSectionLock display(m_csDisplay);
    m_pfPreviewCallback = m_pfPreviewCallbackSaved;
    m_pfPreviewCallbackEx = m_pfPreviewCallbackExSaved;
  }
  UpdatePreviewBitmapInfo();  // the header follows the preview field of view
  m_Host.Device_EmptyFrameBuffer();
  m_nCapturedTotal = m_nShownTotal = 0;
  m_nCapturedCount = m_nShownCount = 0;
  m_fCaptureFrameRate = m_fShowFrameRate = 0.0f;
  m_dwRateStartTime = NowMs();
  m_FrameRateTimer.Start(kFrameRatePeriodMs, [this] { OnFrameRateTimer(); });
  m_nPreviewStatus = 1;
  m_bPreviewParallel = parallel;
  return RET_SUCCESS;
}

int PreviewEngine::StartPreviewSerial() {
  m_Log.Print(3, "CDevice:: ++ StartPreviewSerial()");
  if (OnPreviewThread()) return RET_ILLEGALOPERATION;
  // Captures must not see the field of view change under them.
  platform::CriticalSectionLock api(m_Road.CaptureApiLock());
  std::lock_guard<std::mutex> control(m_mtxPreviewControl);
  if (m_bPreviewStopping || AnyWorkerExists()) {
    m_Log.Print(3, "CDevice:: -- StartPreviewSerial(). (Is Running)");
    return RET_FAIL;
  }
  if (m_nPreviewStatus != 0) {
    m_Log.Print(3, "CDevice:: -- StartPreviewSerial(). (Is Runnging)");
    return RET_FAIL;
  }
  const uint32_t rawBytes = m_Host.FieldOfViewRecord(kPreviewFov).ulTotalBytes;
  m_pRawBuffer.reset(new (std::nothrow) uint8_t[rawBytes > 0 ? rawBytes : 1]);
  m_pDisplayBuffer.reset(new (std::nothrow) uint8_t[rawBytes > 0 ? size_t{rawBytes} * kDisplayBytesPerRawByte : 1]());
  if (!m_pRawBuffer || !m_pDisplayBuffer) {
    m_pRawBuffer.reset();
    m_pDisplayBuffer.reset();
    return RET_MALLOCFAIL;
  }
  m_nRawBufferBytes = rawBytes;
  m_nDisplayBufferBytes = size_t{rawBytes} * kDisplayBytesPerRawByte;
  m_hPreviewStop.Reset();
  if (const int prepared = PrepareStart(false); prepared != RET_SUCCESS) {
    m_Log.Print(3, "CDevice:: -- StartPreviewSerial() Error! ( Field Of View Not Set ) nRet=%d", prepared);
    ReleasePreviewResourcesLocked(true);
    return prepared;
  }
  if (!m_PreviewWorker.Start([this] { PreviewThreadBody(); })) {
    m_Log.Print(3, "CDevice:: -- StartPreviewSerial() Error! ( Thread Create Fail )");
    // Undo what this start made, so the next start finds a stopped preview.
    ReleasePreviewResourcesLocked(true);
    return RET_FAIL;
  }
  m_Log.Print(3, "CDevice:: -- StartPreviewSerial() RET_SUCCESS ");
  return RET_SUCCESS;
}

int PreviewEngine::StopPreviewSerial(bool switchBack) {
  ParkCallbacks();
  m_hPreviewStop.Set();
  WaitForReadingThread(m_PreviewWorker, " ===== ERROR:  CDevice::StopPreviewSerial() -> TerminateThread!");
  m_PreviewWorker.Join();
  ReleasePreviewResources(switchBack);
  m_Log.Print(3, "CDevice:: -- StopPreviewSerial() ");
  return RET_SUCCESS;
}

void PreviewEngine::ParkCallbacks() {
  // Taken while no callback runs; from here on none is called and no frame
  // is recorded, so a recording holds every frame a callback saw.
  platform::CriticalSectionLock display(m_csDisplay);
  m_pfPreviewCallbackSaved = m_pfPreviewCallback;
  m_pfPreviewCallbackExSaved = m_pfPreviewCallbackEx;
  m_pfPreviewCallback = nullptr;
  m_pfPreviewCallbackEx = nullptr;
  m_Host.RecordStop();
}

void PreviewEngine::ClearCallbacks() {
  platform::CriticalSectionLock display(m_csDisplay);
  m_pfPreviewCallback = m_pfPreviewCallbackSaved = nullptr;
  m_pfPreviewCallbackEx = m_pfPreviewCallbackExSaved = nullptr;
  m_lpPreviewContext = m_lpPreviewContextEx = nullptr;
}

void PreviewEngine::WaitForReadingThread(PreviewWorker& worker, const char* errorLine) {
  bool ended;
  if (IsOlderFamily(m_Host.DeviceType())) {
    if (m_Host.TriggerModeFromShadow() == kExternalTrigger && !worker.WaitFor(500)) {
      if (m_Host.VendorCmd_SendPktEnd() == RET_SUCCESS) m_Host.UsbdCmd_Reset();
    }
    ended = worker.WaitFor(5000);
  } else {
    // The packet-end request ends a frame read the thread still waits on.
    if (!worker.WaitFor(100)) m_Host.VendorCmd_SendPktEnd();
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

void PreviewEngine::ReleasePreviewResources(bool switchBack) {
  platform::CriticalSectionLock api(m_Road.CaptureApiLock());
  std::lock_guard<std::mutex> control(m_mtxPreviewControl);
  ReleasePreviewResourcesLocked(switchBack);
}

void PreviewEngine::ReleasePreviewResourcesLocked(bool switchBack) {
  m_Handshake.Resume();
  {
    platform::CriticalSectionLock convert(m_Road.ConvertLock());
    m_pRawBuffer.reset();
    m_pDisplayBuffer.reset();
    m_nRawBufferBytes = m_nDisplayBufferBytes = 0;
    // The next start makes slots of the preview field of view it finds.
    m_Slots.Release();
  }
  if (switchBack) m_Host.SwitchFieldOfView(kCaptureFov);
  m_FrameRateTimer.Kill();
  m_nCapturedTotal = m_nShownTotal = 0;
  m_nCapturedCount = m_nShownCount = 0;
  m_fCaptureFrameRate = m_fShowFrameRate = 0.0f;
  m_nPreviewStatus = 0;
  m_bPreviewStopping = false;
  m_cvPreviewStopped.notify_all();
}

void PreviewEngine::PreviewThreadBody() {
  // After a resume one frame is read before the next request is answered,
  // so the preview keeps going between back-to-back captures.
  bool resumed = false;
  while (!m_hPreviewStop.IsSet()) {
    if (!resumed && m_Handshake.Requested()) {
      // Between frames: the capture (or the application) may have the camera.
      resumed = m_Handshake.AnswerAndWait(kResumeWaitMs);
      ShowData_For_Preview();
      CountShown();
      continue;
    }
    resumed = false;
    const FieldOfView& fov = m_Host.FieldOfViewRecord(m_Host.CurrentFieldOfViewIndex());
    // A read larger than the buffer made for the preview is never started.
    if (fov.ulTotalBytes > m_nRawBufferBytes || m_Road.CatchRawData(m_pRawBuffer.get(), true) != RET_SUCCESS) {
      m_hPreviewStop.Wait(kRetryAfterFailureMs);
      continue;
    }
    const FieldOfView& preview = m_Host.FieldOfViewRecord(kPreviewFov);
    m_Road.RawDataToRgbData(m_pRawBuffer.get(), preview.nWidth, preview.nHeight, PreviewBitCount(),
                            m_pDisplayBuffer.get(), true);
    CountCaptured();
    ShowData_For_Preview();
    CountShown();
  }
  // No read follows: a capture still waiting for the answer may go on.
  m_Handshake.AnswerFinal();
}

void PreviewEngine::CountCaptured() {
  ++m_nCapturedTotal;
  ++m_nCapturedCount;
}

void PreviewEngine::CountShown() {
  ++m_nShownTotal;
  ++m_nShownCount;
}

void PreviewEngine::OnFrameRateTimer() {
  // Frames since the last tick over the time since it: while no frame
  // comes the rates fall to 0, and they come back with the frames.
  const uint32_t now = NowMs();
  const uint32_t elapsed = now - m_dwRateStartTime;
  if (elapsed == 0) return;
  m_fCaptureFrameRate = static_cast<float>(m_nCapturedCount.exchange(0)) * 1000.0f / static_cast<float>(elapsed);
  m_fShowFrameRate = static_cast<float>(m_nShownCount.exchange(0)) * 1000.0f / static_cast<float>(elapsed);
  m_dwRateStartTime = now;
}

bool PreviewEngine::PauseForChange() {
  if (!BeginChange()) return false;
  // The preview field of view stays programmed: the restart needs it.
  if (m_nPreviewStatus == 1 && StopPreview(false) == RET_SUCCESS) return true;
  EndChange();
  return false;
}

void PreviewEngine::ResumeAfterChange(bool wasRunning) {
  if (!wasRunning) return;
  if (m_Host.OwnsCamera()) StartPreview(m_bPreviewParallel);
  EndChange();
}

bool PreviewEngine::BeginChange() {
  if (OnPreviewThread()) return false;
  {
    std::lock_guard<std::mutex> control(m_mtxPreviewControl);
    if (m_nPreviewStatus == 0 && !m_bPreviewStopping && !AnyWorkerExists()) return false;
    ++m_nChangesPending;
  }
  // A capture in flight holds the entry lock until the preview is back as
  // it found it; captures that come later see the change and wait.
  platform::CriticalSectionLock api(m_Road.CaptureApiLock());
  return true;
}

void PreviewEngine::EndChange() {
  std::lock_guard<std::mutex> control(m_mtxPreviewControl);
  --m_nChangesPending;
  m_cvChangeEnded.notify_all();
}

bool PreviewEngine::ChangePending() {
  std::lock_guard<std::mutex> control(m_mtxPreviewControl);
  return m_nChangesPending > 0;
}

int PreviewEngine::WaitForChange() {
  // The change may be stopping this very thread's preview.
  if (OnPreviewThread()) return RET_ILLEGALOPERATION;
  const int timeout = m_Host.CaptureTimeOutMs();
  std::unique_lock<std::mutex> control(m_mtxPreviewControl);
  const auto ended = [this] { return m_nChangesPending == 0; };
  if (timeout < 0) {
    m_cvChangeEnded.wait(control, ended);
    return RET_SUCCESS;
  }
  return m_cvChangeEnded.wait_for(control, std::chrono::milliseconds(timeout), ended) ? RET_SUCCESS : RET_FAIL;
}

int PreviewEngine::SetBufferCount(int count) {
  if (OnPreviewThread()) return RET_ILLEGALOPERATION;  // a preview exists
  std::lock_guard<std::mutex> control(m_mtxPreviewControl);
  if (m_nPreviewStatus != 0 || m_bPreviewStopping) return RET_ILLEGALOPERATION;
  m_nBufferCount = PreviewSlotRing::LimitCount(count);
  return RET_SUCCESS;
}

}  // namespace zvc
