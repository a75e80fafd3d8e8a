// The library's locks and events with the semantics it relies on: critical
// sections are recursive and can be tried; a Mutex is neither; a
// ReaderWriterLock is entered shared or exclusively with bounded waits;
// events are manual- or auto-reset with timed waits (kInfinite waits
// forever).
//
// Every lock is made with its id in the lock order (platform/sync/lock_levels.h),
// which the checked builds enforce at each acquisition
// (platform/sync/lock_order.h). These are the only mutexes of the library: the
// own mutex of an event or of a reader-writer lock is held for no call out.
// A condition variable waits on a Mutex as std::condition_variable_any.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/sync/lock_order.h"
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

// A reader-writer lock with its place in the lock order: any number of
// threads hold it shared, or one exclusively, each for the life of a scope
// (Shared, Exclusive). Every wait is bounded: an entry that does not get
// the lock within its time-out holds nothing (Entered() false), and its
// caller decides what to do.
// - An exclusive entry keeps new shared entries out from the moment it
//   begins to wait, so a stream of them cannot starve it; it waits for the
//   shared holders inside to leave and for an exclusive holder before it.
// - A thread that holds it shared enters it shared again at once (a nested
//   entry), also while an exclusive entry waits: that entry waits for the
//   thread's outer entry, which a waiting nested one would never let go.
// In the checked builds each entry that may wait is an acquisition of the
// lock's level, checked against the locks the thread holds, and the
// holder's locks taken inside are checked against it; a nested shared
// entry joins the outer one like a recursive lock.
class ReaderWriterLock {
 public:
  explicit ReaderWriterLock(LockId id) noexcept : m_id(id) {}
  ReaderWriterLock(const ReaderWriterLock&) = delete;
  ReaderWriterLock& operator=(const ReaderWriterLock&) = delete;

  class Shared {
   public:
    // Waits at most `timeoutMs` while an exclusive entry waits or holds it.
    Shared(ReaderWriterLock& lock, uint32_t timeoutMs);
    ~Shared();
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;
    bool Entered() const { return m_bEntered; }

   private:
    friend class ReaderWriterLock;
    ReaderWriterLock& m_lock;
    const std::thread::id m_thread = std::this_thread::get_id();
    Shared* m_pNext = nullptr;  // the next outer entry of another thread inside
    bool m_bEntered = false;
    bool m_bNested = false;  // the thread was inside already
    [[no_unique_address]] LockOrderEntry m_order;
  };

  class Exclusive {
   public:
    // Waits at most `timeoutMs` for the holders to leave.
    Exclusive(ReaderWriterLock& lock, uint32_t timeoutMs);
    ~Exclusive();
    Exclusive(const Exclusive&) = delete;
    Exclusive& operator=(const Exclusive&) = delete;
    bool Entered() const { return m_bEntered; }

   private:
    ReaderWriterLock& m_lock;
    bool m_bEntered = false;
    [[no_unique_address]] LockOrderEntry m_order;
  };

  // Shared entries waiting to go in now: tests wait for an entry to be
  // kept out before they let the lock change.
  int SharedEntriesWaiting() const;

 private:
  // True when `thread` holds it shared already.
  bool SharedByThisThread(std::thread::id thread) const;

  const LockId m_id;
  mutable std::mutex m_mutex;
  std::condition_variable m_cv;
  // Under m_mutex:
  Shared* m_pReaders = nullptr;  // the outer shared entries inside, one per thread
  int m_nSharedWaiting = 0;      // shared entries kept out by an exclusive one
  int m_nWriters = 0;            // exclusive entries waiting or inside
  bool m_bExclusive = false;     // one of them is inside
};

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
