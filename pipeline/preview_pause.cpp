// The pause handshake between a running preview and a capture or the
// application, and the frame a paused preview keeps.
#include <algorithm>
#include <cstring>

#include "ZVCApi.h"
#include "pipeline/preview_engine.h"

namespace zvc {

int PreviewEngine::PreviewPauseAndWait() {
  // The preview thread itself (a callback) cannot wait for its own answer.
  if (m_PreviewWorker.IsWorkerThread()) return RET_ILLEGALOPERATION;
  {
    std::lock_guard<std::mutex> control(m_mtxPreviewControl);
    if (m_bPreviewStopping || m_nPreviewStatus == 0) return RET_ILLEGALOPERATION;
    if (m_nPreviewStatus == 2) return RET_SUCCESS;
    std::lock_guard<std::mutex> handshake(m_mtxPauseHandshake);
    m_hPreviewResume.Reset();
    m_hPreviewPaused.Reset();
    m_hPreviewPauseRequest.Set();
  }
  // The thread answers between frames; a stop may end it meanwhile, and its
  // last act is the same answer.
  const int timeout = m_Host.CaptureTimeOutMs();
  const bool acknowledged =
      m_hPreviewPaused.Wait(timeout < 0 ? platform::kInfinite : static_cast<uint32_t>(timeout)) ==
      platform::kWaitObject0;
  std::lock_guard<std::mutex> control(m_mtxPreviewControl);
  if (m_bPreviewStopping || m_nPreviewStatus == 0) return acknowledged ? RET_SUCCESS : RET_ILLEGALOPERATION;
  if (!acknowledged) {
    // No answer: the preview runs on.
    {
      std::lock_guard<std::mutex> handshake(m_mtxPauseHandshake);
      m_hPreviewPauseRequest.Reset();
    }
    m_nPreviewStatus = 1;
    m_hPreviewResume.Set();
    return RET_FAIL;
  }
  m_nPreviewStatus = 2;
  return RET_SUCCESS;
}

void PreviewEngine::ResumePreviewAfterCapture(int statusBefore) {
  std::lock_guard<std::mutex> control(m_mtxPreviewControl);
  // A preview stopped meanwhile keeps the capture field of view.
  if (m_bPreviewStopping || m_nPreviewStatus == 0) return;
  m_Host.SwitchFieldOfView(kPreviewFov);
  if (statusBefore == 1 && m_nPreviewStatus == 2) {
    m_nPreviewStatus = 1;
    m_hPreviewResume.Set();
  }
}

int PreviewEngine::PreviewPause(bool pause) { return pause ? PreviewPauseAndWait() : PreviewResume(); }

int PreviewEngine::PreviewResume() {
  std::lock_guard<std::mutex> control(m_mtxPreviewControl);
  if (m_bPreviewStopping || m_nPreviewStatus != 2) return RET_ILLEGALOPERATION;
  m_nPreviewStatus = 1;
  m_hPreviewResume.Set();
  return RET_SUCCESS;
}

int PreviewEngine::PreviewGetPausedData(uint8_t* buffer) {
  const int bits = PreviewBitCount();  // before the control lock: the display lock comes first
  // Held through the copy: a stop frees the display buffer only after it.
  std::lock_guard<std::mutex> control(m_mtxPreviewControl);
  if (m_bPreviewStopping || m_nPreviewStatus != 2 || !m_pDisplayBuffer) return RET_FAIL;
  if (buffer == nullptr) return RET_PARAMERROR;
  platform::CriticalSectionLock convert(m_Road.ConvertLock());
  const FieldOfView& preview = m_Host.FieldOfViewRecord(kPreviewFov);
  const size_t bytes = std::min(static_cast<size_t>(bits / 8) * static_cast<size_t>(preview.ulTotalPixels),
                                m_nDisplayBufferBytes);
  std::memcpy(buffer, m_pDisplayBuffer.get(), bytes);
  return RET_SUCCESS;
}

}  // namespace zvc
