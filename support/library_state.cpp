// Process-wide state of the library.
#include "support/library_state.h"

#include <cstdio>
#include <mutex>

#include "platform/files/files.h"
#include "platform/sync/sync.h"
#include "support/build_profile.h"
#include "support/ini.h"

namespace zvc {

// Process-wide state is constant-initialised plain data, so the load and
// unload hooks never meet an object that is not built yet or already gone.
namespace {
LibraryState g_library;

struct LogFolderState {
  platform::Mutex lock{platform::LockId::kLogFolder};
  char folder[platform::kMaxPath + 1] = {};
  bool givenByCaller = false;
};
LogFolderState g_logFolder;
}  // namespace

LibraryState& Library() { return g_library; }

void ReadManageSettings(const BuildProfile& profile, const CIni& ini, LibraryState& lib) {
  ReadManageSettings(profile, ini.Snapshot(), lib);
}

void ReadManageSettings(const BuildProfile& profile, const platform::PrivateProfile& ini, LibraryState& lib) {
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

std::string LogFolder() {
  std::lock_guard<platform::Mutex> lock(g_logFolder.lock);
  return g_logFolder.folder;
}

void SetLogFolder(const std::string& folder, bool givenByCaller) {
  std::lock_guard<platform::Mutex> lock(g_logFolder.lock);
  std::snprintf(g_logFolder.folder, sizeof g_logFolder.folder, "%s", folder.c_str());
  g_logFolder.givenByCaller = givenByCaller;
}

std::string LogFolderTheCallerGave() {
  std::lock_guard<platform::Mutex> lock(g_logFolder.lock);
  return g_logFolder.givenByCaller ? g_logFolder.folder : "";
}

}  // namespace zvc
