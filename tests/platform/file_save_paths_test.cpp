// What a save takes its path to be: the kernel resolves it once, so a link
// swapped in meanwhile by another user leads nowhere the kernel would not
// go; the temporary file's name cannot be made beforehand; and a relative
// path works wherever the working folder lies, deeper than PATH_MAX too.
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/file_save.h"
#include "temporary_folders.h"

namespace {

using zvc::platform::ReplaceFileContent;

constexpr uid_t kAnotherUser = 4242;
constexpr int kSwapRounds = 3000;  // saves while the other user swaps
constexpr int kCannotBecomeTheUser = 100;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Save(const std::string& path, const std::string& text) {
  return ReplaceFileContent(path.c_str(), text.data(), text.size());
}

class FileSavePaths : public ::testing::Test {
 protected:
  void SetUp() override {
    // Thousands of saves: a TMPDIR in memory makes them cheap.
    m_dir = zvc_test::MakeTemporaryFolder("zvc-paths-");
    ASSERT_FALSE(m_dir.empty());
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }
  std::string m_dir;
};

// The kernel's rule against following another user's link in a sticky,
// world-writable folder (fs.protected_symlinks), on for the test's life
// and then as it was.
class ProtectedSymlinks {
 public:
  ProtectedSymlinks() {
    m_was = ReadText(kSetting);
    if (m_was == "1\n") {
      m_on = true;
    } else if (std::ofstream(kSetting) << "1\n") {
      m_on = ReadText(kSetting) == "1\n";
    }
    if (!m_on) m_why = std::string("fs.protected_symlinks is off and cannot be set here: ") + std::strerror(errno);
  }
  ~ProtectedSymlinks() {
    if (m_on && m_was != "1\n") std::ofstream(kSetting) << m_was;
  }
  ProtectedSymlinks(const ProtectedSymlinks&) = delete;
  ProtectedSymlinks& operator=(const ProtectedSymlinks&) = delete;
  bool On() const { return m_on; }
  const std::string& Why() const { return m_why; }

 private:
  static constexpr char kSetting[] = "/proc/sys/fs/protected_symlinks";
  std::string m_was, m_why;
  bool m_on = false;
};

// Another user keeps swapping their own file at a name in a sticky folder
// for a link to root's file and back, while root saves to that name again
// and again. A save goes to the user's file, or is refused where the kernel
// will not follow the user's link; root's file never changes.
TEST_F(FileSavePaths, AFileAndALinkSwappedInAStickyFolderNeverReachAnotherFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user beside it";
  const ProtectedSymlinks rule;
  if (!rule.On()) GTEST_SKIP() << rule.Why();
  ASSERT_EQ(chmod(m_dir.c_str(), 0755), 0);
  const std::string sticky = m_dir + "/sticky", own = m_dir + "/root-only";
  ASSERT_EQ(mkdir(sticky.c_str(), 0777), 0);
  ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
  ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
  const std::string precious = own + "/precious", name = sticky + "/x";
  std::ofstream(precious) << "root's own";

  const pid_t swapper = fork();
  if (swapper == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kAnotherUser) != 0 || setuid(kAnotherUser) != 0)
      _exit(kCannotBecomeTheUser);
    const std::string file = sticky + "/f", link = sticky + "/l";
    for (;;) {
      std::ofstream(file) << "the user's";
      rename(file.c_str(), name.c_str());
      symlink(precious.c_str(), link.c_str());
      rename(link.c_str(), name.c_str());
    }
  }
  ASSERT_GT(swapper, 0);
  // The name is the user's from the start: a file root made there would be
  // root's, which the user could not swap.
  struct stat info {};
  for (int wait = 0; wait < 60000 && lstat(name.c_str(), &info) != 0; ++wait) usleep(1000);  // a hang's bound
  int saved = 0, refused = 0;
  for (int round = 0; round < kSwapRounds && ReadText(precious) == "root's own"; ++round)
    (Save(name, "root's save") ? saved : refused)++;
  kill(swapper, SIGKILL);
  int status = 0;
  waitpid(swapper, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotBecomeTheUser) GTEST_SKIP() << "cannot act as another user";

  EXPECT_EQ(ReadText(precious), "root's own") << "after " << saved << " saves and " << refused << " refusals";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(own), {}), 1) << "a temporary file beside it";
}

