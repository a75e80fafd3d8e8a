// Process-wide state of the library.
#include "support/library_state.h"

#include <cstdio>
#include <mutex>

#include "platform/files.h"

namespace zvc {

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

std::string LogFolder() {
  std::lock_guard<std::mutex> lock(g_logFolder.lock);
  return g_logFolder.folder;
}

void SetLogFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_logFolder.lock);
  std::snprintf(g_logFolder.folder, sizeof g_logFolder.folder, "%s", folder.c_str());
}

}  // namespace zvc
