// Every saver of the library (image files, data files, the settings file)
// given every kind of path a user may name: what it answers, what becomes
// of the file that was there, of links, owner and mode, and that nothing is
// left beside them. Each call runs in a child process of its own, so that it
// can run as another user or under a file-size limit, and so that a call
// that hangs is ended and fails its case instead of the run.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ZVCApi.h"
#include "device_fixture.h"
#include "pipeline/bmp_file.h"
#include "pipeline/colour_correction.h"
#include "pipeline/flat_field.h"
#include "pipeline/image_file_test_support.h"
#include "pipeline/jpeg_file.h"
#include "pipeline/pcd_file.h"
#include "pipeline/tiff_file.h"
#include "platform/private_profile.h"

namespace {

using Bytes = std::vector<uint8_t>;
using zvc_test::TempFolder;

constexpr uid_t kUnprivileged = 65534;  // "nobody"
constexpr mode_t kChildUmask = 022;
constexpr rlim_t kFileSizeLimit = 32;  // below every saver's output
constexpr int kCannotDropPrivileges = 100;
constexpr auto kWatchdog = std::chrono::seconds(5);

// How the child process that makes the call is set up.
enum class Child { kPlain, kUnprivileged, kFullDisk };

struct ChildResult {
  bool hung = false;
  int signal = 0;        // the signal that ended the child, if one did
  bool skipped = false;  // it could not drop its privileges
  int code = 0;          // the saver's answer
  std::string standardError;
  Bytes readFromFifo;  // what a reader of the FIFO got
};

// Runs `save` in a child process set up as asked, with its standard error
// in a file; waits for it at most kWatchdog, reading `fifoReader` meanwhile.
ChildResult RunInChild(const std::function<int()>& save, Child how, int fifoReader = -1) {
  TempFolder scratch;
  const std::string errors = scratch.File("stderr");
  const pid_t pid = fork();
  if (pid == 0) {
    if (fifoReader >= 0) close(fifoReader);  // the reader is the parent
    const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd >= 0) dup2(fd, 2);
    umask(kChildUmask);
    if (how == Child::kUnprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kUnprivileged) != 0 || setuid(kUnprivileged) != 0))
      _exit(kCannotDropPrivileges);
    if (how == Child::kFullDisk) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{kFileSizeLimit, kFileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    _exit(save() & 0xFF);
  }
  ChildResult result;
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    return result;
  }
  auto drain = [&] {
    uint8_t buffer[4096];
    ssize_t n;
    while (fifoReader >= 0 && (n = read(fifoReader, buffer, sizeof buffer)) > 0)
      result.readFromFifo.insert(result.readFromFifo.end(), buffer, buffer + n);
  };
  const auto deadline = std::chrono::steady_clock::now() + kWatchdog;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    drain();
    if (std::chrono::steady_clock::now() > deadline) {
      result.hung = true;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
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
  result.standardError = zvc_test::ReadText(errors);
  return result;
}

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

struct Saver {
  const char* name;
  std::function<int(const char* path)> save;
  // Rewrites what is there (the settings file): it reads the file first, so
  // a FIFO is refused even with a reader, and it keeps a lock file beside
  // the name it is given.
  bool rewrites = false;
};

// The kinds of path. Each makes its scene in a folder and says what the
// saver is given, which file holds the content, and what must hold after.
enum class Outcome { kSaved, kRefused };

struct Scene {
  std::string path;                              // what the saver is given
  std::string file;                              // the file whose content counts
  std::optional<Bytes> old;                      // its content before, if any
  std::optional<Attributes> attributes;          // its owner and mode before
  std::vector<std::pair<std::string, std::string>> links;  // links and their targets, to stay
  std::vector<std::string> otherNames;           // hard links that keep the old content
  std::vector<std::string> entries;              // the folder's entries after
  int fifoReader = -1;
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
};

const Attributes kNewFile{geteuid(), getegid(), 0666 & ~kChildUmask};

// "out", a regular file holding `old`, is given to the saver.
Scene PlainFile(const TempFolder& f, const Bytes& old, mode_t mode, uid_t uid = geteuid(), gid_t gid = getegid()) {
  MakeFile(f.File("out"), old, mode, uid, gid);
  return Scene{f.File("out"), f.File("out"), old, AttributesOf(f.File("out")), {}, {}, {"out"}};
}

// "link", a link to "target", a regular file holding `old`, is given to the saver.
Scene LinkToAFile(const TempFolder& f, const Bytes& old, mode_t mode) {
  MakeFile(f.File("target"), old, mode);
  symlink("target", f.File("link").c_str());
  return Scene{f.File("link"), f.File("target"), old, AttributesOf(f.File("target")), {{f.File("link"), "target"}},
               {}, {"link", "target"}};
}

