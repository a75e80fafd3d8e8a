// The write signals' hold takes back only what its own writes raised. A
// SIGPIPE or SIGXFSZ that another process sends while a save is blocked is
// the application's: its handler runs once the save is over, also when the
// save's own write raised the same signal meanwhile (its reader went away).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/file_save.h"
#include "platform/files/write_signals.h"
#include "temporary_folders.h"

namespace {

using zvc::platform::ReplaceFileContent;
using zvc::platform::WriteSignalsHeld;

constexpr size_t kSaveBytes = 1 << 20;                 // many times what a pipe holds
constexpr auto kWatchdog = std::chrono::seconds(120);  // ends a hang; the pipe fills far sooner
constexpr int kSaved = 0x10;                           // the child's exit code: the handler's runs, and this when saved

volatile sig_atomic_t g_handled = 0;
void CountSignal(int) { g_handled = g_handled + 1; }

// Reads what is there; true at the end of the data (every writer gone).
bool Drain(int reader) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(reader, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) return false;
  }
}

TEST(WriteSignals, AnotherProcesssSignalDuringABlockedSaveReachesTheApplication) {
  struct Case {
    const char* name;
    int signal;
    bool readerLeaves;  // else it reads everything and the save completes
  };
  const Case cases[] = {
      {"SIGPIPE, the save completes", SIGPIPE, false},
      {"SIGXFSZ, the save completes", SIGXFSZ, false},
      {"SIGPIPE, the save's own write raises one too", SIGPIPE, true},
  };
  const std::string folder = zvc_test::MakeTemporaryFolder("zvc-signals-");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fifo = folder + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int capacity = fcntl(reader, F_GETPIPE_SZ);
    const pid_t child = fork();
    if (child == 0) {
      close(reader);  // the parent is the reader
      // One thread, with the handler for the signal sent and the default
      // (the end of the process) for the other.
      struct sigaction action {};
      action.sa_handler = CountSignal;
      sigemptyset(&action.sa_mask);
      sigaction(c.signal, &action, nullptr);
      signal(c.signal == SIGPIPE ? SIGXFSZ : SIGPIPE, SIG_DFL);
      const std::vector<uint8_t> bytes(kSaveBytes, 7);
      const bool saved = ReplaceFileContent(fifo.c_str(), bytes.data(), bytes.size());
      _exit((g_handled & 0x0F) | (saved ? kSaved : 0));
    }
    ASSERT_GT(child, 0);
    // The save is blocked in its write once the pipe is full.
    const auto deadline = std::chrono::steady_clock::now() + kWatchdog;
    int queued = 0;
    while ((ioctl(reader, FIONREAD, &queued) != 0 || queued < capacity) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(queued, capacity) << "the save did not fill the pipe";
    kill(child, c.signal);
    if (c.readerLeaves) close(reader);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
      if (!c.readerLeaves) Drain(reader);
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the save did not end";
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!c.readerLeaves) close(reader);
    unlink(fifo.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status) & 0x0F, 1) << "runs of the application's handler";
    EXPECT_EQ((WEXITSTATUS(status) & kSaved) != 0, !c.readerLeaves);
  }
  std::filesystem::remove_all(folder);
}

// In a process with no thread-specific key left the thread's word keeps no
// holds, so a hold works alone: it takes back the SIGPIPE its write raised
// and leaves the thread's mask and the application's own pending signal as
// it found them. Run in a new process (the death test's own), whose words
// were never used: this program's keys are made at the first use.
TEST(WriteSignals, WithNoThreadKeyLeftAHoldStillTakesBackWhatItsWriteRaised) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    bool applicationsOwnPending;  // blocked by the application, and one pending
  };
  const Case cases[] = {
      {"nothing blocked before", false},
      {"the application's SIGPIPE blocked and pending", true},
  };
  constexpr int kBlocked = 1, kPending = 2;  // the child's exit code
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto heldWrite = [&c] {
      for (pthread_key_t key; pthread_key_create(&key, nullptr) == 0;) {
      }
      int ends[2];
      if (pipe(ends) != 0) _exit(100);
      close(ends[0]);  // a reader that went away
      signal(SIGPIPE, SIG_DFL);
      sigset_t mask;
      sigemptyset(&mask);
      if (c.applicationsOwnPending) sigaddset(&mask, SIGPIPE);
      pthread_sigmask(SIG_SETMASK, &mask, nullptr);
      if (c.applicationsOwnPending) kill(getpid(), SIGPIPE);
      {
        const WriteSignalsHeld hold;
        if (write(ends[1], "x", 1) < 0) WriteSignalsHeld::WriteFailed(errno);
      }
      sigset_t pending;
      sigpending(&pending);
      pthread_sigmask(SIG_BLOCK, nullptr, &mask);
      std::exit((sigismember(&mask, SIGPIPE) == 1 ? kBlocked : 0) |
                (sigismember(&pending, SIGPIPE) == 1 ? kPending : 0));
    };
    const int expected = c.applicationsOwnPending ? kBlocked | kPending : 0;
    EXPECT_EXIT(heldWrite(), testing::ExitedWithCode(expected), "");
  }
}

}  // namespace
