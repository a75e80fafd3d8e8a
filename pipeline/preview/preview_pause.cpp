// A running preview kept from reading for a while: by a capture (which puts
// the sensor back on the preview window afterwards, or has the preview
// start again on it), by a change made from a library thread; and the
// picture a paused preview keeps.
#include <algorithm>

#include "ZVCApi.h"
#include "pipeline/preview/run_owner.h"
#include "support/call_gate.h"

namespace zvc {

bool RunOwner::PauseReading() {
  {
    std::lock_guard<platform::Mutex> state(m_mtxState);
    if (!m_State.Exists()) return false;
    m_Gate.Pause();
  }
  if (m_Gate.WaitStopped(ReadTimeOutMs())) return true;
  m_Gate.Resume();
  return false;
}

PreviewCaptureTicket RunOwner::HoldForCapture() {
  PreviewCaptureTicket ticket;
  std::unique_lock<platform::Mutex> state(m_mtxState);
  // Under the capture entry lock, which the 3D start takes too: the
  // acquisition's frames are its own.
  ticket.code = m_State.Beside(CameraCall::kCapture);
  if (ticket.code != RET_SUCCESS) return ticket;
  // A run that is stopping is paused too: its last read may still be under
  // way. A run that lost its window reads nothing already.
  if (!m_State.Exists() || m_State.WindowLost()) return ticket;
  m_Gate.Pause();
  m_State.AddCapturePause();
  ticket.pausedRun = true;
  ticket.run = m_State.Run();
  PublishStatusLocked();
  state.unlock();
  if (m_Gate.WaitStopped(ReadTimeOutMs())) return ticket;
  // No answer within the read time-out: the preview runs on.
  state.lock();
  m_State.RemoveCapturePause(ticket.run);
  m_Gate.Resume();
  PublishStatusLocked();
  ticket.code = RET_FAIL;
  return ticket;
}

void RunOwner::ReleaseAfterCapture(const PreviewCaptureTicket& ticket) {
  if (!ticket.pausedRun) return;
  bool backToItsWindow;
  {
    std::lock_guard<platform::Mutex> state(m_mtxState);
    backToItsWindow = m_State.Running() && ticket.run == m_State.Run() && !m_State.WindowLost();
  }
  if (backToItsWindow) {
    if (const int ret = m_Host.SwitchFieldOfView(kPreviewFov); ret != RET_SUCCESS) {
      // Frames of the capture window are no preview frames: the preview
      // stays paused until it starts again on its window.
      m_Log.Print(9, " ===== ERROR:  RunOwner::ReleaseAfterCapture() -> preview field of view not set nRet=%d", ret);
      std::lock_guard<platform::Mutex> state(m_mtxState);
      m_State.LoseWindow();
    }
  }
  std::lock_guard<platform::Mutex> state(m_mtxState);
  if (ticket.run != m_State.Run() || !m_State.Exists()) return;
  m_State.RemoveCapturePause(ticket.run);
  if (!m_State.WindowLost()) m_Gate.Resume();
  PublishStatusLocked();
}

void RunOwner::RepairAfterCapture() {
  {
    std::lock_guard<platform::Mutex> state(m_mtxState);
    if (!m_State.WindowLost()) return;
  }
  // A library thread waits for no operation: a capture from a callback
  // leaves the repair to the next capture of an application's thread, or
  // to a stop.
  if (!MayWaitFor(CallWait::kLibraryThreads)) return;
  Operation operation(*this);
  bool paused;
  {
    std::lock_guard<platform::Mutex> state(m_mtxState);
    if (!m_State.WindowLost() || !m_State.Running()) return;
    paused = m_State.AppPaused();
  }
  StopRun(false);
  if (const int ret = StartRun(m_bPreviewParallel, paused); ret != RET_SUCCESS) {
    m_Log.Print(9, " ===== ERROR:  RunOwner::RepairAfterCapture() -> preview stopped nRet=%d", ret);
    std::lock_guard<platform::Mutex> state(m_mtxState);
    m_State.SetAppPaused(false);
    PublishStatusLocked();
  }
}

void RunOwner::KeepPausedPictureLocked() {
  m_vecPausedPicture.clear();
  const int bits = m_nShownBitCount;
  const size_t bytes = static_cast<size_t>(bits / 8) * static_cast<size_t>(m_RunWindow.ulTotalPixels);
  if (!m_bRunHasPicture || !m_pDisplayBuffer || bytes > m_nDisplayBufferBytes) return;
  m_vecPausedPicture.assign(m_pDisplayBuffer.get(), m_pDisplayBuffer.get() + bytes);
  m_nPausedPictureBits = bits;
}

int RunOwner::PreviewGetPausedData(uint8_t* buffer) {
  const int bits = PreviewBitCount();
  // The picture the application's pause keeps: no show in flight writes
  // it, so the copy waits for none.
  std::lock_guard<platform::Mutex> callbacks(m_mtxCallbacks);
  {
    std::lock_guard<platform::Mutex> state(m_mtxState);
    if (m_State.Status() != 2 || !m_State.AppPaused()) return RET_FAIL;
  }
  if (buffer == nullptr) return RET_PARAMERROR;
  const size_t pixels = m_Host.FieldOfViewRecord(kPreviewFov).ulTotalPixels;
  const size_t bytes = static_cast<size_t>(bits / 8) * pixels;
  // No frame came before the pause: what the picture lacks is black.
  const size_t kept = std::min(bytes, m_vecPausedPicture.size());
  std::copy_n(m_vecPausedPicture.begin(), kept, buffer);
  std::fill_n(buffer + kept, bytes - kept, uint8_t{0});
  return RET_SUCCESS;
}

bool RunOwner::WaitNoShowLocked(std::unique_lock<platform::Mutex>& callbacks, uint32_t timeoutMs) {
  const std::thread::id self = std::this_thread::get_id();
  const auto noShow = [&] { return m_ShowThread == std::thread::id() || m_ShowThread == self; };
  if (timeoutMs == platform::kInfinite) {
    m_cvCallbacks.wait(callbacks, noShow);
    return true;
  }
  return m_cvCallbacks.wait_for(callbacks, std::chrono::milliseconds(timeoutMs), noShow);
}

bool RunOwner::MayWaitForShow() { return MayWaitFor(CallWait::kLibraryThreads); }

RunOwner::ShowInFlight::ShowInFlight(RunOwner& owner, bool redraw) : m_Owner(owner) {
  std::lock_guard<platform::Mutex> callbacks(owner.m_mtxCallbacks);
  if (owner.m_bCallbacksParked) return;
  // A redraw shows a paused preview's picture, and only while it is paused
  // (the status changes under this lock). Once the application's pause has
  // answered, its picture stays: a frame the parallel engine read before
  // the pause is not shown.
  if (redraw && (owner.m_nPreviewStatus != 2 || !owner.m_bRunHasPicture)) return;
  if (!redraw) {
    std::lock_guard<platform::Mutex> state(owner.m_mtxState);
    if (owner.m_State.AppPaused()) return;
  }
  m_Callbacks = owner.m_Callbacks;
  owner.m_ShowThread = std::this_thread::get_id();
  m_bBegun = true;
}

RunOwner::ShowInFlight::~ShowInFlight() {
  if (!m_bBegun) return;
  std::lock_guard<platform::Mutex> callbacks(m_Owner.m_mtxCallbacks);
  m_Owner.m_ShowThread = std::thread::id();
  m_Owner.m_cvCallbacks.notify_all();
}

}  // namespace zvc
