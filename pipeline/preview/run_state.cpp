#include "pipeline/preview/run_state.h"

#include <cstdio>
#include <cstdlib>

#include "ZVCApi.h"
#include "platform/sync/lock_order.h"

namespace zvc {

namespace {

// A transition from a state it does not start from is a fault of the
// owner. The checked builds (ZVC_LOCK_ORDER_CHECK, as for the lock order)
// write the rule it broke to standard error and abort; the others go on.
void Expect([[maybe_unused]] bool holds, [[maybe_unused]] const char* rule) {
#if ZVC_LOCK_ORDER_CHECKED
  if (holds) return;
  std::fprintf(stderr, "run state: %s\n", rule);
  std::fflush(stderr);
  std::abort();
#endif
}

}  // namespace

void RunState::StartRun(bool appPaused) {
  Expect(m_Phase == Phase::kStopped, "a preview run starts only from stopped");
  Expect(!m_bAcquisition, "no preview runs beside the 3D acquisition");
  m_Phase = Phase::kRunning;
  m_bAppPaused = appPaused;
  m_nCapturePauses = 0;
  m_bWindowLost = false;
  ++m_nRun;
}

void RunState::BeginStop() {
  Expect(m_Phase == Phase::kRunning, "only a running preview begins to stop");
  m_Phase = Phase::kStopping;
}

void RunState::EndStop() {
  Expect(m_Phase == Phase::kStopping, "a stop ends only after it began");
  m_Phase = Phase::kStopped;
  m_nCapturePauses = 0;
  m_bWindowLost = false;
}

void RunState::SetAppPaused(bool paused) {
  // Cleared on any phase (a stop forgets the pause); set only on a run.
  Expect(!paused || m_Phase == Phase::kRunning, "only a running preview is paused");
  m_bAppPaused = paused;
}

void RunState::AddCapturePause() {
  Expect(m_Phase != Phase::kStopped, "a capture pauses only a run");
  ++m_nCapturePauses;
}

void RunState::RemoveCapturePause(uint64_t run) {
  // A pause of a run that has ended since went with it.
  if (run != m_nRun || m_Phase == Phase::kStopped) return;
  Expect(m_nCapturePauses > 0, "a capture gives back only the pause it took");
  --m_nCapturePauses;
}

void RunState::LoseWindow() {
  Expect(m_Phase != Phase::kStopped, "only a run loses its window");
  m_bWindowLost = true;
}

void RunState::BeginRestart() {
  Expect(!m_bRestartPending, "one restart at a time");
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
  Expect(Beside(CameraCall::kAcquisitionStart) == RET_SUCCESS, "the acquisition starts only beside no run");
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
