// Where the tests write: only under $TMPDIR (else /tmp), in folders made
// with mkdtemp, so parallel runs never meet and a sandbox that gives a
// temporary folder of its own is enough. The ownership marks of the
// cameras go to a folder of the process's own, inside the folder the caller
// gave in ZVCAPI_LOCK_DIR when there is one.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace zvc_test {

// The folder temporary files belong in: $TMPDIR, else /tmp.
inline std::string TemporaryRoot() {
  const char* root = std::getenv("TMPDIR");
  return root != nullptr && *root != '\0' ? root : "/tmp";
}

// A new folder of its own, "<parent>/<prefix>XXXXXX" (empty when it
// cannot be made).
inline std::string MakeFolderIn(const std::string& parent, const std::string& prefix) {
  std::string pattern = parent + "/" + prefix + "XXXXXX";
  return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

// A new folder of its own under the temporary root; the caller removes it.
inline std::string MakeTemporaryFolder(const std::string& prefix) { return MakeFolderIn(TemporaryRoot(), prefix); }

// Folders the process made for its whole run, removed with everything in
// them when it ends (by the process that made them, not by a forked child).
class ProcessFolders {
 public:
  static std::string Make(const std::string& parent, const std::string& prefix) {
    const std::string folder = MakeFolderIn(parent, prefix);
    if (!folder.empty()) Instance().Keep(folder);
    return folder;
  }

 private:
  struct Kept {
    pid_t owner = getpid();
    std::string folders[4];
    int count = 0;
  };
  static ProcessFolders& Instance() {
    static ProcessFolders instance;
    return instance;
  }
  void Keep(const std::string& folder) {
    if (m_kept.count == 4) return;
    m_kept.folders[m_kept.count++] = folder;
    if (m_kept.count == 1) std::atexit(RemoveAll);
  }
  static void RemoveAll() {
    const Kept& kept = Instance().m_kept;
    if (kept.owner != getpid()) return;
    for (int i = 0; i < kept.count; ++i) {
      std::error_code ignored;
      std::filesystem::remove_all(kept.folders[i], ignored);
    }
  }
  Kept m_kept;
};

// This process's own folder under the temporary root, made at first use.
inline const std::string& ProcessFolder() {
  static const std::string folder = ProcessFolders::Make(TemporaryRoot(), "zvc-test-");
  return folder;
}

// A file name in this process's folder.
inline std::string ProcessFile(const std::string& name) { return ProcessFolder() + "/" + name; }

// Points ZVCAPI_LOCK_DIR at a folder of this process's own: inside the
// folder the caller gave in it, else inside the process's folder. Test
// programs that run side by side plug their simulated cameras into the
// same path numbers, so they must not share their ownership marks.
inline void UseOwnLockFolder() {
  static const std::string folder = [] {
    const char* given = std::getenv("ZVCAPI_LOCK_DIR");
    if (given == nullptr || *given == '\0') return ProcessFolder() + "/locks";
    std::error_code ignored;
    std::filesystem::create_directories(given, ignored);
    const std::string own = ProcessFolders::Make(given, "zvc-test-locks-");
    return own.empty() ? std::string(given) : own;
  }();
  setenv("ZVCAPI_LOCK_DIR", folder.c_str(), 1);
}

}  // namespace zvc_test
