/*
 * Exercises a per-user store of registry-style keys and typed values kept as one text file in the
 * user's configuration folder. The fixture builds typed values and reads the file back byte for
 * byte, so tests check both what the query calls answer and the exact text written, while other
 * tests write the file by hand to see how damaged, oversized or unreachable stores are treated.
 */
#include "platform/user_registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "temporary_config_home.h"

namespace {

using namespace zvc::platform;

// The user's configuration folder points into a temporary folder for the test.
class UserRegistry : public ::testing::Test {
 protected:
  std::string File() const { return m_dir + "/zvcapi/user.reg"; }
  std::string Read() const {
    std::ifstream in(File(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static RegistryValue Dword(uint32_t v) {
    RegistryValue value;
    value.type = RegistryType::kDword;
    value.dword = v;
    return value;
  }
  static RegistryValue Binary(std::vector<uint8_t> bytes) {
    RegistryValue value;
    value.type = RegistryType::kBinary;
    value.bytes = std::move(bytes);
    return value;
  }
  // Members initialise in declaration order, so m_dir reads Dir() from an already built m_home;
  // declaring m_dir first would call Dir() on an unconstructed member.
  TemporaryConfigHome m_home;
  const std::string m_dir = m_home.Dir();
};

TEST_F(UserRegistry, KeysAndTypedValuesLiveInTheUsersConfigurationFolder) {
  const std::string key = "SOFTWARE\\Maker\\Product\\Sub";
  EXPECT_EQ(UserRegistryFile(), File());
  EXPECT_FALSE(UserRegistryKeyExists(key));
  EXPECT_FALSE(UserRegistryQueryValue(key, "Number"));
  ASSERT_TRUE(UserRegistryCreateKey(key));
  EXPECT_TRUE(UserRegistryKeyExists("software\\maker\\PRODUCT\\sub"));  // names compare without case
  ASSERT_TRUE(UserRegistrySetValue(key, "Number", Dword(0x2A)));
  ASSERT_TRUE(UserRegistrySetValue(key, "Bytes", Binary({0x01, 0x02, 0xFF})));
  ASSERT_TRUE(UserRegistrySetValue(key, "Empty", Binary({})));
  ASSERT_TRUE(UserRegistrySetValue(key, "number", Dword(0xFFFFFFFF)));  // replaces, keeps its place
  // A second key becomes its own section after the first, and the quote and backslash in the name
  // are escaped when written.
  ASSERT_TRUE(UserRegistrySetValue("SOFTWARE\\Other", "Quoted \"name\\", Dword(7)));

  // Dwords are written as eight lowercase hex digits, bytes as comma-separated lowercase pairs
  // with nothing after hex: when empty, and the replaced value keeps the name spelling it was
  // first set with.
  EXPECT_EQ(Read(),
            "[SOFTWARE\\Maker\\Product\\Sub]\n"
            "\"Number\"=dword:ffffffff\n"
            "\"Bytes\"=hex:01,02,ff\n"
            "\"Empty\"=hex:\n"
            "\n"
            "[SOFTWARE\\Other]\n"
            "\"Quoted \\\"name\\\\\"=dword:00000007\n");
  const auto number = UserRegistryQueryValue(key, "NUMBER");
  ASSERT_TRUE(number);
  EXPECT_EQ(number->type, RegistryType::kDword);
  EXPECT_EQ(number->dword, 0xFFFFFFFFu);
  const auto bytes = UserRegistryQueryValue(key, "Bytes");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->type, RegistryType::kBinary);
  EXPECT_EQ(bytes->bytes, (std::vector<uint8_t>{0x01, 0x02, 0xFF}));
  EXPECT_EQ(UserRegistryQueryValue("SOFTWARE\\Other", "Quoted \"name\\")->dword, 7u);
  // The zvcapi folder is created with owner read, write and search rights only, 0700.
  EXPECT_EQ(std::filesystem::status(m_dir + "/zvcapi").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

TEST_F(UserRegistry, DamagedLinesAreSkippedAndBadNamesRefused) {
  std::filesystem::create_directories(m_dir + "/zvcapi");
  // Written by hand: a line before any key, CRLF line ends and one malformed entry per case; only
  // the damaged lines are skipped.
  std::ofstream(File()) << "garbage before any key\n"
                           "[K]\r\n"
                           "\"Good\"=dword:0000000a\r\n"
                           "\"TooLong\"=dword:123456789\n"
                           "\"NotHex\"=dword:12g4\n"
                           "\"Signed\"=dword:-1\n"
                           "\"BadByte\"=hex:1,02\n"
                           "\"Unclosed=dword:00000001\n"
                           "\"Unknown\"=sz:text\n";
  EXPECT_EQ(UserRegistryQueryValue("K", "Good")->dword, 10u);
  // Each is refused: nine dword digits, a non-hex digit, a sign, a one-digit byte, a name without
  // its closing quote and an unknown type prefix.
  for (const char* name : {"TooLong", "NotHex", "Signed", "BadByte", "Unclosed", "Unknown"})
    EXPECT_FALSE(UserRegistryQueryValue("K", name)) << name;
  // Refused because they would break the one-line format: a newline in a name, a ] closing the key
  // line, and an empty key.
  EXPECT_FALSE(UserRegistrySetValue("K", "Two\nLines", Dword(1)));
  EXPECT_FALSE(UserRegistrySetValue("K]", "Name", Dword(1)));
  EXPECT_FALSE(UserRegistryCreateKey(""));
}

TEST_F(UserRegistry, TextValuesKeepQuotesAndBackslashesOnOneLine) {
  RegistryValue text;
  text.type = RegistryType::kString;
  text.text = "C:\\Videos \"new\"";
  ASSERT_TRUE(UserRegistrySetValue("K", "Folder", text));
  RegistryValue empty;
  empty.type = RegistryType::kString;
  ASSERT_TRUE(UserRegistrySetValue("K", "Empty", empty));
  // Strings are quoted with backslash and quote escaped, and an empty string is written as two
  // quotes.
  EXPECT_EQ(Read(), "[K]\n\"Folder\"=\"C:\\\\Videos \\\"new\\\"\"\n\"Empty\"=\"\"\n");
  const auto read = UserRegistryQueryValue("K", "folder");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->type, RegistryType::kString);
  EXPECT_EQ(read->text, text.text);
  EXPECT_EQ(UserRegistryQueryValue("K", "Empty")->text, "");
  text.text = "two\nlines";
  EXPECT_FALSE(UserRegistrySetValue("K", "Folder", text));

  // The temporary stream truncates the file, so only these two damaged lines remain: an unclosed
  // string and text after the closing quote.
  std::ofstream(File()) << "[K]\n\"Unclosed\"=\"text\n\"Trailing\"=\"text\"x\n";
  EXPECT_FALSE(UserRegistryQueryValue("K", "Unclosed"));
  EXPECT_FALSE(UserRegistryQueryValue("K", "Trailing"));
}

TEST_F(UserRegistry, AStoreTooLargeToReadWholeIsNeitherReadNorRewritten) {
  std::filesystem::create_directories(m_dir + "/zvcapi");
  std::string text = "[K]\n\"V\"=dword:00000001\n";
  // Padding with newlines keeps the content valid while the file reaches (1 << 20) + 1 = 1048577
  // bytes, one past 1 MiB, so the refusal comes from size alone.
  text.resize((1 << 20) + 1, '\n');
  std::ofstream(File()) << text;
  EXPECT_FALSE(UserRegistryKeyExists("K"));
  EXPECT_FALSE(UserRegistrySetValue("K", "W", Dword(2)));
  EXPECT_EQ(Read(), text);
}

TEST_F(UserRegistry, WithoutAFolderToWriteTheStoreActsAsEmpty) {
  const std::string blocker = m_dir + "/file";
  std::ofstream(blocker) << "a file where the folder would be";
  // A regular file sits where the configuration folder would be, so the zvcapi folder cannot be
  // made.
  setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
  EXPECT_FALSE(UserRegistryCreateKey("K"));
  EXPECT_FALSE(UserRegistrySetValue("K", "V", Dword(1)));
  EXPECT_FALSE(UserRegistryKeyExists("K"));
  // A relative folder is no configuration folder: the home folder's is used.
  const std::string home = getenv("HOME") != nullptr ? getenv("HOME") : "";
  setenv("XDG_CONFIG_HOME", "relative", 1);
  setenv("HOME", m_dir.c_str(), 1);
  EXPECT_EQ(UserRegistryFile(), m_dir + "/.config/zvcapi/user.reg");
  setenv("HOME", home.c_str(), 1);
}

}  // namespace
