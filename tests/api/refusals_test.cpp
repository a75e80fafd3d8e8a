// Inputs an export cannot use are refused with a code and change nothing:
// a JPEG quality off its scale, a log folder that cannot be one, a preview
// window handle that names no window.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ZVCDraw.h"
#include "api/library_fixture.h"
#include "temporary_folders.h"

namespace {

using Refusals = LibraryTest;

TEST_F(Refusals, JpegQualityOffItsScale) {
  const std::string path = zvc_test::ProcessFile("refusal.jpg");
  std::vector<uint8_t> grey(16 * 16, 128);
  struct Row {
    int quality, ret;
  };
  for (const Row& r : {Row{-1, -8}, Row{101, -8}, Row{INT32_MIN, -8}, Row{0, 1}, Row{100, 1}}) {
    std::filesystem::remove(path);
    EXPECT_EQ(ZVC_HelperSaveToJpg(grey.data(), 16, 16, 8, r.quality, path.c_str()), r.ret) << r.quality;
    EXPECT_EQ(std::filesystem::exists(path), r.ret == 1) << r.quality;
  }
  std::filesystem::remove(path);
}

TEST_F(Refusals, LogFolderThatCannotBeOne) {
  const std::string dir = zvc_test::ProcessFile("refusal-logs");
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/a-file") << "x";
  EXPECT_EQ(ZVC_LogSet(true, (dir + "/a-file").c_str()), -8);
  EXPECT_EQ(ZVC_LogSet(true, (dir + "/a-file/below").c_str()), -8);
  bool enabled = true;
  char before[300] = {}, after[300] = {};
  ASSERT_EQ(ZVC_LogSet(false, nullptr), 1);
  ASSERT_EQ(ZVC_LogGet(&enabled, before), 1);
  EXPECT_EQ(ZVC_LogSet(true, std::string(5000, 'x').c_str()), -1);
  EXPECT_EQ(ZVC_LogGet(&enabled, after), 1);
  EXPECT_STREQ(after, before);  // nothing changed
  EXPECT_FALSE(enabled);
  std::filesystem::remove_all(dir);
}

TEST_F(Refusals, PreviewWindowThatIsNoWindow) {
  ASSERT_EQ(ZVCSim_PlugCamera(0, 86, 1, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  int stranger = 0;
  EXPECT_EQ(ZVC_PreviewSetPos(0, reinterpret_cast<ZVC_HWND>(&stranger), 0, 0, 64, 64), -1);
  ZVC_HWND window = ZVCDraw_CreateWindow(64, 64);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(ZVC_PreviewSetPos(0, window, 0, 0, 64, 64), 1);
  EXPECT_EQ(ZVC_PreviewSetPos(0, nullptr, 0, 0, 0, 0), 1);  // callbacks only
  ZVCDraw_DestroyWindow(window);
  EXPECT_EQ(ZVC_PreviewSetPos(0, window, 0, 0, 64, 64), -1);  // gone
}

}  // namespace
