// A periodic timer: a callback every `period` ms on a thread of the timer's
// own, from Start until Kill. Kill waits for a tick in progress, so once it
// returns the callback runs no more and what it uses may go.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/sync/sync.h"

namespace zvc::platform {

class PeriodicTimer {
 public:
  PeriodicTimer() = default;
  PeriodicTimer(const PeriodicTimer&) = delete;
  PeriodicTimer& operator=(const PeriodicTimer&) = delete;
  ~PeriodicTimer() { Kill(); }

  // Starts ticking (a running timer is killed first). False when its thread
  // cannot be made.
  bool Start(uint32_t periodMs, std::function<void()> tick);
  // Stops ticking; never call it from the callback.
  void Kill();
  bool Running() const { return m_thread.joinable(); }

 private:
  void Run(uint32_t periodMs);

  std::thread m_thread;
  Mutex m_mtx{LockId::kFrameRateTimer};
  std::condition_variable_any m_cv;
  bool m_bKilled = false;
  std::function<void()> m_tick;
};

}  // namespace zvc::platform
