// Ownership of a camera between two real processes: the first owns it, the
// second only observes until the first lets go or dies.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "api/library_fixture.h"

// The environment handed to posix_spawn, so the probe sees this process's ZVCSIM_SHARED_OWNERSHIP
// and ZVCAPI_LOCK_DIR and shares its lock folder.
extern char** environ;

namespace {

// The probe process running a script against its own simulated camera,
// sharing this process's lock folder.
class OwnerProcess {
 public:
  // The child's stdout becomes the write end of a pipe and its copy of the read end is closed; the
  // parent closes its own write end after spawning, so reads reach end of file once the probe
  // exits.
  explicit OwnerProcess(const std::vector<std::string>& script) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // The probe gets the library's folder first, then the script words as its own arguments.
    std::vector<std::string> args = {ZVC_PROBE_FILE, LibraryFolder()};
    args.insert(args.end(), script.begin(), script.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&m_pid, ZVC_PROBE_FILE, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    // Stays null if fdopen fails, which WaitFor treats as no output.
    m_out = fdopen(fds[0], "r");
  }
  // A probe still running when this object ends is killed and reaped.
  ~OwnerProcess() {
    if (m_pid > 0) Kill();
    if (m_out != nullptr) fclose(m_out);
  }
  // Reads the probe's output up to a line starting with `prefix`.
  std::string WaitFor(const std::string& prefix) {
    // A line longer than 255 characters arrives in pieces, each tested on its own; the line
    // returned keeps its newline, and end of output gives an empty string.
    char line[256];
    while (m_out != nullptr && fgets(line, sizeof line, m_out) != nullptr) {
      if (std::string(line).rfind(prefix, 0) == 0) return line;
    }
    return {};
  }
  int Wait() {
    int status = 0;
    waitpid(m_pid, &status, 0);
    // Marks the child reaped so the destructor does not kill it again.
    m_pid = -1;
    return status;
  }
  void Kill() {
    // SIGKILL gives the probe no chance to release anything, which is the case
    // DeadOwnerLeavesTheCameraFree checks.
    kill(m_pid, SIGKILL);
    Wait();
  }

