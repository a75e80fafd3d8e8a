// Every saver of the library (image files, data files, the settings file)
// given every kind of path a user may name: what it answers, what becomes
// of the file that was there, of links, owner, mode and extended
// attributes, what a watcher of the folder sees, why a refusal says it
// refused, and that nothing is left beside them. Each call runs in a child
// process of its own, so that it can run as another user or under a
// file-size limit, and so that a call that hangs is ended and fails its
// case instead of the run. A recording under a file-size limit ends the
// file, not the process.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ZVCApi.h"
#include "device_fixture.h"
#include "pipeline/files/bmp_file.h"
#include "pipeline/corrections/colour_correction.h"
#include "pipeline/corrections/flat_field.h"
#include "pipeline/image_file_test_support.h"
#include "pipeline/files/jpeg_file.h"
#include "pipeline/files/pcd_file.h"
#include "pipeline/files/tiff_file.h"
#include "platform/private_profile.h"
#include "support/library_state.h"
#include "support/log.h"
#include "temporary_folders.h"

namespace {

using Bytes = std::vector<uint8_t>;
using zvc_test::TempFolder;

constexpr uid_t kUnprivileged = 65534;  // "nobody"
constexpr uid_t kAnotherUser = 4242;
constexpr mode_t kChildUmask = 022;
constexpr rlim_t kFileSizeLimit = 32;  // below every saver's output
constexpr int kCannotDropPrivileges = 100;
constexpr auto kWatchdog = std::chrono::seconds(120);  // ends a hang; no save takes that long
constexpr size_t kLongPath = 4085;                     // bytes: one a plain open() takes, less than PATH_MAX
constexpr int kRoundsAtOnce = 2000;                    // saves of each of two processes to one path

// How the child process that makes the call is set up.
enum class Child { kPlain, kUnprivileged, kFullDisk };

struct ChildResult {
  bool hung = false;
  int signal = 0;        // the signal that ended the child, if one did
  bool skipped = false;  // it could not drop its privileges
  int code = 0;          // the saver's answer
  std::string standardError;
  std::string log;     // the library's log in the child
  Bytes readFromFifo;  // what a reader of the FIFO got
};

// A child process that runs a call, its standard error going to a file and
// the library's log to a FIFO (which no file-size limit applies to) that
// the parent reads.
class ChildCall {
 public:
  // `fileSizeLimit` applies to kFullDisk, where SIGXFSZ keeps its default:
  // it ends the process unless the writer holds it.
  ChildCall(const std::function<int()>& call, Child how, int fifoReader = -1, rlim_t fileSizeLimit = kFileSizeLimit)
      : m_fifoReader(fifoReader) {
    const std::string errors = m_scratch.File("stderr");
    const std::string log = m_scratch.File("library.log");
    mkfifo(log.c_str(), 0600);
    m_logReader = open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    m_pid = fork();
    if (m_pid != 0) return;
    if (fifoReader >= 0) close(fifoReader);  // the readers are the parent
    close(m_logReader);
    const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd >= 0) dup2(fd, 2);
    zvc::Library().pUserCallLog = new zvc::CLog(log);
    umask(kChildUmask);
    if (how == Child::kUnprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kUnprivileged) != 0 || setuid(kUnprivileged) != 0))
      _exit(kCannotDropPrivileges);
    if (how == Child::kFullDisk) {
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    _exit(call() & 0xFF);
  }
  ~ChildCall() { close(m_logReader); }
  ChildCall(const ChildCall&) = delete;
  ChildCall& operator=(const ChildCall&) = delete;

  // Waits for the child at most kWatchdog, reading the FIFOs meanwhile.
  ChildResult Wait() {
    ChildResult result;
    if (m_pid < 0) {
      ADD_FAILURE() << "fork failed";
      return result;
    }
    Bytes log;
    auto drain = [&] {
      Drain(m_fifoReader, &result.readFromFifo);
      Drain(m_logReader, &log);
    };
    const auto deadline = std::chrono::steady_clock::now() + kWatchdog;
    int status = 0;
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
      drain();
      if (std::chrono::steady_clock::now() > deadline) {
        result.hung = true;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    drain();
    if (!result.hung && WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    if (!result.hung && WIFEXITED(status)) {
      result.skipped = WEXITSTATUS(status) == kCannotDropPrivileges;
      result.code = static_cast<int8_t>(WEXITSTATUS(status));
    }
    result.standardError = zvc_test::ReadText(m_scratch.File("stderr"));
    result.log.assign(log.begin(), log.end());
    return result;
  }

 private:
  static void Drain(int fd, Bytes* into) {
    uint8_t buffer[4096];
    ssize_t n;
    while (fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0) into->insert(into->end(), buffer, buffer + n);
  }

  TempFolder m_scratch;
  int m_fifoReader;
  int m_logReader = -1;
  pid_t m_pid = -1;
};

// The owner, group and mode of a file.
struct Attributes {
  uid_t uid;
  gid_t gid;
  mode_t mode;
  bool operator==(const Attributes& o) const { return uid == o.uid && gid == o.gid && mode == o.mode; }
};

std::optional<Attributes> AttributesOf(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return std::nullopt;
  return Attributes{info.st_uid, info.st_gid, static_cast<mode_t>(info.st_mode & 07777)};
}

std::string DescribeAttributes(const std::optional<Attributes>& a) {
  if (!a) return "no file";
  std::ostringstream text;
  text << "owner " << a->uid << ":" << a->gid << ", mode " << std::oct << a->mode;
  return text.str();
}

// Every extended attribute of a file and its value (its access list too).
using ExtendedAttributes = std::map<std::string, Bytes>;

ExtendedAttributes ExtendedAttributesOf(const std::string& path) {
  ExtendedAttributes attributes;
  char names[4096];
  const ssize_t n = llistxattr(path.c_str(), names, sizeof names);
  for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
    Bytes value(4096);
    const ssize_t size = lgetxattr(path.c_str(), names + at, value.data(), value.size());
    value.resize(size < 0 ? 0 : static_cast<size_t>(size));
    attributes[names + at] = value;
  }
  return attributes;
}

