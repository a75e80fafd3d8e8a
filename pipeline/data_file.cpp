#include "pipeline/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/file_offsets.h"

namespace zvc {

namespace {

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() { Close(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return m_fd; }
  bool Close() {
    const bool ok = m_fd < 0 || close(m_fd) == 0;
    m_fd = -1;
    return ok;
  }

 private:
  int m_fd;
};

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteChunks(int fd, std::initializer_list<FileChunk> chunks) {
  for (const FileChunk& chunk : chunks) {
    if (!WriteAll(fd, chunk.data, chunk.size)) return false;
  }
  return true;
}

// The file a save replaces: the target itself, or the file a link names.
std::string ReplacedPath(const char* path, struct stat* existing, bool* exists) {
  *exists = lstat(path, existing) == 0;
  if (*exists && S_ISLNK(existing->st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(path, resolved) != nullptr && stat(resolved, existing) == 0) return resolved;
    *exists = false;  // a dangling link: the new file takes the link's place
  }
  return path;
}

}  // namespace

FileRead ReadWholeFile(const char* path, size_t maxBytes, std::vector<uint8_t>* data) {
  data->clear();
  if (path == nullptr) return FileRead::kCannotRead;
  FileDescriptor fd(open(path, O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) return FileRead::kCannotRead;
  struct stat info {};
  if (fstat(fd.Get(), &info) != 0 || S_ISDIR(info.st_mode)) return FileRead::kCannotRead;
  // The size is a hint only (a pipe has none, a file may grow): read until
  // the end, refusing at one byte past the bound.
  if (S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > maxBytes) return FileRead::kTooLong;
  data->resize(S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) : 0);
  size_t have = 0;
  for (;;) {
    if (have == data->size()) {
      if (have > maxBytes) return FileRead::kTooLong;
      data->resize(have + 4096);
    }
    const ssize_t n = read(fd.Get(), data->data() + have, data->size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FileRead::kCannotRead;
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  if (have > maxBytes) return FileRead::kTooLong;
  data->resize(have);
  return FileRead::kDone;
}

bool WriteWholeFile(const char* path, std::initializer_list<FileChunk> chunks) {
  if (path == nullptr || *path == '\0') return false;
  struct stat existing {};
  bool exists = false;
  const std::string target = ReplacedPath(path, &existing, &exists);
  if (exists && !S_ISREG(existing.st_mode)) {
    if (S_ISDIR(existing.st_mode)) return false;
    FileDescriptor fd(open(target.c_str(), O_WRONLY | O_CLOEXEC));
    return fd.Get() >= 0 && WriteChunks(fd.Get(), chunks) && fd.Close();
  }
  static std::atomic<unsigned> counter{0};
  const std::string temporary =
      target + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
  FileDescriptor fd(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (fd.Get() < 0) return false;
  bool ok = !exists || fchmod(fd.Get(), existing.st_mode & 07777) == 0;
  ok = ok && WriteChunks(fd.Get(), chunks) && fsync(fd.Get()) == 0;
  ok = fd.Close() && ok;
  ok = ok && rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) unlink(temporary.c_str());
  return ok;
}

}  // namespace zvc
