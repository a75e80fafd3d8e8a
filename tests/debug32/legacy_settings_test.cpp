// Logs, settings files, text and registry strings of the 32-bit library's
// older helpers.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "debug32/legacy_test_support.h"
#include "legacy32/settings.h"
#include "pipeline/recording/compressor_registry.h"
#include "platform/files/files.h"
#include "platform/user_registry.h"
#include "support/library_state.h"
#include "temporary_config_home.h"
#include "temporary_folders.h"

namespace {

namespace legacy = zvc::legacy;
namespace fs = std::filesystem;

// Resolves ZVC_TEST_PROGRAM_DIR to an absolute path and appends a slash, so it compares equal to
// the folder strings the library returns, which end in their separator.
std::string ProgramFolder() {
  char resolved[PATH_MAX];
  EXPECT_NE(realpath(ZVC_TEST_PROGRAM_DIR, resolved), nullptr);
  return std::string(resolved) + "/";
}

TEST(LegacySettings32, ModuleFolderAndLogOpener) {
  // The folder of a module, with its separator: here this test program.
  const std::string programFolder = ProgramFolder();
  // Passing the address of a function defined here makes ModuleFolder resolve the module holding
  // that address, which is this test program.
  EXPECT_EQ(zvc::platform::ModuleFolder(reinterpret_cast<const void*>(&ProgramFolder)), programFolder);
  EXPECT_EQ(std::string(zvc::Library().libraryFolder), programFolder);

  // A plain file named like a folder makes every path below it uncreatable, which drives the row
  // that expects 1 and no log.
  const std::string scratch = zvc_test::ProcessFile("legacy32-logs");
  const std::string blocker = scratch + "/a-file";
  fs::create_directories(scratch);
  { std::ofstream(blocker) << "a file where a folder would be"; }
  // The process id in the name keeps concurrent runs from opening each other's logs.
  const std::string logName = "ZVCLOG_LEGACY_" + std::to_string(getpid()) + ".log";
  // Noted so cleanup removes the default ZVCLog folder only when this test created it.
  const bool defaultFolderExisted = fs::exists(programFolder + "ZVCLog");
  const std::string nested = scratch + "/two/levels", underFile = blocker + "/sub";
  // An empty path means no log is expected. An empty or null folder falls back to ZVCLog under the
  // module folder, or under the library folder when the module is null. A null name returns -1.
  struct Row {
    const char* folder;
    const void* module;
    const char* name;
    int ret;
    std::string path;  // of the log opened
  } rows[] = {
      {nested.c_str(), nullptr, logName.c_str(), 0, nested + "/" + logName},
      {"", reinterpret_cast<const void*>(&ProgramFolder), logName.c_str(), 0, programFolder + "ZVCLog/" + logName},
      {nullptr, nullptr, logName.c_str(), 0, programFolder + "ZVCLog/" + logName},
      {underFile.c_str(), nullptr, logName.c_str(), 1, ""},
      {scratch.c_str(), nullptr, nullptr, -1, ""},
  };
  for (const Row& row : rows) {
    std::unique_ptr<zvc::CLog> log;
    // The expected path is streamed only to tell the rows apart in a failure message.
    EXPECT_EQ(legacy::OpenLogFile(row.folder, row.module, row.name, &log), row.ret) << row.path;
    ASSERT_EQ(static_cast<bool>(log), !row.path.empty()) << row.path;
    if (!log) continue;
    EXPECT_EQ(log->Path(), row.path);
    log->WriteLine("opened");
    // Closes the log before its file is read back.
    log.reset();
    const std::string text = ReadWholeFile(row.path);
    // Each written line follows a stamp and ": ", so only the message part is matched.
    EXPECT_NE(text.find(": opened"), std::string::npos) << text;
    fs::remove(row.path);
  }
  if (!defaultFolderExisted) fs::remove(programFolder + "ZVCLog");
  fs::remove_all(scratch);
}

TEST(LegacySettings32, NamedSettingsFileBesideTheLibrary) {
  DebugLines debug;
  // A bare name resolves beside the library, and the resolved path reaches the debug channel as
  // its only line.
  const std::unique_ptr<zvc::CIni> ini = legacy::OpenSettingsFile("Other.ini");
  ASSERT_TRUE(ini);
  const std::string path = std::string(zvc::Library().libraryFolder) + "Other.ini";
  EXPECT_EQ(ini->Path(), path);
  EXPECT_EQ(debug.lines, (std::vector<std::string>{path}));
  EXPECT_EQ(ini->GetInt("Manage", "LogEnable", 7), 7);  // no such file: the default
  EXPECT_FALSE(legacy::OpenSettingsFile(nullptr));
  EXPECT_FALSE(legacy::OpenSettingsFile(""));
}

TEST(LegacySettings32, TextConversionsAreUtf8AndRespectTheBuffer) {
  // Room counts wide characters including the terminator, so "abc" needs 4. On failure nothing may
  // be written. The emoji row yields three units, one per code point. The split literal stops \xFF
  // from taking 'b' as another hex digit.
  struct ToWide {
    const char* text;
    int room;
    bool ok;
    std::wstring wide;
  } toWide[] = {
      {"abc", 4, true, L"abc"},
      {"abc", 3, false, L""},
      {"", 1, true, L""},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 4, true, L"\u00E9\u20AC\U0001F600"},
      {"a\xFF"
       "b\xC3",
       5, true, L"a\uFFFDb\uFFFD"},                      // bytes that start no character
      {"\xE0\x80\x80", 4, true, L"\uFFFD\uFFFD\uFFFD"},  // an overlong form
  };
  for (const ToWide& row : toWide) {
    wchar_t out[8];
    // Filling with '#' shows whether the conversion wrote anything, and where it stopped.
    std::wmemset(out, L'#', 8);
    EXPECT_EQ(legacy::SystemToWide(row.text, out, row.room), row.ok) << row.text;
    EXPECT_EQ(std::wstring(out, row.ok ? row.wide.size() + 1 : 1), row.ok ? row.wide + L'\0' : std::wstring(1, L'#'))
        << row.text;
  }
  // The output is UTF-8 bytes: é takes two plus the terminator, so room 3 fits and 2 fails. A lone
  // surrogate has no scalar value and becomes '?'.
  struct ToOem {
    std::wstring wide;
    int room;
    bool ok;
    std::string text;
  } toOem[] = {
      {L"\u00E9", 3, true, "\xC3\xA9"},
      {L"\u00E9", 2, false, ""},
      {L"x\U0001F600", 6, true, "x\xF0\x9F\x98\x80"},
      {std::wstring{L'a', static_cast<wchar_t>(0xD800)}, 3, true, "a?"},  // no scalar value
  };
  for (const ToOem& row : toOem) {
    char out[8];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(legacy::WideToOem(row.wide.c_str(), out, row.room), row.ok) << row.text;
    EXPECT_EQ(std::string(out, row.ok ? row.text.size() + 1 : 1), row.ok ? row.text + '\0' : std::string("#"));
  }
  EXPECT_FALSE(legacy::SystemToWide(nullptr, nullptr, 4));
  EXPECT_FALSE(legacy::WideToOem(L"a", nullptr, 4));
}