std::string DescribeExtendedAttributes(const ExtendedAttributes& attributes) {
  std::string text;
  for (const auto& [name, value] : attributes) text += name + " (" + std::to_string(value.size()) + " bytes) ";
  return text.empty() ? "none" : text;
}

// A POSIX access list as the kernel keeps it in "system.posix_acl_access".
struct AccessEntry {
  uint16_t tag;
  uint16_t permissions;
  uint32_t id;
};
constexpr uint16_t kOwnerEntry = 0x01, kUserEntry = 0x02, kGroupEntry = 0x04, kMaskEntry = 0x10, kOtherEntry = 0x20;
constexpr uint32_t kNoId = 0xFFFFFFFF;

Bytes AccessListBytes(std::initializer_list<AccessEntry> entries) {
  Bytes bytes;
  auto put = [&](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  put(2, 4);  // version
  for (const AccessEntry& e : entries) {
    put(e.tag, 2);
    put(e.permissions, 2);
    put(e.id, 4);
  }
  return bytes;
}

// A file capability (version 2): only a process that may grant
// capabilities may set one.
Bytes FileCapabilityBytes() {
  Bytes bytes(20, 0);
  bytes[3] = 0x02;  // revision 2
  bytes[5] = 0x04;  // CAP_NET_BIND_SERVICE (bit 10) permitted
  return bytes;
}

std::string LinkTarget(const std::string& path) {
  char text[4096];
  const ssize_t n = readlink(path.c_str(), text, sizeof text);
  return n < 0 ? std::string() : std::string(text, static_cast<size_t>(n));
}

// A file as the tests leave it: its content, owner, group and mode.
void MakeFile(const std::string& path, const Bytes& content, mode_t mode, uid_t uid = geteuid(),
              gid_t gid = getegid()) {
  zvc_test::WriteBytes(path, content);
  EXPECT_EQ(chown(path.c_str(), uid, gid), 0);
  EXPECT_EQ(chmod(path.c_str(), mode), 0);
}

// The events a watcher of a folder gets: IN_CLOSE_WRITE (the usual trigger
// of hot-folder pipelines) and IN_MOVED_TO, with the names they name.
class FolderWatch {
 public:
  explicit FolderWatch(const std::string& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(m_fd, 0);
    EXPECT_GE(inotify_add_watch(m_fd, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO), 0);
  }
  ~FolderWatch() { close(m_fd); }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // The names of the events of this kind so far.
  std::vector<std::string> Names(uint32_t kind) {
    char buffer[65536] __attribute__((aligned(__alignof__(inotify_event))));
    ssize_t n;
    while ((n = read(m_fd, buffer, sizeof buffer)) > 0) {
      for (char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        m_events.emplace_back(event->mask, event->len > 0 ? event->name : "");
        at += sizeof(inotify_event) + event->len;
      }
    }
    std::vector<std::string> names;
    for (const auto& [mask, name] : m_events)
      if ((mask & kind) != 0) names.push_back(name);
    return names;
  }

 private:
  int m_fd;
  std::vector<std::pair<uint32_t, std::string>> m_events;
};

// A file bind-mounted over another, as containers mount configuration
// files; unmounted again when it ends.
class BindMount {
 public:
  BindMount(const std::string& source, const std::string& target) : m_target(target) {
    if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0) {
      m_mounted = true;
    } else {
      m_error = std::strerror(errno);
    }
  }
  ~BindMount() {
    if (m_mounted) umount2(m_target.c_str(), MNT_DETACH);
  }
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;
  bool Mounted() const { return m_mounted; }
  const std::string& Error() const { return m_error; }

 private:
  std::string m_target;
  bool m_mounted = false;
  std::string m_error;
};

// A folder whose entries may be added but never renamed or removed
// (chattr +a) while this lives; only root can make one, on a file system
// that keeps the flag (ext4, XFS, Btrfs).
class AppendOnlyFolder {
 public:
  explicit AppendOnlyFolder(const std::string& folder) : m_folder(folder) { m_error = SetFlag(true); }
  ~AppendOnlyFolder() {
    if (m_error.empty()) SetFlag(false);
  }
  AppendOnlyFolder(const AppendOnlyFolder&) = delete;
  AppendOnlyFolder& operator=(const AppendOnlyFolder&) = delete;
  // Why the folder could not be made append-only; empty when it is.
  const std::string& Error() const { return m_error; }

