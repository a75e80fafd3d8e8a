// The cross-process mark that a process owns a camera (a named mutex on the
// original platform): an exclusive, non-blocking file lock on a lock file
// per name. Held means owned; it is released on close or process death and
// never waited on. Lock files live in a per-user runtime folder, or in the
// folder named by ZVCAPI_LOCK_DIR (so parallel test runs keep apart).
#pragma once

#include <memory>
#include <string>

namespace zvc::platform {

class OwnershipLock {
 public:
  ~OwnershipLock();
  OwnershipLock(const OwnershipLock&) = delete;
  OwnershipLock& operator=(const OwnershipLock&) = delete;

  // Takes the lock of `name`. Null when another holder has it (then
  // *ownedElsewhere is true) or the lock file cannot be made (false).
  static std::unique_ptr<OwnershipLock> Acquire(const std::string& name, bool* ownedElsewhere);

  // The folder that holds the lock files.
  static std::string Folder();

 private:
  explicit OwnershipLock(int fd) : m_fd(fd) {}
  int m_fd;
};

}  // namespace zvc::platform
