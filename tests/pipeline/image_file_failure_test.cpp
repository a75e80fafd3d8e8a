// What every writer does when it cannot do its job: the code it answers and
// that it leaves no file behind.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "ZVCApi.h"
#include "pipeline/files/bmp_file.h"
#include "pipeline/image_file_test_support.h"
#include "pipeline/files/jpeg_file.h"
#include "pipeline/files/pcd_file.h"
#include "pipeline/files/tiff_file.h"

namespace {

using zvc_test::TempFolder;

using Call = std::function<int(const char* path)>;

struct WriterCase {
  const char* name;
  int badArgument;  // the writer's answer to a bad argument
  Call writeValid;  // a valid image of well over 4 KiB
  std::vector<Call> badCalls;
};

constexpr int kSide = 64;
// Noise, so that even the JPEG of it is well over 4 KiB; enough bytes for
// every layout below.
const std::vector<uint8_t> kPixels = [] {
  std::vector<uint8_t> bytes(kSide * kSide * 8);
  uint32_t state = 12345;
  for (uint8_t& b : bytes) b = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);
  return bytes;
}();
const std::vector<float> kCoordinates(kSide* kSide, 1.5f);

const uint8_t* P() { return kPixels.data(); }
float* F() { return const_cast<float*>(kCoordinates.data()); }

std::vector<WriterCase> Writers() {
  using zvc::SaveBmpFile;
  using zvc::SaveJpegFile;
  using zvc::SavePcdFile;
  using zvc::SaveTiffFile;
  return {
      {"bmp",
       RET_PARAMERROR,
       [](const char* f) { return SaveBmpFile(P(), kSide, kSide, 24, f); },
       {
           [](const char* f) { return SaveBmpFile(nullptr, 4, 4, 24, f); },
           [](const char*) { return SaveBmpFile(P(), 4, 4, 24, nullptr); },
           [](const char* f) { return SaveBmpFile(P(), 0, 4, 24, f); },
           [](const char* f) { return SaveBmpFile(P(), 4, -1, 24, f); },
           [](const char* f) { return SaveBmpFile(P(), 4, 4, 16, f); },
           // the file size field would wrap; then the products themselves
           [](const char* f) { return SaveBmpFile(P(), 65536, 65536, 8, f); },
           [](const char* f) { return SaveBmpFile(P(), INT_MAX, INT_MAX, 32, f); },
       }},
      {"jpeg",
       RET_FAIL,
       [](const char* f) { return SaveJpegFile(P(), kSide, kSide, 24, 90, f); },
       {
           [](const char* f) { return SaveJpegFile(nullptr, 4, 4, 24, 90, f); },
           [](const char*) { return SaveJpegFile(P(), 4, 4, 24, 90, nullptr); },
           [](const char* f) { return SaveJpegFile(P(), 0, 4, 24, 90, f); },
           [](const char* f) { return SaveJpegFile(P(), 4, -1, 24, 90, f); },
           [](const char* f) { return SaveJpegFile(P(), 4, 4, 16, 90, f); },
           [](const char* f) { return SaveJpegFile(P(), 65501, 1, 8, 90, f); },  // beyond JPEG's limit
           [](const char* f) { return SaveJpegFile(P(), INT_MAX, INT_MAX, 32, 90, f); },
       }},
      {"tiff",
       RET_PARAMERROR,
       [](const char* f) { return SaveTiffFile(P(), kSide, kSide, 16, 4, f); },
       {
           [](const char* f) { return SaveTiffFile(nullptr, 4, 4, 8, 3, f); },
           [](const char*) { return SaveTiffFile(P(), 4, 4, 8, 3, nullptr); },
           [](const char* f) { return SaveTiffFile(P(), 0, 4, 8, 3, f); },
           [](const char* f) { return SaveTiffFile(P(), 4, -1, 8, 3, f); },
           [](const char* f) { return SaveTiffFile(P(), 4, 4, 12, 3, f); },
           [](const char* f) { return SaveTiffFile(P(), 4, 4, 8, 2, f); },
           // one strip of a classic TIFF holds at most 4 GiB; then the products
           [](const char* f) { return SaveTiffFile(P(), 65536, 65536, 8, 1, f); },
           [](const char* f) { return SaveTiffFile(P(), INT_MAX, INT_MAX, 16, 4, f); },
       }},
      {"pcd",
       RET_PARAMERROR,
       [](const char* f) { return SavePcdFile(kSide, kSide, F(), F(), F(), f); },
       {
           [](const char* f) { return SavePcdFile(2, 2, nullptr, F(), F(), f); },
           [](const char* f) { return SavePcdFile(2, 2, F(), nullptr, F(), f); },
           [](const char* f) { return SavePcdFile(2, 2, F(), F(), nullptr, f); },
           [](const char*) { return SavePcdFile(2, 2, F(), F(), F(), nullptr); },
           [](const char* f) { return SavePcdFile(0, 2, F(), F(), F(), f); },
           [](const char* f) { return SavePcdFile(2, -1, F(), F(), F(), f); },
           [](const char* f) { return SavePcdFile(65536, 32768, F(), F(), F(), f); },  // POINTS beyond an int
       }},
  };
}

