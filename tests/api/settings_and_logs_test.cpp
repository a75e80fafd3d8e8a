// Settings read at load and the log files, each case in a process of its own.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

#include "api/probe_runner.h"

namespace {

const char* const kTwoCameras = "plug 0 64 17 6680 6147 plug 3 64 42 6680 6147 ";

// Splits a log file into records; every record must end in the bytes of a
// text-mode line: "\r\n\r\r\n".
std::vector<std::string> Records(const std::string& text) {
  std::vector<std::string> records;
  const std::string end = "\r\n\r\r\n";
  size_t start = 0;
  for (size_t pos; (pos = text.find(end, start)) != std::string::npos; start = pos + end.size()) {
    records.push_back(text.substr(start, pos - start));
  }
  EXPECT_EQ(start, text.size()) << "trailing bytes that do not form a record";
  return records;
}

TEST(Settings, WithoutSettingsFileNothingIsLogged) {
  LibraryCopy copy("", /*writeIni=*/false);
  const std::string out = copy.Run(std::string(kTwoCameras) + "init count logget");
  EXPECT_NE(out.find("init=1"), std::string::npos);
  EXPECT_NE(out.find("count=2"), std::string::npos);
  EXPECT_NE(out.find("logget=1 enabled=0 folder=\n"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(copy.Dir() + "/ZVCApiLog"));
}

// A settings file that is no file, or far too large, never blocks or slows
// the library's load: the defaults are used and the reason is told, naming
// the file but not its folder.
TEST(Settings, ASettingsFileThatCannotBeReadGivesTheDefaults) {
  {
    LibraryCopy copy("", /*writeIni=*/false);
    ASSERT_EQ(mkfifo((copy.Dir() + "/ZVCApi.ini").c_str(), 0600), 0);
    const std::string out = copy.Run(std::string(kTwoCameras) + "init count");
    EXPECT_NE(out.find("count=2"), std::string::npos) << out;
    EXPECT_NE(copy.StandardError().find("ZVCApi.ini is not a regular file"), std::string::npos);
    EXPECT_EQ(copy.StandardError().find(copy.Dir()), std::string::npos) << copy.StandardError();
  }
  {
    LibraryCopy copy("[Manage]\nLogEnable=1\nLogLevel=0\n" + std::string(2 << 20, ';'));
    const std::string out = copy.Run(std::string(kTwoCameras) + "init count");
    EXPECT_NE(out.find("count=2"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(copy.Dir() + "/ZVCApiLog"));  // LogEnable was not read
    EXPECT_NE(copy.StandardError().find("is larger than"), std::string::npos);
    EXPECT_EQ(copy.StandardError().find(copy.Dir()), std::string::npos) << copy.StandardError();
  }
}

// The note at load about a settings file that cannot be read, sent to a
// standard error whose reader has gone (a pipe closed at its far end): the
// note is lost, the process goes on.
TEST(Settings, TheNoteAtLoadToAStandardErrorWithoutReaderEndsNothing) {
  LibraryCopy copy("", /*writeIni=*/false);
  ASSERT_EQ(mkfifo((copy.Dir() + "/ZVCApi.ini").c_str(), 0600), 0);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  close(pipeEnds[0]);
  const std::string locks = copy.Dir() + "/locks";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeEnds[1], 2);
    const int nothing = open("/dev/null", O_WRONLY);
    dup2(nothing, 1);
    signal(SIGPIPE, SIG_DFL);
    setenv("ZVCAPI_LOCK_DIR", locks.c_str(), 1);
    execl(ZVC_PROBE_FILE, ZVC_PROBE_FILE, copy.Dir().c_str(), "plug", "0", "64", "17", "6680", "6147", "init", "count",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeEnds[1]);
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Settings, LogLevelIsTheLowestLevelWritten) {
  // Life-cycle lines go out at level 8.
  struct Case {
    const char* ini;
    bool expectLines;
  };
  const Case cases[] = {
      {"[Manage]\nLogEnable=1\nLogLevel=8\n", true},
      {"[Manage]\nLogEnable=1\nLogLevel=9\n", false},
      {"[manage]\r\nlogenable = 1\r\nloglevel = 0\r\n", true},  // names are case-insensitive
      {"[Manage]\nLogEnable=1\n", true},                        // default level 5
      {"[Manage]\nLogEnable=0\nLogLevel=0\n", false},
  };
  for (const Case& c : cases) {
    LibraryCopy copy(c.ini);
    copy.Run("init uninit");
    const std::string folder = copy.Dir() + "/ZVCApiLog";
    const auto logs = LibraryCopy::Files(folder, "ZVCLOG_USERCALL_");
    if (std::string(c.ini).find("LogEnable=0") != std::string::npos) {
      EXPECT_TRUE(logs.empty()) << c.ini;
      continue;
    }
    ASSERT_EQ(logs.size(), 1u) << c.ini;
    const std::string text = LibraryCopy::ReadFile(folder + "/" + logs[0]);
    EXPECT_EQ(text.find("ZVCAPI:: ++ ZVC_Init()") != std::string::npos, c.expectLines) << c.ini;
  }
}

// The simulated driver and the 3D library beside the library are the ones
// it loads, whatever copies the search path offers first: a driver from
// elsewhere would be one the application's cameras were never plugged into.
TEST(LibraryLoad, ItsOwnLibrariesComeFromBesideItBeforeTheSearchPath) {
  LibraryCopy copy;
  LibraryCopy decoy;
  const std::string out =
      copy.Run(std::string(kTwoCameras) + "init count libraries", nullptr, "LD_LIBRARY_PATH=" + decoy.Dir());
  EXPECT_NE(out.find("count=2"), std::string::npos) << out;
  for (const char* name : {"libZVCApi64.so", "libZVCSim.so", "libZVC3DApi_x64.so"}) {
    EXPECT_NE(out.find("library=" + copy.Dir() + "/" + name + "\n"), std::string::npos) << name << "\n" << out;
  }
  EXPECT_EQ(out.find(decoy.Dir()), std::string::npos) << out;
}

TEST(Logs, LibraryLogNameAndRecordBytes) {
  LibraryCopy copy("[Manage]\nLogEnable=1\nLogLevel=0\n");
  copy.Run("init");
  const std::string folder = copy.Dir() + "/ZVCApiLog";
  const auto logs = LibraryCopy::Files(folder, "ZVCLOG_USERCALL_");
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_TRUE(std::regex_match(logs[0], std::regex(R"(ZVCLOG_USERCALL_[0-9]{14}\.log)"))) << logs[0];
  const auto records = Records(LibraryCopy::ReadFile(folder + "/" + logs[0]));
  ASSERT_GE(records.size(), 2u);
  const std::regex stamp(R"([0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{4}: (.*))");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(records[0], m, stamp)) << records[0];
  EXPECT_EQ(m[1], "ZVCAPI:: ++ ZVC_Init()");
  ASSERT_TRUE(std::regex_match(records[1], m, stamp)) << records[1];
  EXPECT_TRUE(std::regex_match(std::string(m[1]),
                               std::regex(R"(ZVCAPI:: -- ZVC_Init\(\) nRet=1, g_DeviceManager=0x[0-9a-f]+)")))
      << m[1];
  // The debug channel announced the log.
  EXPECT_NE(copy.StandardError().find("ZVCAPI::ZVCLOG_Init = " + folder + "/" + logs[0] + " Success"),
            std::string::npos);
}

TEST(Logs, CameraLogNamesCarryTypeSerialAndFirmware) {
  LibraryCopy copy("[Manage]\nLogEnable=1\n");
  copy.Run(std::string(kTwoCameras) + "init");
  const auto logs = LibraryCopy::Files(copy.Dir() + "/ZVCApiLog", "ZVCLOG_64_");
  ASSERT_EQ(logs.size(), 2u);
  for (const auto& name : logs) {
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(ZVCLOG_64_(17|42)_0x1a18_[0-9]{14}\.log)"))) << name;
  }
  // The folder is the default one, not one the caller gave: no line tells
  // of its creation.
  EXPECT_EQ(copy.StandardError().find("Create Log Folder"), std::string::npos) << copy.StandardError();
}

TEST(Logs, ManyThreadsNeverTearARecord) {
  LibraryCopy copy("[Manage]\nLogEnable=1\nLogLevel=8\n");
  const std::string out = copy.Run(std::string(kTwoCameras) + "init threads 8 200");
  ASSERT_NE(out.find("threads=1"), std::string::npos);
  const auto logs = LibraryCopy::Files(copy.Dir() + "/ZVCApiLog", "ZVCLOG_USERCALL_");
  ASSERT_EQ(logs.size(), 1u);
  const auto records = Records(LibraryCopy::ReadFile(copy.Dir() + "/ZVCApiLog/" + logs[0]));
  const std::regex stamp(R"([0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{4}: ([^\r\n]*))");
  int counted = 0;
  for (const auto& r : records) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(r, m, stamp)) << r;
    if (r.find("ZVC_DeviceGetCount") == std::string::npos) continue;
    ASSERT_TRUE(m[1] == "ZVCAPI:: ++ ZVC_DeviceGetCount()" || m[1] == "ZVCAPI:: -- ZVC_DeviceGetCount() Count=2") << r;
    ++counted;
  }
  EXPECT_EQ(counted, 8 * 200 * 2);
}

