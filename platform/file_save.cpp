#include "platform/file_save.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace zvc::platform {

namespace {

// Flags of every open of a caller's path: never wait (a FIFO without a
// reader answers at once), never make a terminal ours.
constexpr int kOpenFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

bool WriteAll(int fd, const uint8_t* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Copies everything `from` holds, from its start, to `to`.
bool CopyFromStart(int from, int to) {
  if (lseek(from, 0, SEEK_SET) != 0) return false;
  uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(to, buffer, static_cast<size_t>(n))) return false;
  }
}

// "dir/" of "dir/name" ("" for a bare name).
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A name of its own per process and save, hidden, in the folder of
// `target`, so the rename never crosses a file system. The target's name
// is cut so that a long one still leaves room for the rest.
std::string TemporaryNameBeside(const std::string& target) {
  static std::atomic<unsigned> s_counter{0};
  const std::string folder = FolderOf(target);
  return folder + "." + target.substr(folder.size(), 128) + "." + std::to_string(getpid()) + "-" +
         std::to_string(s_counter.fetch_add(1)) + ".tmp";
}

// A rename is only lasting once the folder that holds it is on disk too.
void SyncFolderOf(const std::string& path) {
  const std::string folder = FolderOf(path);
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Gives the replacement the owner, group and mode of the file it replaces.
// False when they cannot all be kept (the caller may not give a file to
// another owner or group).
bool TakeOwnerAndMode(int fd, const struct stat& original) {
  struct stat now {};
  if (fstat(fd, &now) != 0) return false;
  if ((now.st_uid != original.st_uid || now.st_gid != original.st_gid) &&
      fchown(fd, original.st_uid, original.st_gid) != 0)
    return false;
  // After the owner: a change of owner clears the set-id bits. (Only when
  // needed: some file systems refuse any change of mode.)
  if (fstat(fd, &now) != 0) return false;
  if ((now.st_mode & 07777) != (original.st_mode & 07777) &&
      (fchmod(fd, original.st_mode & 07777) != 0 || fstat(fd, &now) != 0))
    return false;
  return now.st_uid == original.st_uid && now.st_gid == original.st_gid &&
         (now.st_mode & 07777) == (original.st_mode & 07777);
}

void CloseKeepingErrno(int fd) {
  const int error = errno;
  close(fd);
  errno = error;
}

}  // namespace

FileSave::SignalsHeld::SignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGPIPE);
  sigaddset(&held, SIGXFSZ);
  pthread_sigmask(SIG_BLOCK, &held, &m_previousMask);
  sigpending(&m_pendingBefore);
}

FileSave::SignalsHeld::~SignalsHeld() {
  sigset_t pending;
  sigpending(&pending);
  for (const int signal : {SIGPIPE, SIGXFSZ}) {
    // One pending before the save began is not ours to take.
    if (!sigismember(&pending, signal) || sigismember(&m_pendingBefore, signal)) continue;
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    const timespec noWait{0, 0};
    while (sigtimedwait(&one, nullptr, &noWait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
}

FileSave::FileSave(const char* path, Access access) {
  if (path == nullptr || *path == '\0') return;
  // What is at the path, opened as a writer would open it: a file the
  // caller may not write, a link loop, a folder or a FIFO without a reader
  // is refused here. Nothing is created or emptied.
  int fd = open(path, kOpenFlags);
  if (fd < 0 && errno == ENOENT) {
    struct stat link {};
    if (lstat(path, &link) != 0) {
      WriteNewFile(path);  // (a missing folder fails there)
      return;
    }
    if (!S_ISLNK(link.st_mode)) return;
    // A dangling link: its file is created through it, with the kernel's
    // rules for following links, and removed again should the save fail.
    fd = open(path, kOpenFlags | O_CREAT, 0666);
    struct stat created {};
    char resolved[PATH_MAX];
    if (fd >= 0 && fstat(fd, &created) == 0 && S_ISREG(created.st_mode) && created.st_size == 0 &&
        realpath(path, resolved) != nullptr) {
      m_target = resolved;
      m_createdTarget = true;
      m_createdDevice = created.st_dev;
      m_createdInode = created.st_ino;
    }
  }
  if (fd < 0) return;
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    CloseKeepingErrno(fd);
  } else if (S_ISREG(info.st_mode)) {
    ReplaceRegularFile(path, fd);
    CloseKeepingErrno(fd);
  } else if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) {
    WriteInPlace(fd, access);
  } else {
    CloseKeepingErrno(fd);  // a block device: never written
  }
  if (!IsOpen()) Discard();
}

FileSave::~FileSave() { Discard(); }

void FileSave::ReplaceRegularFile(const char* path, int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || info.st_nlink != 1) return;
  // The name the replacement takes: the file itself, also when the path
  // reaches it through links; it must still be the file opened.
  char resolved[PATH_MAX];
  struct stat named {};
  if (realpath(path, resolved) == nullptr || lstat(resolved, &named) != 0 || named.st_dev != info.st_dev ||
      named.st_ino != info.st_ino)
    return;
  // Private until it has the original's owner and mode.
  const int temp = CreateTemporaryFor(resolved, 0600);
  if (temp >= 0 && !(TakeOwnerAndMode(temp, info) && OpenStream(temp, "w+b"))) CloseKeepingErrno(temp);
}

