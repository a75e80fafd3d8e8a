#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/files/file_save.h"
#include "platform/files/files.h"
#include "platform/ownership_lock.h"
#include "platform/sync/sync.h"
#include "temporary_folders.h"

namespace {

using namespace zvc::platform;

TEST(Event, AutoResetReleasesOneWaitAndManualResetStaysSet) {
  Event autoReset(false, true);
  EXPECT_EQ(autoReset.Wait(0), kWaitObject0);
  EXPECT_EQ(autoReset.Wait(10), kWaitTimeout);
  Event manual(false, false);
  Event manualReset(true, false);
  std::thread setter([&] {
    SleepMs(20);
    manualReset.Set();
  });
  EXPECT_EQ(manualReset.Wait(kInfinite), kWaitObject0);
  EXPECT_EQ(manualReset.Wait(0), kWaitObject0);
  manualReset.Reset();
  EXPECT_EQ(manualReset.Wait(0), kWaitTimeout);
  setter.join();
}

TEST(CriticalSection, IsRecursiveAndCanBeTriedFromAnotherThread) {
  CriticalSection cs{LockId::kRegisters};
  cs.Enter();
  cs.Enter();
  bool triedElsewhere = true;
  std::thread([&] { triedElsewhere = cs.TryEnter(); }).join();
  EXPECT_FALSE(triedElsewhere);
  cs.Leave();
  cs.Leave();
  std::thread([&] {
    triedElsewhere = cs.TryEnter();
    if (triedElsewhere) cs.Leave();
  }).join();
  EXPECT_TRUE(triedElsewhere);
}

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override { m_dir = zvc_test::MakeTemporaryFolder("zvc-platform-"); }
  void TearDown() override { std::filesystem::remove_all(m_dir); }
  std::string m_dir;
};

using Folders = TempDir;

TEST_F(Folders, CreatesParentsAcceptsExistingAndRefusesFiles) {
  EXPECT_TRUE(CreateFolderTree(m_dir + "/a/b/c"));
  EXPECT_TRUE(std::filesystem::is_directory(m_dir + "/a/b/c"));
  EXPECT_TRUE(CreateFolderTree(m_dir + "/a/b"));
  std::ofstream(m_dir + "/file") << "x";
  EXPECT_FALSE(CreateFolderTree(m_dir + "/file/sub"));
  EXPECT_FALSE(CreateFolderTree(m_dir + "/" + std::string(300, 'x')));
  EXPECT_FALSE(CreateFolderTree(""));
}

// Each case points ZVCAPI_LOCK_DIR at a folder of its own; the folder the
// process was given comes back afterwards.
class Ownership : public TempDir {
 protected:
  void SetUp() override {
    TempDir::SetUp();
    if (const char* given = std::getenv("ZVCAPI_LOCK_DIR")) m_given = given;
  }
  void TearDown() override {
    if (m_given) {
      setenv("ZVCAPI_LOCK_DIR", m_given->c_str(), 1);
    } else {
      unsetenv("ZVCAPI_LOCK_DIR");
    }
    TempDir::TearDown();
  }
  std::optional<std::string> m_given;
};

TEST_F(Ownership, OneHolderAtATimeAndReleasedOnDestruction) {
  setenv("ZVCAPI_LOCK_DIR", m_dir.c_str(), 1);
  bool elsewhere = true;
  auto first = OwnershipLock::Acquire("ZVCAPI::qvCamera3", &elsewhere);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(elsewhere);
  auto second = OwnershipLock::Acquire("ZVCAPI::qvCamera3", &elsewhere);
  EXPECT_EQ(second, nullptr);
  EXPECT_TRUE(elsewhere);
  EXPECT_NE(OwnershipLock::Acquire("ZVCAPI::qvCamera4", &elsewhere), nullptr);
  first.reset();
  EXPECT_NE(OwnershipLock::Acquire("ZVCAPI::qvCamera3", &elsewhere), nullptr);
  // A symbolic link planted in place of a lock file is not followed.
  std::filesystem::create_symlink(m_dir + "/elsewhere", m_dir + "/ZVCAPI::qvCamera5.lock");
  EXPECT_EQ(OwnershipLock::Acquire("ZVCAPI::qvCamera5", &elsewhere), nullptr);
  EXPECT_FALSE(std::filesystem::exists(m_dir + "/elsewhere"));
}

TEST_F(Ownership, ProcessMarksAreExclusiveInsideTheProcessAndTouchNoFile) {
  setenv("ZVCAPI_LOCK_DIR", (m_dir + "/unused").c_str(), 1);
  bool elsewhere = true;
  auto first = OwnershipLock::Acquire("ZVCAPI::qvCamera1", &elsewhere, OwnershipScope::kProcess);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(elsewhere);
  EXPECT_EQ(OwnershipLock::Acquire("ZVCAPI::qvCamera1", &elsewhere, OwnershipScope::kProcess), nullptr);
  EXPECT_TRUE(elsewhere);
  // The machine-wide mark of the same name is another mark.
  EXPECT_NE(OwnershipLock::Acquire("ZVCAPI::qvCamera1", &elsewhere), nullptr);
  first.reset();
  EXPECT_NE(OwnershipLock::Acquire("ZVCAPI::qvCamera1", &elsewhere, OwnershipScope::kProcess), nullptr);
}