std::vector<Row> Rows() {
  const bool root = geteuid() == 0;
  return {
      {"NewPath", Child::kPlain, Outcome::kSaved,
       [](const TempFolder& f, const Bytes&) {
         return Scene{f.File("out"), f.File("out"), std::nullopt, std::nullopt, {}, {}, {"out"}};
       }},
      {"ExistingFile", Child::kPlain, Outcome::kSaved,
       [root](const TempFolder& f, const Bytes& old) {
         // Root saves another user's file: it stays theirs.
         return PlainFile(f, old, 0640, root ? 4242 : geteuid(), root ? 4243 : getegid());
       }},
      {"SymlinkToAFile", Child::kPlain, Outcome::kSaved,
       [](const TempFolder& f, const Bytes& old) { return LinkToAFile(f, old, 0604); }},
      {"HardLinkedFile", Child::kPlain, Outcome::kRefused,
       [](const TempFolder& f, const Bytes& old) {
         Scene scene = PlainFile(f, old, 0644);
         link(f.File("out").c_str(), f.File("other").c_str());
         scene.otherNames = {f.File("other")};
         scene.entries = {"out", "other"};
         return scene;
       }},
      // Read-only to the caller: as root the call runs as another user, in
      // a folder that user may write (so a rename could replace the file).
      {"ReadOnlyFile", Child::kUnprivileged, Outcome::kRefused,
       [](const TempFolder& f, const Bytes& old) {
         chmod(f.Path().c_str(), 0777);
         return PlainFile(f, old, 0444);
       }},
      // The caller may write the file but could not give its replacement
      // the file's group (as root: the call runs as the file's owner).
      {"FileOfAnotherGroup", Child::kUnprivileged, Outcome::kRefused,
       [](const TempFolder& f, const Bytes& old) {
         chmod(f.Path().c_str(), 0777);
         return PlainFile(f, old, 0664, kUnprivileged, 0);
       },
       true, true},
      {"DanglingLink", Child::kPlain, Outcome::kSaved,
       [](const TempFolder& f, const Bytes&) {
         symlink("target", f.File("link").c_str());
         return Scene{f.File("link"), f.File("target"), std::nullopt, std::nullopt, {{f.File("link"), "target"}},
                      {}, {"link", "target"}};
       }},
      {"LinkLoop", Child::kPlain, Outcome::kRefused,
       [](const TempFolder& f, const Bytes&) {
         symlink("b", f.File("a").c_str());
         symlink("a", f.File("b").c_str());
         return Scene{f.File("a"), "", std::nullopt, std::nullopt, {{f.File("a"), "b"}, {f.File("b"), "a"}}, {},
                      {"a", "b"}};
       }},
      {"FifoWithoutReader", Child::kPlain, Outcome::kRefused,
       [](const TempFolder& f, const Bytes&) {
         mkfifo(f.File("fifo").c_str(), 0600);
         return Scene{f.File("fifo"), "", std::nullopt, std::nullopt, {}, {}, {"fifo"}};
       }},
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
       [](const TempFolder& f, const Bytes& old) { return PlainFile(f, old, 0640); }},
      // The link stays, and so does the file it names, whole.
      {"FullDiskThroughALink", Child::kFullDisk, Outcome::kRefused,
       [](const TempFolder& f, const Bytes& old) { return LinkToAFile(f, old, 0640); }},
  };
}

// What `saver` writes over a regular file holding `old` (or where there is
// none), saved here in the test's own process.
Bytes NewContent(const Saver& saver, const std::optional<Bytes>& old) {
  TempFolder folder;
  const std::string path = folder.File("reference");
  if (old) zvc_test::WriteBytes(path, *old);
  EXPECT_EQ(saver.save(path.c_str()), RET_SUCCESS) << saver.name;
  return zvc_test::ReadBytes(path);
}

class FileSavers : public DeviceTest {};

