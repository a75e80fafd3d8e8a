#include "platform/files/file_save.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "platform/files/descriptor_path.h"
#include "platform/files/extended_attributes.h"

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
// Random letters of a temporary name, and names tried before giving up.
constexpr size_t kRandomLetters = 12;
constexpr int kTemporaryNameTries = 64;
// Links followed from one name to the file's own entry (the kernel's limit).
constexpr int kMaxLinks = 40;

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

// Letters nobody can tell beforehand: from the kernel's random numbers,
// or, where it has none to give, from the clock, the process and a count.
std::string RandomLetters(size_t count) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string bytes(count, '\0');
  if (getrandom(&bytes[0], count, GRND_NONBLOCK) != static_cast<ssize_t>(count)) {
    static std::atomic<uint64_t> s_count{0};
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t mixed = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
                     (static_cast<uint64_t>(getpid()) << 40) ^ s_count.fetch_add(0x9E3779B97F4A7C15ull);
    for (char& byte : bytes) {  // splitmix64 steps
      mixed += 0x9E3779B97F4A7C15ull;
      uint64_t z = mixed;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      byte = static_cast<char>(z ^ (z >> 31));
    }
  }
  for (char& byte : bytes) byte = kLetters[static_cast<unsigned char>(byte) % (sizeof kLetters - 1)];
  return bytes;
}

// A name of its own per save, hidden, short whatever the target's name,
// ending in ".tmp" so that watchers can tell it apart.
std::string TemporaryName(const std::string& target) {
  return "." + NameStart(target, kNameBytesKept) + "." + RandomLetters(kRandomLetters) + ".tmp";
}

// Makes something under a fresh temporary name for `target` with `make` (an
// openat or a linkat, which fails with EEXIST where the name is taken):
// make's answer, with the name taken in *name (cleared when none was).
template <class Make>
int UnderTemporaryName(const std::string& target, std::string* name, Make make) {
  int result = -1;
  // A name taken already (by chance, or by anybody) is skipped.
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    *name = TemporaryName(target);
    result = make(*name);
    if (result >= 0 || errno != EEXIST) break;
  }
  if (result < 0) {
    const int error = errno;
    name->clear();
    errno = error;
  }
  return result;
}

// While it lives, every signal that can wait for it waits: a link and the
// rename that follows it are one step for any signal that would end the
// process between them.
class SignalsDeferred {
 public:
  SignalsDeferred() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &m_previous);
  }
  ~SignalsDeferred() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
  SignalsDeferred(const SignalsDeferred&) = delete;
  SignalsDeferred& operator=(const SignalsDeferred&) = delete;

 private:
  sigset_t m_previous;
};

