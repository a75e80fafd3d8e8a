#include "platform/ownership_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/files.h"

namespace zvc::platform {

OwnershipLock::~OwnershipLock() {
  flock(m_fd, LOCK_UN);
  close(m_fd);
}

std::string OwnershipLock::Folder() {
  if (const char* dir = std::getenv("ZVCAPI_LOCK_DIR"); dir != nullptr && *dir != '\0') return dir;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
    return std::string(runtime) + "/zvcapi";
  }
  return "/tmp/zvcapi-" + std::to_string(getuid());
}

std::unique_ptr<OwnershipLock> OwnershipLock::Acquire(const std::string& name, bool* ownedElsewhere) {
  if (ownedElsewhere != nullptr) *ownedElsewhere = false;
  // Names may carry characters that are not fit for a file name.
  std::string file;
  for (char c : name) file += (c == '/' || c == '\\') ? '_' : c;
  const std::string folder = Folder();
  CreateFolderTree(folder);
  const std::string path = folder + "/" + file + ".lock";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (ownedElsewhere != nullptr) *ownedElsewhere = (errno == EWOULDBLOCK);
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<OwnershipLock>(new OwnershipLock(fd));
}

}  // namespace zvc::platform