void PrintTo(const WriterCase& w, std::ostream* out) { *out << w.name; }

class ImageFileFailureTest : public ::testing::TestWithParam<WriterCase> {};

TEST_P(ImageFileFailureTest, BadArgumentsAnswerTheirCodeAndCreateNothing) {
  const WriterCase& w = GetParam();
  for (size_t i = 0; i < w.badCalls.size(); ++i) {
    TempFolder folder;
    EXPECT_EQ(w.badCalls[i](folder.File("out").c_str()), w.badArgument) << "bad call " << i;
    EXPECT_TRUE(folder.Entries().empty()) << "bad call " << i;
  }
}

TEST_P(ImageFileFailureTest, FileThatCannotBeCreatedAnswersFail) {
  const WriterCase& w = GetParam();
  TempFolder folder;
  EXPECT_EQ(w.writeValid(folder.File("missing/out").c_str()), RET_FAIL);
  std::filesystem::create_directory(folder.File("sub"));
  EXPECT_EQ(w.writeValid(folder.File("sub").c_str()), RET_FAIL);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"sub"});
  EXPECT_TRUE(std::filesystem::is_directory(folder.File("sub")));
}

// A write that fails half way is reported and the partial file removed; the
// same call without the size limit succeeds and leaves exactly its file.
TEST_P(ImageFileFailureTest, FailedWriteIsReportedAndLeavesNoPartialFile) {
  const WriterCase& w = GetParam();
  TempFolder folder;
  {
    zvc_test::FileSizeLimit limit(2048);
    EXPECT_EQ(w.writeValid(folder.File("out").c_str()), RET_FAIL);
  }
  EXPECT_TRUE(folder.Entries().empty());
  EXPECT_EQ(w.writeValid(folder.File("out").c_str()), RET_SUCCESS);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out"});
  EXPECT_GT(std::filesystem::file_size(folder.File("out")), 2048u);
}

// Writing to a full device fails and is reported; the name that led there
// is not removed, since it is no file of ours.
TEST_P(ImageFileFailureTest, WriteErrorOnADeviceIsReportedAndTheNameKept) {
  const WriterCase& w = GetParam();
  struct stat device {};
  if (stat("/dev/full", &device) != 0 || !S_ISCHR(device.st_mode)) GTEST_SKIP() << "no /dev/full";
  TempFolder folder;
  const std::string link = folder.File("full");
  ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
  EXPECT_EQ(w.writeValid(link.c_str()), RET_FAIL);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

INSTANTIATE_TEST_SUITE_P(Writers, ImageFileFailureTest, ::testing::ValuesIn(Writers()),
                         [](const testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

}  // namespace
