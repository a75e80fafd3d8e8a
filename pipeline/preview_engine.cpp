// The serial preview engine: one thread that reads, converts and shows each
// frame in turn; its start and its stop with bounded waits.
#include <algorithm>
#include <new>

#include "ZVCApi.h"
#include "pipeline/preview_engine.h"
#include "platform/clock.h"

namespace zvc {

namespace {
constexpr uint32_t kResumeWaitMs = 1000;    // a paused preview redraws this often
constexpr uint32_t kRetryAfterFailureMs = 10;
constexpr uint32_t kRateWindowMs = 2000;
constexpr int kExternalTrigger = 1;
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
  if (parallel) return RET_NOTSUPPORT;  // the parallel engine is not built
  return StartPreviewSerial();
}

int PreviewEngine::StopPreview(bool switchBack) {
  // Only the serial engine exists; whatever the flag says, the engine that
  // runs is the one stopped.
  return StopPreviewSerial(switchBack);
}

int PreviewEngine::StartPreviewSerial() {
  m_Log.Print(3, "CDevice:: ++ StartPreviewSerial()");
  if (m_PreviewWorker.IsWorkerThread()) return RET_ILLEGALOPERATION;
  // Captures must not see the field of view change under them.
  platform::CriticalSectionLock api(m_Road.CaptureApiLock());
  std::lock_guard<std::mutex> control(m_mtxPreviewControl);
  if (m_bPreviewStopping || m_PreviewWorker.Exists()) {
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
  m_Host.SwitchFieldOfView(kPreviewFov);
  m_Handshake.Reset();
  m_hPreviewStop.Reset();
  {
    platform::CriticalSectionLock display(m_csDisplay);
    m_pfPreviewCallback = m_pfPreviewCallbackSaved;
    m_pfPreviewCallbackEx = m_pfPreviewCallbackExSaved;
  }
  UpdatePreviewBitmapInfo();  // the header follows the preview field of view
  m_Host.Device_EmptyFrameBuffer();
  m_nCapturedTotal = m_nShownTotal = 0;
  m_nRateCaptured = m_nRateShown = 0;
  m_fCaptureFrameRate = m_fShowFrameRate = 0.0f;
  m_dwRateStamp = NowMs();
  m_nPreviewStatus = 1;
  m_bPreviewParallel = false;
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
  m_Log.Print(3, "CDevice:: ++ StopPreviewSerial()");
  // A callback cannot wait for the thread it runs on.
  if (m_PreviewWorker.IsWorkerThread()) return RET_ILLEGALOPERATION;
  {
    std::unique_lock<std::mutex> control(m_mtxPreviewControl);
    if (m_bPreviewStopping) {
      // Another thread stops it: this stop ends when that one has.
      m_cvPreviewStopped.wait(control, [this] { return !m_bPreviewStopping; });
      return RET_SUCCESS;
    }
    if (m_nPreviewStatus == 0 && !m_PreviewWorker.Exists()) {
      m_Log.Print(3, "CDevice:: -- StopPreviewSerial. (Has Stop)");
      return RET_SUCCESS;
    }
    m_bPreviewStopping = true;
  }
  {
    // Taken while no callback runs; from here on none is called and no
    // frame is recorded, so a recording holds every frame a callback saw.
    platform::CriticalSectionLock display(m_csDisplay);
    m_pfPreviewCallbackSaved = m_pfPreviewCallback;
    m_pfPreviewCallbackExSaved = m_pfPreviewCallbackEx;
    m_pfPreviewCallback = nullptr;
    m_pfPreviewCallbackEx = nullptr;
    m_Host.RecordStop();
  }
  m_hPreviewStop.Set();
  WaitForPreviewThreadToEnd();
  ReleasePreviewResources(switchBack);
  m_Log.Print(3, "CDevice:: -- StopPreviewSerial() ");
  return RET_SUCCESS;
}

void PreviewEngine::WaitForPreviewThreadToEnd() {
  bool ended;
  if (IsOlderFamily(m_Host.DeviceType())) {
    if (m_Host.TriggerModeFromShadow() == kExternalTrigger && !WaitForPreviewThread(500)) {
      if (m_Host.VendorCmd_SendPktEnd() == RET_SUCCESS) m_Host.UsbdCmd_Reset();
    }
    ended = WaitForPreviewThread(5000);
  } else {
    // The packet-end request ends a frame read the thread still waits on.
    if (!WaitForPreviewThread(100)) m_Host.VendorCmd_SendPktEnd();
    ended = WaitForPreviewThread(2000);
  }
  if (!ended) {
    // The thread is never killed: everything it may hold or use stays as it
    // is until it has ended. Its read ends by the read time-out; asking the
    // camera to end the read again covers a request that came too early.
    m_Log.Print(9, " ===== ERROR:  CDevice::StopPreviewSerial() -> TerminateThread!");
    while (!WaitForPreviewThread(1000)) m_Host.VendorCmd_SendPktEnd();
  }
  m_PreviewWorker.Join();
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
  }
  if (switchBack) m_Host.SwitchFieldOfView(kCaptureFov);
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
      ++m_nShownTotal;
      ++m_nRateShown;
    } else {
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
      ++m_nCapturedTotal;
      ++m_nRateCaptured;
      ShowData_For_Preview();
      ++m_nShownTotal;
      ++m_nRateShown;
    }
    UpdatePreviewFrameRates(NowMs());
  }
  // No read follows: a capture still waiting for the answer may go on.
  m_Handshake.AnswerFinal();
}

void PreviewEngine::UpdatePreviewFrameRates(uint32_t now) {
  const uint32_t elapsed = now - m_dwRateStamp;
  if (elapsed < kRateWindowMs) return;
  m_fCaptureFrameRate = static_cast<float>(m_nRateCaptured) * 1000.0f / static_cast<float>(elapsed);
  m_fShowFrameRate = static_cast<float>(m_nRateShown) * 1000.0f / static_cast<float>(elapsed);
  m_nRateCaptured = m_nRateShown = 0;
  m_dwRateStamp = now;
}

bool PreviewEngine::PauseForChange() {
  if (m_nPreviewStatus != 1) return false;
  // The preview field of view stays programmed: the restart needs it.
  return StopPreview(false) == RET_SUCCESS;
}

void PreviewEngine::ResumeAfterChange(bool wasRunning) {
  if (wasRunning && m_Host.OwnsCamera()) StartPreview(m_bPreviewParallel);
}

int PreviewEngine::SetBufferCount(int count) {
  std::lock_guard<std::mutex> control(m_mtxPreviewControl);
  if (m_nPreviewStatus != 0 || m_bPreviewStopping) return RET_ILLEGALOPERATION;
  m_nBufferCount = count <= 0 ? 5 : std::min(count, 4096);
  return RET_SUCCESS;
}

}  // namespace zvc
