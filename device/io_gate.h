// The I/O gate of a device object: every request and frame read enters it
// shared; closing the handle enters it exclusively and waits (bounded) for
// the users inside to leave.
#pragma once

#include <atomic>

#include "platform/sync.h"

namespace zvc {

class CZVCLock {
 public:
  virtual ~CZVCLock() = default;

  // Waits up to 1000 x 1 ms while the handle is being closed; false then,
  // and the caller goes on without having entered.
  bool LockShared();
  void UnlockShared();
  // Waits up to `tries` x 1 ms for the users to leave; sets the exclusive
  // flag either way only when they left.
  bool LockExclusive(int tries);
  void ClearExclusive() { m_bExclusive = false; }
  int Users() {
    platform::CriticalSectionLock lock(m_csRefCount);
    return m_nRefCount;
  }

 private:
  std::atomic<bool> m_bExclusive{false};
  int m_nRefCount = 0;
  platform::CriticalSection m_csGate{platform::LockId::kIoGate};
  platform::CriticalSection m_csRefCount{platform::LockId::kIoGateCount};
};

// Shared entry for one scope; leaves on every return path, and only when it
// did enter.
class SharedGate {
 public:
  explicit SharedGate(CZVCLock& lock) : m_lock(lock), m_bEntered(lock.LockShared()) {}
  ~SharedGate() {
    if (m_bEntered) m_lock.UnlockShared();
  }
  SharedGate(const SharedGate&) = delete;
  SharedGate& operator=(const SharedGate&) = delete;

 private:
  CZVCLock& m_lock;
  bool m_bEntered;
};

}  // namespace zvc
