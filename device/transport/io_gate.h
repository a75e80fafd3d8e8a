// The I/O gate of a device object (CZVCLock), a reader-writer lock: every request and
// frame read enters it shared (SharedGate), closing the handle exclusively
// (ExclusiveGate), so that a close waits for the users inside. Both waits
// are bounded: a shared entry waits at most 1000 ms while the handle is
// being closed and then goes on without having entered; a close waits at
// most its given time for the users to leave and then closes the handle
// anyway. A request made inside a frame read (the pre-catch and software
// trigger requests) enters again at once, even while a close waits.
#pragma once

#include "platform/sync/sync.h"

namespace zvc {

class CZVCLock {
 public:
  CZVCLock() = default;
  virtual ~CZVCLock() = default;
  CZVCLock(const CZVCLock&) = delete;
  CZVCLock& operator=(const CZVCLock&) = delete;

 private:
  friend class SharedGate;
  friend class ExclusiveGate;
  platform::ReaderWriterLock m_lock{platform::LockId::kIoGate};
};

// Shared entry for one scope; leaves on every return path, and only when it
// did enter.
class SharedGate {
 public:
  explicit SharedGate(CZVCLock& gate) : m_entry(gate.m_lock, kWaitMs) {}
  SharedGate(const SharedGate&) = delete;
  SharedGate& operator=(const SharedGate&) = delete;

 private:
  static constexpr uint32_t kWaitMs = 1000;
  platform::ReaderWriterLock::Shared m_entry;
};

// Exclusive entry of a close for one scope: waits at most `waitMs` for the
// users inside to leave. The handle is closed whether it entered or not.
class ExclusiveGate {
 public:
  ExclusiveGate(CZVCLock& gate, int waitMs) : m_entry(gate.m_lock, waitMs > 0 ? static_cast<uint32_t>(waitMs) : 0) {}
  ExclusiveGate(const ExclusiveGate&) = delete;
  ExclusiveGate& operator=(const ExclusiveGate&) = delete;

 private:
  platform::ReaderWriterLock::Exclusive m_entry;
};

}  // namespace zvc
