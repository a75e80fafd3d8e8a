// What happens when a process loads and unloads the library: find the
// settings file beside the library, read section "Manage" once, start the
// library log when asked. No camera is touched and no thread is started.
#include <cstdio>

#include "platform/sync/thread_word.h"
#include "support/ini.h"
#include "support/library_state.h"
#include "support/log.h"
#include "platform/files/files.h"
#include "support/build_profile.h"

namespace zvc {

namespace {

void ProcessAttach() {
  // The per-thread words' keys, all at once: a process with none left
  // hears it now, not at the first call.
  platform::ThreadWordsReady();
  LibraryState& lib = Library();
  const std::string folder = platform::ModuleFolder(reinterpret_cast<const void*>(&ProcessAttach));
  std::snprintf(lib.libraryFolder, sizeof lib.libraryFolder, "%s", folder.c_str());
  lib.pIni = new CIni(folder + "ZVCApi.ini");
  const platform::PrivateProfile settings = lib.pIni->Snapshot();
  if (!settings.Problem().empty()) {
    // No log exists yet: whether there is one is among the settings. The
    // note names the file, not the folder it lies in.
    ZVCDBG_Output(false, 10, "ZVCAPI:: ZVCApi.ini %s: the defaults are used", settings.Problem().c_str());
  }
  ReadManageSettings(kBuild, settings, lib);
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

}  // namespace zvc
