// What happens when a process loads and unloads the library: find the
// settings file beside the library, read section "Manage" once, start the
// library log when asked. No camera is touched and no thread is started.
#include <cstdio>
#include <mutex>

#include "api/ini.h"
#include "api/library_state.h"
#include "api/log.h"
#include "platform/files.h"
#include "support/build_profile.h"

namespace zvc {

std::atomic<CDeviceManager*> g_DeviceManager{nullptr};

// Process-wide state is constant-initialised plain data, so the load and
// unload hooks never meet an object that is not built yet or already gone.
namespace {
LibraryState g_library;

struct LogFolderState {
  std::mutex lock;
  char folder[platform::kMaxPath + 1] = {};
};
LogFolderState g_logFolder;
}  // namespace

LibraryState& Library() { return g_library; }

void ReadManageSettings(const BuildProfile& profile, const CIni& ini, LibraryState& lib) {
  lib.bLogEnable = ini.GetInt("Manage", "LogEnable", 0) != 0;
  lib.bIniOutput = ini.GetInt("Manage", "IniOutput", 0) != 0;
  if (profile.readsLogLevelAndAutoCheck) {
    lib.nLogLevel = ini.GetInt("Manage", "LogLevel", 5);
    lib.bAutoCheckDevice = ini.GetInt("Manage", "AutoCheckDevice", 0) != 0;
  } else {
    lib.nLogLevel = 0;  // no threshold: every line of level 0 or more is written
    lib.bAutoCheckDevice = false;
  }
}

namespace {
LogFolderState& LogFolderStore() { return g_logFolder; }

void ProcessAttach() {
  LibraryState& lib = Library();
  const std::string folder = platform::ModuleFolder(reinterpret_cast<const void*>(&ProcessAttach));
  std::snprintf(lib.libraryFolder, sizeof lib.libraryFolder, "%s", folder.c_str());
  lib.pIni = new CIni(folder + "ZVCApi.ini");
  ReadManageSettings(kBuild, *lib.pIni, lib);
  ZVCLOG_Init(lib.bLogEnable);
}

void ProcessDetach() {
  LibraryState& lib = Library();
  ZVCLOG_Init(false);
  delete lib.pIni;
  lib.pIni = nullptr;
}

// Load and unload hooks of the shared library.
__attribute__((constructor)) void OnLoad() { ProcessAttach(); }
__attribute__((destructor)) void OnUnload() { ProcessDetach(); }
}  // namespace

std::string LogFolder() {
  LogFolderState& store = LogFolderStore();
  std::lock_guard<std::mutex> lock(store.lock);
  return store.folder;
}

void SetLogFolder(const std::string& folder) {
  LogFolderState& store = LogFolderStore();
  std::lock_guard<std::mutex> lock(store.lock);
  std::snprintf(store.folder, sizeof store.folder, "%s", folder.c_str());
}

}  // namespace zvc