TEST_F(Ownership, AFolderThatCannotBeMadeIsAFailureNotAnotherOwner) {
  std::ofstream(m_dir + "/file") << "x";
  setenv("ZVCAPI_LOCK_DIR", (m_dir + "/file/locks").c_str(), 1);
  bool elsewhere = true;
  std::string failure;
  EXPECT_EQ(OwnershipLock::Acquire("ZVCAPI::qvCamera1", &elsewhere, OwnershipScope::kMachine, &failure), nullptr);
  EXPECT_FALSE(elsewhere);
  EXPECT_NE(failure.find("cannot be created"), std::string::npos) << failure;
}

using Files = TempDir;

// The readers of caller-named files (parameter, LUT, settings and
// correction data files) take regular files only: a FIFO, a device and links
// to them are refused at once and left as they are. The writer opens a FIFO
// and a device without waiting: a FIFO without a reader is refused, a
// device written, and neither is replaced. A link to a regular file is
// followed and stays a link.
TEST_F(Files, OnlyRegularFilesAreReadOrReplaced) {
  const std::string fifo = m_dir + "/fifo", plain = m_dir + "/plain";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink("fifo", m_dir + "/fifo-link");
  std::filesystem::create_symlink("/dev/zero", m_dir + "/zero-link");
  std::ofstream(plain) << "abc";
  std::filesystem::create_symlink("plain", m_dir + "/plain-link");

  for (const std::string& path : {fifo, std::string("/dev/zero"), m_dir + "/fifo-link", m_dir + "/zero-link"}) {
    SCOPED_TRACE(path);
    std::vector<uint8_t> data;
    EXPECT_EQ(ReadRegularFile(path.c_str(), 100, &data), RegularFileRead::kNotRegular);
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(OpenRegularFileForReading(path.c_str()), nullptr);
    std::string text, problem;
    EXPECT_FALSE(ReadSmallFile(path, 100, &text, &problem));
    EXPECT_EQ(problem, "is not a regular file");
    const bool device = path.find("zero") != std::string::npos;
    EXPECT_EQ(ReplaceFileContent(path.c_str(), "x", 1), device);
  }
  EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
  EXPECT_EQ(std::filesystem::status("/dev/zero").type(), std::filesystem::file_type::character);
  for (const char* link : {"/fifo-link", "/zero-link", "/plain-link"}) {
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir + link)) << link;
  }

  ASSERT_TRUE(ReplaceFileContent((m_dir + "/plain-link").c_str(), {{"xy", 2}, {"z", 1}}));
  EXPECT_TRUE(std::filesystem::is_symlink(m_dir + "/plain-link"));
  std::vector<uint8_t> data;
  ASSERT_EQ(ReadRegularFile((m_dir + "/plain-link").c_str(), 3, &data), RegularFileRead::kDone);
  EXPECT_EQ(std::string(data.begin(), data.end()), "xyz");
  EXPECT_EQ(ReadRegularFile(plain.c_str(), 2, &data), RegularFileRead::kTooLong);
  EXPECT_EQ(ReadRegularFile((m_dir + "/none").c_str(), 2, &data), RegularFileRead::kMissing);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), {}), 5);  // no temporary file left
}

// A session leader without a terminal that is given a terminal's path
// does not take it as its controlling terminal: the loaders open without
// it.
TEST(Loaders, NeverMakeATerminalTheControllingOne) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (setsid() < 0 || master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) _exit(2);
    const std::string terminal = ptsname(master);
    std::vector<uint8_t> data;
    const bool refused = ReadRegularFile(terminal.c_str(), 100, &data) == RegularFileRead::kNotRegular &&
                         OpenRegularFileForReading(terminal.c_str()) == nullptr;
    // Only a process with a controlling terminal can open this.
    const bool controlling = open("/dev/tty", O_RDWR | O_NOCTTY) >= 0;
    _exit(!refused ? 3 : controlling ? 1 : 0);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no terminal can be made here";
  EXPECT_NE(WEXITSTATUS(status), 3) << "the terminal was read";
  EXPECT_NE(WEXITSTATUS(status), 1) << "the terminal became the controlling one";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A save never ends the process: with the signals' default actions in
// place, a reader that goes away (SIGPIPE) and a file-size limit (SIGXFSZ)
// fail the save, and neither signal is left pending afterwards.
TEST_F(Files, AReaderThatLeavesOrAFileSizeLimitFailsTheSaveNotTheProcess) {
  const std::string fifo = m_dir + "/fifo", plain = m_dir + "/plain";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    const std::vector<uint8_t> bytes(1 << 20, 7);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    bool failed = false;
    {
      FileSave save(fifo.c_str());
      close(reader);
      failed = save.IsOpen() && !(save.Write(bytes.data(), bytes.size()) && save.Commit());
    }
    const rlimit limit{16, 16};
    setrlimit(RLIMIT_FSIZE, &limit);
    failed = failed && !ReplaceFileContent(plain.c_str(), bytes.data(), bytes.size());
    sigset_t pending;
    sigpending(&pending);
    const bool leftPending = sigismember(&pending, SIGPIPE) || sigismember(&pending, SIGXFSZ);
    _exit(failed && !leftPending ? 0 : 1);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), {}), 1);  // the FIFO alone
}

}  // namespace