TEST_F(FileSavers, EverySaverFollowsTheSameRulesForEveryKindOfPath) {
  zvc::CDevice* device = Build(0, 64);
  ASSERT_NE(device, nullptr);

  std::vector<uint8_t> pixels(16 * 16 * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
  std::vector<float> coordinates(16, 1.25f);
  zvc::ColourCorrection colour;
  ASSERT_EQ(colour.ColorCorrectSet(zvc::ColourCorrection::kEqualise, 170, 181, 192), RET_SUCCESS);
  zvc::FieldOfView window;
  window.nColSize = window.nWidth = 2;
  window.nRowSize = window.nHeight = 2;
  window.ulTotalPixels = window.ulTotalBytes = 4;
  zvc::FlatField flat(window);
  flat.SetFieldOfView(window);
  flat.SetFlatFrame({110, 60, 10, 5});
  flat.SetDarkFrame({10, 10, 10, 10});
  const std::string longValue(100, 'v');

  const std::vector<Saver> savers = {
      {"BMP", [&](const char* p) { return zvc::SaveBmpFile(pixels.data(), 16, 16, 24, p); }},
      {"JPEG", [&](const char* p) { return zvc::SaveJpegFile(pixels.data(), 16, 16, 24, 90, p); }},
      {"TIFF", [&](const char* p) { return zvc::SaveTiffFile(pixels.data(), 16, 16, 8, 3, p); }},
      {"PCD",
       [&](const char* p) {
         float* c = coordinates.data();
         return zvc::SavePcdFile(4, 4, c, c, c, p);
       }},
      {"parameter file", [&](const char* p) { return device->SaveParamToFile(p); }},
      {"colour-correct table", [&](const char* p) { return colour.ColorCorrectTableSave(p, 64); }},
      {"flat field", [&](const char* p) { return flat.SaveFlatFieldCorrection(p); }},
      {"settings file",
       [&](const char* p) {
         return zvc::platform::WritePrivateProfileString("Test", "Key", longValue.c_str(), p) ? RET_SUCCESS
                                                                                             : RET_FAIL;
       },
       true},
  };
  // Something every saver can rewrite: a settings file too.
  const std::string oldText = "[Old]\r\nKept=1\r\n";
  const Bytes old(oldText.begin(), oldText.end());

  for (const Row& row : Rows()) {
    if (row.needsRoot && geteuid() != 0) {
      std::cout << "[  SKIPPED ] " << row.name << ": only root can make its scene\n";
      continue;
    }
    for (const Saver& saver : savers) {
      SCOPED_TRACE(std::string(saver.name) + " to " + row.name);
      TempFolder folder;
      const Scene scene = row.make(folder, old);
      const bool saves = row.outcome == Outcome::kSaved && (row.rewriterSaves || !saver.rewrites);
      const Bytes expected = saves ? NewContent(saver, scene.old) : Bytes{};

      const ChildResult result = RunInChild([&] { return saver.save(scene.path.c_str()); }, row.child,
                                            scene.fifoReader);
      if (scene.fifoReader >= 0) close(scene.fifoReader);
      if (result.skipped) {
        std::cout << "[  SKIPPED ] " << saver.name << " to " << row.name << ": cannot drop privileges\n";
        continue;
      }
      if (result.hung || result.signal != 0) {
        ADD_FAILURE() << (result.hung ? "no answer within the watchdog's time" : "ended by a signal");
        continue;
      }
      EXPECT_EQ(result.code, saves ? RET_SUCCESS : RET_FAIL);
      EXPECT_EQ(result.standardError, "");

      if (!scene.file.empty()) {
        const std::optional<Attributes> after = AttributesOf(scene.file);
        if (saves) {
          EXPECT_EQ(zvc_test::ReadBytes(scene.file), expected);
          EXPECT_TRUE(after && *after == scene.attributes.value_or(kNewFile)) << DescribeAttributes(after);
        } else if (scene.old) {
          EXPECT_EQ(zvc_test::ReadBytes(scene.file), *scene.old);
          EXPECT_TRUE(after && *after == *scene.attributes) << DescribeAttributes(after);
        }
      }
      if (scene.fifoReader >= 0) {
        EXPECT_EQ(result.readFromFifo, expected);
      }
      for (const auto& [link, target] : scene.links) {
        struct stat info {};
        EXPECT_TRUE(lstat(link.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) << link << " is no longer a link";
        EXPECT_EQ(LinkTarget(link), target);
      }
      for (const std::string& name : scene.otherNames) {
        EXPECT_EQ(zvc_test::ReadBytes(name), old) << name;
        struct stat a {}, b {};
        EXPECT_TRUE(stat(name.c_str(), &a) == 0 && stat(scene.file.c_str(), &b) == 0 && a.st_ino == b.st_ino &&
                    a.st_nlink == 2)
            << "the names no longer share one file";
      }
      if (row.name == std::string("FifoWithoutReader") || row.name == std::string("FifoWithReader")) {
        struct stat info {};
        EXPECT_TRUE(lstat(scene.path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
      }
      // Nothing beside them (the settings file's lock file stays, by design).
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
}

}  // namespace
