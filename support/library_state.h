// Process-wide state of the library: settings read at load and the log
// folder.
#pragma once

#include <atomic>
#include <string>

namespace zvc {

namespace platform {
class PrivateProfile;
}
class CIni;
class CLog;

// Plain data with constant initialisation: it exists before the load hook
// runs and needs no destruction after the unload hook.
struct LibraryState {
  char libraryFolder[4096] = {};  // ends in '/'
  CIni* pIni = nullptr;
  CLog* pUserCallLog = nullptr;
  std::atomic<bool> bLogEnable{false};
  int nLogLevel = 5;
  bool bIniOutput = false;
  bool bAutoCheckDevice = false;
};

LibraryState& Library();

// Reads section "Manage" of the settings file into the state, as the
// library of the profile reads it.
struct BuildProfile;
void ReadManageSettings(const BuildProfile& profile, const platform::PrivateProfile& settings, LibraryState& lib);
void ReadManageSettings(const BuildProfile& profile, const CIni& ini, LibraryState& lib);

// The folder in which the most recent log was created, or the folder last
// given to ZVC_LogSet; empty at load. `givenByCaller`: the application
// named it (to ZVC_LogSet), rather than the library taking its default.
std::string LogFolder();
void SetLogFolder(const std::string& folder, bool givenByCaller);
// LogFolder() when the application named it, else empty: the folder camera
// logs made later go to, which only then is told of when it is created.
std::string LogFolderTheCallerGave();

}  // namespace zvc
