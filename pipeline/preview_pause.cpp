// A running preview kept from reading for a while: by a capture (which puts
// the sensor back on the preview window afterwards, or has the preview
// start again on it), by a change made from a preview callback; and the
// frame a paused preview keeps.
#include <algorithm>
#include <cstring>

#include "ZVCApi.h"
#include "pipeline/preview_engine.h"

namespace zvc {

bool PreviewEngine::PauseReading() {
  {
    std::lock_guard<platform::Mutex> state(m_mtxState);
    if (!m_bRunning) return false;
    m_Gate.Pause();
  }
  if (m_Gate.WaitStopped(ReadTimeOutMs())) return true;
  m_Gate.Resume();
  return false;
}

PreviewCaptureTicket PreviewEngine::HoldForCapture() {
  PreviewCaptureTicket ticket;
  std::unique_lock<platform::Mutex> state(m_mtxState);
  // A run that is stopping is paused too: its last read may still be under
  // way. A run that lost its window reads nothing already.
  if (!m_bRunning || m_bWindowLost) return ticket;
  m_Gate.Pause();
  ++m_nCapturePauses;
  ticket.pausedRun = true;
  ticket.run = m_nRun;
  PublishStatusLocked();
  state.unlock();
  if (m_Gate.WaitStopped(ReadTimeOutMs())) return ticket;
  // No answer within the read time-out: the preview runs on.
  state.lock();
  --m_nCapturePauses;
  m_Gate.Resume();
  PublishStatusLocked();
  ticket.code = RET_FAIL;
  return ticket;
}

void PreviewEngine::ReleaseAfterCapture(const PreviewCaptureTicket& ticket) {
  if (!ticket.pausedRun) return;
  bool backToItsWindow;
  {
    std::lock_guard<platform::Mutex> state(m_mtxState);
    backToItsWindow = m_bRunning && !m_bRunStopping && ticket.run == m_nRun && !m_bWindowLost;
  }
  if (backToItsWindow) {
    if (const int ret = m_Host.SwitchFieldOfView(kPreviewFov); ret != RET_SUCCESS) {
      // Frames of the capture window are no preview frames: the preview
      // stays paused until it starts again on its window.
      m_Log.Print(9, " ===== ERROR:  CDevice::ResumePreviewAfterCapture() -> preview field of view not set nRet=%d",
                  ret);
      std::lock_guard<platform::Mutex> state(m_mtxState);
      m_bWindowLost = true;
    }
  }
  std::lock_guard<platform::Mutex> state(m_mtxState);
  if (ticket.run != m_nRun || !m_bRunning) return;
  --m_nCapturePauses;
  if (!m_bWindowLost) m_Gate.Resume();
  PublishStatusLocked();
}

void PreviewEngine::RepairAfterCapture() {
  {
    std::lock_guard<platform::Mutex> state(m_mtxState);
    if (!m_bWindowLost) return;
  }
  // A preview cannot stop itself: a capture from its own callback leaves
  // the repair to the next capture of another thread, or to a stop.
  if (OnPreviewThread()) return;
  Operation operation(*this);
  bool paused;
  {
    std::lock_guard<platform::Mutex> state(m_mtxState);
    if (!m_bWindowLost || !m_bRunning) return;
    paused = m_bAppPaused;
  }
  StopRun(false);
  if (const int ret = StartRun(m_bPreviewParallel, paused); ret != RET_SUCCESS) {
    m_Log.Print(9, " ===== ERROR:  CDevice::ResumePreviewAfterCapture() -> preview stopped nRet=%d", ret);
    std::lock_guard<platform::Mutex> state(m_mtxState);
    m_bAppPaused = false;
    PublishStatusLocked();
  }
}

int PreviewEngine::PreviewGetPausedData(uint8_t* buffer) {
  const int bits = PreviewBitCount();
  // The callbacks' lock keeps a redraw (whose callbacks may change the
  // frame) and a stop (which frees the buffer) out of the copy; the
  // conversion lock keeps the conversion of a frame read before the pause.
  platform::CriticalSectionLock callbacks(m_csCallbacks);
  platform::CriticalSectionLock convert(m_Road.ConvertLock());
  if (m_nPreviewStatus != 2 || !m_pDisplayBuffer) return RET_FAIL;
  if (buffer == nullptr) return RET_PARAMERROR;
  const size_t pixels = static_cast<size_t>(m_RunWindow.ulTotalPixels);
  const size_t bytes = std::min(static_cast<size_t>(bits / 8) * pixels, m_nDisplayBufferBytes);
  std::memcpy(buffer, m_pDisplayBuffer.get(), bytes);
  return RET_SUCCESS;
}

}  // namespace zvc
