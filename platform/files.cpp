/*
 * Finds the library's own folder, creates folder trees, and reads, rewrites and replaces small
 * files with plain POSIX calls. Reads open without blocking, so a FIFO never stalls them, and
 * check for a regular file before trusting its size. RewriteFileLocked builds on ReadSmallFile: it
 * takes an exclusive flock on a lock file beside the target, writes the edited text to a temporary
 * file and renames it over the target. CreateFolderTree reports failures through SetLastError,
 * with codes mapped from errno by ToWin32.
 */
#include "platform/files.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <atomic>
#include <cstdint>

#include "platform/win_types.h"

namespace zvc::platform {

// dladdr names the file that holds `anchor`, and realpath resolves links in it, so
// "/opt/x/lib/libz.so" yields "/opt/x/lib/".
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

// ENOTDIR joins EEXIST because a file standing where a folder component should be blocks the path
// the same way.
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
    // Only prefixes ending at a slash or at the end are tried; "/a/b" tries "/a", then "/a/b", and
    // starting at 1 never tries "/" alone.
    if (pos != path.size() && path[pos] != '/') continue;
    const std::string part = path.substr(0, pos);
    // A doubled slash, as in "a//b", gives the prefix "a/", which is skipped.
    if (part.empty() || part.back() == '/') continue;
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      SetLastError(ToWin32(errno));
      return false;
    }
  }
  // mkdir answers EEXIST for an existing file too, so only this check tells a file from a folder.
  if (!IsFolder(path)) {
    SetLastError(kErrorFileExists);
    return false;
  }
  return true;
}

bool ReadSmallFile(const std::string& path, size_t maxBytes, std::string* text, std::string* problem) {
  text->clear();
  // Non-blocking: opening a FIFO must not wait for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A missing file is not a problem: it reads as empty text.
    if (errno == ENOENT) return true;
    *problem = std::string("cannot be opened: ") + std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = fstat(fd, &st) == 0;
  if (ok && !S_ISREG(st.st_mode)) {
    *problem = "is not a regular file";
    ok = false;
  } else if (ok && static_cast<unsigned long long>(st.st_size) > maxBytes) {
    *problem = "is larger than " + std::to_string(maxBytes) + " bytes";
    ok = false;
  }
  if (ok) {
    text->resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < text->size()) {
      const ssize_t n = read(fd, &(*text)[got], text->size() - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    // A file that shrank between fstat and read yields only the bytes read.
    text->resize(got);
  }
  close(fd);
  return ok;
}

bool RewriteFileLocked(const std::string& path, size_t maxBytes,
                       const std::function<std::string(const std::string&)>& edit) {
  // Writers of this file serialise across processes; the lock file sits
  // beside it and is never removed.
  const std::string lockPath = path + ".lock";
  const int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  // When the lock file cannot be opened, the rewrite goes ahead without the lock.
  if (lockFd >= 0) flock(lockFd, LOCK_EX);
  std::string current, problem;
  bool ok = false;
  // A file that cannot be read whole is not rewritten from a part of it.
  if (ReadSmallFile(path, maxBytes, &current, &problem)) {
    const std::string data = edit(current);
    const std::string tempPath = path + ".tmp";
    if (FILE* f = std::fopen(tempPath.c_str(), "wb")) {
      ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
      // fclose writes out the buffered data, so its result counts; it runs even after a short
      // fwrite.
      ok = (std::fclose(f) == 0) && ok;
      ok = ok && std::rename(tempPath.c_str(), path.c_str()) == 0;
      if (!ok) std::remove(tempPath.c_str());
    }
  }
  if (lockFd >= 0) {
    flock(lockFd, LOCK_UN);
    close(lockFd);
  }
  return ok;
}

}  // namespace zvc::platform

namespace zvc::platform {

std::FILE* OpenRegularFileForReading(const char* path) {
  if (path == nullptr) return nullptr;
  // Non-blocking: opening a FIFO must not wait for a writer.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  // The non-blocking flag served only the open: it is cleared once the file is known to be
  // regular, so reads block as usual.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) close(fd);
  return file;
}

bool ReplaceFileContent(const char* path, const void* data, size_t size) {
  if (path == nullptr || *path == '\0') return false;
  // A name of its own per process and call, in the target's folder, so the
  // rename never crosses a file system.
  static std::atomic<unsigned> s_counter{0};
  // For example "a.dat.tmp1234.0": the pid keeps processes apart, and the atomic counter keeps
  // threads and calls apart.
  const std::string temp = std::string(path) + ".tmp" + std::to_string(getpid()) + "." +
                           std::to_string(s_counter.fetch_add(1));
  // O_EXCL refuses a name that already exists, and O_NOFOLLOW refuses a link placed there.
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return false;
  bool ok = true;
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t done = 0; ok && done < size;) {
    const ssize_t n = write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, so the loop cannot spin forever.
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // close can report a deferred write error, which must also stop the rename.
  ok = (close(fd) == 0) && ok;
  ok = ok && std::rename(temp.c_str(), path) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

}  // namespace zvc::platform
