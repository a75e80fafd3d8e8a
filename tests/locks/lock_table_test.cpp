// The locks as written and as built: docs/architecture.md ("Locks") lists
// the same locks with the same levels as platform/sync/lock_levels.h, and no
// library folder makes a mutex of its own beside the lock types of
// platform/sync/sync.h, whose locks the order check sees.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sync/lock_levels.h"

namespace {

namespace fs = std::filesystem;
using zvc::platform::kLockLevels;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Name -> level of each row "| `name` | level | ... |" in the section
// "## Locks"; a name listed twice makes the level -1.
std::map<std::string, int> DocumentedLevels(const std::string& markdown) {
  std::map<std::string, int> levels;
  std::istringstream lines(markdown);
  bool inSection = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("## ", 0) == 0) inSection = line == "## Locks";
    if (!inSection || line.rfind("| `", 0) != 0) continue;
    const size_t nameEnd = line.find("` | ", 3);
    if (nameEnd == std::string::npos) continue;
    const std::string name = line.substr(3, nameEnd - 3);
    const int level = std::atoi(line.c_str() + nameEnd + 4);
    levels[name] = levels.count(name) != 0 ? -1 : level;
  }
  return levels;
}

TEST(LockTable, TheArchitectureListsEveryLockWithTheLevelOfTheCode) {
  const std::map<std::string, int> documented =
      DocumentedLevels(ReadFile(fs::path(ZVC_SOURCE_DIR) / "docs" / "architecture.md"));
  ASSERT_FALSE(documented.empty()) << "no lock table in docs/architecture.md, section \"## Locks\"";
  std::map<std::string, int> built;
  for (const auto& lock : kLockLevels) {
    EXPECT_TRUE(built.emplace(lock.name, lock.level).second) << lock.name << " twice in platform/sync/lock_levels.h";
  }
  for (const auto& [name, level] : built) {
    const auto it = documented.find(name);
    if (it == documented.end()) {
      ADD_FAILURE() << name << " (level " << level << ") is missing from docs/architecture.md";
    } else {
      EXPECT_EQ(it->second, level) << name << ": docs/architecture.md and platform/sync/lock_levels.h disagree";
    }
  }
  for (const auto& [name, level] : documented) {
    EXPECT_TRUE(built.count(name)) << name << " (level " << level << ") of docs/architecture.md is no lock of the code";
  }
}

bool IdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The lines (numbered from 1) of a source file's text that use a mutex or
// condition variable type of their own; comments are skipped.
std::vector<int> RawLockLines(const std::string& text) {
  static const std::set<std::string> kRaw = {
      "std::mutex",        "std::recursive_mutex",    "std::timed_mutex",        "std::recursive_timed_mutex",
      "std::shared_mutex", "std::shared_timed_mutex", "std::condition_variable", "pthread_mutex_t",
      "pthread_rwlock_t",  "pthread_spinlock_t"};
  std::vector<int> found;
  std::istringstream lines(text);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    line = line.substr(0, line.find("//"));
    // A name from the global namespace ("::std::mutex") is that name.
    for (size_t global = line.find("::std::"); global != std::string::npos; global = line.find("::std::", global)) {
      if (global == 0 || !IdentifierChar(line[global - 1])) line[global] = line[global + 1] = ' ';
      global += 2;
    }
    for (size_t at = 0; at < line.size();) {
      // Each name, with its "std::" when it has one.
      if (!IdentifierChar(line[at]) || (at > 0 && (IdentifierChar(line[at - 1]) || line[at - 1] == ':'))) {
        ++at;
        continue;
      }
      size_t end = at;
      while (end < line.size() && (IdentifierChar(line[end]) || line.compare(end, 2, "::") == 0)) {
        end += line.compare(end, 2, "::") == 0 ? 2 : 1;
      }
      if (kRaw.count(line.substr(at, end - at))) {
        found.push_back(number);
        break;
      }
      at = end;
    }
  }
  return found;
}

TEST(LockTypes, TheScanFindsEveryKindOfRawMutexAndNothingElse) {
  const struct {
    const char* line;
    bool raw;
  } cases[] = {
      {"  std::mutex m_mtx;", true},
      {"  mutable std::recursive_mutex m_lock;", true},
      {"std::shared_mutex g_table;", true},
      {"  std::timed_mutex m_wait;", true},
      {"  std::lock_guard<std::mutex> lock(m_mtx);", true},
      {"  std::condition_variable m_cv;", true},
      {"  pthread_mutex_t m_native;", true},
      {"  ::std::mutex m_global;", true},
      {"  platform::Mutex m_mtx{platform::LockId::kFlatField};", false},
      {"  std::lock_guard<platform::Mutex> lock(m_mtx);", false},
      {"  std::condition_variable_any m_cv;", false},
      {"#include <mutex>", false},
      {"  int m_n = 0;  // not a std::mutex: the order check sees it", false},
  };
  for (const auto& c : cases) EXPECT_EQ(!RawLockLines(c.line).empty(), c.raw) << c.line;
}

TEST(LockTypes, NoLibraryFolderMakesAMutexBesideTheLockTypes) {
  const fs::path root(ZVC_SOURCE_DIR);
  // The lock types themselves, and the event's own mutex beside them.
  const fs::path own = fs::path("platform") / "sync" / "sync";
  size_t files = 0;
  for (const char* folder :
       {"api", "manager", "device", "sensors", "pipeline", "support", "platform", "legacy32", "demosaic", "lib3d"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const fs::path& path = entry.path();
      if (!entry.is_regular_file() || (path.extension() != ".h" && path.extension() != ".cpp")) continue;
      const fs::path relative = fs::relative(path, root);
      if (fs::path(relative).replace_extension() == own) continue;
      ++files;
      for (int line : RawLockLines(ReadFile(path))) {
        ADD_FAILURE() << relative.string() << ":" << line
                      << ": a raw mutex or condition variable; use platform::Mutex or platform::CriticalSection "
                         "with a level (platform/sync/lock_levels.h) and std::condition_variable_any";
      }
    }
  }
  EXPECT_GT(files, 100u);
}

}  // namespace