void FileSave::WriteNewFile(const std::string& path) {
  const int temp = CreateTemporaryFor(path, 0666);
  if (temp >= 0 && !OpenStream(temp, "w+b")) CloseKeepingErrno(temp);
}

int FileSave::CreateTemporaryFor(const std::string& target, mode_t mode) {
  m_target = target;
  m_temp = TemporaryNameBeside(target);
  const int fd = open(m_temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) m_temp.clear();
  return fd;
}

void FileSave::WriteInPlace(int fd, Access access) {
  // A reader is there (or a device): from now on the writes may wait for it.
  if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    CloseKeepingErrno(fd);
    return;
  }
  if (access == Access::kSequential) {
    if (!OpenStream(fd, "wb")) CloseKeepingErrno(fd);
    return;
  }
  const int gathered = memfd_create("zvc-save", MFD_CLOEXEC);
  if (gathered < 0 || !OpenStream(gathered, "w+b")) {
    if (gathered >= 0) close(gathered);
    CloseKeepingErrno(fd);
    return;
  }
  m_device = fd;
}

bool FileSave::OpenStream(int fd, const char* mode) {
  m_stream = fdopen(fd, mode);
  return m_stream != nullptr;
}

bool FileSave::Write(const void* data, size_t size) {
  return m_stream != nullptr && std::fwrite(data, 1, size, m_stream) == size;
}

bool FileSave::Commit() {
  if (m_stream == nullptr) return false;
  const int fd = fileno(m_stream);
  bool ok = std::fflush(m_stream) == 0 && std::ferror(m_stream) == 0;
  if (ok && m_device >= 0) ok = CopyFromStart(fd, m_device);
  if (ok && !m_temp.empty()) ok = fsync(fd) == 0;
  ok = std::fclose(m_stream) == 0 && ok;
  m_stream = nullptr;
  if (m_device >= 0) {
    ok = close(m_device) == 0 && ok;
    m_device = -1;
  }
  if (ok && !m_temp.empty()) {
    ok = std::rename(m_temp.c_str(), m_target.c_str()) == 0;
    if (ok) {
      m_temp.clear();
      m_createdTarget = false;
      SyncFolderOf(m_target);
    }
  }
  if (!ok) Discard();
  return ok;
}

void FileSave::Discard() {
  const int error = errno;
  if (m_stream != nullptr) std::fclose(m_stream);
  m_stream = nullptr;
  if (m_device >= 0) close(m_device);
  m_device = -1;
  if (!m_temp.empty()) unlink(m_temp.c_str());
  m_temp.clear();
  // Only the empty file this save made, not one somebody wrote meanwhile.
  struct stat info {};
  if (m_createdTarget && !m_target.empty() && lstat(m_target.c_str(), &info) == 0 &&
      info.st_dev == m_createdDevice && info.st_ino == m_createdInode && info.st_size == 0)
    unlink(m_target.c_str());
  m_createdTarget = false;
  errno = error;
}

bool ReplaceFileContent(const char* path, std::initializer_list<FileChunk> chunks) {
  FileSave file(path);
  if (!file.IsOpen()) return false;
  for (const FileChunk& chunk : chunks) {
    if (!file.Write(chunk.data, chunk.size)) return false;
  }
  return file.Commit();
}

bool ReplaceFileContent(const char* path, const void* data, size_t size) {
  return ReplaceFileContent(path, {{data, size}});
}

}  // namespace zvc::platform