 private:
  static std::string LibraryFolder() {
    std::string file = ZVC_LIBRARY_FILE;
    return file.substr(0, file.rfind('/'));
  }
  pid_t m_pid = -1;
  FILE* m_out = nullptr;
};

// Simulated cameras live inside their process; these tests share one lock
// folder between two processes as real cameras would.
class Ownership : public LibraryTest {
 protected:
  // The variable is set before LibraryTest::SetUp and cleared after its TearDown, so everything
  // the base does runs with it.
  void SetUp() override {
    setenv("ZVCSIM_SHARED_OWNERSHIP", "1", 1);
    LibraryTest::SetUp();
  }
  void TearDown() override {
    LibraryTest::TearDown();
    unsetenv("ZVCSIM_SHARED_OWNERSHIP");
  }
};

using SimulatedOwnership = LibraryTest;

// Stays -1 when the call fills nothing.
int Status() {
  int ds = -1;
  EXPECT_EQ(ZVC_DeviceGetStatus(0, &ds), 1);
  return ds;
}

// An observer reports status 0, may send the read request, is refused the sensor write and
// VendorCmdEx with -17, and cannot open the device (-6).
void ExpectObserver() {
  EXPECT_EQ(Status(), 0);
  ZVC_SETUP_PACKET info = {0xC0, 0xC9, 0, 0, 5};
  ZVC_SETUP_PACKET sensorWrite = {0xC0, 0xC3, 1, 2, 3};
  uint8_t data[5] = {};
  EXPECT_EQ(ZVC_VendorCmd(0, &info, data), 1);
  EXPECT_EQ(ZVC_VendorCmd(0, &sensorWrite, data), -17);
  EXPECT_EQ(ZVC_VendorCmdEx(0, 0xC9, 0, 0, 5, data), -17);
  EXPECT_EQ(ZVC_DeviceOpen(0), -6);
}

TEST_F(Ownership, SecondProcessObservesUntilTheOwnerCloses) {
  OwnerProcess owner({"plug", "0", "64", "17", "6680", "6147", "init", "status", "0", "sleep", "700", "uninit"});
  // Waiting for the status line ensures the probe owns the camera before this process initialises.
  ASSERT_EQ(owner.WaitFor("status="), "status=1 ds=1\n");
  ASSERT_EQ(ZVCSim_PlugCamera(0, 64, 17, 0x1A18, 0x1803), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  ExpectObserver();
  // The probe has run its uninit and exited, so the camera is free; a second open of an owned
  // camera also answers 1.
  owner.Wait();
  EXPECT_EQ(ZVC_DeviceOpen(0), 1);
  EXPECT_EQ(Status(), 1);
  EXPECT_EQ(ZVC_DeviceOpen(0), 1);
}

TEST_F(Ownership, DeadOwnerLeavesTheCameraFree) {
  OwnerProcess owner({"plug", "0", "64", "17", "6680", "6147", "init", "status", "0", "sleep", "60000"});
  ASSERT_EQ(owner.WaitFor("status="), "status=1 ds=1\n");
  ASSERT_EQ(ZVCSim_PlugCamera(0, 64, 17, 0x1A18, 0x1803), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  ExpectObserver();
  owner.Kill();
  EXPECT_EQ(ZVC_DeviceOpen(0), 1);
  EXPECT_EQ(Status(), 1);
}

TEST_F(Ownership, DeviceCloseHandsTheCameraToTheOtherProcess) {
  ASSERT_EQ(ZVCSim_PlugCamera(0, 64, 17, 0x1A18, 0x1803), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  EXPECT_EQ(Status(), 1);
  EXPECT_EQ(ZVC_DeviceClose(0), 1);
  EXPECT_EQ(ZVC_DeviceClose(0), 1);
  EXPECT_EQ(Status(), 0);
  OwnerProcess other(
      {"plug", "0", "64", "17", "6680", "6147", "init", "devopen", "0", "status", "0", "sleep", "60000"});
  EXPECT_EQ(other.WaitFor("devopen="), "devopen=1\n");
  // -6 while the other process holds the camera.
  EXPECT_EQ(ZVC_DeviceOpen(0), -6);
  other.Kill();
  EXPECT_EQ(ZVC_DeviceOpen(0), 1);
}

TEST_F(Ownership, ALockFolderThatCannotBeMadeIsAFailureNotAnotherOwner) {
  const std::string saved = std::getenv("ZVCAPI_LOCK_DIR");
  const std::string file = saved + "-not-a-folder";
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  setenv("ZVCAPI_LOCK_DIR", (file + "/locks").c_str(), 1);
  ASSERT_EQ(ZVCSim_PlugCamera(0, 64, 17, 0x1A18, 0x1803), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  // An unmakeable lock folder gives status 0 and -8 on open, a failure rather than the -6 of
  // another owner; once the folder is restored the open succeeds.
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(ZVC_DeviceOpen(0), -8);
  setenv("ZVCAPI_LOCK_DIR", saved.c_str(), 1);
  std::remove(file.c_str());
  EXPECT_EQ(ZVC_DeviceOpen(0), 1);
}

// Two programs on one machine (the demo while the tests run) each own the
// simulated cameras they plugged, on the same path numbers and lock folder.
TEST_F(SimulatedOwnership, EachProcessOwnsItsOwnCameras) {
  // Without ZVCSIM_SHARED_OWNERSHIP each process owns the cameras it plugged, even while the probe
  // holds its own camera 0.
  OwnerProcess other({"plug", "0", "64", "17", "6680", "6147", "init", "status", "0", "sleep", "60000"});
  ASSERT_EQ(other.WaitFor("status="), "status=1 ds=1\n");
  ASSERT_EQ(ZVCSim_PlugCamera(0, 64, 17, 0x1A18, 0x1803), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  EXPECT_EQ(Status(), 1);
  EXPECT_EQ(ZVC_DeviceOpen(0), 1);
  uint8_t data[5] = {};
  EXPECT_EQ(ZVC_VendorCmdEx(0, 0xC9, 0, 0, 5, data), 1);
  other.Kill();
}

}  // namespace
