#include "pipeline/preview_state.h"

#include <cassert>

#include "ZVCApi.h"

namespace zvc {

void RunState::StartRun(bool appPaused) {
  assert(m_Phase == Phase::kStopped && "a preview run starts only from stopped");
  assert(!m_bAcquisition && "no preview runs beside the 3D acquisition");
  m_Phase = Phase::kRunning;
  m_bAppPaused = appPaused;
  m_nCapturePauses = 0;
  m_bWindowLost = false;
  ++m_nRun;
}

void RunState::BeginStop() {
  assert(m_Phase == Phase::kRunning && "only a running preview begins to stop");
  m_Phase = Phase::kStopping;
}

void RunState::EndStop() {
  assert(m_Phase == Phase::kStopping && "a stop ends only after it began");
  m_Phase = Phase::kStopped;
  m_nCapturePauses = 0;
  m_bWindowLost = false;
}

void RunState::SetAppPaused(bool paused) {
  // Cleared on any phase (a stop forgets the pause); set only on a run.
  assert((!paused || m_Phase == Phase::kRunning) && "only a running preview is paused");
  m_bAppPaused = paused;
}

void RunState::AddCapturePause() {
  assert(m_Phase != Phase::kStopped && "a capture pauses only a run");
  ++m_nCapturePauses;
}

void RunState::RemoveCapturePause(uint64_t run) {
  // A pause of a run that has ended since went with it.
  if (run != m_nRun || m_Phase == Phase::kStopped) return;
  assert(m_nCapturePauses > 0 && "a capture gives back only the pause it took");
  --m_nCapturePauses;
}

void RunState::LoseWindow() {
  assert(m_Phase != Phase::kStopped && "only a run loses its window");
  m_bWindowLost = true;
}

void RunState::BeginRestart() {
  assert(!m_bRestartPending && "one restart at a time");
  m_bRestartPending = true;
  m_bStopWins = false;
}

void RunState::EndRestart() {
  m_bRestartPending = false;
  m_bStopWins = false;
  if (m_Phase == Phase::kStopped) m_bAppPaused = false;
}

void RunState::LetStopWin() {
  if (m_bRestartPending) m_bStopWins = true;
}

void RunState::BeginAcquisition() {
  assert(Beside(CameraCall::kAcquisitionStart) == RET_SUCCESS && "the acquisition starts only beside no run");
  m_bAcquisition = true;
}

void RunState::EndAcquisition() { m_bAcquisition = false; }

int RunState::Beside(CameraCall call) const {
  // The 3D acquisition reads every frame, with the format, window and
  // trigger it started with: nothing else reads, and nothing changes them.
  if (m_bAcquisition) return RET_ILLEGALOPERATION;
  // A preview run (or one a change owes a restart) pauses for a capture and
  // restarts around a change, but cannot share its frames with the
  // acquisition.
  if (call == CameraCall::kAcquisitionStart && (Exists() || m_bRestartPending)) return RET_ILLEGALOPERATION;
  return RET_SUCCESS;
}

int RunState::Status() const {
  const bool exists = m_Phase == Phase::kRunning || m_bRestartPending;
  if (!exists) return 0;
  return m_bAppPaused || m_nCapturePauses > 0 || m_bWindowLost ? 2 : 1;
}

}  // namespace zvc