 private:
  std::string SetFlag(bool on) const {
    const int fd = open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    std::string error;
    if (fd < 0 || ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
      error = std::strerror(errno);
    } else {
      flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
      if (ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) error = std::strerror(errno);
    }
    if (fd >= 0) close(fd);
    return error;
  }

  std::string m_folder;
  std::string m_error;
};

struct Saver {
  const char* name;
  // Saves content `variant` (0 or 1) to the path.
  std::function<int(const char* path, int variant)> save;
  // Rewrites what is there (the settings file): it reads the file first, so
  // a FIFO is refused even with a reader, and it keeps a lock file beside
  // the name it is given. It writes no line to the library's log.
  bool rewrites = false;
};

// The kinds of path. Each makes its scene in a folder and says what the
// saver is given, which file holds the content, and what must hold after.
enum class Outcome { kSaved, kRefused };

struct Scene {
  std::string path;                                        // what the saver is given
  std::string file;                                        // the file whose content counts
  std::optional<Bytes> old;                                // its content before, if any
  std::optional<Attributes> attributes;                    // its owner and mode before
  std::vector<std::pair<std::string, std::string>> links;  // links and their targets, to stay
  std::vector<std::string> otherNames;                     // hard links that keep the old content
  std::vector<std::string> entries;                        // the folder's entries after
  int fifoReader = -1;
  std::shared_ptr<FolderWatch> watch{};            // a watcher of the file's folder
  std::shared_ptr<BindMount> mount{};              // the file is a mount point
  std::string skip{};                              // why the scene cannot be made here
  std::shared_ptr<AppendOnlyFolder> appendOnly{};  // the folder is append-only until the end
};

struct Row {
  const char* name;
  Child child;
  Outcome outcome;
  std::function<Scene(const TempFolder&, const Bytes& old)> make;
  // Whether a saver that rewrites what is there saves here too.
  bool rewriterSaves = true;
  // The scene can only be made by root.
  bool needsRoot = false;
  // What a refusal's line in the library's log says.
  const char* reason = nullptr;
  // Two processes save to the path at once, kRoundsAtOnce times each (a
  // replacement flushes, so a disk makes this row take some seconds).
  bool twoAtOnce = false;
};

const Attributes kNewFile{geteuid(), getegid(), 0666 & ~kChildUmask};

// "out", a regular file holding `old`, is given to the saver.
Scene PlainFile(const TempFolder& f, const Bytes& old, mode_t mode, uid_t uid = geteuid(), gid_t gid = getegid()) {
  MakeFile(f.File("out"), old, mode, uid, gid);
  return Scene{f.File("out"), f.File("out"), old, AttributesOf(f.File("out")), {}, {}, {"out"}};
}

// "out", where nothing is, is given to the saver.
Scene NothingThere(const TempFolder& f, const Bytes&) {
  return Scene{f.File("out"), f.File("out"), std::nullopt, std::nullopt, {}, {}, {"out"}};
}

// "out", a regular file holding `old` that is also named "other".
Scene HardLinkedFile(const TempFolder& f, const Bytes& old) {
  Scene scene = PlainFile(f, old, 0644);
  link(f.File("out").c_str(), f.File("other").c_str());
  scene.otherNames = {f.File("other")};
  scene.entries = {"out", "other"};
  return scene;
}

// "link", a link to "target", a regular file holding `old`, is given to the saver.
Scene LinkToAFile(const TempFolder& f, const Bytes& old, mode_t mode) {
  MakeFile(f.File("target"), old, mode);
  symlink("target", f.File("link").c_str());
  return Scene{
      f.File("link"),    f.File("target"), old, AttributesOf(f.File("target")), {{f.File("link"), "target"}}, {},
      {"link", "target"}};
}

// "link", a link to "target", where nothing is, is given to the saver.
Scene DanglingLink(const TempFolder& f, const Bytes&) {
  symlink("target", f.File("link").c_str());
  return Scene{f.File("link"),    f.File("target"), std::nullopt, std::nullopt, {{f.File("link"), "target"}}, {},
               {"link", "target"}};
}

// A file of `old` at a path of exactly kLongPath bytes, folders of long
// names leading to it.
Scene FileAtALongPath(const TempFolder& f, const Bytes& old) {
  const std::string name = "/out";
  const size_t folderBytes = kLongPath - name.size();
  std::string folder = f.Path();
  while (folderBytes - folder.size() > 256) {
    folder += "/" + std::string(250, 'd');
    mkdir(folder.c_str(), 0755);
  }
  folder += "/" + std::string(folderBytes - folder.size() - 1, 'e');
  mkdir(folder.c_str(), 0755);
  const std::string path = folder + name;
  EXPECT_EQ(path.size(), kLongPath);
  MakeFile(path, old, 0640);
  const std::string top = path.substr(f.Path().size() + 1, path.find('/', f.Path().size() + 1) - f.Path().size() - 1);
  return Scene{path, path, old, AttributesOf(path), {}, {}, {top}};
}

// The scene with its folder made append-only, or skipped where it cannot be.
Scene InAnAppendOnlyFolder(Scene scene, const TempFolder& f) {
  scene.appendOnly = std::make_shared<AppendOnlyFolder>(f.Path());
  if (!scene.appendOnly->Error().empty())
    scene.skip = "a folder cannot be made append-only here: " + scene.appendOnly->Error();
  return scene;
}

