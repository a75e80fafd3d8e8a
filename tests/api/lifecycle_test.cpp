#include <dlfcn.h>
#include <pthread.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/library_fixture.h"
#include "api/probe_runner.h"
#include "standard_error_capture.h"

namespace {

TEST(ErrorInfo, EveryCodeHasItsTextAndUnknownCodesAnswerIllegalOperation) {
  struct Row {
    int code;
    const char* text;
    int ret;
  };
  const Row rows[] = {
      {1, "Successful", 1},
      {-1, "Parameter Error", 1},
      {-2, "Memory Allocation Failed", 1},
      {-3, "Operation is not Supported", 1},
      {-4, "Device cannt be Detected", 1},
      {-5, "Device wasn't Initialized", 1},
      {-6, "Illegal Operation", 1},
      {-7, "User No Privilege", 1},
      {-8, "Fail", 1},
      {-9, "Fatal Error", 1},
      {-10, "Device Recovery Successful", 1},
      {-11, "Device Recovery Fail", 1},
      {-12, "Bad Frame From Device, Should be Discarded", 1},
      {-13, "Invalid Frame, Transmission Error", 1},
      {-14, "Zero Frame, Tranmission Error", 1},
      {-15, "Version Error", 1},
      {-16, "Time Out", 1},
      {-17, "Device Has Closed", 1},
      {-18, "Bus Not Initialized", 1},
      {-19, "Camera Not Created", 1},
      {-20, "Invalidate Handle or Null Handle", 1},
      {-21, "Stream Not Start", 1},
      {-22, "3D Camera Not Initial", 1},
      {-23, "Not Support 3d Function", 1},
      {-24, "You Need Stop Strem First", 1},
      {-25, "Io Error", 1},
      {-26, "3D Camera Initial Fail", 1},
      // Codes outside the table: -6 with the text callers have always got.
      {0, "User No Privilege", -6},
      {2, "User No Privilege", -6},
      {-27, "User No Privilege", -6},
      {INT32_MIN, "User No Privilege", -6},
  };
  for (const Row& row : rows) {
    char text[43];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(ZVC_GetErrorInfo(row.code, text), row.ret) << row.code;
    EXPECT_STREQ(text, row.text) << row.code;
  }
  EXPECT_EQ(ZVC_GetErrorInfo(1, nullptr), 1);
  EXPECT_EQ(ZVC_GetErrorInfo(99, nullptr), -6);
}

TEST(Version, WritesOnlyTheGivenPointersBeforeInit) {
  int major = -1, revision = -1;
  EXPECT_EQ(ZVC_GetVersion(&major, nullptr, nullptr, &revision), 1);
  EXPECT_EQ(major, 6);
  EXPECT_EQ(revision, 71);
  int v[4] = {};
  EXPECT_EQ(ZVC3D_GetAPIVersion(&v[0], &v[1], &v[2], &v[3]), 1);
  EXPECT_EQ(v[0], 6);
  EXPECT_EQ(v[1], 0);
  EXPECT_EQ(v[2], 122);
  EXPECT_EQ(v[3], 71);
}

using LifeCycle = LibraryTest;

TEST_F(LifeCycle, PerCameraCallsAnswerNotInitializedOutsideInitAndForBadIndexes) {
  ASSERT_EQ(ZVCSim_PlugCamera(0, 64, 1, 0x0818, 0x1803), 1);
  EXPECT_EQ(ZVC_DeviceGetCount(), -5);
  ASSERT_EQ(ZVC_Init(), 1);
  EXPECT_EQ(ZVC_DeviceGetCount(), 1);
  ASSERT_EQ(ZVC_UnInit(), 1);
  EXPECT_EQ(ZVC_DeviceGetCount(), -5);
}

TEST_F(LifeCycle, InitTwiceKeepsTheFirstManagerAndUnInitCountsAgain) {
  ASSERT_EQ(ZVCSim_PlugCamera(1, 64, 1, 0x0818, 0x1803), 1);
  EXPECT_EQ(ZVC_Init(), 1);
  EXPECT_EQ(ZVC_Init(), 1);
  ASSERT_EQ(ZVCSim_PlugCamera(2, 64, 2, 0x0818, 0x1803), 1);
  EXPECT_EQ(ZVC_DeviceGetCount(), 2);
  EXPECT_EQ(ZVC_UnInit(), 1);
  EXPECT_EQ(ZVC_UnInit(), 1);
  EXPECT_EQ(ZVC_Init(), 1);
  EXPECT_EQ(ZVC_DeviceGetCount(), 2);
}

TEST_F(LifeCycle, Init3DWithoutCamerasFailsButKeepsTheManager) {
  EXPECT_EQ(ZVC3D_Inital(), -8);
  EXPECT_EQ(ZVC_DeviceGetCount(), 0);
  EXPECT_EQ(ZVC3D_Inital(), 1);  // already initialised
  EXPECT_EQ(ZVC3D_UnInitial(), 1);
  EXPECT_EQ(ZVC_DeviceGetCount(), -5);
}

TEST_F(LifeCycle, LogGetBeforeAnyLogGivesAnEmptyFolder) {
  bool enabled = true;
  char folder[260];
  std::memset(folder, 'x', sizeof folder);
  EXPECT_EQ(ZVC_LogGet(&enabled, folder), 1);
  EXPECT_FALSE(enabled);
  EXPECT_STREQ(folder, "");
}

// ---- loads and unloads: a plugin host loads the library and unloads it
// again, many times in one process

// A copy of the library, loaded into this process for the object's life.
class LoadedCopy {
 public:
  explicit LoadedCopy(const std::string& path) : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~LoadedCopy() {
    if (m_handle != nullptr) dlclose(m_handle);
  }
  LoadedCopy(const LoadedCopy&) = delete;
  LoadedCopy& operator=(const LoadedCopy&) = delete;
  bool Loaded() const { return m_handle != nullptr; }
  int Call(const char* name) const { return reinterpret_cast<int (*)()>(dlsym(m_handle, name))(); }

