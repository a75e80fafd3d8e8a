// Critical sections and events with the semantics the library relies on:
// critical sections are recursive and can be tried; events are manual- or
// auto-reset with timed waits (kInfinite waits forever).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/win_types.h"

namespace zvc::platform {

class CriticalSection {
 public:
  void Enter() { m_mutex.lock(); }
  bool TryEnter() { return m_mutex.try_lock(); }
  void Leave() { m_mutex.unlock(); }
  // Lockable names so std::lock_guard and friends work.
  void lock() { Enter(); }
  bool try_lock() { return TryEnter(); }
  void unlock() { Leave(); }

 private:
  std::recursive_mutex m_mutex;
};

using CriticalSectionLock = std::lock_guard<CriticalSection>;

class Event {
 public:
  Event(bool manualReset, bool initiallySet) : m_bManualReset(manualReset), m_bSet(initiallySet) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  bool IsSet();
  // kWaitObject0 when the event was (or became) set within the time-out,
  // kWaitTimeout otherwise, kWaitFailed when the system could not wait. An
  // auto-reset event is cleared by the wait that sees it.
  uint32_t Wait(uint32_t timeoutMs);

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  const bool m_bManualReset;
  bool m_bSet;
};

}  // namespace zvc::platform
