// The camera table: counting, index order, hot plug and slots that fail.
#include "api/library_fixture.h"
#include "api/probe_runner.h"

namespace {

using DeviceManager = LibraryTest;

// Answers the serial on success and the library's error code otherwise, so one comparison checks
// valid slots and refusals alike.
int SerialAt(int index) {
  int type = -1, serial = -1;
  uint16_t firmware = 0;
  const int ret = ZVC_DeviceGetInformation(index, &type, &serial, &firmware);
  return ret == 1 ? serial : ret;
}

// Path 7 is plugged first yet path 3 takes index 0: indexes follow path order, not plug order.
TEST_F(DeviceManager, IndexesFollowThePathsThatOpen) {
  ASSERT_EQ(ZVCSim_PlugCamera(7, 64, 77, 0x0818, 0x1803), 1);
  ASSERT_EQ(ZVCSim_PlugCamera(3, 64, 33, 0x0818, 0x1803), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  EXPECT_EQ(ZVC_DeviceGetCount(), 2);
  EXPECT_EQ(SerialAt(0), 33);
  EXPECT_EQ(SerialAt(1), 77);
  EXPECT_EQ(SerialAt(2), -5);
  EXPECT_EQ(SerialAt(-1), -5);
}

TEST_F(DeviceManager, HotPluggedCameraIsCountedButReachableOnlyAfterReInit) {
  ASSERT_EQ(ZVCSim_PlugCamera(3, 64, 33, 0x0818, 0x1803), 1);
  ASSERT_EQ(ZVCSim_PlugCamera(7, 64, 77, 0x0818, 0x1803), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  // The count rescans the bus and sees the late camera, but the table built by Init does not;
  // after UnInit and Init path 5 sits between 3 and 7, giving serials 33, 55, 77.
  ASSERT_EQ(ZVCSim_PlugCamera(5, 64, 55, 0x0818, 0x1803), 1);
  EXPECT_EQ(ZVC_DeviceGetCount(), 3);
  EXPECT_EQ(SerialAt(2), -5);
  ASSERT_EQ(ZVC_UnInit(), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  EXPECT_EQ(SerialAt(0), 33);
  EXPECT_EQ(SerialAt(1), 55);
  EXPECT_EQ(SerialAt(2), 77);
}

TEST_F(DeviceManager, UnpluggedCameraKeepsItsSlot) {
  ASSERT_EQ(ZVCSim_PlugCamera(0, 64, 10, 0x0818, 0x1803), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  // The count drops to 0 while slot 0 remains in the table.
  ASSERT_EQ(ZVCSim_UnplugCamera(0), 1);
  EXPECT_EQ(ZVC_DeviceGetCount(), 0);
  // The object stays; its requests now fail instead of answering -5.
  EXPECT_EQ(SerialAt(0), -8);
}

TEST_F(DeviceManager, SlotWhoseConstructionFailedIsBuiltByTheNextCall) {
  ASSERT_EQ(ZVCSim_PlugCamera(2, 64, 22, 0x0818, 0x1803), 1);
  // The count's open works, the device object's open does not.
  ASSERT_EQ(ZVCSim_SetOpenErrorEx(2, 31, 1, 1), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  // Init succeeds, and the slot at index 0 answers the serial 22 of path 2.
  EXPECT_EQ(ZVC_DeviceGetCount(), 1);
  EXPECT_EQ(SerialAt(0), 22);
}

TEST_F(DeviceManager, MissingDevicesKeepTheirSlot) {
  // An unprogrammed USB controller and a camera that refuses to identify
  // itself both answer as device type 85 with success.
  ASSERT_EQ(ZVCSim_PlugCamera(0, 64, 10, 0x0818, 0x1803), 1);
  ASSERT_EQ(ZVCSim_SetUsbIds(0, 0x04B4, 0x8613), 1);
  ASSERT_EQ(ZVCSim_PlugCamera(1, 64, 11, 0x0818, 0x1803), 1);
  ASSERT_EQ(ZVCSim_RefuseIoctl(1, 0x22000C, 1), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  // The outputs start at -1 and 0xFFFF, so reading 85, 0 and 0 shows the call wrote every one.
  for (int index : {0, 1}) {
    int type = -1, serial = -1;
    uint16_t firmware = 0xFFFF;
    EXPECT_EQ(ZVC_DeviceGetInformation(index, &type, &serial, &firmware), 1);
    EXPECT_EQ(type, 85);
    EXPECT_EQ(serial, 0);
    EXPECT_EQ(firmware, 0);
  }
}

TEST(DeviceManagerLog, OpenErrorsOtherThanNotFoundAreLoggedAndNotCounted) {
  LibraryCopy copy("[Manage]\nLogEnable=1\nLogLevel=8\n");
  // Open error 32 on path 4 keeps it out of the count, leaving only path 1, and its failure is
  // logged with the path name and the code in hex.
  const std::string out = copy.Run("plug 1 64 1 6680 6147 plug 4 64 4 6680 6147 openerror 4 32 init count");
  EXPECT_NE(out.find("count=1"), std::string::npos) << out;
  // The run leaves exactly one user-call log file, which the checks below read.
  const auto logs = LibraryCopy::Files(copy.Dir() + "/ZVCApiLog", "ZVCLOG_USERCALL_");
  ASSERT_EQ(logs.size(), 1u);
  const std::string text = LibraryCopy::ReadFile(copy.Dir() + "/ZVCApiLog/" + logs[0]);
  EXPECT_NE(
      text.find("ZVCAPI:: ** CDeviceManager::GetDeviceNumOnUsbBus() open failed: \\\\.\\qvusbimager-4 0x00000020"),
      std::string::npos);
  // Empty paths (error 2) are silent.
  EXPECT_EQ(text.find("qvusbimager-0"), std::string::npos);
}

}  // namespace