std::vector<Row> Rows() {
  const bool root = geteuid() == 0;
  return {
      {"NewPath", Child::kPlain, Outcome::kSaved, &NothingThere},
      {"ExistingFile", Child::kPlain, Outcome::kSaved,
       [root](const TempFolder& f, const Bytes& old) {
         // Root saves another user's file: it stays theirs.
         return PlainFile(f, old, 0640, root ? kAnotherUser : geteuid(), root ? 4243 : getegid());
       }},
      // The file's own access list (a named user may write it, its group
      // only read it) and an attribute of the user's stay with it; the
      // save runs as the file's owner.
      {"AttributesAndAccessList", Child::kUnprivileged, Outcome::kSaved,
       [root](const TempFolder& f, const Bytes& old) {
         chmod(f.Path().c_str(), 0777);
         Scene scene = PlainFile(f, old, 0660, root ? kUnprivileged : geteuid(), root ? kUnprivileged : getegid());
         const Bytes list = AccessListBytes({{kOwnerEntry, 6, kNoId},
                                             {kUserEntry, 6, kAnotherUser},
                                             {kGroupEntry, 4, kNoId},
                                             {kMaskEntry, 6, kNoId},
                                             {kOtherEntry, 0, kNoId}});
         const std::string origin = "camera 17";
         if (setxattr(scene.file.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0 ||
             setxattr(scene.file.c_str(), "user.origin", origin.data(), origin.size(), 0) != 0)
           scene.skip =
               std::string("the file system keeps no access lists or user attributes: ") + std::strerror(errno);
         scene.attributes = AttributesOf(scene.file);
         return scene;
       }},
      // The replacement could not take an attribute of the file (a file
      // capability, which only a process that may grant them can set).
      {"AttributeThatCannotBeKept", Child::kUnprivileged, Outcome::kRefused,
       [](const TempFolder& f, const Bytes& old) {
         chmod(f.Path().c_str(), 0777);
         Scene scene = PlainFile(f, old, 0644, kUnprivileged, kUnprivileged);
         const Bytes capability = FileCapabilityBytes();
         if (setxattr(scene.file.c_str(), "security.capability", capability.data(), capability.size(), 0) != 0)
           scene.skip = std::string("no file capability can be set here: ") + std::strerror(errno);
         return scene;
       },
       true, true, "\"security.capability\" cannot be kept"},
      {"SymlinkToAFile", Child::kPlain, Outcome::kSaved,
       [](const TempFolder& f, const Bytes& old) { return LinkToAFile(f, old, 0604); }},
      {"HardLinkedFile", Child::kPlain, Outcome::kRefused, &HardLinkedFile, true, false, "hard links"},
      // Read-only to the caller: as root the call runs as another user, in
      // a folder that user may write (so a rename could replace the file).
      {"ReadOnlyFile", Child::kUnprivileged, Outcome::kRefused,
       [](const TempFolder& f, const Bytes& old) {
         chmod(f.Path().c_str(), 0777);
         return PlainFile(f, old, 0444);
       },
       true, false, "may not write it"},
      // The caller's own file in a folder it may not add to.
      {"ReadOnlyFolder", Child::kUnprivileged, Outcome::kRefused,
       [root](const TempFolder& f, const Bytes& old) {
         Scene scene = PlainFile(f, old, 0644, root ? kUnprivileged : geteuid(), root ? kUnprivileged : getegid());
         chmod(f.Path().c_str(), 0555);
         return scene;
       },
       true, false, "its folder takes no new file"},
      // The caller may write the file but could not give its replacement
      // the file's group (as root: the call runs as the file's owner).
      {"FileOfAnotherGroup", Child::kUnprivileged, Outcome::kRefused,
       [](const TempFolder& f, const Bytes& old) {
         chmod(f.Path().c_str(), 0777);
         return PlainFile(f, old, 0664, kUnprivileged, 0);
       },
       true, true, "owner and group cannot be kept"},
      {"DanglingLink", Child::kPlain, Outcome::kSaved, &DanglingLink},
      {"LinkLoop", Child::kPlain, Outcome::kRefused,
       [](const TempFolder& f, const Bytes&) {
         symlink("b", f.File("a").c_str());
         symlink("a", f.File("b").c_str());
         return Scene{f.File("a"), "",        std::nullopt, std::nullopt, {{f.File("a"), "b"}, {f.File("b"), "a"}},
                      {},          {"a", "b"}};
       },
       true, false, "symbolic links"},
      {"FifoWithoutReader", Child::kPlain, Outcome::kRefused,
       [](const TempFolder& f, const Bytes&) {
         mkfifo(f.File("fifo").c_str(), 0600);
         return Scene{f.File("fifo"), "", std::nullopt, std::nullopt, {}, {}, {"fifo"}};
       },
       true, false, "without a reader"},
      // Writing images into a pipe may be what the caller wants.
      {"FifoWithReader", Child::kPlain, Outcome::kSaved,
       [](const TempFolder& f, const Bytes&) {
         mkfifo(f.File("fifo").c_str(), 0600);
         Scene scene{f.File("fifo"), "", std::nullopt, std::nullopt, {}, {}, {"fifo"}};
         scene.fifoReader = open(f.File("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
         return scene;
       },
       false},
      {"FullDisk", Child::kFullDisk, Outcome::kRefused,
       [](const TempFolder& f, const Bytes& old) { return PlainFile(f, old, 0640); }, true, false, "File too large"},
      // The link stays, and so does the file it names, whole.
      {"FullDiskThroughALink", Child::kFullDisk, Outcome::kRefused,
       [](const TempFolder& f, const Bytes& old) { return LinkToAFile(f, old, 0640); }, true, false, "File too large"},
      // A hot-folder pipeline's watcher: the old content is never reported
      // as a finished file; the new one arrives by a rename.
      {"WatchedFolder", Child::kPlain, Outcome::kSaved,
       [](const TempFolder& f, const Bytes& old) {
         Scene scene = PlainFile(f, old, 0644);
         scene.watch = std::make_shared<FolderWatch>(f.Path());
         return scene;
       }},
      {"LongPath", Child::kPlain, Outcome::kSaved, &FileAtALongPath},
      // A configuration file mounted into a container: no rename can
      // replace it, so it is written in place.
      {"BindMountedFile", Child::kPlain, Outcome::kSaved,
       [](const TempFolder& f, const Bytes& old) {
         MakeFile(f.File("mounted"), old, 0640);
         MakeFile(f.File("out"), {}, 0600);
         Scene scene{f.File("out"), f.File("out"), old, AttributesOf(f.File("mounted")), {}, {}, {"mounted", "out"}};
         scene.mount = std::make_shared<BindMount>(f.File("mounted"), f.File("out"));
         if (!scene.mount->Mounted()) scene.skip = "a file cannot be bind-mounted here: " + scene.mount->Error();
         return scene;
       },
       true, true},
      // A folder that takes new entries but lets none be renamed or removed
      // (an audit trail): a new file is made there; a file there, which no
      // rename could replace, is refused before anything is written.
      {"NewFileInAppendOnlyFolder", Child::kPlain, Outcome::kSaved,
       [](const TempFolder& f, const Bytes& old) { return InAnAppendOnlyFolder(NothingThere(f, old), f); }, true, true},
      {"FileInAppendOnlyFolder", Child::kPlain, Outcome::kRefused,
       [](const TempFolder& f, const Bytes& old) { return InAnAppendOnlyFolder(PlainFile(f, old, 0644), f); }, true,
       true, "append-only"},
      // The file a dangling link names is made there, and then written in
      // place: no rename could put the content in its place.
      {"DanglingLinkInAppendOnlyFolder", Child::kPlain, Outcome::kSaved,
       [](const TempFolder& f, const Bytes& old) { return InAnAppendOnlyFolder(DanglingLink(f, old), f); }, true, true},
      // Two processes save to one file, again and again: each save answers
      // 1 and the file always holds one of them whole.
      {"TwoSavesAtOnce", Child::kPlain, Outcome::kSaved,
       [](const TempFolder& f, const Bytes& old) { return PlainFile(f, old, 0644); }, true, false, nullptr, true},
  };
}

// What `saver` writes over a regular file holding `old` (or where there is
// none), saved here in the test's own process.
Bytes NewContent(const Saver& saver, const std::optional<Bytes>& old, int variant) {
  TempFolder folder;
  const std::string path = folder.File("reference");
  if (old) zvc_test::WriteBytes(path, *old);
  EXPECT_EQ(saver.save(path.c_str(), variant), RET_SUCCESS) << saver.name;
  return zvc_test::ReadBytes(path);
}

// The savers with the contents they save: two of each, so that two saves
// at once can be told apart.
class SaverSet {
 public:
  explicit SaverSet(zvc::CDevice* device) {
    for (int v = 0; v < 2; ++v) {
      m_pixels[v].resize(16 * 16 * 3);
      for (size_t i = 0; i < m_pixels[v].size(); ++i) m_pixels[v][i] = static_cast<uint8_t>(i * 7 + v * 90);
      m_coordinates[v].assign(16, 1.25f + static_cast<float>(v));
      EXPECT_EQ(m_colour[v].ColorCorrectSet(zvc::ColourCorrection::kEqualise, 170 + v, 181, 192), RET_SUCCESS);
      zvc::FieldOfView window;
      window.nColSize = window.nWidth = 2;
      window.nRowSize = window.nHeight = 2;
      window.ulTotalPixels = window.ulTotalBytes = 4;
      m_flat[v] = std::make_unique<zvc::FlatField>(window);
      m_flat[v]->SetFieldOfView(window);
      m_flat[v]->SetFlatFrame({110, 60, static_cast<uint8_t>(10 + v), 5});
      m_flat[v]->SetDarkFrame({10, 10, 10, 10});
      m_value[v] = std::string(100, static_cast<char>('v' + v));
    }
    m_savers = {
        {"BMP", [this](const char* p, int v) { return zvc::SaveBmpFile(m_pixels[v].data(), 16, 16, 24, p); }},
        {"JPEG", [this](const char* p, int v) { return zvc::SaveJpegFile(m_pixels[v].data(), 16, 16, 24, 90, p); }},
        {"TIFF", [this](const char* p, int v) { return zvc::SaveTiffFile(m_pixels[v].data(), 16, 16, 8, 3, p); }},
        {"PCD",
         [this](const char* p, int v) {
           float* c = m_coordinates[v].data();
           return zvc::SavePcdFile(4, 4, c, c, c, p);
         }},
        {"parameter file", [device](const char* p, int) { return device->SaveParamToFile(p); }},
        {"colour-correct table", [this](const char* p, int v) { return m_colour[v].ColorCorrectTableSave(p, 64); }},
        {"flat field", [this](const char* p, int v) { return m_flat[v]->SaveFlatFieldCorrection(p); }},
        {"settings file",
         [this](const char* p, int v) {
           return zvc::platform::WritePrivateProfileString("Test", "Key", m_value[v].c_str(), p) ? RET_SUCCESS
                                                                                                 : RET_FAIL;
         },
         true},
    };
  }
  const std::vector<Saver>& Savers() const { return m_savers; }

 private:
  std::vector<uint8_t> m_pixels[2];
  std::vector<float> m_coordinates[2];
  zvc::ColourCorrection m_colour[2];
  std::unique_ptr<zvc::FlatField> m_flat[2];
  std::string m_value[2];
  std::vector<Saver> m_savers;
};

class FileSaveRules : public DeviceTest, public ::testing::WithParamInterface<Row> {};

TEST_P(FileSaveRules, EverySaverFollowsThem) {
  const Row& row = GetParam();
  if (row.needsRoot && geteuid() != 0) GTEST_SKIP() << "only root can make this scene";
  zvc::CDevice* device = Build(0, 64);
  ASSERT_NE(device, nullptr);
  const SaverSet set(device);
  // Something every saver can rewrite: a settings file too.
  const std::string oldText = "[Old]\r\nKept=1\r\n";
  const Bytes old(oldText.begin(), oldText.end());

  for (const Saver& saver : set.Savers()) {
    SCOPED_TRACE(std::string(saver.name) + " to " + row.name);
    TempFolder folder(zvc_test::TemporaryRoot());
    const Scene scene = row.make(folder, old);
    if (!scene.skip.empty()) GTEST_SKIP() << scene.skip;
    const bool saves = row.outcome == Outcome::kSaved && (row.rewriterSaves || !saver.rewrites);
    const Bytes expected = saves ? NewContent(saver, scene.old, 0) : Bytes{};
    const ExtendedAttributes extendedBefore =
        scene.file.empty() ? ExtendedAttributes{} : ExtendedAttributesOf(scene.file);

    std::vector<ChildResult> results;
    if (row.twoAtOnce) {
      auto rounds = [&](int variant) -> int {
        for (int i = 0; i < kRoundsAtOnce; ++i) {
          const int code = saver.save(scene.path.c_str(), variant);
          if (code != RET_SUCCESS) return code;
        }
        return RET_SUCCESS;
      };
      ChildCall first([&] { return rounds(0); }, row.child), second([&] { return rounds(1); }, row.child);
      results = {first.Wait(), second.Wait()};
    } else {
      ChildCall call([&] { return saver.save(scene.path.c_str(), 0); }, row.child, scene.fifoReader);
      results = {call.Wait()};
    }
    if (scene.fifoReader >= 0) close(scene.fifoReader);
    if (results[0].skipped) {
      std::cout << "[  SKIPPED ] " << saver.name << " to " << row.name << ": cannot drop privileges\n";
      continue;
    }
    for (const ChildResult& result : results) {
      if (result.hung || result.signal != 0) {
        ADD_FAILURE() << (result.hung ? "no answer within the watchdog's time"
                                      : "ended by signal " + std::to_string(result.signal));
        continue;
      }
      EXPECT_EQ(result.code, saves ? RET_SUCCESS : RET_FAIL);
      EXPECT_EQ(result.standardError, "");
      if (!saves && row.reason != nullptr && !saver.rewrites) {
        EXPECT_NE(result.log.find(row.reason), std::string::npos) << "the log says: " << result.log;
      }
    }

    if (!scene.file.empty()) {
      const std::optional<Attributes> after = AttributesOf(scene.file);
      if (saves) {
        const Bytes content = zvc_test::ReadBytes(scene.file);
        if (row.twoAtOnce) {
          EXPECT_TRUE(content == expected || content == NewContent(saver, scene.old, 1)) << "not one save whole";
        } else {
          EXPECT_EQ(content, expected);
        }
        EXPECT_TRUE(after && *after == scene.attributes.value_or(kNewFile)) << DescribeAttributes(after);
      } else if (scene.old) {
        EXPECT_EQ(zvc_test::ReadBytes(scene.file), *scene.old);
        EXPECT_TRUE(after && *after == *scene.attributes) << DescribeAttributes(after);
      }
      if (scene.old) {
        const ExtendedAttributes extendedAfter = ExtendedAttributesOf(scene.file);
        EXPECT_TRUE(extendedAfter == extendedBefore) << "before: " << DescribeExtendedAttributes(extendedBefore)
                                                     << "; after: " << DescribeExtendedAttributes(extendedAfter);
      }
    }
    if (scene.fifoReader >= 0) {
      EXPECT_EQ(results[0].readFromFifo, expected);
    }
    if (scene.watch) {
      const std::vector<std::string> closed = scene.watch->Names(IN_CLOSE_WRITE);
      EXPECT_EQ(std::count(closed.begin(), closed.end(), "out"), 0) << "a watcher saw \"out\" closed after writing";
      const std::vector<std::string> moved = scene.watch->Names(IN_MOVED_TO);
      EXPECT_EQ(std::count(moved.begin(), moved.end(), "out"), 1) << "the new file did not arrive by a rename";
    }
    for (const auto& [link, target] : scene.links) {
      struct stat info {};
      EXPECT_TRUE(lstat(link.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) << link << " is no longer a link";
      EXPECT_EQ(LinkTarget(link), target);
    }
    for (const std::string& name : scene.otherNames) {
      EXPECT_EQ(zvc_test::ReadBytes(name), old) << name;
      struct stat a {
      }, b{};
      EXPECT_TRUE(stat(name.c_str(), &a) == 0 && stat(scene.file.c_str(), &b) == 0 && a.st_ino == b.st_ino &&
                  a.st_nlink == 2)
          << "the names no longer share one file";
    }
    if (row.name == std::string("FifoWithoutReader") || row.name == std::string("FifoWithReader")) {
      struct stat info {};
      EXPECT_TRUE(lstat(scene.path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
    }
    // Nothing beside them (the settings file's lock file stays, by design).
    chmod(folder.Path().c_str(), 0755);
    std::vector<std::string> entries;
    for (const std::string& name : folder.Entries()) {
      if (!(saver.rewrites && name.size() > 5 && name.compare(name.size() - 5, 5, ".lock") == 0))
        entries.push_back(name);
    }
    std::sort(entries.begin(), entries.end());
    std::vector<std::string> expectedEntries = scene.entries;
    std::sort(expectedEntries.begin(), expectedEntries.end());
    EXPECT_EQ(entries, expectedEntries);
  }
}

INSTANTIATE_TEST_SUITE_P(KindsOfPath, FileSaveRules, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

class FileSavers : public DeviceTest {};

// The library's log under a file-size limit, as a save that fails there
// writes why: the lines past the limit are lost, never the process.
TEST_F(FileSavers, LogLinesPastAFileSizeLimitAreLostNotTheProcess) {
  TempFolder folder;
  const std::string log = folder.File("library.log");
  constexpr rlim_t kLimit = 256;
  ChildCall call(
      [&] {
        zvc::LibraryState& library = zvc::Library();
        delete library.pUserCallLog;
        library.pUserCallLog = new zvc::CLog(log);
        library.pUserCallLog->SetThreshold(0);
        const std::vector<uint8_t> pixels(64 * 64 * 3, 0x40);
        const int saved = zvc::SaveJpegFile(pixels.data(), 64, 64, 24, 90, folder.File("a.jpg").c_str());
        for (int i = 0; i < 20; ++i) zvc::ZVCLOG_Print(library.pUserCallLog, 9, "ZVCAPI:: line %d of the log", i);
        return saved;
      },
      Child::kFullDisk, -1, kLimit);
  const ChildResult result = call.Wait();
  ASSERT_FALSE(result.hung);
  ASSERT_EQ(result.signal, 0) << "the process was ended by a signal";
  EXPECT_EQ(result.code, RET_FAIL);
  EXPECT_EQ(std::filesystem::file_size(log), kLimit);
  EXPECT_NE(zvc_test::ReadText(log).find("file not saved: it cannot be written: File too large"), std::string::npos);
}

// A recording of the application's frames into a file that reaches the
// process's file-size limit: the frames past it are refused (-8), the
// process goes on, and the stop, which cannot complete the file, answers
// -8 and leaves nothing behind.
TEST_F(FileSavers, ARecordingUnderAFileSizeLimitFailsNotTheProcessAndLeavesNothing) {
  zvc::CDevice* device = Build(0, 64);
  ASSERT_NE(device, nullptr);
  TempFolder folder, config;
  const std::string path = folder.File("recording.avi");
  constexpr int kWidth = 320, kHeight = 240;  // frames beyond libav's write buffer go to the file at once
  constexpr rlim_t kLimit = 1 << 20;
  constexpr int kSaw1 = 1, kSaw8 = 2, kStopFailed = 4;
  ChildCall call(
      [&] {
        setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
        zvc::AviRecorder& recorder = device->Recorder();
        if (recorder.RecordStartExEx(true, 25.0f, kWidth, kHeight, 24, path.c_str(), false) != RET_SUCCESS) return 0;
        const std::vector<uint8_t> frame(kWidth * kHeight * 3, 0x5A);
        int seen = 0;
        for (int i = 0; i < 12; ++i) {
          const int code = recorder.RecordAddOneFrame(frame.data(), i, kWidth, kHeight, 24);
          seen |= code == RET_SUCCESS ? kSaw1 : code == RET_FAIL ? kSaw8 : 0;
        }
        if (recorder.RecordStop() == RET_FAIL && !recorder.IsRecording()) seen |= kStopFailed;
        return seen;
      },
      Child::kFullDisk, -1, kLimit);
  const ChildResult result = call.Wait();
  ASSERT_FALSE(result.hung);
  ASSERT_EQ(result.signal, 0) << "the process was ended by a signal";
  EXPECT_EQ(result.code, kSaw1 | kSaw8 | kStopFailed);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{});
}

// A recording started over every kind of path a user may name, and taken
// three ways: a start that fails (Motion JPEG cannot take a picture 70000
// pixels wide), a whole recording, and a start under a file-size limit of
// 100 bytes, which the file's headers pass. Only a whole recording changes
// anything: a file, the file a link names, or a new file gets it (by the
// saver's rules: a file with other names, or one in an append-only folder,
// is refused), with the owner and mode the file had; otherwise every name
// keeps its bytes, links stay, and nothing is left beside them.
TEST_F(FileSavers, RecordingsFollowTheSaveRules) {
  zvc::CDevice* device = Build(0, 64);
  ASSERT_NE(device, nullptr);
  enum class Take { kFailedStart, kWhole, kFileSizeLimit };
  struct Kind {
    const char* name;
    std::function<Scene(const TempFolder&, const Bytes&)> make;
    bool recordable;  // a whole recording goes there
  };
  const Kind kinds[] = {
      {"new file", &NothingThere, true},
      {"existing file", [](const TempFolder& f, const Bytes& old) { return PlainFile(f, old, 0640); }, true},
      {"hard-linked file", &HardLinkedFile, false},
      {"symbolic link", [](const TempFolder& f, const Bytes& old) { return LinkToAFile(f, old, 0604); }, true},
      {"new file in an append-only folder",
       [](const TempFolder& f, const Bytes& old) { return InAnAppendOnlyFolder(NothingThere(f, old), f); }, true},
      {"existing file in an append-only folder",
       [](const TempFolder& f, const Bytes& old) { return InAnAppendOnlyFolder(PlainFile(f, old, 0640), f); }, false},
  };
  const std::string oldText = "an earlier recording";
  const Bytes old(oldText.begin(), oldText.end());
  constexpr int kFrames = 3;

  for (const Kind& kind : kinds) {
    for (const Take take : {Take::kFailedStart, Take::kWhole, Take::kFileSizeLimit}) {
      SCOPED_TRACE(std::string(kind.name) + (take == Take::kFailedStart ? ", failed start"
                                             : take == Take::kWhole     ? ", whole recording"
                                                                        : ", file-size limit"));
      TempFolder folder, config;
      if (take == Take::kFailedStart) {
        std::filesystem::create_directories(config.File("zvcapi"));
        std::ofstream(config.File("zvcapi/user.reg"))
            << "[SOFTWARE\\Quorvane\\ZVCAPI\\Compossor]\n\"fccHandler\"=dword:47504A4D\n";  // "MJPG"
      }
      const Scene scene = kind.make(folder, old);
      if (!scene.skip.empty()) {
        std::cout << "[  SKIPPED ] " << kind.name << ": " << scene.skip << "\n";
        continue;
      }
      const int width = take == Take::kFailedStart ? 70000 : 8, height = take == Take::kFailedStart ? 1 : 4;
      ChildCall call(
          [&] {
            setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
            zvc::AviRecorder& recorder = device->Recorder();
            const int start = recorder.RecordStartExEx(true, 25.0f, width, height, 24, scene.path.c_str(), false);
            if (start != RET_SUCCESS) return start;
            const std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 3, 0x5A);
            for (int i = 0; i < kFrames; ++i) {
              if (recorder.RecordAddOneFrame(frame.data(), i, width, height, 24) != RET_SUCCESS) return 100;
            }
            return recorder.RecordStop();
          },
          take == Take::kFileSizeLimit ? Child::kFullDisk : Child::kPlain, -1, 100);
      const ChildResult result = call.Wait();
      ASSERT_FALSE(result.hung);
      ASSERT_EQ(result.signal, 0) << "the process was ended by a signal";
      const bool recorded = take == Take::kWhole && kind.recordable;
      EXPECT_EQ(result.code, recorded ? RET_SUCCESS : RET_FAIL);

      const Bytes content = zvc_test::ReadBytes(scene.file);
      if (recorded) {
        ASSERT_GT(content.size(), static_cast<size_t>(kFrames * width * height * 3));
        EXPECT_EQ(std::string(content.begin(), content.begin() + 4), "RIFF");
        EXPECT_EQ(std::string(content.begin() + 8, content.begin() + 12), "AVI ");
        EXPECT_EQ(AttributesOf(scene.file), scene.attributes.value_or(kNewFile))
            << DescribeAttributes(AttributesOf(scene.file));
      } else if (scene.old) {
        EXPECT_EQ(content, *scene.old);
        EXPECT_EQ(AttributesOf(scene.file), scene.attributes) << DescribeAttributes(AttributesOf(scene.file));
      } else {
        EXPECT_FALSE(std::filesystem::exists(scene.file));
      }
      for (const std::string& name : scene.otherNames) EXPECT_EQ(zvc_test::ReadBytes(name), old) << name;
      for (const auto& [link, target] : scene.links) EXPECT_EQ(LinkTarget(link), target) << link;
      std::vector<std::string> entries = folder.Entries(), expected = scene.entries;
      if (!recorded && !scene.old) expected.clear();
      std::sort(entries.begin(), entries.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(entries, expected);
    }
  }
}

}  // namespace