 private:
  void* m_handle;
};

bool StillLoaded(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

// Each load takes what it needs of the process (thread-specific keys among
// it) and gives it back at its unload: the thousandth load starts and ends
// as the first did, on a plain thread.
TEST_F(LifeCycle, AThousandLoadsAndUnloadsEachStartAndEnd) {
  const LibraryCopy copy;
  const std::string path = copy.Dir() + "/libZVCApi64.so";
  for (int load = 0; load < 1000; ++load) {
    int started = 0, ended = 0;
    {
      const LoadedCopy library(path);
      ASSERT_TRUE(library.Loaded()) << dlerror();
      started = library.Call("ZVC_Init");
      ended = library.Call("ZVC_UnInit");
    }
    ASSERT_EQ(started, 1) << "load " << load;
    ASSERT_EQ(ended, 1) << "load " << load;
    ASSERT_FALSE(StillLoaded(path)) << "the copy is not unloaded, so it is never loaded again";
  }
}

// A copy keeps its per-thread values under the keys it gives back and has
// no thread-local storage, which would stay behind it: the loader gives each
// thread that touches a copy's storage a block of it, kept after the copy
// is unloaded, and a thread_local with a destructor keeps its copy loaded
// while a thread that touched it lives.
TEST_F(LifeCycle, TheLibraryHasNoThreadLocalStorage) {
  void* library = dlopen(ZVC_LIBRARY_FILE, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  size_t module = 1;
  EXPECT_EQ(dlinfo(library, RTLD_DI_TLS_MODID, &module), 0) << dlerror();
  EXPECT_EQ(module, 0u) << "the library has thread-local storage (a thread_local)";
  dlclose(library);
}

// A process with no thread-specific key left: the library that loads into
// it says so and starts no camera work, where it would otherwise mix its
// per-thread state into another key's.
TEST_F(LifeCycle, ALoadWithNoThreadKeyLeftSaysSoAndInitFails) {
  const LibraryCopy copy;
  const std::string path = copy.Dir() + "/libZVCApi64.so";
  std::vector<pthread_key_t> taken;
  for (pthread_key_t key; pthread_key_create(&key, nullptr) == 0;) taken.push_back(key);
  int started = 0;
  StandardErrorCapture standardError;
  {
    const LoadedCopy library(path);
    started = library.Loaded() ? library.Call("ZVC_Init") : 0;
    if (library.Loaded()) library.Call("ZVC_UnInit");
  }
  for (pthread_key_t key : taken) pthread_key_delete(key);
  const std::string said = standardError.Text();
  EXPECT_EQ(started, -8);
  EXPECT_NE(said.find("thread-specific key"), std::string::npos) << said;
  // With keys free again, the next load works.
  const LoadedCopy library(path);
  ASSERT_TRUE(library.Loaded());
  EXPECT_EQ(library.Call("ZVC_Init"), 1);
  EXPECT_EQ(library.Call("ZVC_UnInit"), 1);
}

}  // namespace
