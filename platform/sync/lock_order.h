// The lock-order check of the checked builds (ZVC_LOCK_ORDER_CHECK, on in
// Debug and the sanitizer builds): each thread keeps the list of the locks
// it holds, and a blocking acquisition of a lock whose level is not greater
// than that of every lock held (other than the same recursive lock again)
// prints both locks to standard error and aborts. A try-lock never waits,
// so it is recorded but not checked. Elsewhere every hook is empty and a
// lock is its mutex alone.
//
// The list runs through the entries themselves: a lock is held by one
// thread at a time, so its entry is linked into that thread's list only,
// and the thread keeps no storage of its own (nothing to free at its exit).
//
// Waits that order like locks use an entry of their own through the same
// hooks: waiting for a preview operation, for a thread to end, for a
// preview to leave its frame read. The thread that has the operation, or
// is the thread, holds the entry; whoever waits for it checks first.
#pragma once

#include "platform/sync/lock_levels.h"

#if defined(ZVC_LOCK_ORDER_CHECK) && ZVC_LOCK_ORDER_CHECK
#define ZVC_LOCK_ORDER_CHECKED 1
#else
#define ZVC_LOCK_ORDER_CHECKED 0
#endif

namespace zvc::platform {

#if ZVC_LOCK_ORDER_CHECKED

class LockOrderEntry {
 public:
  constexpr explicit LockOrderEntry(LockId id) noexcept : m_id(id) {}
  LockOrderEntry(const LockOrderEntry&) = delete;
  LockOrderEntry& operator=(const LockOrderEntry&) = delete;

  // Before waiting for it: aborts unless every lock the thread holds has a
  // smaller level. Holding this same one already is fine when `reentrant`
  // (a recursive lock, a nested operation), a self-deadlock otherwise.
  void CheckBeforeWait(bool reentrant) const;
  // Once it is the thread's (also after a successful try-lock, and each
  // time again for a reentrant one).
  void Held();
  // At each release; the last one takes it off the thread's list.
  void Released();

  // Before a call into the application: aborts when the thread holds a
  // lock (a wait is no lock), since the application may take any.
  static void CheckNoneHeldToCall(const char* what);

 private:
  const LockId m_id;
  // Written only by the thread that holds it.
  LockOrderEntry* m_pOuter = nullptr;  // taken before this one
  LockOrderEntry* m_pInner = nullptr;  // taken after it
  int m_nDepth = 0;
};

#else

class LockOrderEntry {
 public:
  constexpr explicit LockOrderEntry(LockId) noexcept {}
  LockOrderEntry(const LockOrderEntry&) = delete;
  LockOrderEntry& operator=(const LockOrderEntry&) = delete;
  void CheckBeforeWait(bool) const {}
  void Held() {}
  void Released() {}
  static void CheckNoneHeldToCall(const char*) {}
};

#endif

}  // namespace zvc::platform