TEST(Logs, LogSetMakesCameraLogsInANewNestedFolder) {
  LibraryCopy copy("[Manage]\nLogLevel=0\n");
  const std::string folder = copy.Dir() + "/a/b";
  const std::string out = copy.Run(std::string(kTwoCameras) + "init logset 1 " + folder + " logget");
  EXPECT_NE(out.find("logget=1 enabled=1 folder=" + folder + "\n"), std::string::npos) << out;
  EXPECT_EQ(LibraryCopy::Files(folder, "ZVCLOG_64_").size(), 2u);
  // No library log: it exists only when logging was on at load.
  EXPECT_FALSE(std::filesystem::exists(copy.Dir() + "/ZVCApiLog"));
  EXPECT_NE(copy.StandardError().find("ZVCAPI::Create Log Folder = " + folder + " Success"), std::string::npos);
}

TEST(Logs, FolderThatCannotBeMadeOrIsTooLongGivesNoLog) {
  LibraryCopy copy("[Manage]\nLogLevel=0\n");
  std::ofstream(copy.Dir() + "/plainfile") << "x";
  const std::string blocked = copy.Dir() + "/plainfile/logs";
  const std::string tooLong = copy.Dir() + "/" + std::string(300, 'd');
  const std::string out =
      copy.Run(std::string(kTwoCameras) + "init logset 1 " + blocked + " logset 1 " + tooLong + " logget count");
  EXPECT_NE(out.find("count=2"), std::string::npos) << out;  // still alive
  EXPECT_NE(copy.StandardError().find("ZVCAPI::Create Log Folder = " + blocked + " Fail!"), std::string::npos);
  EXPECT_NE(out.find("logset=-8"), std::string::npos) << out;
  // A name longer than a path is refused: the folder stays the one before.
  EXPECT_NE(out.find("logset=-1"), std::string::npos) << out;
  const size_t at = out.find("folder=");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(out.substr(at + 7, out.find('\n', at) - at - 7), blocked);
  std::error_code ec;
  EXPECT_FALSE(std::filesystem::exists(tooLong, ec));
}

}  // namespace
