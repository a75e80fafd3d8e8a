// The state of a camera's runs as one value (RunState): the preview's phase
// (stopped, running, stopping) and what keeps a running preview from
// reading (the application's pause, captures, a window a capture could not
// give back), with a setting's pending restart and an application stop
// that wins over it; beside it the camera's other run, the 3D acquisition,
// and the one rule of what may happen beside each run. Every change is a
// transition that checks the state it starts from: the checked builds
// (ZVC_LOCK_ORDER_CHECK: Debug and the sanitizer builds) abort on one from
// another state, naming the rule it broke on standard error. The status
// the getters report is derived from this value alone. The owner keeps it
// under its state lock.
#pragma once

#include <cstdint>

#include "pipeline/preview/run_control.h"

namespace zvc {

class RunState {
 public:
  enum class Phase : uint8_t { kStopped, kRunning, kStopping };

  // ---- a run: stopped -> running -> stopping -> stopped
  // A new run (with the application's pause kept over a restart).
  void StartRun(bool appPaused);
  void BeginStop();
  void EndStop();

  // ---- what keeps a run from reading
  void SetAppPaused(bool paused);
  // A capture pauses a running or stopping run (its last read may still be
  // under way) and gives its pause back to the run it paused.
  void AddCapturePause();
  void RemoveCapturePause(uint64_t run);
  void LoseWindow();

  // ---- a setting's restart: pending from its stop to its start again
  void BeginRestart();
  void EndRestart();
  // An application stop during a restart: the restart does not start.
  void LetStopWin();

  // ---- the 3D acquisition: it has the camera's frames from its start to
  // the end of its stop, and only while no preview run exists or is owed
  void BeginAcquisition();
  void EndAcquisition();
  // The rule of what may happen beside the camera's runs: 1, or -6.
  int Beside(CameraCall call) const;

  Phase phase() const { return m_Phase; }
  bool Exists() const { return m_Phase != Phase::kStopped; }
  bool Running() const { return m_Phase == Phase::kRunning; }
  bool AppPaused() const { return m_bAppPaused; }
  bool WindowLost() const { return m_bWindowLost; }
  bool RestartPending() const { return m_bRestartPending; }
  bool StopWins() const { return m_bStopWins; }
  int CapturePauses() const { return m_nCapturePauses; }
  uint64_t Run() const { return m_nRun; }
  // 0 stopped, 1 running, 2 paused: a pending restart counts as running
  // (or paused) in the application's eyes; a stop that has begun as stopped.
  int Status() const;

 private:
  Phase m_Phase = Phase::kStopped;
  bool m_bAppPaused = false;
  int m_nCapturePauses = 0;
  bool m_bWindowLost = false;
  bool m_bRestartPending = false;
  bool m_bStopWins = false;
  uint64_t m_nRun = 0;  // counts runs, so a capture resumes only the run it paused
  bool m_bAcquisition = false;
};

}  // namespace zvc
