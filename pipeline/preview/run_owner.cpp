// The preview's owner: its operations, one at a time, and the application's
// requests (start, stop, pause and resume, the ring size, the window).
#include "ZVCApi.h"
#include "pipeline/preview/run_owner.h"
#include "support/call_gate.h"

namespace zvc {

void RunOwner::AcquireOperation(std::unique_lock<platform::Mutex>& state) {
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

bool RunOwner::TryAcquireOperation(std::unique_lock<platform::Mutex>& state) {
  const std::thread::id self = std::this_thread::get_id();
  if (m_OperationThread != self && m_OperationThread != std::thread::id()) return false;
  AcquireOperation(state);
  return true;
}

void RunOwner::ReleaseOperation() {
  std::lock_guard<platform::Mutex> state(m_mtxState);
  m_OperationOrder.Released();
  if (--m_nOperationDepth > 0) return;
  m_OperationThread = std::thread::id();
  m_cvState.notify_all();
}

void RunOwner::PublishStatusLocked() { m_nPreviewStatus = m_State.Status(); }

uint32_t RunOwner::ReadTimeOutMs() const {
  const int timeout = m_Host.CaptureTimeOutMs();
  return timeout < 0 ? platform::kInfinite : static_cast<uint32_t>(timeout);
}

int RunOwner::StartPreview(bool parallel) {
  Operation operation(*this);
  // Asked under the operation, which a close holds from its stop to its
  // giving up of the camera.
  if (!m_Host.OwnsCamera()) return RET_DEVICECLOSED;
  if (!parallel) m_Log.Print(3, "CDevice:: ++ StartPreviewSerial()");
  bool exists;
  {
    std::lock_guard<platform::Mutex> state(m_mtxState);
    exists = m_State.Exists();
  }
  if (exists) {
    m_Log.Print(3, parallel ? "CDevice:: -- StartPreviewParallel Error. (Not Stop)"
                            : "CDevice:: -- StartPreviewSerial(). (Is Runnging)");
    return RET_FAIL;
  }
  // Decided under the operation, which the 3D start takes too.
  if (const int refused = Beside(CameraCall::kPreviewStart); refused != RET_SUCCESS) return refused;
  const int ret = StartRun(parallel, false);
  if (ret == RET_SUCCESS && !parallel) m_Log.Print(3, "CDevice:: -- StartPreviewSerial() RET_SUCCESS ");
  return ret;
}

int RunOwner::StopPreview(bool switchBack) {
  LetApplicationStopWin();
  Operation operation(*this);
  StopForApplication(switchBack);
  return RET_SUCCESS;
}

void RunOwner::GiveUpCamera() {
  LetApplicationStopWin();
  Operation operation(*this);
  if (!m_Host.OwnsCamera()) return;
  StopForApplication(false);
  m_Host.ReleaseOwnership();
}

void RunOwner::LetApplicationStopWin() {
  // A change that stopped the preview to start it again will not: the
  // application's stop wins over it.
  std::lock_guard<platform::Mutex> state(m_mtxState);
  m_State.LetStopWin();
}

void RunOwner::StopForApplication(bool switchBack) {
  const bool parallel = m_bPreviewParallel;
  m_Log.Print(3, parallel ? "CDevice:: ++ StopPreviewParallel  " : "CDevice:: ++ StopPreviewSerial()");
  bool running;
  {
    std::lock_guard<platform::Mutex> state(m_mtxState);
    running = m_State.Exists();
    m_State.SetAppPaused(false);
  }
  {
    std::lock_guard<platform::Mutex> callbacks(m_mtxCallbacks);
    m_vecPausedPicture.clear();
  }
  if (!running) {
    // Stopped already, perhaps by a change this stop won over: the sensor
    // still goes back to the capture window when asked.
    if (switchBack && m_Host.CurrentFieldOfViewIndex() == kPreviewFov) SelectCaptureWindow();
    m_Log.Print(
        3, parallel ? "CDevice:: -- StopPreviewParallel. ( Has Stop )" : "CDevice:: -- StopPreviewSerial. (Has Stop)");
    return;
  }
  StopRun(switchBack);
  m_Log.Print(3, parallel ? "CDevice:: -- StopPreviewParallel " : "CDevice:: -- StopPreviewSerial() ");
}

int RunOwner::PreviewPause(bool pause) {
  Operation operation(*this);
  {
    std::lock_guard<platform::Mutex> state(m_mtxState);
    if (!m_State.Running()) return RET_ILLEGALOPERATION;
    if (m_State.AppPaused() == pause) return pause ? RET_SUCCESS : RET_ILLEGALOPERATION;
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
  // paused redraw see it paused, those of a new frame running; the paused
  // picture is the frame shown last.
  std::unique_lock<platform::Mutex> callbacks(m_mtxCallbacks);
  if (!WaitNoShowLocked(callbacks, ReadTimeOutMs())) {
    if (pause) m_Gate.Resume();
    return RET_FAIL;
  }
  if (pause) {
    KeepPausedPictureLocked();
  } else {
    m_vecPausedPicture.clear();
  }
  std::lock_guard<platform::Mutex> state(m_mtxState);
  m_State.SetAppPaused(pause);
  if (!pause) m_Gate.Resume();
  PublishStatusLocked();
  return RET_SUCCESS;
}

int RunOwner::SetBufferCount(int count) {
  Operation operation(*this);
  std::lock_guard<platform::Mutex> state(m_mtxState);
  if (m_State.Exists() || m_State.RestartPending()) return RET_ILLEGALOPERATION;
  m_nBufferCount = PreviewSlotRing::LimitCount(count);
  return RET_SUCCESS;
}

void RunOwner::SetNextBufferCount(int count) {
  std::lock_guard<platform::Mutex> state(m_mtxState);
  m_nBufferCount = PreviewSlotRing::LimitCount(count);
}

int RunOwner::Beside(CameraCall call) {
  std::lock_guard<platform::Mutex> state(m_mtxState);
  return m_State.Beside(call);
}

PreviewChangeTicket RunOwner::BeginChange() {
  PreviewChangeTicket ticket;
  const bool fromLibraryThread = !MayWaitFor(CallWait::kLibraryThreads);
  if (!fromLibraryThread) m_OperationOrder.CheckBeforeWait(true);
  std::unique_lock<platform::Mutex> state(m_mtxState);
  if (fromLibraryThread) {
    // A callback's thread stops no preview and waits for no operation: it
    // takes the operation only when it is free (nothing starts or stops
    // meanwhile), and the change runs with a run's reading paused.
    ticket.held = TryAcquireOperation(state);
    ticket.code = m_State.Beside(CameraCall::kChange);
    ticket.frameSizeFixed = !ticket.held || m_State.Exists();
    state.unlock();
    ticket.pausedReading = PauseReading();
    return ticket;
  }
  const bool nested = m_OperationThread == std::this_thread::get_id();
  AcquireOperation(state);
  ticket.held = true;
  // Under the operation, which the 3D start takes too: no acquisition
  // starts before the change has ended.
  ticket.code = m_State.Beside(CameraCall::kChange);
  if (nested) return ticket;
  ticket.owner = true;
  if (!m_State.Exists()) return ticket;
  m_State.BeginRestart();
  ticket.restart = true;
  state.unlock();
  StopRun(false);  // the preview window stays programmed for the restart
  return ticket;
}

void RunOwner::EndChange(const PreviewChangeTicket& ticket) {
  if (ticket.pausedReading) m_Gate.Resume();
  if (!ticket.held) return;
  if (ticket.restart) RestartAfterChange();
  ReleaseOperation();
}

SettingHoldTicket RunOwner::BeginSettingHold() {
  // A callback's thread waits for no operation: one may be waiting for it.
  const bool fromLibraryThread = !MayWaitFor(CallWait::kLibraryThreads);
  if (!fromLibraryThread) m_OperationOrder.CheckBeforeWait(true);
  std::unique_lock<platform::Mutex> state(m_mtxState);
  SettingHoldTicket ticket;
  if (fromLibraryThread) {
    ticket.held = TryAcquireOperation(state);
  } else {
    AcquireOperation(state);
    ticket.held = true;
  }
  // Under the operation, which the 3D start takes to begin its run.
  ticket.code = ticket.held ? m_State.Beside(CameraCall::kChange) : RET_ILLEGALOPERATION;
  return ticket;
}

void RunOwner::EndSettingHold(const SettingHoldTicket& ticket) {
  if (ticket.held) ReleaseOperation();
}

void RunOwner::RestartAfterChange() {
  bool restart, paused;
  {
    std::lock_guard<platform::Mutex> state(m_mtxState);
    restart = !m_State.StopWins();
    paused = m_State.AppPaused();
  }
  if (restart && m_Host.OwnsCamera()) {
    if (const int ret = StartRun(m_bPreviewParallel, paused); ret != RET_SUCCESS) {
      m_Log.Print(9, " ===== ERROR:  CDevice::StartPreview() -> the preview did not start again after a change nRet=%d",
                  ret);
    }
  }
  std::lock_guard<platform::Mutex> state(m_mtxState);
  m_State.EndRestart();
  PublishStatusLocked();
}

int RunOwner::BeginAcquisitionRun(bool mayWait, FrameFormat* run) {
  // Under the operation no preview starts, stops or restarts: the answer
  // beside a preview holds until the run has begun.
  Operation operation(*this, mayWait ? Operation::kWait : Operation::kIfFree);
  if (!operation.Held()) return RET_ILLEGALOPERATION;
  // Asked under the operation, as a preview start asks: a close gives the
  // camera up under it once the acquisition has ended.
  if (!m_Host.OwnsCamera()) return RET_DEVICECLOSED;
  if (const int refused = Beside(CameraCall::kAcquisitionStart); refused != RET_SUCCESS) return refused;
  // A capture or dark frame under way holds the capture entry lock: it ends
  // before the acquisition takes the frames, and later ones are refused.
  const CaptureEntryScope api(m_Road);
  {
    std::lock_guard<platform::Mutex> state(m_mtxState);
    m_State.BeginAcquisition();
  }
  // A preview stop whose switch back the camera refused may have left the
  // preview window programmed.
  if (const int switched = m_Host.SwitchFieldOfView(kCaptureFov); switched != RET_SUCCESS) {
    EndAcquisitionRun();
    return switched;
  }
  *run = FrameFormat{m_Road.Choice(), m_Host.FieldOfViewRecord(kCaptureFov)};
  return RET_SUCCESS;
}

void RunOwner::EndAcquisitionRun() {
  std::lock_guard<platform::Mutex> state(m_mtxState);
  m_State.EndAcquisition();
}

int RunOwner::SetWindow(const FieldOfView& next) {
  return SetWindow([&next](FieldOfView* chosen) {
    *chosen = next;
    return static_cast<int>(RET_SUCCESS);
  });
}

int RunOwner::SetWindow(const std::function<int(FieldOfView* next)>& choose) {
  // A library thread waits for no operation: one may be waiting for it.
  const bool fromLibraryThread = !MayWaitFor(CallWait::kLibraryThreads);
  Operation operation(*this, fromLibraryThread ? Operation::kIfFree : Operation::kWait);
  FieldOfView next;
  if (const int chosen = choose(&next); chosen != RET_SUCCESS) return chosen;
  bool exists, paused;
  {
    std::lock_guard<platform::Mutex> state(m_mtxState);
    exists = m_State.Exists();
    paused = m_State.AppPaused();
  }
  if (exists && paused) return RET_NOTSUPPORT;
  // A run reads frames of its size: another size is a new run, which only
  // an application's thread holding the operation may make.
  bool restart = false;
  if (m_Host.PreviewWindowNeedsRestart(next)) {
    if (fromLibraryThread && (exists || !operation.Held())) return RET_ILLEGALOPERATION;
    restart = exists;
  }
  if (restart) {
    {
      std::lock_guard<platform::Mutex> state(m_mtxState);
      m_State.BeginRestart();
    }
    StopRun(false);
  }
  const bool pausedReading = !restart && PauseReading();
  int ret = RET_SUCCESS;
  {
    const CaptureEntryScope api(m_Road);
    if (m_Host.CurrentFieldOfViewIndex() == kPreviewFov) ret = m_Host.ProgramPreviewWindow(next);
    if (ret == RET_SUCCESS) m_Host.StorePreviewWindow(next);
  }
  if (ret == RET_SUCCESS) UpdatePreviewBitmapInfo();
  if (pausedReading) m_Gate.Resume();
  if (restart) RestartAfterChange();
  return ret;
}

}  // namespace zvc