TEST(LegacySettings32, RegistryStringsOfTheKey) {
  TemporaryConfigHome home;
  zvc::CZVCReg reg("SOFTWARE\\Quorvane\\ZVCAPI", "Legacy");
  char value[300];
  // Until OpenOrCreate succeeds, both calls return 1; 0 means success.
  EXPECT_EQ(legacy::SetString(reg, "Folder", "x"), 1);  // the key is not open yet
  EXPECT_EQ(legacy::QueryString(reg, "Folder", value, sizeof value), 1);
  ASSERT_EQ(reg.OpenOrCreate(), 0);

  EXPECT_EQ(legacy::SetString(reg, "Folder", "C:\\Videos \"today\""), 0);
  // The lowercase name still finds "Folder", so value names match without regard to case.
  EXPECT_EQ(legacy::QueryString(reg, "folder", value, sizeof value), 0);
  EXPECT_STREQ(value, "C:\\Videos \"today\"");
  // The 17-byte value plus its terminator does not fit 5 bytes.
  EXPECT_EQ(legacy::QueryString(reg, "Folder", value, 5), 1);  // more than the caller's buffer

  // A missing value is created empty.
  std::strcpy(value, "old");
  // The first query fails but empties the buffer and creates the value, so the second query
  // succeeds.
  EXPECT_EQ(legacy::QueryString(reg, "Missing", value, sizeof value), 1);
  EXPECT_STREQ(value, "");
  EXPECT_EQ(legacy::QueryString(reg, "Missing", value, sizeof value), 0);

  // Text of 259 bytes fits the 260-byte read, 260 bytes do not.
  EXPECT_EQ(legacy::SetString(reg, "Long", std::string(259, 'a').c_str()), 0);
  EXPECT_EQ(legacy::QueryString(reg, "Long", value, sizeof value), 0);
  EXPECT_EQ(std::strlen(value), 259u);
  EXPECT_EQ(legacy::SetString(reg, "Long", std::string(260, 'a').c_str()), 0);
  // The store succeeds, but the read is capped at 260 bytes including the terminator, even though
  // the caller's buffer holds 300.
  EXPECT_EQ(legacy::QueryString(reg, "Long", value, sizeof value), 1);

  EXPECT_EQ(reg.SetDword("Number", 5), 0);
  // A DWORD value is not returned as a string.
  EXPECT_EQ(legacy::QueryString(reg, "Number", value, sizeof value), 1);  // another type
  // Text containing a line feed is refused.
  EXPECT_EQ(legacy::SetString(reg, "Two", "lines\nof text"), 1);
}

}  // namespace
