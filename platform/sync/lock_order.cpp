/*
 * Checked builds only: each thread's held locks form a doubly linked list through their own
 * entries, with the innermost kept in a thread word. Held and Released link and unlink an entry;
 * the checks walk the list outward and abort with one line on standard error.
 */
#include "platform/sync/lock_order.h"

#if ZVC_LOCK_ORDER_CHECKED

#include <cstdio>
#include <cstdlib>

#include "platform/sync/thread_word.h"

namespace zvc::platform {

namespace {

// The innermost entry of the calling thread's list.
ThreadWord g_innermost{ThreadWordId::kLockOrder};

LockOrderEntry* Innermost() { return reinterpret_cast<LockOrderEntry*>(g_innermost.Get()); }
void SetInnermost(LockOrderEntry* entry) { g_innermost.Set(reinterpret_cast<uintptr_t>(entry)); }

// One line on standard error, then the abort.
[[noreturn]] void Break(const char* line) {
  std::fputs(line, stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace

void LockOrderEntry::CheckBeforeWait(bool reentrant) const {
  const LockLevel& taking = LockLevelOf(m_id);
  const LockOrderEntry* conflict = nullptr;
  for (const LockOrderEntry* held = Innermost(); held != nullptr; held = held->m_pOuter) {
    if (held == this) {
      if (reentrant) return;
      char line[256];
      std::snprintf(line, sizeof line, "lock order: taking %s (level %d) while holding it already\n", taking.name,
                    taking.level);
      Break(line);
    }
    // The innermost held lock whose level is not below the one being taken is reported, so equal
    // levels also conflict; holding level 15 and taking 14 names the level-15 lock. The walk
    // continues so that a self-hold is still caught.
    if (conflict == nullptr && LockLevelOf(held->m_id).level >= taking.level) conflict = held;
  }
  if (conflict == nullptr) return;
  const LockLevel& holding = LockLevelOf(conflict->m_id);
  char line[256];
  std::snprintf(line, sizeof line, "lock order: taking %s (level %d) while holding %s (level %d)\n", taking.name,
                taking.level, holding.name, holding.level);
  Break(line);
}

void LockOrderEntry::Held() {
  // A repeat acquisition only counts; the entry stays where its first acquisition linked it.
  if (m_nDepth++ > 0) return;
  LockOrderEntry* innermost = Innermost();
  m_pOuter = innermost;
  m_pInner = nullptr;
  if (innermost != nullptr) innermost->m_pInner = this;
  SetInnermost(this);
}

void LockOrderEntry::Released() {
  // A release without a hold is ignored. An entry may leave from the middle of the list, since
  // releases need not mirror acquisitions.
  if (m_nDepth == 0 || --m_nDepth > 0) return;
  if (m_pInner != nullptr) {
    m_pInner->m_pOuter = m_pOuter;
  } else {
    SetInnermost(m_pOuter);
  }
  if (m_pOuter != nullptr) m_pOuter->m_pInner = m_pInner;
  m_pOuter = m_pInner = nullptr;
}

void LockOrderEntry::CheckNoneHeldToCall(const char* what) {
  for (const LockOrderEntry* held = Innermost(); held != nullptr; held = held->m_pOuter) {
    const LockLevel& lock = LockLevelOf(held->m_id);
    if (lock.kind == LockKind::kWait) continue;
    char line[256];
    std::snprintf(line, sizeof line, "lock order: calling the application's %s while holding %s\n", what, lock.name);
    Break(line);
  }
}

}  // namespace zvc::platform

#endif
