/*
 * Takes named ownership marks, either as entries of a process-wide set under a mutex or as
 * exclusive non-blocking flock locks on one file per name in a shared folder. Acquire hands back
 * an OwnershipLock holding either the locked descriptor or the set entry's name, and its
 * destructor undoes whichever one it holds.
 */
#include "platform/ownership_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/files/files.h"
#include "platform/sync/sync.h"

namespace zvc::platform {

namespace {

// The process-wide marks held now.
struct ProcessMarks {
  Mutex lock{LockId::kOwnershipMarks};
  std::set<std::string> held;
};
ProcessMarks& Marks() {
  static ProcessMarks* marks = new ProcessMarks;  // never destroyed: marks may outlive static destruction
  return *marks;
}

// lstat does not follow a symbolic link, so a link to a folder reads as no folder here.
bool IsDirectory(const char* path) {
  struct stat st {};
  return lstat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

void SetFailure(std::string* failure, const std::string& text) {
  if (failure != nullptr) *failure = text;
}

}  // namespace

// A machine-wide lock (m_fd >= 0) carries an empty name, so only a process-wide mark reaches the
// erase below.
OwnershipLock::~OwnershipLock() {
  if (m_fd >= 0) {
    flock(m_fd, LOCK_UN);
    close(m_fd);
    return;
  }
  std::lock_guard<Mutex> lock(Marks().lock);
  Marks().held.erase(m_name);
}

std::string OwnershipLock::Folder() {
  if (const char* dir = std::getenv("ZVCAPI_LOCK_DIR"); dir != nullptr && *dir != '\0') return dir;
  return IsDirectory("/run/lock") ? "/run/lock" : "/tmp";
}

std::unique_ptr<OwnershipLock> OwnershipLock::Acquire(const std::string& name, bool* ownedElsewhere,
                                                      OwnershipScope scope, std::string* failure) {
  if (ownedElsewhere != nullptr) *ownedElsewhere = false;
  if (scope == OwnershipScope::kProcess) {
    std::lock_guard<Mutex> lock(Marks().lock);
    if (!Marks().held.insert(name).second) {
      if (ownedElsewhere != nullptr) *ownedElsewhere = true;
      return nullptr;
    }
    return std::unique_ptr<OwnershipLock>(new OwnershipLock(-1, name));
  }
  // Names may carry characters that are not fit for a file name.
  std::string file;
  // Example: a/b\c becomes a_b_c, so the names "a/b" and "a_b" share one lock file and therefore
  // one mark.
  for (char c : name) file += (c == '/' || c == '\\') ? '_' : c;
  const std::string folder = Folder();
  if (!IsDirectory(folder.c_str()) && !CreateFolderTree(folder)) {
    SetFailure(failure, "its lock folder cannot be created");
    return nullptr;
  }
  const std::string path = folder + "/" + file + ".lock";
  // The file another user made is opened for reading: a lock needs no more.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0 && errno == EACCES) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    SetFailure(failure, std::string("its lock file cannot be opened: ") + std::strerror(errno));
    return nullptr;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    // EWOULDBLOCK means another open file description holds the lock; any other error is reported
    // as a failure, not as ownership elsewhere.
    if (ownedElsewhere != nullptr) *ownedElsewhere = (error == EWOULDBLOCK);
    if (error != EWOULDBLOCK)
      SetFailure(failure, std::string("its lock file cannot be locked: ") + std::strerror(error));
    close(fd);
    return nullptr;
  }
  // The flock itself is the mark; the kernel drops it when the descriptor closes, including at
  // process exit.
  return std::unique_ptr<OwnershipLock>(new OwnershipLock(fd, std::string()));
}

}  // namespace zvc::platform
