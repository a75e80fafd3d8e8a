// The mark that a process owns a camera (a named mutex on the original
// platform). Held means owned; it is released on close or process death and
// never waited on.
//
// Machine-wide marks are exclusive, non-blocking file locks on one lock file
// per name in a folder every user of the machine shares: "/run/lock" (or
// "/tmp" without it), both sticky so nobody removes another user's file, or
// the folder named by ZVCAPI_LOCK_DIR (so parallel test runs keep apart).
// Process-wide marks (cameras that exist only inside this process) are kept
// in the process itself.
#pragma once

#include <memory>
#include <string>

namespace zvc::platform {

enum class OwnershipScope { kMachine, kProcess };

class OwnershipLock {
 public:
  ~OwnershipLock();
  OwnershipLock(const OwnershipLock&) = delete;
  OwnershipLock& operator=(const OwnershipLock&) = delete;

  // Takes the mark of `name`. Null when another holder has it (then
  // *ownedElsewhere is true) or the mark cannot be made (false, with the
  // reason in *failure when given: for the log, so it names no folder).
  static std::unique_ptr<OwnershipLock> Acquire(const std::string& name, bool* ownedElsewhere,
                                                OwnershipScope scope = OwnershipScope::kMachine,
                                                std::string* failure = nullptr);

  // The folder that holds the machine-wide lock files.
  static std::string Folder();

 private:
  OwnershipLock(int fd, std::string name) : m_fd(fd), m_name(std::move(name)) {}
  int m_fd;            // the locked file, or -1 for a process-wide mark
  std::string m_name;  // the process-wide mark's name
};

}  // namespace zvc::platform
