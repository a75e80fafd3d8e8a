// The pause handshake between a capture and a running preview.
#include "ZVCApi.h"
#include "device/device.h"

namespace zvc {

int CDevice::PreviewPauseAndWait() {
  if (m_nPreviewStatus == 2) return RET_SUCCESS;
  if (m_nPreviewStatus == 0) return RET_ILLEGALOPERATION;
  m_hPreviewResume.Reset();
  m_hPreviewPaused.Reset();
  m_hPreviewPauseRequest.Set();
  const int timeout = m_nCaptureTimeOut;
  if (m_hPreviewPaused.Wait(timeout < 0 ? platform::kInfinite : static_cast<uint32_t>(timeout)) !=
      platform::kWaitObject0) {
    // No answer: the preview runs on.
    m_hPreviewPauseRequest.Reset();
    m_nPreviewStatus = 1;
    m_hPreviewResume.Set();
    return RET_FAIL;
  }
  m_nPreviewStatus = 2;
  return RET_SUCCESS;
}

void CDevice::ResumePreviewAfterCapture(int statusBefore) {
  SwitchFieldOfView(kPreviewFov);
  if (statusBefore == 1 && m_nPreviewStatus == 2) {
    m_hPreviewPauseRequest.Reset();
    m_nPreviewStatus = 1;
    m_hPreviewResume.Set();
  }
}

}  // namespace zvc
