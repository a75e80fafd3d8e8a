// The export lines of the 32-bit library, checked on all 400 exports of its
// manifest: the 120 that log write an entry and an exit line in their own
// wording, every other export writes none. Each export is called with all
// arguments zero (index 0, null pointers), once without a camera and once
// with one, and the lines that call added to the library log are its lines.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "ZVCApi.h"
#include "ZVCSim.h"
#include "api/export_lines_own_wording.h"
#include "debug32/library_copy32.h"
#include "temporary_folders.h"

namespace {

// Converts to a zero of any argument type: 0, false, 0.0f, a null pointer.
struct Zero {
  template <class T>
  operator T() const {
    return T();
  }
};

// Calls `fn` with as many zero arguments as it takes.
template <class Fn, class... Zeros>
int CallWithZeros(Fn fn, Zeros... zeros) {
  if constexpr (std::is_invocable_v<Fn, Zeros...>) {
    return static_cast<int>(fn(zeros...));
  } else {
    static_assert(sizeof...(Zeros) < 16, "an export of more than 15 parameters");
    return CallWithZeros(fn, zeros..., Zero{});
  }
}

template <class Fn>
constexpr bool TakesParameters() {
  return !std::is_invocable_v<Fn>;
}

struct Export {
  const char* name;
  bool hasParameters;
  int (*call)(void* symbol);
};

// One row per export of the 32-bit manifest (generated from it).
#define ZVC_MANIFEST_EXPORT(fn)                 \
  Export{#fn, TakesParameters<decltype(&fn)>(), \
         [](void* symbol) { return CallWithZeros(reinterpret_cast<decltype(&fn)>(symbol)); }},
const Export kExports[] = {
#include "exports32_list.inc"
};
#undef ZVC_MANIFEST_EXPORT

bool IsLifeCycle(const std::string& name) {
  return name == "ZVC_Init" || name == "ZVC_UnInit" || name == "ZVC3D_Inital" || name == "ZVC3D_UnInitial";
}

// The lines of an export: those that name it (the manager and the device
// objects write lines of their own between them).
std::vector<std::string> LinesNaming(const std::string& name, const std::vector<std::string>& messages) {
  std::vector<std::string> lines;
  for (const std::string& m : messages) {
    for (size_t at = m.find(name); at != std::string::npos; at = m.find(name, at + 1)) {
      const char next = at + name.size() < m.size() ? m[at + name.size()] : '\0';
      if (!std::isalnum(static_cast<unsigned char>(next)) && next != '_') {
        lines.push_back(m);
        break;
      }
    }
  }
  return lines;
}

// The lines one call wrote, against the lines the export must write: the
// entry line with the arguments, then the exit line ending in the result.
void ExpectLines(const Export& e, int ret, const std::vector<std::string>& messages) {
  SCOPED_TRACE(e.name);
  const std::string name = e.name;
  const std::vector<std::string> lines = LinesNaming(name, messages);
  // The bitmap writer writes no line for arguments it refuses, as in the
  // 64-bit library (its lines with arguments: ImageFileExportsWriteTheirLines).
  if (!zvc::HasOwnWordingLines(e.name) || name == "ZVC_HelperSaveToBmp") {
    EXPECT_TRUE(lines.empty()) << lines.size() << " lines, the first: " << lines.front();
    return;
  }
  ASSERT_EQ(lines.size(), 2u) << (lines.empty() ? std::string() : lines.front());
  const std::string entry = "ZVCAPI::++" + name + (e.hasParameters ? "(" : ".");
  const std::string exit = "ZVCAPI::--" + name + (e.hasParameters ? ".Ret(" : ". Ret(");
  EXPECT_EQ(lines[0].compare(0, entry.size(), entry), 0) << lines[0];
  if (!e.hasParameters) {
    EXPECT_EQ(lines[0], entry);
  }
  EXPECT_EQ(lines[1].compare(0, exit.size(), exit), 0) << lines[1];
  const std::string result = std::to_string(ret) + ")";
  EXPECT_TRUE(lines[1].size() >= result.size() &&
              lines[1].compare(lines[1].size() - result.size(), result.size(), result) == 0)
      << lines[1] << " for " << ret;
}

TEST(ExportLines32, TheLoggingExportsWriteTheirTwoLinesAndNoOtherExportWritesAny) {
  zvc_test::UseOwnLockFolder();
  ZVCSim_Reset();  // no camera: every index answers -5 at once
  ASSERT_EQ(std::size(kExports), 400u);
  // "LogLevel" is no threshold here: every line is written.
  LibraryCopy32 copy("[Manage]\nLogEnable=1\nLogLevel=9\n");
  const auto find = [&](const char* name) -> const Export& {
    for (const Export& e : kExports) {
      if (name == std::string(e.name)) return e;
    }
    throw std::logic_error(name);
  };
  const auto check = [&](const Export& e) {
    const int ret = e.call(copy.Symbol(e.name));
    ExpectLines(e, ret, copy.NewMessages());
  };
  copy.NewMessages();
  check(find("ZVC_Init"));
  for (const Export& e : kExports) {
    if (!IsLifeCycle(e.name)) check(e);
  }
  check(find("ZVC_UnInit"));
  check(find("ZVC3D_Inital"));
  check(find("ZVC3D_UnInitial"));

  // Again with a camera at index 0: the calls reach it (or refuse their
  // zero arguments).
  ASSERT_EQ(ZVCSim_PlugCamera(0, 86, 17, 0x1418, 0x1803), 1);
  check(find("ZVC_Init"));
  for (const Export& e : kExports) {
    if (!IsLifeCycle(e.name)) check(e);
  }
  check(find("ZVC_UnInit"));
  ZVCSim_Reset();
}

TEST(ExportLines32, ImageFileExportsWriteTheirLines) {
  LibraryCopy32 copy("[Manage]\nLogEnable=1\n");
  const std::string folder = zvc_test::ProcessFile("debug32-files");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const uint8_t pixels[4 * 2 * 3] = {};
  float x[2] = {1, 2}, y[2] = {0, 0}, z[2] = {5, 6};
  struct Row {
    const char* name;
    std::function<int()> call;
    std::vector<std::string> lines;  // the starts of the lines, in order
  } rows[] = {
      {"ZVC_HelperSaveToBmp",
       [&] {
         return copy.Get<decltype(ZVC_HelperSaveToBmp)>("ZVC_HelperSaveToBmp")(pixels, 4, 2, 24,
                                                                               (folder + "/a.bmp").c_str());
       },
       {"ZVCAPI::++ZVC_HelperSaveToBmp(0x", "ZVCAPI::--ZVC_HelperSaveToBmp.Ret(RET_SUCCESS)"}},
      {"ZVC_HelperSaveToTiff",
       [&] {
         return copy.Get<decltype(ZVC_HelperSaveToTiff)>("ZVC_HelperSaveToTiff")(pixels, 4, 2, 8, 3,
                                                                                 (folder + "/a.tif").c_str());
       },
       {"ZVCAPI::++ZVC_HelperSaveToTiff(", "ZVCAPI::--ZVC_HelperSaveToTiff.Ret(1)"}},
      {"ZVC3D_HelperSaveToPCD",
       [&] {
         return copy.Get<decltype(ZVC3D_HelperSaveToPCD)>("ZVC3D_HelperSaveToPCD")(2, 1, x, y, z,
                                                                                   (folder + "/a.pcd").c_str());
       },
       {"ZVCAPI::++ZVC3D_HelperSaveToPCD(2, 1, ", "ZVCAPI::--ZVC3D_HelperSaveToPCD.Ret(1)"}},
      {"ZVC_HelperSaveToJpg",
       [&] {
         return copy.Get<decltype(ZVC_HelperSaveToJpg)>("ZVC_HelperSaveToJpg")(pixels, 4, 2, 24, 90,
                                                                               (folder + "/a.jpg").c_str());
       },
       {}},
  };
  copy.NewMessages();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.call(), 1);
    const std::vector<std::string> lines = LinesNaming(row.name, copy.NewMessages());
    ASSERT_EQ(lines.size(), row.lines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(row.lines[i], 0), 0u) << lines[i];
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
