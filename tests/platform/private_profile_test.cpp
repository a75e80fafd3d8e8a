#include "platform/private_profile.h"
#include "temporary_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace zvc::platform;

class PrivateProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = zvc_test::MakeTemporaryFolder("zvc-ini-");
    m_path = m_dir + "/ZVCApi.ini";
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }
  void Write(const std::string& text) { std::ofstream(m_path, std::ios::binary) << text; }
  std::string Read() {
    std::ifstream in(m_path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string m_dir, m_path;
};

TEST_F(PrivateProfile, IntegerReads) {
  Write(
      "; comment\n[Other]\nLogLevel=1\n[Manage]\r\n  logLEVEL = 7 \r\nLogLevel=3\nA=12abc\nB=abc\nC=\nD=-4\n"
      "[manage]\nE=9\n");
  struct Case {
    const char* key;
    int expected;
  };
  const Case cases[] = {
      {"LogLevel", 7},             // case-insensitive, first occurrence wins, blanks trimmed
      {"A", 12},                   // leading digits
      {"B", 0},                    // not a number
      {"C", 55},                   // empty: default
      {"D", -4},       {"E", 55},  // only the first section of that name counts
      {"Missing", 55},
  };
  for (const Case& c : cases) EXPECT_EQ(GetPrivateProfileInt("MANAGE", c.key, 55, m_path.c_str()), c.expected) << c.key;
  EXPECT_EQ(GetPrivateProfileInt("Manage", "LogLevel", 5, (m_dir + "/none.ini").c_str()), 5);
  EXPECT_EQ(GetPrivateProfileString("Manage", "A", "x", m_path.c_str()), "12abc");
  EXPECT_EQ(GetPrivateProfileString("Manage", "Missing", "x", m_path.c_str()), "x");
}

TEST_F(PrivateProfile, WritesReplaceInPlaceAppendAndKeepEverythingElse) {
  Write("; keep me\n[A]\nx=1\n\n[B]\ny=2\n");
  ASSERT_TRUE(WritePrivateProfileString("a", "X", "10", m_path.c_str()));  // replace in place, case-insensitive
  ASSERT_TRUE(WritePrivateProfileString("A", "z", "3", m_path.c_str()));   // append to its section
  ASSERT_TRUE(WritePrivateProfileString("C", "w", "4", m_path.c_str()));   // new section at the end
  EXPECT_EQ(Read(), "; keep me\r\n[A]\r\nX=10\r\nz=3\r\n\r\n[B]\r\ny=2\r\n[C]\r\nw=4\r\n");
  EXPECT_EQ(GetPrivateProfileInt("A", "x", 0, m_path.c_str()), 10);
  EXPECT_FALSE(std::filesystem::exists(m_path + ".tmp"));
}

TEST_F(PrivateProfile, WriteCreatesAMissingFileAndFailsInAMissingFolder) {
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "v", m_path.c_str()));
  EXPECT_EQ(Read(), "[S]\r\nk=v\r\n");
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", (m_dir + "/no/such/file.ini").c_str()));
}

// The fixture takes the class's name inside this file.
using Snapshot = zvc::platform::PrivateProfile;

// Only a regular file of sane size is read: nothing blocks the reader, and
// anything else reads as a missing file whose reason is told.
TEST_F(PrivateProfile, OnlyRegularFilesOfSaneSizeAreRead) {
  ASSERT_EQ(mkfifo(m_path.c_str(), 0600), 0);
  Snapshot fifo = Snapshot::Load(m_path.c_str());  // must return at once
  EXPECT_EQ(fifo.GetInt("Manage", "LogLevel", 5), 5);
  EXPECT_NE(fifo.Problem().find("regular"), std::string::npos);
  EXPECT_FALSE(WritePrivateProfileString("Manage", "LogLevel", "1", m_path.c_str()));
  std::filesystem::remove(m_path);

  std::filesystem::create_symlink("/dev/zero", m_path);
  EXPECT_EQ(GetPrivateProfileInt("Manage", "LogLevel", 5, m_path.c_str()), 5);
  std::filesystem::remove(m_path);

  {
    std::ofstream big(m_path, std::ios::binary);
    big << "[Manage]\nLogLevel=1\n" << std::string(kMaxProfileBytes, ';');
  }
  const auto size = std::filesystem::file_size(m_path);
  const Snapshot tooBig = Snapshot::Load(m_path.c_str());
  EXPECT_EQ(tooBig.GetInt("Manage", "LogLevel", 5), 5);
  EXPECT_NE(tooBig.Problem().find("larger"), std::string::npos);
  EXPECT_FALSE(WritePrivateProfileString("Manage", "LogLevel", "2", m_path.c_str()));
  EXPECT_EQ(std::filesystem::file_size(m_path), size);  // left whole

  const Snapshot missing = Snapshot::Load((m_dir + "/none.ini").c_str());
  EXPECT_TRUE(missing.Problem().empty());
}

// One snapshot answers every lookup of a large file without reading it again.
TEST_F(PrivateProfile, ASnapshotAnswersManyKeys) {
  {
    std::ofstream out(m_path, std::ios::binary);
    out << "[Cam_CAP_BASE]\r\n";
    for (int i = 0; i < 20000; ++i) out << "key" << i << "=" << i << "\r\n";
  }
  const Snapshot profile = Snapshot::Load(m_path.c_str());
  EXPECT_EQ(profile.GetInt("cam_cap_base", "KEY19999", -1), 19999);
  EXPECT_EQ(profile.GetString("Cam_CAP_BASE", "key7", ""), "7");
}

}  // namespace
