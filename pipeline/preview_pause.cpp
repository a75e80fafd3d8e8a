// The pause handshake between a running preview and a capture or the
// application, and the frame a paused preview keeps.
#include <algorithm>
#include <cstring>

#include "ZVCApi.h"
#include "pipeline/preview_engine.h"

namespace zvc {

int PreviewEngine::PreviewPauseAndWait() {
  // A callback runs under the display lock, which the preview's control
  // follows in the lock order (and the serial thread cannot answer itself).
  if (OnPreviewThread()) return RET_ILLEGALOPERATION;
  {
    std::lock_guard<std::mutex> control(m_mtxPreviewControl);
    if (m_bPreviewStopping || m_nPreviewStatus == 0) return RET_ILLEGALOPERATION;
    if (m_nPreviewStatus == 2) return RET_SUCCESS;
    m_Handshake.Request();
  }
  // The thread answers between frames; a stop may end it meanwhile, and its
  // last act is the same answer.
  const int timeout = m_Host.CaptureTimeOutMs();
  const bool acknowledged = m_Handshake.WaitAnswered(timeout < 0 ? platform::kInfinite : static_cast<uint32_t>(timeout));
  std::lock_guard<std::mutex> control(m_mtxPreviewControl);
  if (m_bPreviewStopping || m_nPreviewStatus == 0) return acknowledged ? RET_SUCCESS : RET_ILLEGALOPERATION;
  if (!acknowledged) {
    // No answer: the preview runs on.
    m_nPreviewStatus = 1;
    m_Handshake.Resume();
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
    m_Handshake.Resume();
  }
}

int PreviewEngine::PreviewPause(bool pause) { return pause ? PreviewPauseAndWait() : PreviewResume(); }

int PreviewEngine::PreviewResume() {
  if (OnPreviewThread()) return RET_ILLEGALOPERATION;
  std::lock_guard<std::mutex> control(m_mtxPreviewControl);
  if (m_bPreviewStopping || m_nPreviewStatus != 2) return RET_ILLEGALOPERATION;
  m_nPreviewStatus = 1;
  m_Handshake.Resume();
  return RET_SUCCESS;
}

int PreviewEngine::PreviewGetPausedData(uint8_t* buffer) {
  // The display lock keeps a redraw (whose callbacks may change the frame)
  // out of the copy; the conversion lock keeps a stop from freeing the
  // display buffer under it.
  platform::CriticalSectionLock display(m_csDisplay);
  platform::CriticalSectionLock convert(m_Road.ConvertLock());
  if (m_bPreviewStopping || m_nPreviewStatus != 2 || !m_pDisplayBuffer) return RET_FAIL;
  if (buffer == nullptr) return RET_PARAMERROR;
  const FieldOfView& preview = m_Host.FieldOfViewRecord(kPreviewFov);
  const size_t bytes = std::min(static_cast<size_t>(m_BitmapInfo.bmiHeader.biBitCount / 8) *
                                    static_cast<size_t>(preview.ulTotalPixels),
                                m_nDisplayBufferBytes);
  std::memcpy(buffer, m_pDisplayBuffer.get(), bytes);
  return RET_SUCCESS;
}

}  // namespace zvc
