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
#include <cstring>

#include "platform/extended_attributes.h"

namespace zvc::platform {

namespace {

// Flags of the open of a FIFO or device: never wait (a FIFO without a
// reader answers at once), never make a terminal ours.
constexpr int kDeviceOpenFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
// A path whose file is replaced (by another save) while it is looked at is
// looked at again, at most this many times.
constexpr int kLooks = 16;
// Bytes of the target's name the temporary file's name starts with.
constexpr size_t kNameBytesKept = 48;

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

// The first `bytes` bytes of a name, not cutting a UTF-8 character in two.
std::string NameStart(const std::string& name, size_t bytes) {
  if (name.size() <= bytes) return name;
  while (bytes > 0 && (static_cast<unsigned char>(name[bytes]) & 0xC0) == 0x80) --bytes;
  return name.substr(0, bytes);
}

// A name of its own per process and save, hidden, short whatever the
// target's name, and ending in ".tmp" so that watchers can tell it apart.
std::string TemporaryName(const std::string& target) {
  static std::atomic<unsigned> s_counter{0};
  return "." + NameStart(target, kNameBytesKept) + "." + std::to_string(getpid()) + "-" +
         std::to_string(s_counter.fetch_add(1)) + ".tmp";
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when the name in the folder is the root of a mount (a bind-mounted
// file), which only an in-place write can change. Systems that cannot say
// answer false; the rename then tells.
bool IsMountRoot(int folder, const std::string& name) {
  struct statx info {};
  return statx(folder, name.c_str(), AT_SYMLINK_NOFOLLOW, 0, &info) == 0 &&
         (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

void CloseKeepingErrno(int fd) {
  const int error = errno;
  close(fd);
  errno = error;
}

}  // namespace

FileSave::FileSave(const char* path, Access access) {
  if (path == nullptr || *path == '\0') {
    Fail("no file named");
    return;
  }
  for (int look = 0; look < kLooks; ++look) {
    if (Open(path, access) == Look::kDone) {
      if (!IsOpen()) Discard();
      return;
    }
    CloseLook();
    m_problem.clear();
  }
  Fail("it was replaced again and again while it was looked at");
  Discard();
}

FileSave::~FileSave() { Discard(); }

FileSave::Look FileSave::Open(const char* path, Access access) {
  // What is at the path, looked at without opening it: a regular file is
  // never opened for writing, which a folder watcher would take for new
  // content.
  struct stat info {};
  if (stat(path, &info) != 0) {
    if (errno != ENOENT) {
      FailWithError("it cannot be reached", errno);
      return Look::kDone;
    }
    struct stat link {};
    if (lstat(path, &link) == 0) {
      if (!S_ISLNK(link.st_mode)) return Look::kAgain;  // appeared meanwhile
      return CreateThroughLink(path) ? Look::kAgain : Look::kDone;
    }
    if (errno == ENOENT) {
      WriteNewFile(path);  // (a missing folder fails there)
    } else {
      FailWithError("it cannot be reached", errno);
    }
    return Look::kDone;
  }
  if (S_ISREG(info.st_mode)) return ReplaceRegularFile(path);
  if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) {
    const int fd = open(path, kDeviceOpenFlags);
    if (fd < 0) {
      const int error = errno;
      FailWithError(error == ENXIO ? "a FIFO without a reader" : "it cannot be opened for writing", error);
      return Look::kDone;
    }
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !(S_ISFIFO(opened.st_mode) || S_ISCHR(opened.st_mode))) {
      close(fd);  // something else took the name: look again
      return Look::kAgain;
    }
    WriteToDevice(fd, access);
    return Look::kDone;
  }
  Fail(S_ISDIR(info.st_mode) ? "it is a folder" : "it is neither a regular file nor a FIFO nor a character device");
  return Look::kDone;
}

bool FileSave::CreateThroughLink(const char* path) {
  // A dangling link: its file is created through it, with the kernel's
  // rules for following links, and removed again should the save fail.
  // Opened for reading only, so that no watcher sees an empty file
  // written.
  const int fd = open(path, O_RDONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return FailWithError("the file its link names cannot be created", errno);
  struct stat created {};
  char resolved[PATH_MAX];
  if (fstat(fd, &created) == 0 && S_ISREG(created.st_mode) && created.st_size == 0 &&
      realpath(path, resolved) != nullptr) {
    m_createdPath = resolved;
    m_createdDevice = created.st_dev;
    m_createdInode = created.st_ino;
  }
  close(fd);
  return true;
}

FileSave::Look FileSave::ReplaceRegularFile(const char* path) {
  // The name the replacement takes: the file itself, also when the path
  // reaches it through links.
  char resolved[PATH_MAX];
  if (realpath(path, resolved) == nullptr) {
    if (errno == ENOENT) return Look::kAgain;  // replaced meanwhile
    FailWithError("it cannot be reached", errno);
    return Look::kDone;
  }
  if (!UseFolderOf(resolved)) return Look::kDone;
  struct stat info {};
  if (fstatat(m_folder, m_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
    return Look::kAgain;  // replaced meanwhile
  if (info.st_nlink > 1) {
    Fail("it has other names (hard links), which only writing it in place would keep");
    return Look::kDone;
  }
  // The caller must be one who may write the file, as the file says: the
  // rename below would only ask the folder.
  if (faccessat(m_folder, m_name.c_str(), W_OK, AT_EACCESS) != 0) {
    FailWithError("the caller may not write it", errno);
    return Look::kDone;
  }
  m_original = info;
  m_replaces = !(!m_createdPath.empty() && info.st_dev == m_createdDevice && info.st_ino == m_createdInode);
  m_inPlace = m_replaces && IsMountRoot(m_folder, m_name);
  if (m_inPlace) {
    GatherInMemory();
  } else {
    // Private until it has the original's owner and mode; the file made
    // through a link is replaced by a new file like any other.
    CreateTemporary(m_replaces ? 0600 : 0666);
  }
  return Look::kDone;
}

void FileSave::WriteNewFile(const std::string& path) {
  if (UseFolderOf(path)) CreateTemporary(0666);
}

bool FileSave::UseFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  m_name = slash == std::string::npos ? path : path.substr(slash + 1);
  m_path = path;
  if (m_name.empty() || m_name == "." || m_name == "..") return Fail("it names a folder");
  if (m_folder >= 0) close(m_folder);
  m_folder = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (m_folder < 0) return FailWithError("its folder cannot be opened", errno);
  return true;
}

bool FileSave::CreateTemporary(mode_t mode) {
  int fd = -1;
  // A name left by a process that ended with this one's number is skipped.
  for (int attempt = 0; attempt < 4 && fd < 0; ++attempt) {
    m_temp = TemporaryName(m_name);
    fd = openat(m_folder, m_temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int error = errno;
    m_temp.clear();
    return FailWithError("its folder takes no new file", error);
  }
  if (!OpenStream(fd, "w+b")) {
    CloseKeepingErrno(fd);
    return FailWithError("no stream", errno);
  }
  return true;
}

bool FileSave::GatherInMemory() {
  const int gathered = memfd_create("zvc-save", MFD_CLOEXEC);
  if (gathered < 0) return FailWithError("no room to gather it", errno);
  if (!OpenStream(gathered, "w+b")) {
    CloseKeepingErrno(gathered);
    return FailWithError("no stream", errno);
  }
  return true;
}

void FileSave::WriteToDevice(int fd, Access access) {
  // A reader is there (or a device): from now on the writes may wait for it.
  if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    FailWithError("it cannot be written", errno);
    close(fd);
    return;
  }
  if (access == Access::kSequential) {
    if (!OpenStream(fd, "wb")) {
      FailWithError("no stream", errno);
      close(fd);
    }
    return;
  }
  if (!GatherInMemory()) {
    close(fd);
    return;
  }
  m_device = fd;
}

bool FileSave::OpenStream(int fd, const char* mode) {
  m_stream = fdopen(fd, mode);
  return m_stream != nullptr;
}

bool FileSave::Write(const void* data, size_t size) {
  if (m_stream == nullptr) return false;
  if (std::fwrite(data, 1, size, m_stream) == size) return true;
  return FailWithError("it cannot be written", errno);
}

bool FileSave::Seek(off_t offset, int whence, off_t* position) {
  if (m_stream == nullptr) return false;
  if (std::fflush(m_stream) != 0) return FailWithError("it cannot be written", errno);
  if (fseeko(m_stream, offset, whence) != 0) return FailWithError("the writer cannot seek in it", errno);
  *position = ftello(m_stream);
  return *position >= 0;
}

bool FileSave::Commit() {
  if (m_stream == nullptr) return false;
  const int content = fileno(m_stream);
  bool ok = std::fflush(m_stream) == 0 || FailWithError("it cannot be written", errno);
  ok = ok && (std::ferror(m_stream) == 0 || Fail("it cannot be written"));
  if (ok && m_device >= 0) {
    ok = CopyToDevice();
  } else if (ok && m_inPlace) {
    ok = WriteOverTarget(content);
  } else if (ok && m_replaces) {
    ok = KeepWhatTheFileHad(content) && Flush(content);
  }
  const bool closed = std::fclose(m_stream) == 0;
  m_stream = nullptr;
  if (ok && !closed) ok = FailWithError("it cannot be written", errno);
  if (ok && !m_temp.empty()) ok = Rename();
  if (!ok) Discard();
  return ok;
}

bool FileSave::KeepWhatTheFileHad(int fd) {
  // What the name holds now: another save may have replaced the file
  // looked at, and this one replaces what is there.
  struct stat original = m_original;
  struct stat now {};
  if (fstatat(m_folder, m_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(now.st_mode)) original = now;

  if (fstat(fd, &now) != 0) return FailWithError("it cannot be looked at", errno);
  if ((now.st_uid != original.st_uid || now.st_gid != original.st_gid) &&
      fchown(fd, original.st_uid, original.st_gid) != 0)
    return FailWithError("its owner and group cannot be kept", errno);
  // After the owner: a change of owner drops a file capability.
  std::string problem;
  if (!CopyExtendedAttributes(m_path, fd, &problem)) return Fail(problem);
  // After the owner, which clears the set-id bits, and the access list,
  // which sets the group bits. (Only when needed: some file systems refuse
  // any change of mode.)
  const mode_t mode = original.st_mode & 07777;
  if (fstat(fd, &now) != 0) return FailWithError("it cannot be looked at", errno);
  if ((now.st_mode & 07777) != mode && (fchmod(fd, mode) != 0 || fstat(fd, &now) != 0))
    return FailWithError("its mode cannot be kept", errno);
  if (now.st_uid != original.st_uid || now.st_gid != original.st_gid || (now.st_mode & 07777) != mode)
    return Fail("its owner, group and mode cannot all be kept");
  return true;
}

bool FileSave::Flush(int fd) { return fsync(fd) == 0 || FailWithError("it cannot be written to disk", errno); }

bool FileSave::Rename() {
  if (renameat(m_folder, m_temp.c_str(), m_folder, m_name.c_str()) == 0) {
    m_temp.clear();
    m_createdPath.clear();
    // A replacement is only lasting once the folder that holds it is on
    // disk too.
    if (m_replaces) {
      const int folder = openat(m_folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (folder >= 0) {
        fsync(folder);
        close(folder);
      }
    }
    return true;
  }
  if (errno != EBUSY || !m_replaces) return FailWithError("it cannot take the file's name", errno);
  // A mount point the look did not tell: written over in place.
  const int content = openat(m_folder, m_temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (content < 0) return FailWithError("it cannot be read back", errno);
  const bool ok = WriteOverTarget(content);
  close(content);
  if (ok) {
    unlinkat(m_folder, m_temp.c_str(), 0);
    m_temp.clear();
  }
  return ok;
}

bool FileSave::WriteOverTarget(int content) {
  const int target = openat(m_folder, m_name.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (target < 0) return FailWithError("it cannot be opened to be written in place", errno);
  struct stat info {};
  if (fstat(target, &info) != 0 || !S_ISREG(info.st_mode) || !SameFile(info, m_original)) {
    close(target);
    return Fail("it was replaced while it was saved");
  }
  const off_t size = lseek(content, 0, SEEK_END);
  bool ok = size >= 0 || FailWithError("it cannot be read back", errno);
  // Room first, so that a full disk refuses the save before the file is
  // touched. (Where the file system cannot reserve, the writes tell.)
  if (ok && size > 0 && fallocate(target, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
    ok = FailWithError("there is no room for it", errno);
  ok = ok && (CopyFromStart(content, target) || FailWithError("it cannot be written", errno));
  ok = ok && (ftruncate(target, size) == 0 || FailWithError("it cannot be written", errno));
  ok = ok && Flush(target);
  ok = (close(target) == 0 || FailWithError("it cannot be written", errno)) && ok;
  return ok;
}

bool FileSave::CopyToDevice() {
  const bool ok = CopyFromStart(fileno(m_stream), m_device) || FailWithError("it cannot be written", errno);
  const bool closed = close(m_device) == 0;
  m_device = -1;
  return (closed || FailWithError("it cannot be written", errno)) && ok;
}

bool FileSave::Fail(const std::string& why) {
  if (m_problem.empty()) m_problem = why;
  return false;
}

bool FileSave::FailWithError(const std::string& what, int error) {
  WriteSignalsHeld::WriteFailed(error);
  return Fail(what + ": " + std::strerror(error));
}

void FileSave::CloseLook() {
  const int error = errno;
  if (m_stream != nullptr) std::fclose(m_stream);
  m_stream = nullptr;
  if (m_device >= 0) close(m_device);
  m_device = -1;
  if (!m_temp.empty()) unlinkat(m_folder, m_temp.c_str(), 0);
  m_temp.clear();
  if (m_folder >= 0) close(m_folder);
  m_folder = -1;
  m_replaces = m_inPlace = false;
  errno = error;
}

void FileSave::Discard() {
  CloseLook();
  // Only the empty file this save made, not one somebody wrote meanwhile.
  struct stat info {};
  if (!m_createdPath.empty() && lstat(m_createdPath.c_str(), &info) == 0 && info.st_dev == m_createdDevice &&
      info.st_ino == m_createdInode && info.st_size == 0)
    unlink(m_createdPath.c_str());
  m_createdPath.clear();
}

bool ReplaceFileContent(const char* path, std::initializer_list<FileChunk> chunks, std::string* problem) {
  FileSave file(path);
  bool ok = file.IsOpen();
  for (const FileChunk& chunk : chunks) ok = ok && file.Write(chunk.data, chunk.size);
  ok = ok && file.Commit();
  if (!ok && problem != nullptr) *problem = file.Problem();
  return ok;
}

bool ReplaceFileContent(const char* path, const void* data, size_t size, std::string* problem) {
  return ReplaceFileContent(path, {{data, size}}, problem);
}

}  // namespace zvc::platform
