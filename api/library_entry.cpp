// What happens when a process loads and unloads the library: find the
// settings file beside the library, read section "Manage" once, start the
// library log when asked. No camera is touched and no thread is started.
#include <mutex>

#include "api/ini.h"
#include "api/library_state.h"
#include "api/log.h"
#include "platform/files.h"

namespace zvc {

std::atomic<CDeviceManager*> g_DeviceManager{nullptr};

// Process-wide objects are made on first use and never destroyed, so the
// load and unload hooks never meet a static that is not there yet or any
// more.
LibraryState& Library() {
  static LibraryState* state = new LibraryState();
  return *state;
}

namespace {
struct LogFolderState {
  std::mutex lock;
  std::string folder;
};

LogFolderState& LogFolderStore() {
  static LogFolderState* state = new LogFolderState();
  return *state;
}

void ProcessAttach() {
  LibraryState& lib = Library();
  lib.libraryFolder = platform::ModuleFolder(reinterpret_cast<const void*>(&ProcessAttach));
  lib.pIni = new CIni(lib.libraryFolder + "ZVCApi.ini");
  lib.bLogEnable = lib.pIni->GetInt("Manage", "LogEnable", 0) != 0;
  lib.nLogLevel = lib.pIni->GetInt("Manage", "LogLevel", 5);
  lib.bIniOutput = lib.pIni->GetInt("Manage", "IniOutput", 0) != 0;
  lib.bAutoCheckDevice = lib.pIni->GetInt("Manage", "AutoCheckDevice", 0) != 0;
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
  store.folder = folder.substr(0, platform::kMaxPath);
}

}  // namespace zvc
