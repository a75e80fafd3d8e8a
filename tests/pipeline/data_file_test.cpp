// Whole-file reads and replacing writes of the correction data files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pipeline/data_file.h"
#include "pipeline/image_file_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(DataFile, ReplacesThroughLinksAndKeepsModes) {
  zvc_test::TempFolder folder;
  const std::string target = folder.File("target"), link = folder.File("link");
  const Bytes first = {1, 2, 3}, second = {4, 5};
  ASSERT_TRUE(zvc::WriteWholeFile(target.c_str(), {{first.data(), first.size()}}));
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(symlink("target", link.c_str()), 0);
  ASSERT_TRUE(zvc::WriteWholeFile(link.c_str(), {{second.data(), 1}, {second.data() + 1, 1}}));
  struct stat info {};
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(zvc_test::ReadBytes(target), second);
  EXPECT_EQ(folder.Entries().size(), 2u);

  // A device is written in place, never replaced.
  ASSERT_TRUE(zvc::WriteWholeFile("/dev/null", {{first.data(), first.size()}}));
  ASSERT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_FALSE(zvc::WriteWholeFile(folder.Path().c_str(), {{first.data(), first.size()}}));
}

TEST(DataFile, ReadsWithinTheBoundOnly) {
  zvc_test::TempFolder folder;
  const std::string path = folder.File("f");
  const Bytes content(5000, 7);
  ASSERT_TRUE(zvc::WriteWholeFile(path.c_str(), {{content.data(), content.size()}}));
  Bytes data;
  EXPECT_EQ(zvc::ReadWholeFile(path.c_str(), 5000, &data), zvc::FileRead::kDone);
  EXPECT_EQ(data, content);
  EXPECT_EQ(zvc::ReadWholeFile(path.c_str(), 4999, &data), zvc::FileRead::kTooLong);
  EXPECT_EQ(zvc::ReadWholeFile(folder.File("none").c_str(), 10, &data), zvc::FileRead::kCannotRead);
  EXPECT_EQ(zvc::ReadWholeFile(folder.Path().c_str(), 10, &data), zvc::FileRead::kCannotRead);
}

}  // namespace