// The events of a folder's new names.
class NewNames {
 public:
  explicit NewNames(const std::string& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(inotify_add_watch(m_fd, folder.c_str(), IN_CREATE), 0);
  }
  ~NewNames() { close(m_fd); }
  NewNames(const NewNames&) = delete;
  NewNames& operator=(const NewNames&) = delete;
  std::vector<std::string> Take() {
    std::vector<std::string> names;
    char buffer[4096] __attribute__((aligned(__alignof__(inotify_event))));
    ssize_t n;
    while ((n = read(m_fd, buffer, sizeof buffer)) > 0) {
      for (char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->len > 0) names.emplace_back(event->name);
        at += sizeof(inotify_event) + event->len;
      }
    }
    return names;
  }

 private:
  int m_fd;
};

// Somebody who watched one save make its temporary file makes the names the
// next saves would take, as far as they can be told from it. The saves go
// on all the same, and leave those files alone.
TEST_F(FileSavePaths, TemporaryNamesCannotBeMadeBeforehand) {
  const std::string out = m_dir + "/out";
  NewNames names(m_dir);
  ASSERT_TRUE(Save(out, "first"));
  const std::vector<std::string> made = names.Take();
  ASSERT_EQ(made.size(), 1u);
  const std::string seen = made[0];
  const std::string start = ".out.", end = ".tmp";
  ASSERT_TRUE(seen.size() > start.size() + end.size() && seen.compare(0, start.size(), start) == 0 &&
              seen.compare(seen.size() - end.size(), end.size(), end) == 0)
      << seen;

  // A name that counts: the next ones after it. Any name: itself again.
  std::vector<std::string> guesses = {seen};
  const std::string stem = seen.substr(0, seen.size() - end.size());
  const size_t digits = stem.find_last_not_of("0123456789") + 1;
  if (digits < stem.size()) {
    for (long long next = std::stoll(stem.substr(digits)) + 1, last = next + 64; next < last; ++next)
      guesses.push_back(stem.substr(0, digits) + std::to_string(next) + end);
  }
  for (const std::string& guess : guesses) std::ofstream(m_dir + "/" + guess) << "a guess";

  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Save(out, "save " + std::to_string(i))) << i;
  EXPECT_EQ(ReadText(out), "save 3");
  for (const std::string& guess : guesses) EXPECT_EQ(ReadText(m_dir + "/" + guess), "a guess") << guess;
  EXPECT_EQ(static_cast<size_t>(std::distance(std::filesystem::directory_iterator(m_dir), {})), guesses.size() + 1);
}

// A working folder deeper than PATH_MAX: a file is saved by its relative
// name, replaced, and replaced through a link beside it.
TEST_F(FileSavePaths, AWorkingFolderDeeperThanPathMaxSavesAndReplacesByRelativeName) {
  const std::string part(250, 'd');
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(m_dir.c_str()) != 0) _exit(1);
    int depth = 0;
    char cwd[PATH_MAX];
    while (getcwd(cwd, sizeof cwd) != nullptr) {
      if (mkdir(part.c_str(), 0700) != 0 || chdir(part.c_str()) != 0) _exit(1);
      ++depth;
    }
    int passed = 0;
    if (Save("out", "new")) passed |= 1;
    if (Save("out", "replaced") && ReadText("out") == "replaced") passed |= 2;
    if (symlink("out", "link") == 0 && Save("link", "through the link") && ReadText("out") == "through the link") {
      struct stat info {};
      if (lstat("link", &info) == 0 && S_ISLNK(info.st_mode)) passed |= 4;
    }
    if (std::distance(std::filesystem::directory_iterator("."), {}) == 2) passed |= 8;  // nothing else left
    // Leaves the folders empty, since no path reaches them from outside.
    unlink("link");
    unlink("out");
    for (; depth > 0; --depth) {
      if (chdir("..") != 0 || rmdir(part.c_str()) != 0) break;
    }
    _exit(passed);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  const int passed = WEXITSTATUS(status);
  EXPECT_TRUE(passed & 1) << "a new file";
  EXPECT_TRUE(passed & 2) << "the file replaced";
  EXPECT_TRUE(passed & 4) << "the file replaced through a link, which stays";
  EXPECT_TRUE(passed & 8) << "something left beside them";
}

}  // namespace
