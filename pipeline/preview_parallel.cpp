// The parallel preview engine: a capture thread reads raw frames into a
// ring of slots and a show thread converts and draws only the newest filled
// slot, releasing every slot it passes, so a slow display or callback never
// holds up the camera. Both threads wait in 50 ms steps, so a stop always
// reaches them.
#include <new>

#include "ZVCApi.h"
#include "pipeline/preview_engine.h"

namespace zvc {

namespace {
constexpr uint32_t kSlotWaitMs = 50;
constexpr uint32_t kRetryAfterFailureMs = 10;
constexpr uint32_t kShowThreadWaitMs = 1000;
// Between two redraws of a paused preview: the display lock is not fair, and
// a stop or a setting waiting for it gets it in this gap.
constexpr uint32_t kPausedRedrawGapMs = 1;
constexpr int kDisplayBytesPerRawByte = 4;
}  // namespace

int PreviewEngine::StartPreviewParallel() {
  if (OnPreviewThread()) return RET_ILLEGALOPERATION;
  // Captures must not see the field of view change under them.
  platform::CriticalSectionLock api(m_Road.CaptureApiLock());
  std::lock_guard<std::mutex> control(m_mtxPreviewControl);
  if (m_nPreviewStatus != 0 || m_bPreviewStopping || AnyWorkerExists()) {
    m_Log.Print(3, "CDevice:: -- StartPreviewParallel Error. (Not Stop)");
    return RET_FAIL;
  }
  m_hEventStopCapture.Reset();
  m_hEventStopShow.Reset();
  const uint32_t rawBytes = m_Host.FieldOfViewRecord(kPreviewFov).ulTotalBytes;
  {
    platform::CriticalSectionLock convert(m_Road.ConvertLock());
    m_pDisplayBuffer.reset(new (std::nothrow) uint8_t[rawBytes > 0 ? size_t{rawBytes} * kDisplayBytesPerRawByte : 1]());
    if (!m_pDisplayBuffer || !m_Slots.Allocate(m_nBufferCount, rawBytes)) {
      m_pDisplayBuffer.reset();
      return RET_MALLOCFAIL;
    }
    m_nDisplayBufferBytes = size_t{rawBytes} * kDisplayBytesPerRawByte;
  }
  m_nLastFilledSlot = -1;
  if (const int prepared = PrepareStart(true); prepared != RET_SUCCESS) {
    m_Log.Print(3, "CDevice:: -- StartPreviewParallel Error. ( Field Of View Not Set ) nRet=%d", prepared);
    ReleasePreviewResourcesLocked(true);
    return prepared;
  }
  // Both threads or neither: a thread that started ends again at once.
  const bool started = m_CaptureWorker.Start([this] { PreviewEx_CaptureThreadX(); }) &&
                       m_ShowWorker.Start([this] { PreviewEx_ShowThreadX(); });
  if (!started) {
    m_Log.Print(3, "CDevice:: -- StartPreviewParallel Error. ( Thread Create Fail )");
    m_hEventStopCapture.Set();
    m_hEventStopShow.Set();
    m_CaptureWorker.Join();
    m_ShowWorker.Join();
    ReleasePreviewResourcesLocked(true);
    return RET_FAIL;
  }
  return RET_SUCCESS;
}

int PreviewEngine::StopPreviewParallel(bool switchBack) {
  ParkCallbacks();
  m_hEventStopCapture.Set();
  m_hEventStopShow.Set();
  WaitForReadingThread(m_CaptureWorker,
                       " ===== ERROR:  CDevice::StopPreviewParallel() Capture thread TerminateThread! ***** ");
  m_CaptureWorker.Join();
  if (!m_ShowWorker.WaitFor(kShowThreadWaitMs)) {
    // Still inside a drawing; it ends when that does (no callback is left).
    m_Log.Print(9, " ===== ERROR:  CDevice::StopPreviewParallel() Preview thread TerminateThread! ***** ");
  }
  m_ShowWorker.Join();
  ReleasePreviewResources(switchBack);
  m_Log.Print(3, "CDevice:: -- StopPreviewParallel ");
  return RET_SUCCESS;
}

void PreviewEngine::PreviewEx_CaptureThreadX() {
  m_nLastFilledSlot = -1;
  // After a resume one frame is read before the next request is answered,
  // so the preview keeps going between back-to-back captures.
  bool resumed = false;
  while (!m_hEventStopCapture.IsSet()) {
    if (!resumed && m_Handshake.Requested()) {
      // Paused: nothing is read until the resume.
      resumed = m_Handshake.AnswerAndWait(kSlotWaitMs);
      continue;
    }
    resumed = false;
    const int slot = m_Slots.Next(m_nLastFilledSlot);  // slot 0 after none
    if (!m_Slots.WaitEmpty(slot, kSlotWaitMs)) continue;  // the same slot is tried again
    // A read larger than the slots made for the preview is never started.
    const FieldOfView& fov = m_Host.FieldOfViewRecord(m_Host.CurrentFieldOfViewIndex());
    const int ret = fov.ulTotalBytes > m_Slots.SlotBytes() ? static_cast<int>(RET_PARAMERROR)
                                                           : m_Road.CatchRawData(m_Slots.Buffer(slot), true);
    if (ret != RET_SUCCESS) {
      m_Log.Print(3, "CDevice:: >> PreviewEx_CaptureThreadX() -> Capture Fail! nRet=%d", ret);
      m_hEventStopCapture.Wait(kRetryAfterFailureMs);
      continue;
    }
    m_nLastFilledSlot = slot;
    m_Slots.MarkFull(slot);
    CountCaptured();
  }
  // No read follows: a capture still waiting for the answer may go on.
  m_Handshake.AnswerFinal();
  m_Log.Print(3, "CDevice:: >> PreviewEx_CaptureThreadX() -> Exit!");
}

void PreviewEngine::PreviewEx_ShowThreadX() {
  int showSlot = 0;
  while (!m_hEventStopShow.IsSet()) {
    if (m_Handshake.Paused()) {
      // While paused the last frame is drawn again and again, waiting for no
      // frame.
      ShowData_For_Preview();
      CountShown();
      m_hEventStopShow.Wait(kPausedRedrawGapMs);
      continue;
    }
    if (!m_Slots.WaitFull(showSlot, kSlotWaitMs)) continue;
    // Only the newest frame is shown; older slots are passed over.
    if (showSlot == m_nLastFilledSlot) {
      PreviewEx_ShowOneFrame(m_Slots.Buffer(showSlot));
      CountShown();
    }
    m_Slots.MarkEmpty(showSlot);
    showSlot = m_Slots.Next(showSlot);
  }
  m_Log.Print(3, "CDevice:: >> PreviewEx_ShowThreadX() -> Exit!");
}

int PreviewEngine::PreviewEx_ShowOneFrame(uint8_t* slot) {
  const FieldOfView& preview = m_Host.FieldOfViewRecord(kPreviewFov);
  m_Road.RawDataToRgbData(slot, preview.nWidth, preview.nHeight, PreviewBitCount(), m_pDisplayBuffer.get(), true);
  ShowData_For_Preview();
  return RET_SUCCESS;
}

}  // namespace zvc
