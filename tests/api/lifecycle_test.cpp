#include <cstring>
#include <string>

#include "api/library_fixture.h"

namespace {

TEST(ErrorInfo, EveryCodeHasItsTextAndUnknownCodesAnswerIllegalOperation) {
  struct Row {
    int code;
    const char* text;
    int ret;
  };
  const Row rows[] = {
      {1, "Successful", 1},
      {-1, "Parameter Error", 1},
      {-2, "Memory Allocation Failed", 1},
      {-3, "Operation is not Supported", 1},
      {-4, "Device cannt be Detected", 1},
      {-5, "Device wasn't Initialized", 1},
      {-6, "Illegal Operation", 1},
      {-7, "User No Privilege", 1},
      {-8, "Fail", 1},
      {-9, "Fatal Error", 1},
      {-10, "Device Recovery Successful", 1},
      {-11, "Device Recovery Fail", 1},
      {-12, "Bad Frame From Device, Should be Discarded", 1},
      {-13, "Invalid Frame, Transmission Error", 1},
      {-14, "Zero Frame, Tranmission Error", 1},
      {-15, "Version Error", 1},
      {-16, "Time Out", 1},
      {-17, "Device Has Closed", 1},
      {-18, "Bus Not Initialized", 1},
      {-19, "Camera Not Created", 1},
      {-20, "Invalidate Handle or Null Handle", 1},
      {-21, "Stream Not Start", 1},
      {-22, "3D Camera Not Initial", 1},
      {-23, "Not Support 3d Function", 1},
      {-24, "You Need Stop Strem First", 1},
      {-25, "Io Error", 1},
      {-26, "3D Camera Initial Fail", 1},
      // Codes outside the table: -6 with the text callers have always got.
      {0, "User No Privilege", -6},
      {2, "User No Privilege", -6},
      {-27, "User No Privilege", -6},
      {INT32_MIN, "User No Privilege", -6},
  };
  for (const Row& row : rows) {
    char text[43];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(ZVC_GetErrorInfo(row.code, text), row.ret) << row.code;
    EXPECT_STREQ(text, row.text) << row.code;
  }
  EXPECT_EQ(ZVC_GetErrorInfo(1, nullptr), 1);
  EXPECT_EQ(ZVC_GetErrorInfo(99, nullptr), -6);
}

TEST(Version, WritesOnlyTheGivenPointersBeforeInit) {
  int major = -1, revision = -1;
  EXPECT_EQ(ZVC_GetVersion(&major, nullptr, nullptr, &revision), 1);
  EXPECT_EQ(major, 6);
  EXPECT_EQ(revision, 71);
  int v[4] = {};
  EXPECT_EQ(ZVC3D_GetAPIVersion(&v[0], &v[1], &v[2], &v[3]), 1);
  EXPECT_EQ(v[0], 6);
  EXPECT_EQ(v[1], 0);
  EXPECT_EQ(v[2], 122);
  EXPECT_EQ(v[3], 71);
}

using LifeCycle = LibraryTest;

TEST_F(LifeCycle, PerCameraCallsAnswerNotInitializedOutsideInitAndForBadIndexes) {
  ASSERT_EQ(ZVCSim_PlugCamera(0, 64, 1, 0x0818, 0x1803), 1);
  EXPECT_EQ(ZVC_DeviceGetCount(), -5);
  ASSERT_EQ(ZVC_Init(), 1);
  EXPECT_EQ(ZVC_DeviceGetCount(), 1);
  ASSERT_EQ(ZVC_UnInit(), 1);
  EXPECT_EQ(ZVC_DeviceGetCount(), -5);
}

TEST_F(LifeCycle, InitTwiceKeepsTheFirstManagerAndUnInitCountsAgain) {
  ASSERT_EQ(ZVCSim_PlugCamera(1, 64, 1, 0x0818, 0x1803), 1);
  EXPECT_EQ(ZVC_Init(), 1);
  EXPECT_EQ(ZVC_Init(), 1);
  ASSERT_EQ(ZVCSim_PlugCamera(2, 64, 2, 0x0818, 0x1803), 1);
  EXPECT_EQ(ZVC_DeviceGetCount(), 2);
  EXPECT_EQ(ZVC_UnInit(), 1);
  EXPECT_EQ(ZVC_UnInit(), 1);
  EXPECT_EQ(ZVC_Init(), 1);
  EXPECT_EQ(ZVC_DeviceGetCount(), 2);
}

TEST_F(LifeCycle, Init3DWithoutCamerasFailsButKeepsTheManager) {
  EXPECT_EQ(ZVC3D_Inital(), -8);
  EXPECT_EQ(ZVC_DeviceGetCount(), 0);
  EXPECT_EQ(ZVC3D_Inital(), 1);  // already initialised
  EXPECT_EQ(ZVC3D_UnInitial(), 1);
  EXPECT_EQ(ZVC_DeviceGetCount(), -5);
}

TEST_F(LifeCycle, LogGetBeforeAnyLogGivesAnEmptyFolder) {
  bool enabled = true;
  char folder[260];
  std::memset(folder, 'x', sizeof folder);
  EXPECT_EQ(ZVC_LogGet(&enabled, folder), 1);
  EXPECT_FALSE(enabled);
  EXPECT_STREQ(folder, "");
}

}  // namespace
