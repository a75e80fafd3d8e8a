#include "platform/files.h"

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "platform/win_types.h"

namespace zvc::platform {

std::string ModuleFolder(const void* anchor) {
  Dl_info info{};
  if (dladdr(anchor, &info) == 0 || info.dli_fname == nullptr) return {};
  char resolved[PATH_MAX];
  if (realpath(info.dli_fname, resolved) == nullptr) return {};
  std::string path(resolved);
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash + 1);
}

namespace {

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

uint32_t ToWin32(int err) {
  switch (err) {
    case ENOENT: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return kErrorAccessDenied;
    case ENAMETOOLONG: return kErrorFilenameTooLong;
    case EEXIST:
    case ENOTDIR: return kErrorFileExists;
    default: return kErrorGenFailure;
  }
}

}  // namespace

bool CreateFolderTree(const std::string& path) {
  if (path.empty()) {
    SetLastError(kErrorPathNotFound);
    return false;
  }
  if (path.size() > kMaxPath) {
    SetLastError(kErrorFilenameTooLong);
    return false;
  }
  // Walk the components, creating each one that is missing; an existing
  // folder counts as success, an existing file does not.
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    const std::string part = path.substr(0, pos);
    if (part.empty() || part.back() == '/') continue;
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      SetLastError(ToWin32(errno));
      return false;
    }
  }
  if (!IsFolder(path)) {
    SetLastError(kErrorFileExists);
    return false;
  }
  return true;
}

}  // namespace zvc::platform
