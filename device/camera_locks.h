// The two locks of one camera, reachable only through the scopes below:
// - the frame read lock: one frame read at a time; also held by the
//   settings that change the frame size or data, and by a stream stopped
//   or switched, so that no read runs meanwhile;
// - the register lock: every read-modify-write of a camera register
//   (computed from the FPGA shadow or the sensor's register cache) and the
//   sensor state the device keeps beside the cache.
// Both are recursive. Where a thread holds both, it took the frame read
// lock first (docs/architecture.md, "Locks").
#pragma once

#include <mutex>

#include "platform/sync/sync.h"

namespace zvc {

class CameraLocks {
 public:
  CameraLocks() = default;
  CameraLocks(const CameraLocks&) = delete;
  CameraLocks& operator=(const CameraLocks&) = delete;

 private:
  friend class FrameReadScope;
  friend class RegisterScope;
  platform::CriticalSection m_csBus{platform::LockId::kFrameRead};  // the frame read lock
  platform::CriticalSection m_csRegisters{platform::LockId::kRegisters};
};

// The camera's frame read lock, held for the scope's life (when `take`).
class FrameReadScope {
 public:
  explicit FrameReadScope(CameraLocks& camera, bool take = true) : m_lock(camera.m_csBus, std::defer_lock) {
    if (take) m_lock.lock();
  }
  FrameReadScope(const FrameReadScope&) = delete;
  FrameReadScope& operator=(const FrameReadScope&) = delete;

 private:
  std::unique_lock<platform::CriticalSection> m_lock;
};

// The camera's register lock, held for the scope's life.
class RegisterScope {
 public:
  explicit RegisterScope(CameraLocks& camera) : m_lock(camera.m_csRegisters) {}
  RegisterScope(const RegisterScope&) = delete;
  RegisterScope& operator=(const RegisterScope&) = delete;

 private:
  platform::CriticalSectionLock m_lock;
};

}  // namespace zvc
