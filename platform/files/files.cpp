#include "platform/files/files.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/files/file_save.h"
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

namespace {

// Opens a caller-named file for reading and keeps it only when it is a
// regular file. Opening never waits (a FIFO opens at once instead of waiting
// for a writer) and never makes a terminal the process's controlling one,
// and the type is checked on the opened descriptor, so the file read is
// the file checked. -1 otherwise, with *why saying what was found and
// errno why it failed.
int OpenRegularFile(const char* path, struct stat* info, RegularFileRead* why) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *why = errno == ENOENT ? RegularFileRead::kMissing : RegularFileRead::kFailed;
    return -1;
  }
  const bool checked = fstat(fd, info) == 0;
  if (checked && S_ISREG(info->st_mode) && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0) return fd;
  *why = checked && !S_ISREG(info->st_mode) ? RegularFileRead::kNotRegular : RegularFileRead::kFailed;
  const int error = errno;
  close(fd);
  errno = error;
  return -1;
}

}  // namespace

RegularFileRead ReadRegularFile(const char* path, size_t maxBytes, std::vector<uint8_t>* data) {
  data->clear();
  if (path == nullptr) return RegularFileRead::kFailed;
  struct stat info {};
  RegularFileRead result = RegularFileRead::kFailed;
  const int fd = OpenRegularFile(path, &info, &result);
  if (fd < 0) return result;
  result = RegularFileRead::kDone;
  if (static_cast<uint64_t>(info.st_size) > maxBytes) {
    result = RegularFileRead::kTooLong;
  } else {
    // The size is what the file holds now; one that grows meanwhile is read
    // to its end, but never one byte past the bound.
    const size_t limit = maxBytes < SIZE_MAX ? maxBytes + 1 : maxBytes;
    data->resize(std::min(static_cast<size_t>(info.st_size) + 1, limit));
    size_t have = 0;
    while (result == RegularFileRead::kDone) {
      if (have == data->size()) {
        if (have >= limit) break;
        data->resize(std::min(limit, have + 65536));
      }
      const ssize_t n = read(fd, data->data() + have, data->size() - have);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) result = RegularFileRead::kFailed;
      if (n <= 0) break;
      have += static_cast<size_t>(n);
    }
    if (result == RegularFileRead::kDone && have > maxBytes) result = RegularFileRead::kTooLong;
    data->resize(have);
  }
  const int error = errno;
  close(fd);
  errno = error;
  if (result != RegularFileRead::kDone) data->clear();
  return result;
}

bool ReadSmallFile(const std::string& path, size_t maxBytes, std::string* text, std::string* problem) {
  std::vector<uint8_t> data;
  const RegularFileRead read = ReadRegularFile(path.c_str(), maxBytes, &data);
  text->assign(data.begin(), data.end());
  switch (read) {
    case RegularFileRead::kDone:
    case RegularFileRead::kMissing: return true;
    case RegularFileRead::kNotRegular: *problem = "is not a regular file"; break;
    case RegularFileRead::kTooLong: *problem = "is larger than " + std::to_string(maxBytes) + " bytes"; break;
    case RegularFileRead::kFailed: *problem = std::string("cannot be read: ") + std::strerror(errno); break;
  }
  return false;
}

std::FILE* OpenRegularFileForReading(const char* path) {
  if (path == nullptr) return nullptr;
  struct stat info {};
  RegularFileRead why = RegularFileRead::kFailed;
  const int fd = OpenRegularFile(path, &info, &why);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) close(fd);
  return file;
}

bool RewriteFileLocked(const std::string& path, size_t maxBytes,
                       const std::function<std::string(const std::string&)>& edit) {
  // Writers of this file serialise across processes; the lock file sits
  // beside it and is never removed.
  const std::string lockPath = path + ".lock";
  const int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (lockFd >= 0) flock(lockFd, LOCK_EX);
  std::string current, problem;
  bool ok = false;
  // A file that cannot be read whole is not rewritten from a part of it.
  if (ReadSmallFile(path, maxBytes, &current, &problem)) {
    const std::string data = edit(current);
    ok = ReplaceFileContent(path.c_str(), data.data(), data.size());
  }
  if (lockFd >= 0) {
    flock(lockFd, LOCK_UN);
    close(lockFd);
  }
  return ok;
}

}  // namespace zvc::platform
