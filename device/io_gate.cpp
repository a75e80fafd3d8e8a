/*
 * Shared entries wait for the exclusive flag to clear and then count themselves in; the exclusive
 * entry waits for that count to reach zero. Both wait holding m_csGate, so no shared entry can
 * enter while an exclusive one waits.
 */
#include "device/io_gate.h"

#include "platform/clock.h"

namespace zvc {

namespace {
constexpr int kSharedTries = 1000;
}

bool CZVCLock::LockShared() {
  platform::CriticalSectionLock gate(m_csGate);
  for (int tries = 0; m_bExclusive; ++tries) {
    if (tries >= kSharedTries) return false;
    platform::SleepMs(1);
  }
  platform::CriticalSectionLock count(m_csRefCount);
  ++m_nRefCount;
  return true;
}

void CZVCLock::UnlockShared() {
  platform::CriticalSectionLock count(m_csRefCount);
  if (m_nRefCount > 0) --m_nRefCount;
}

bool CZVCLock::LockExclusive(int tries) {
  platform::CriticalSectionLock gate(m_csGate);
  for (int i = 0; i < tries; ++i) {
    if (Users() <= 0) {
      m_bExclusive = true;
      return true;
    }
    platform::SleepMs(1);
  }
  return false;
}

}  // namespace zvc
