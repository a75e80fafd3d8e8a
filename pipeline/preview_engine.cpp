// The preview's owner: its operations, one at a time, and the application's
// requests (start, stop, pause and resume, the ring size).
#include <optional>

#include "ZVCApi.h"
#include "pipeline/preview_engine.h"

namespace zvc {

void PreviewEngine::AcquireOperation(std::unique_lock<platform::Mutex>& state) {
  const std::thread::id self = std::this_thread::get_id();
  if (m_OperationThread == self) {
    ++m_nOperationDepth;
    m_OperationOrder.Held();
    return;
  }
  m_cvState.wait(state, [this] { return m_OperationThread == std::thread::id(); });
  m_OperationThread = self;
  m_nOperationDepth = 1;
  m_OperationOrder.Held();
}

void PreviewEngine::ReleaseOperation() {
  std::lock_guard<platform::Mutex> state(m_mtxState);
  m_OperationOrder.Released();
  if (--m_nOperationDepth > 0) return;
  m_OperationThread = std::thread::id();
  m_cvState.notify_all();
}

void PreviewEngine::PublishStatusLocked() {
  // A change that restarts the preview leaves it running in the
  // application's eyes; a stop that has begun has stopped it.
  const bool exists = (m_bRunning && !m_bRunStopping) || m_bRestartPending;
  const bool paused = m_bAppPaused || m_nCapturePauses > 0 || m_bWindowLost;
  m_nPreviewStatus = !exists ? 0 : paused ? 2 : 1;
}

uint32_t PreviewEngine::ReadTimeOutMs() const {
  const int timeout = m_Host.CaptureTimeOutMs();
  return timeout < 0 ? platform::kInfinite : static_cast<uint32_t>(timeout);
}

int PreviewEngine::StartPreview(bool parallel) {
  if (!m_Host.OwnsCamera()) return RET_DEVICECLOSED;
  if (!parallel) m_Log.Print(3, "CDevice:: ++ StartPreviewSerial()");
  // A callback cannot start a preview beside the one it runs in.
  if (OnPreviewThread()) return RET_ILLEGALOPERATION;
  Operation operation(*this);
  bool exists;
  {
    std::lock_guard<platform::Mutex> state(m_mtxState);
    exists = m_bRunning;
  }
  if (exists) {
    m_Log.Print(3, parallel ? "CDevice:: -- StartPreviewParallel Error. (Not Stop)"
                            : "CDevice:: -- StartPreviewSerial(). (Is Runnging)");
    return RET_FAIL;
  }
  const int ret = StartRun(parallel, false);
  if (ret == RET_SUCCESS && !parallel) m_Log.Print(3, "CDevice:: -- StartPreviewSerial() RET_SUCCESS ");
  return ret;
}

int PreviewEngine::StopPreview(bool switchBack) {
  // A callback cannot wait for the thread it runs on.
  if (OnPreviewThread()) return RET_ILLEGALOPERATION;
  {
    // A change that stopped the preview to start it again will not: the
    // application's stop wins over it.
    std::lock_guard<platform::Mutex> state(m_mtxState);
    if (m_bRestartPending) m_bStopWins = true;
  }
  Operation operation(*this);
  const bool parallel = m_bPreviewParallel;
  m_Log.Print(3, parallel ? "CDevice:: ++ StopPreviewParallel  " : "CDevice:: ++ StopPreviewSerial()");
  bool running;
  {
    std::lock_guard<platform::Mutex> state(m_mtxState);
    running = m_bRunning;
    m_bAppPaused = false;
    if (!m_bRestartPending) m_bStopWins = false;
  }
  if (!running) {
    // Stopped already, perhaps by a change this stop won over: the sensor
    // still goes back to the capture window when asked.
    if (switchBack && m_Host.CurrentFieldOfViewIndex() == kPreviewFov) SelectCaptureWindow();
    m_Log.Print(3, parallel ? "CDevice:: -- StopPreviewParallel. ( Has Stop )"
                            : "CDevice:: -- StopPreviewSerial. (Has Stop)");
    return RET_SUCCESS;
  }
  StopRun(switchBack);
  m_Log.Print(3, parallel ? "CDevice:: -- StopPreviewParallel " : "CDevice:: -- StopPreviewSerial() ");
  return RET_SUCCESS;
}

int PreviewEngine::PreviewPause(bool pause) {
  // A callback's own thread would wait for itself.
  if (OnPreviewThread()) return RET_ILLEGALOPERATION;
  Operation operation(*this);
  {
    std::lock_guard<platform::Mutex> state(m_mtxState);
    if (!m_bRunning || m_bRunStopping) return RET_ILLEGALOPERATION;
    if (m_bAppPaused == pause) return pause ? RET_SUCCESS : RET_ILLEGALOPERATION;
  }
  if (pause) {
    m_Gate.Pause();
    // The preview stops between two reads, once the frame read last is
    // shown; no answer within the read time-out leaves it running.
    if (!m_Gate.WaitStopped(ReadTimeOutMs(), true)) {
      m_Gate.Resume();
      return RET_FAIL;
    }
  }
  // The status changes between two shows of a frame: the callbacks of a
  // paused redraw see it paused, those of a new frame running.
  platform::CriticalSectionLock callbacks(m_csCallbacks);
  std::lock_guard<platform::Mutex> state(m_mtxState);
  m_bAppPaused = pause;
  if (!pause) m_Gate.Resume();
  PublishStatusLocked();
  return RET_SUCCESS;
}

int PreviewEngine::SetBufferCount(int count) {
  if (OnPreviewThread()) return RET_ILLEGALOPERATION;  // a preview exists
  Operation operation(*this);
  std::lock_guard<platform::Mutex> state(m_mtxState);
  if (m_bRunning || m_bRestartPending) return RET_ILLEGALOPERATION;
  m_nBufferCount = PreviewSlotRing::LimitCount(count);
  return RET_SUCCESS;
}

PreviewChangeTicket PreviewEngine::BeginChange() {
  PreviewChangeTicket ticket;
  if (OnPreviewThread()) {
    // Between two of its own frames the preview cannot be stopped from
    // here: the change runs with its reading paused.
    ticket.fromPreviewThread = true;
    {
      std::lock_guard<platform::Mutex> state(m_mtxState);
      ticket.underRunningPreview = m_bRunning && !m_bRunStopping;
    }
    ticket.pausedReading = ticket.underRunningPreview && PauseReading();
    return ticket;
  }
  m_OperationOrder.CheckBeforeWait(true);
  std::unique_lock<platform::Mutex> state(m_mtxState);
  const bool nested = m_OperationThread == std::this_thread::get_id();
  AcquireOperation(state);
  ticket.held = true;
  if (nested) return ticket;
  ticket.owner = true;
  if (!m_bRunning) return ticket;
  m_bRestartPending = true;
  ticket.restart = true;
  state.unlock();
  StopRun(false);  // the preview window stays programmed for the restart
  return ticket;
}

void PreviewEngine::EndChange(const PreviewChangeTicket& ticket) {
  if (ticket.pausedReading) m_Gate.Resume();
  if (!ticket.held) return;
  if (ticket.restart) RestartAfterChange();
  ReleaseOperation();
}

void PreviewEngine::RestartAfterChange() {
  bool restart, paused;
  {
    std::lock_guard<platform::Mutex> state(m_mtxState);
    restart = !m_bStopWins;
    paused = m_bAppPaused;
  }
  if (restart && m_Host.OwnsCamera()) {
    if (const int ret = StartRun(m_bPreviewParallel, paused); ret != RET_SUCCESS) {
      m_Log.Print(9, " ===== ERROR:  CDevice::StartPreview() -> the preview did not start again after a change nRet=%d",
                  ret);
    }
  }
  std::lock_guard<platform::Mutex> state(m_mtxState);
  m_bRestartPending = false;
  m_bStopWins = false;
  if (!m_bRunning) m_bAppPaused = false;
  PublishStatusLocked();
}

int PreviewEngine::SetWindow(const FieldOfView& next) {
  // From a preview callback no operation is waited for: one may be waiting
  // for this very thread.
  const bool fromPreviewThread = OnPreviewThread();
  std::optional<Operation> operation;
  if (!fromPreviewThread) operation.emplace(*this);
  bool running, paused;
  {
    std::lock_guard<platform::Mutex> state(m_mtxState);
    running = m_bRunning && !m_bRunStopping;
    paused = m_bAppPaused;
  }
  if (running && paused) return RET_NOTSUPPORT;
  // A running preview reads frames of its run's size: another size is a new run.
  const bool restart = running && m_Host.PreviewWindowNeedsRestart(next);
  if (restart && fromPreviewThread) return RET_ILLEGALOPERATION;
  if (restart) {
    {
      std::lock_guard<platform::Mutex> state(m_mtxState);
      m_bRestartPending = true;
    }
    StopRun(false);
  }
  const bool pausedReading = running && !restart && PauseReading();
  int ret = RET_SUCCESS;
  {
    platform::CriticalSectionLock api(m_Road.CaptureApiLock());
    if (m_Host.CurrentFieldOfViewIndex() == kPreviewFov) ret = m_Host.ProgramPreviewWindow(next);
    if (ret == RET_SUCCESS) m_Host.StorePreviewWindow(next);
  }
  if (ret == RET_SUCCESS) UpdatePreviewBitmapInfo();
  if (pausedReading) m_Gate.Resume();
  if (restart) RestartAfterChange();
  return ret;
}

}  // namespace zvc