// The folder part of a path ("." for none) and its last name.
void SplitPath(const std::string& path, std::string* folder, std::string* name) {
  const size_t slash = path.find_last_of('/');
  *folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

bool NamesAFolder(const std::string& name) { return name.empty() || name == "." || name == ".."; }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when the file is the root of a mount (a bind-mounted file), which
// only an in-place write can change. Systems that cannot say answer false;
// the rename then tells.
bool IsMountRoot(int file) {
  struct statx info {};
  return statx(file, "", AT_EMPTY_PATH, 0, &info) == 0 && (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
         (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

// True when entries may be added to the folder but never renamed or removed
// (chattr +a). Systems that cannot say answer false.
bool IsAppendOnly(int folder) {
  struct statx info {};
  return statx(folder, "", AT_EMPTY_PATH, 0, &info) == 0 && (info.stx_attributes_mask & STATX_ATTR_APPEND) != 0 &&
         (info.stx_attributes & STATX_ATTR_APPEND) != 0;
}

// The text of the link `name` in `folder`.
bool ReadLink(int folder, const std::string& name, std::string* text) {
  char buffer[PATH_MAX];
  const ssize_t n = readlinkat(folder, name.c_str(), buffer, sizeof buffer);
  if (n < 0 || static_cast<size_t>(n) >= sizeof buffer) return false;
  text->assign(buffer, static_cast<size_t>(n));
  return true;
}

// Follows the entry `name` of `*folder` link by link to the entry that
// holds `file` itself, the one a rename replaces: *folder (an O_PATH
// descriptor, replaced on the way) and *name then name it. False when the
// entry reached holds something else: the path changed after the kernel
// resolved it, and what it found is no longer there to replace.
bool FindEntryOf(const struct stat& file, int* folder, std::string* name) {
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    struct stat entry {};
    if (fstatat(*folder, name->c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (SameFile(entry, file)) return true;
    std::string text, folderPart, namePart;
    if (!S_ISLNK(entry.st_mode) || !ReadLink(*folder, *name, &text)) return false;
    SplitPath(text, &folderPart, &namePart);
    if (NamesAFolder(namePart)) return false;
    const int next = openat(*folder, folderPart.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (next < 0) return false;
    close(*folder);
    *folder = next;
    *name = namePart;
  }
  return false;
}

void CloseKeepingErrno(int fd) {
  const int error = errno;
  close(fd);
  errno = error;
}

}  // namespace

FileSave::FileSave(const char* path, Access access) {
  if (access != Access::kSeekableOnDisk) m_signals.emplace();
  const WriteSignalsHeld signals;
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

FileSave::~FileSave() {
  const WriteSignalsHeld signals;
  Discard();
}

FileSave::Look FileSave::Open(const char* path, Access access) {
  if (!UseFolderOf(path)) return Look::kDone;
  // The kernel resolves the name once, following a link by its own rules;
  // the save works from what it found. Opened for no access at all: a
  // regular file is never opened for writing, which a folder watcher would
  // take for new content.
  m_target = openat(m_folder, m_name.c_str(), O_PATH | O_CLOEXEC);
  if (m_target < 0) {
    if (errno == ENOENT) return LookWhereNothingIs();
    FailWithError("it cannot be reached", errno);
    return Look::kDone;
  }
  struct stat info {};
  if (fstat(m_target, &info) != 0) {
    FailWithError("it cannot be looked at", errno);
    return Look::kDone;
  }
  if (S_ISREG(info.st_mode)) return ReplaceRegularFile(info, access);
  if (access == Access::kSeekableOnDisk) {
    Fail("it is not a regular file, the only kind this content is saved to");
    return Look::kDone;
  }
  if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) return OpenDevice(info, access);
  Fail(S_ISDIR(info.st_mode) ? "it is a folder" : "it is neither a regular file nor a FIFO nor a character device");
  return Look::kDone;
}

FileSave::Look FileSave::LookWhereNothingIs() {
  struct stat entry {};
  if (fstatat(m_folder, m_name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISLNK(entry.st_mode)) return Look::kAgain;  // appeared meanwhile
    return CreateThroughLink() ? Look::kAgain : Look::kDone;
  }
  if (errno == ENOENT) {
    m_appendOnly = IsAppendOnly(m_folder);
    CreateTemporary(0666);
  } else {
    FailWithError("it cannot be reached", errno);
  }
  return Look::kDone;
}

bool FileSave::CreateThroughLink() {
  // A dangling link: its file is created through it, with the kernel's
  // rules for following links, and removed again should the save fail.
  // Opened for reading only, so that no watcher sees an empty file
  // written.
  const int fd = openat(m_folder, m_name.c_str(), O_RDONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return FailWithError("the file its link names cannot be created", errno);
  struct stat created {};
  if (fstat(fd, &created) == 0 && S_ISREG(created.st_mode) && created.st_size == 0) {
    int folder = fcntl(m_folder, F_DUPFD_CLOEXEC, 0);
    std::string name = m_name;
    if (folder >= 0 && FindEntryOf(created, &folder, &name)) {
      ForgetCreatedFile();
      m_createdFolder = folder;
      m_createdName = name;
      m_createdDevice = created.st_dev;
      m_createdInode = created.st_ino;
    } else if (folder >= 0) {
      close(folder);
    }
  }
  close(fd);
  return true;
}

FileSave::Look FileSave::ReplaceRegularFile(const struct stat& info, Access access) {
  if (info.st_nlink > 1) {
    Fail("it has other names (hard links), which only writing it in place would keep");
    return Look::kDone;
  }
  // The name the replacement takes: the file's own entry, also when the
  // path reached it through links.
  if (!FindEntryOf(info, &m_folder, &m_name)) return Look::kAgain;
  m_original = info;
  // The caller must be one who may write the file, as the file says: the
  // rename below would only ask the folder.
  if (!MayWriteTarget()) return Look::kDone;
  m_replaces = !IsCreatedFile(info);
  m_inPlace = m_replaces && IsMountRoot(m_target);
  m_appendOnly = IsAppendOnly(m_folder);
  if (m_appendOnly && !m_inPlace) {
    // Nothing there can be renamed: refused before anything is written.
    if (m_replaces) {
      Fail("its folder is append-only: files can be added there, never replaced");
      return Look::kDone;
    }
    // The empty file this save made through a dangling link cannot be
    // replaced either: it gets the content in place.
    m_inPlace = true;
  }
  if (m_inPlace && access != Access::kSeekableOnDisk) {
    GatherInMemory();
  } else {
    // Private until it has the original's owner and mode; the file made
    // through a link is replaced by a new file like any other.
    CreateTemporary(m_replaces ? 0600 : 0666);
  }
  return Look::kDone;
}

FileSave::Look FileSave::OpenDevice(const struct stat& info, Access access) {
  // Opened through the name again, as the look followed it: only the file
  // looked at is written.
  const int fd = openat(m_folder, m_name.c_str(), kDeviceOpenFlags);
  if (fd < 0) {
    const int error = errno;
    FailWithError(error == ENXIO ? "a FIFO without a reader" : "it cannot be opened for writing", error);
    return Look::kDone;
  }
  struct stat opened {};
  if (fstat(fd, &opened) != 0 || !SameFile(opened, info)) {
    close(fd);  // something else took the name: look again
    return Look::kAgain;
  }
  WriteToDevice(fd, access);
  return Look::kDone;
}

bool FileSave::UseFolderOf(const char* path) {
  std::string folder;
  SplitPath(path, &folder, &m_name);
  if (NamesAFolder(m_name)) return Fail("it names a folder");
  m_folder = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (m_folder < 0) return FailWithError("its folder cannot be opened", errno);
  return true;
}

bool FileSave::MayWriteTarget() {
  int error = faccessat(AT_FDCWD, DescriptorPath(m_target).c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
  // Without /proc the file's entry answers, once more checked to be the file.
  if (error == ENOENT) {
    struct stat entry {};
    error = faccessat(m_folder, m_name.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
    if (error == 0 &&
        (fstatat(m_folder, m_name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(entry, m_original)))
      error = ESTALE;
  }
  return error == 0 || FailWithError("the caller may not write it", error);
}

bool FileSave::CreateTemporary(mode_t mode) {
  int fd = OpenUnnamed(mode);
  if (fd >= 0) {
    // The stream closes its descriptor; this one names the file afterwards.
    m_unnamed = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (m_unnamed < 0) {
      CloseKeepingErrno(fd);
      return FailWithError("no descriptor", errno);
    }
  } else if (m_appendOnly) {
    // A named temporary file could be neither renamed nor removed there.
    return Fail("its folder is append-only and its file system makes no unnamed files");
  } else {
    fd = UnderTemporaryName(m_name, &m_temp, [this, mode](const std::string& name) {
      return openat(m_folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    });
    if (fd < 0) return FailWithError("its folder takes no new file", errno);
  }
  if (!OpenStream(fd, "w+b")) {
    CloseKeepingErrno(fd);
    return FailWithError("no stream", errno);
  }
  return true;
}

int FileSave::OpenUnnamed(mode_t mode) const {
  const int fd = openat(m_folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  // It is named through /proc later: a system without /proc gets a named
  // temporary file instead.
  struct stat own {
  }, seen{};
  if (fstat(fd, &own) == 0 && stat(DescriptorPath(fd).c_str(), &seen) == 0 && SameFile(own, seen)) return fd;
  close(fd);
  return -1;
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
  const WriteSignalsHeld signals;
  if (std::fwrite(data, 1, size, m_stream) == size) return true;
  return FailWithError("it cannot be written", errno);
}

bool FileSave::Seek(off_t offset, int whence, off_t* position) {
  if (m_stream == nullptr) return false;
  const WriteSignalsHeld signals;
  if (std::fflush(m_stream) != 0) return FailWithError("it cannot be written", errno);
  if (fseeko(m_stream, offset, whence) != 0) return FailWithError("the writer cannot seek in it", errno);
  *position = ftello(m_stream);
  return *position >= 0;
}

bool FileSave::Commit() {
  if (m_stream == nullptr) return false;
  const WriteSignalsHeld signals;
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
  if (ok && HasFileBeside()) {
    if (m_inPlace) {
      DropFileBeside();  // written over the target already
    } else {
      ok = GiveName();
    }
  }
  if (ok) {
    ForgetCreatedFile();  // it holds the content now
  } else {
    Discard();
  }
  return ok;
}

bool FileSave::KeepWhatTheFileHad(int fd) {
  // What the name holds now: another save may have replaced the file
  // looked at, and this one replaces what is there.
  int source = openat(m_folder, m_name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  struct stat original {};
  if (source < 0 || fstat(source, &original) != 0 || !S_ISREG(original.st_mode)) {
    if (source >= 0) close(source);
    source = -1;
    original = m_original;
  }
  const bool kept = TakeOver(fd, source >= 0 ? source : m_target, original);
  if (source >= 0) close(source);
  return kept;
}

bool FileSave::TakeOver(int fd, int source, const struct stat& original) {
  struct stat now {};
  if (fstat(fd, &now) != 0) return FailWithError("it cannot be looked at", errno);
  if ((now.st_uid != original.st_uid || now.st_gid != original.st_gid) &&
      fchown(fd, original.st_uid, original.st_gid) != 0)
    return FailWithError("its owner and group cannot be kept", errno);
  // After the owner: a change of owner drops a file capability.
  std::string problem;
  if (!CopyExtendedAttributes(source, fd, &problem)) return Fail(problem);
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

bool FileSave::GiveName() {
  if (m_unnamed < 0) return Rename();
  if (m_appendOnly) {
    // Nothing there can be renamed: the file takes its own name, where
    // nothing has taken it meanwhile.
    if (LinkUnnamed(m_name)) return true;
    return FailWithError("its folder is append-only and it cannot take its name", errno);
  }
  // A temporary name first, then the rename, so that watchers of the folder
  // see the file arrive as every save's file arrives.
  int renameError = 0;
  {
    const SignalsDeferred deferred;
    const int linked =
        UnderTemporaryName(m_name, &m_temp, [this](const std::string& name) { return LinkUnnamed(name) ? 0 : -1; });
    if (linked < 0) return FailWithError("it cannot take a name in its folder", errno);
    renameError = renameat(m_folder, m_temp.c_str(), m_folder, m_name.c_str()) == 0 ? 0 : errno;
  }
  return AfterRename(renameError);
}

bool FileSave::LinkUnnamed(const std::string& name) {
  return linkat(AT_FDCWD, DescriptorPath(m_unnamed).c_str(), m_folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool FileSave::Rename() {
  return AfterRename(renameat(m_folder, m_temp.c_str(), m_folder, m_name.c_str()) == 0 ? 0 : errno);
}

bool FileSave::AfterRename(int error) {
  if (error == 0) {
    m_temp.clear();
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
  if (error != EBUSY || !m_replaces) return FailWithError("it cannot take the file's name", error);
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

void FileSave::DropFileBeside() {
  if (m_unnamed >= 0) close(m_unnamed);
  m_unnamed = -1;
  if (!m_temp.empty()) unlinkat(m_folder, m_temp.c_str(), 0);
  m_temp.clear();
}

void FileSave::CloseLook() {
  const int error = errno;
  if (m_stream != nullptr) std::fclose(m_stream);
  m_stream = nullptr;
  if (m_device >= 0) close(m_device);
  m_device = -1;
  DropFileBeside();
  if (m_target >= 0) close(m_target);
  m_target = -1;
  if (m_folder >= 0) close(m_folder);
  m_folder = -1;
  m_replaces = m_inPlace = m_appendOnly = false;
  errno = error;
}

void FileSave::Discard() {
  CloseLook();
  // Only the empty file this save made, not one somebody wrote meanwhile.
  struct stat info {};
  if (m_createdFolder >= 0 && fstatat(m_createdFolder, m_createdName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      IsCreatedFile(info) && info.st_size == 0)
    unlinkat(m_createdFolder, m_createdName.c_str(), 0);
  ForgetCreatedFile();
}

bool FileSave::IsCreatedFile(const struct stat& info) const {
  return m_createdFolder >= 0 && info.st_dev == m_createdDevice && info.st_ino == m_createdInode;
}

void FileSave::ForgetCreatedFile() {
  if (m_createdFolder >= 0) close(m_createdFolder);
  m_createdFolder = -1;
  m_createdName.clear();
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
