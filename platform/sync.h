// The library's locks and events with the semantics it relies on: critical
// sections are recursive and can be tried; a Mutex is neither; events are
// manual- or auto-reset with timed waits (kInfinite waits forever).
//
// Every lock is made with its id in the lock order (platform/lock_levels.h),
// which the checked builds enforce at each acquisition
// (platform/lock_order.h). These are the only mutexes of the library: an
// event's own mutex is held for no call out. A condition variable waits on
// a Mutex as std::condition_variable_any.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/lock_order.h"
#include "platform/win_types.h"

namespace zvc::platform {

// A native mutex with its place in the lock order, lockable by
// std::lock_guard, std::unique_lock and std::condition_variable_any.
template <class Native, bool kReentrant>
class OrderedLock {
 public:
  constexpr explicit OrderedLock(LockId id) noexcept : m_order(id) {}
  OrderedLock(const OrderedLock&) = delete;
  OrderedLock& operator=(const OrderedLock&) = delete;

  void lock() {
    m_order.CheckBeforeWait(kReentrant);
    m_mutex.lock();
    m_order.Held();
  }
  bool try_lock() {
    if (!m_mutex.try_lock()) return false;
    m_order.Held();
    return true;
  }
  void unlock() {
    m_order.Released();
    m_mutex.unlock();
  }

 private:
  [[no_unique_address]] LockOrderEntry m_order;
  Native m_mutex;
};

class CriticalSection : public OrderedLock<std::recursive_mutex, true> {
 public:
  using OrderedLock::OrderedLock;
  void Enter() { lock(); }
  bool TryEnter() { return try_lock(); }
  void Leave() { unlock(); }
};

using CriticalSectionLock = std::lock_guard<CriticalSection>;

// A plain mutex: taking it again on the thread that holds it deadlocks
// (the checked builds abort instead). Constant-initialised, so process-wide
// ones are usable from the load and unload hooks.
class Mutex : public OrderedLock<std::mutex, false> {
 public:
  using OrderedLock::OrderedLock;
};

#if !ZVC_LOCK_ORDER_CHECKED
// Unchecked, a lock is its mutex alone.
static_assert(sizeof(CriticalSection) == sizeof(std::recursive_mutex) && sizeof(Mutex) == sizeof(std::mutex));
#endif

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
