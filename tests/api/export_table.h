// The machinery of the export tables: one row per export with its log level,
// its entry line, its main-path answer and a call through any loaded copy of
// the library; the checks every table runs (-5 before ZVC_Init and for
// indexes outside the camera table, one main path, and the entry and exit
// lines at the level of the export's kind, checked on copies of the library
// whose log threshold sits just at and just above each level).
#pragma once

#include <dlfcn.h>

#include <functional>
#include <string>
#include <vector>

#include "api/library_fixture.h"
#include "api/probe_runner.h"

namespace export_table {

constexpr int kNoLines = -1;

// One loaded library: the one the tests link, or a copy.
struct Api {
  void* handle;
  template <class Fn>
  Fn* Get(const char* name) const {
    auto* fn = reinterpret_cast<Fn*>(dlsym(handle, name));
    if (fn == nullptr) ADD_FAILURE() << "missing export " << name;
    return fn;
  }
};
#define CALL(fn) api.Get<decltype(fn)>(#fn)

struct Row {
  const char* name;
  int level;          // of both lines; kNoLines for exports that write none
  std::string entry;  // the entry line's start for the main path
  int mainRet;        // what the main path answers on the table's camera
  std::function<int(const Api& api, int index)> call;
  std::string exit = {};  // an exit line of the export's own wording (else "-- name(0)" ... "nRet=")
  bool indexTested = true;
};

// Plugs the table's camera into path 0 of the simulator.
using PlugFn = void (*)();

inline Api Linked() { return Api{dlopen(ZVC_LIBRARY_FILE, RTLD_NOW | RTLD_NOLOAD)}; }

// -5 (or the row's -3 for the stubs without an index test) before ZVC_Init,
// -5 for indexes 1 and -1, then every row's main path in order.
inline void CheckIndexRulesAndMainPaths(const std::vector<Row>& rows, PlugFn plug) {
  const Api api = Linked();
  ASSERT_NE(api.handle, nullptr);
  plug();
  for (const Row& row : rows) {
    const int before = row.indexTested ? -5 : row.mainRet == -3 ? -3 : -5;
    EXPECT_EQ(row.call(api, 0), before) << row.name << " before ZVC_Init";
  }
  ASSERT_EQ(ZVC_Init(), 1);
  for (const Row& row : rows) {
    if (!row.indexTested) continue;
    EXPECT_EQ(row.call(api, 1), -5) << row.name << " index 1";
    EXPECT_EQ(row.call(api, -1), -5) << row.name << " index -1";
  }
  for (const Row& row : rows) EXPECT_EQ(row.call(api, 0), row.mainRet) << row.name << " main path";
  dlclose(api.handle);
}

// The library log of one copy whose threshold is `threshold`, after the
// main path of every row.
inline std::vector<std::string> MainPathMessages(const std::vector<Row>& rows, PlugFn plug, int threshold) {
  LibraryCopy copy("[Manage]\nLogEnable=1\nLogLevel=" + std::to_string(threshold) + "\n");
  // The copy stays loaded: the library keeps process-wide state until exit.
  const Api api{dlopen((copy.Dir() + "/libZVCApi64.so").c_str(), RTLD_NOW | RTLD_LOCAL)};
  if (api.handle == nullptr) {
    ADD_FAILURE() << dlerror();
    return {};
  }
  ZVCSim_Reset();
  plug();
  EXPECT_EQ(CALL(ZVC_Init)(), 1);
  for (const Row& row : rows) EXPECT_EQ(row.call(api, 0), row.mainRet) << row.name;
  CALL(ZVC_UnInit)();

  return copy.LibraryLogMessages();
}

inline bool AnyStartsWith(const std::vector<std::string>& messages, const std::string& prefix,
                          const std::string& suffix) {
  for (const std::string& m : messages) {
    if (m.rfind(prefix, 0) == 0 && m.size() >= suffix.size() &&
        m.compare(m.size() - suffix.size(), suffix.size(), suffix) == 0) {
      return true;
    }
  }
  return false;
}

inline bool Mentions(const std::vector<std::string>& messages, const std::string& name) {
  for (const std::string& m : messages) {
    if (m.find(name + "(") != std::string::npos || m.find(name + ".") != std::string::npos) return true;
  }
  return false;
}

// Each level L is checked with the threshold at L (lines written) and at
// L + 1 (none written).
inline void CheckLinesAtTheirLevels(const std::vector<Row>& rows, PlugFn plug, std::initializer_list<int> thresholds) {
  for (int threshold : thresholds) {
    SCOPED_TRACE(threshold);
    const std::vector<std::string> messages = MainPathMessages(rows, plug, threshold);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      const bool written = row.level != kNoLines && row.level >= threshold;
      if (!written) {
        EXPECT_FALSE(Mentions(messages, row.name));
        continue;
      }
      EXPECT_TRUE(AnyStartsWith(messages, row.entry, ""));
      const std::string exit = row.exit.empty() ? "ZVCAPI:: -- " + std::string(row.name) + "(0)" : row.exit;
      EXPECT_TRUE(AnyStartsWith(messages, exit, row.exit.empty() ? " nRet=" + std::to_string(row.mainRet) : ""));
    }
  }
}

// The IMX174 colour camera most tables run on, as a fixture.
constexpr int kImx174Colour = 86;

class ExportTable : public LibraryTest {
 public:
  static void PlugCamera() {
    ASSERT_EQ(ZVCSim_PlugCamera(0, kImx174Colour, 10, 0x1418, 0x1803), 1);
    ASSERT_EQ(ZVCSim_SetEepromType(0, 1), 1);
  }
};

inline void ExpectNoCameraOutsideTheTable(const std::vector<Row>& rows) {
  CheckIndexRulesAndMainPaths(rows, ExportTable::PlugCamera);
}

inline void ExpectLinesAtTheirLevels(const std::vector<Row>& rows) {
  CheckLinesAtTheirLevels(rows, ExportTable::PlugCamera, {0, 1, 2, 5, 6, 7, 8, 9});
}

// A failing getter's exit line never loads what the caller's variables held
// before (a bool of 0x7F is no bool; the sanitizer build aborts): every row
// at an index outside the table, after `poison` filled the variables.
inline void ExpectFailuresLoadNoUnwrittenValues(const std::vector<Row>& rows, const std::function<void()>& poison) {
  const Api api = Linked();
  ExportTable::PlugCamera();
  ASSERT_EQ(ZVC_Init(), 1);
  for (const Row& row : rows) {
    poison();
    EXPECT_EQ(row.call(api, 5), -5) << row.name;
  }
}

}  // namespace export_table
