// The simulated camera driver keeps the driver's contract.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/driver/ZVCDriver.h"
#include "ZVCSim.h"

namespace {

// The slot's character is '0' + i, so slots run on through ASCII past the digits; slot 32 would be
// 'P'.
std::string Path(int i) { return std::string("\\\\.\\qvusbimager-") + static_cast<char>('0' + i); }

class SimDriver : public ::testing::Test {
 protected:
  // Each test starts and ends with a reset, so a slot plugged by one test is free in the next;
  // plugging a taken slot fails.
  void SetUp() override { ZVCSim_Reset(); }
  void TearDown() override { ZVCSim_Reset(); }

  // Fails the test unless the open returns 0; the handle is returned either way.
  ZVCDrvHandle Open(int path) {
    ZVCDrvHandle h = 0;
    EXPECT_EQ(ZVCDrv_Open(Path(path).c_str(), 0xC0000000u, 3, &h), 0u);
    return h;
  }
  static IO_BLOCK_EX Block(uint8_t type, uint8_t request, uint16_t length, uint8_t* data) {
    IO_BLOCK_EX b{};
    b.bmRequestType = type;
    b.bRequest = request;
    b.uLength = length;
    // Stores the masked bit itself, 0x80 for the 0xC0 requests here; the wrongDirection case shows
    // a flag of 1 is refused.
    b.fTransferDirectionIn = type & 0x80;
    b.pbyData = data;
    return b;
  }
};

TEST_F(SimDriver, PathSlotsRunFromDigitsToCapitalO) {
  EXPECT_EQ(Path(10), "\\\\.\\qvusbimager-:");
  EXPECT_EQ(Path(31), "\\\\.\\qvusbimager-O");
  for (int i : {0, 10, 17, 31}) {
    ASSERT_EQ(ZVCSim_PlugCamera(i, 64, i, 0x0818, 0x1803), 1);
    ZVCDrv_Close(Open(i));
  }
  ZVCDrvHandle h = 0;
  // Slot 1 has no camera and P lies past slot 31; both opens fail with 2.
  EXPECT_EQ(ZVCDrv_Open(Path(1).c_str(), 0, 0, &h), 2u);
  EXPECT_EQ(ZVCDrv_Open("\\\\.\\qvusbimager-P", 0, 0, &h), 2u);
  EXPECT_EQ(ZVCSim_PlugCamera(0, 64, 1, 0x0818, 0x1803), -1);  // slot taken
  // Slot 32 and a serial of 256 are out of range.
  EXPECT_EQ(ZVCSim_PlugCamera(32, 64, 1, 0x0818, 0x1803), -1);
  EXPECT_EQ(ZVCSim_PlugCamera(1, 64, 256, 0x0818, 0x1803), -1);
}

TEST_F(SimDriver, DescriptorAndDriverVersion) {
  ASSERT_EQ(ZVCSim_PlugCamera(2, 64, 1, 0x0818, 0x1803), 1);
  ASSERT_EQ(ZVCSim_SetUsbIds(2, 0x04B4, 0x8613), 1);
  ASSERT_EQ(ZVCSim_SetDriverVersion(2, 0x07FFFFFF), 1);
  const ZVCDrvHandle h = Open(2);
  uint8_t d[18] = {};
  uint32_t n = 0;
  ASSERT_EQ(ZVCDrv_Ioctl(h, ZVCDRV_IOCTL_GET_DESCRIPTOR, nullptr, 0, d, 18, &n), 0u);
  EXPECT_EQ(n, 18u);
  EXPECT_EQ(d[0], 18);
  EXPECT_EQ(d[1], 1);
  // Bytes 8 to 11 hold the USB ids set above, each 16-bit value little-endian.
  EXPECT_EQ(d[8] | d[9] << 8, 0x04B4);
  EXPECT_EQ(d[10] | d[11] << 8, 0x8613);
  uint32_t version = 0;
  ASSERT_EQ(ZVCDrv_Ioctl(h, ZVCDRV_IOCTL_DRIVER_VERSION, nullptr, 0, &version, 4, &n), 0u);
  EXPECT_EQ(version, 0x07FFFFFFu);
  // A 17-byte buffer, one short of the descriptor, is refused.
  EXPECT_NE(ZVCDrv_Ioctl(h, ZVCDRV_IOCTL_GET_DESCRIPTOR, nullptr, 0, d, 17, &n), 0u);
  ZVCDrv_Close(h);
}

// An application that runs for hours keeps the journal within its bound:
// the oldest entries go, the newest stay.
TEST_F(SimDriver, TheJournalStaysBounded) {
  ASSERT_EQ(ZVCSim_PlugCamera(2, 64, 1, 0x0818, 0x1803), 1);
  const ZVCDrvHandle h = Open(2);
  // Cleared after the open, so the journal is given the 100000 ioctls and the close: 100001
  // entries, well past the 65536 bound.
  ZVCSim_JournalClear();
  uint32_t version = 0, n = 0;
  for (int i = 0; i < 100000; ++i) ZVCDrv_Ioctl(h, ZVCDRV_IOCTL_DRIVER_VERSION, nullptr, 0, &version, 4, &n);
  ZVCDrv_Close(h);
  const int count = ZVCSim_JournalCount();
  EXPECT_LE(count, 65536);
  EXPECT_GE(count, 32768);
  ZVCSimJournalEntry last{};
  ASSERT_EQ(ZVCSim_JournalGet(count - 1, &last), 1);
  // The close was the last call made, so finding it at the end shows trimming dropped the oldest
  // entries.
  EXPECT_EQ(last.call, ZVCSIM_CALL_CLOSE);
}

// The count of open handles tells a leak over any length of run: a handle
// stays open through an unplug and a reset until it is closed.
TEST_F(SimDriver, OpenHandlesAreCountedUntilClosed) {
  // Measured against a baseline, since a reset does not clear the count, as this test goes on to
  // show.
  const int before = ZVCSim_OpenHandleCount();
  ASSERT_EQ(ZVCSim_PlugCamera(2, 64, 1, 0x0818, 0x1803), 1);
  const ZVCDrvHandle a = Open(2), b = Open(2);
  EXPECT_EQ(ZVCSim_OpenHandleCount(), before + 2);
  ZVCSim_UnplugCamera(2);
  ZVCSim_Reset();
  EXPECT_EQ(ZVCSim_OpenHandleCount(), before + 2);
  ZVCDrv_Close(a);
  ZVCDrv_Close(a);  // closed already: counts nothing
  EXPECT_EQ(ZVCSim_OpenHandleCount(), before + 1);
  ZVCDrv_Close(b);
  EXPECT_EQ(ZVCSim_OpenHandleCount(), before);
}

TEST_F(SimDriver, MalformedRequestRecordsAreRefused) {
  ASSERT_EQ(ZVCSim_PlugCamera(0, 64, 9, 0x0818, 0x1803), 1);
  const ZVCDrvHandle h = Open(0);
  uint8_t reply[5] = {};
  uint8_t other[5] = {};
  uint32_t n = 0;
  IO_BLOCK_EX good = Block(0xC0, 0xC9, 5, reply);
  EXPECT_EQ(ZVCDrv_Ioctl(h, ZVCDRV_IOCTL_CONTROL_REQUEST, &good, sizeof good, reply, 5, &n), 0u);
  // The 0xC9 reply starts with 0 and carries the plugged serial, 9, in byte 2.
  EXPECT_EQ(reply[0], 0);
  EXPECT_EQ(reply[2], 9);

  IO_BLOCK_EX wrongDirection = good;
  wrongDirection.fTransferDirectionIn = 1;  // must be bit 7 of the request type
  IO_BLOCK_EX wideValue = good;
  wideValue.uOffset = 0x10000;
  // Identical to good; the case built from it differs only in the output buffer passed, which is
  // not the record's pbyData.
  IO_BLOCK_EX otherBuffer = good;
  IO_BLOCK_EX nullData = Block(0xC0, 0xC9, 5, nullptr);
  struct Case {
    const char* what;
    IO_BLOCK_EX block;
    uint32_t inLength;
    void* out;
    uint32_t outLength;
  };
  const Case cases[] = {
      {"direction flag", wrongDirection, sizeof good, reply, 5},
      {"value wider than 16 bits", wideValue, sizeof good, reply, 5},
      {"output buffer not the record's", otherBuffer, sizeof good, other, 5},
      {"null data", nullData, sizeof good, nullptr, 5},
      {"short record", good, 23, reply, 5},
      {"short output", good, sizeof good, reply, 4},
  };
  // Each case changes one thing from good, so each refusal points at one check: the record must be
  // whole (23 bytes is short of sizeof good) and the output at least uLength long.
  for (const Case& c : cases) {
    EXPECT_NE(ZVCDrv_Ioctl(h, ZVCDRV_IOCTL_CONTROL_REQUEST, &c.block, c.inLength, c.out, c.outLength, &n), 0u)
        << c.what;
  }
  // Unknown requests stall.
  IO_BLOCK_EX unknown = Block(0xC0, 0x01, 1, reply);
  EXPECT_EQ(ZVCDrv_Ioctl(h, ZVCDRV_IOCTL_CONTROL_REQUEST, &unknown, sizeof unknown, reply, 1, &n), 31u);
  ZVCDrv_Close(h);
}

TEST_F(SimDriver, JournalRecordsSetupPacketsAndRefusedCodesCountDown) {
  ASSERT_EQ(ZVCSim_PlugCamera(5, 64, 7, 0x0818, 0x1803), 1);
  const ZVCDrvHandle h = Open(5);
  // Refuses the next two RESET_PIPE calls on slot 5; the third goes through.
  ASSERT_EQ(ZVCSim_RefuseIoctl(5, ZVCDRV_IOCTL_RESET_PIPE, 2), 1);
  uint32_t n = 0;
  EXPECT_EQ(ZVCDrv_Ioctl(h, ZVCDRV_IOCTL_RESET_PIPE, nullptr, 0, nullptr, 0, &n), 31u);
  EXPECT_EQ(ZVCDrv_Ioctl(h, ZVCDRV_IOCTL_RESET_PIPE, nullptr, 0, nullptr, 0, &n), 31u);
  EXPECT_EQ(ZVCDrv_Ioctl(h, ZVCDRV_IOCTL_RESET_PIPE, nullptr, 0, nullptr, 0, &n), 0u);
  ZVCSim_JournalClear();
  uint8_t reply[5];
  IO_BLOCK_EX info = Block(0xC0, 0xC9, 5, reply);
  // The journal keeps the setup packet and the reply data: device type 64, serial 7, then firmware
  // 0x0818 low byte first.
  ZVCDrv_Ioctl(h, ZVCDRV_IOCTL_CONTROL_REQUEST, &info, sizeof info, reply, 5, &n);
  ASSERT_EQ(ZVCSim_JournalCount(), 1);
  ZVCSimJournalEntry e{};
  ASSERT_EQ(ZVCSim_JournalGet(0, &e), 1);
  EXPECT_EQ(e.call, ZVCSIM_CALL_IOCTL);
  EXPECT_EQ(e.path, 5);
  EXPECT_EQ(e.code, ZVCDRV_IOCTL_CONTROL_REQUEST);
  EXPECT_EQ(e.requestType, 0xC0);
  EXPECT_EQ(e.request, 0xC9);
  EXPECT_EQ(e.length, 5);
  ASSERT_EQ(e.dataLength, 5u);
  EXPECT_EQ(e.data[1], 64);
  EXPECT_EQ(e.data[2], 7);
  EXPECT_EQ(e.data[3], 0x18);
  EXPECT_EQ(e.data[4], 0x08);
  // Only one entry exists, so index 1 is out of range.
  EXPECT_EQ(ZVCSim_JournalGet(1, &e), -1);
  ZVCDrv_Close(h);
}

// Counts completion callbacks and keeps the last error passed, to show the close runs the callback
// exactly once.
struct Completion {
  int calls = 0;
  uint32_t error = 0;
};

void OnComplete(void* context, uint32_t, uint32_t error) {
  auto* c = static_cast<Completion*>(context);
  ++c->calls;
  c->error = error;
}

TEST_F(SimDriver, CloseEndsPendingReadsAndLaterCallsSeeAnInvalidHandle) {
  ASSERT_EQ(ZVCSim_PlugCamera(0, 64, 1, 0x0818, 0x1803), 1);
  ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_HANG, -1, 0), 1);  // the camera sends nothing
  const ZVCDrvHandle h = Open(0);
  uint8_t buffer[8];
  Completion c;
  uint64_t request = 0;
  // The hanging camera leaves the read outstanding, so no callback has run yet.
  ASSERT_EQ(ZVCDrv_StartRead(h, ZVCDRV_READ_FILE, buffer, sizeof buffer, OnComplete, &c, &request), 997u);
  EXPECT_EQ(c.calls, 0);
  // Close runs the pending read's callback itself, with error 995, before returning.
  EXPECT_EQ(ZVCDrv_Close(h), 0u);
  EXPECT_EQ(c.calls, 1);
  EXPECT_EQ(c.error, 995u);
  uint32_t n = 0;
  // After the close the handle is no longer known: both another ioctl and a second close return 6.
  EXPECT_EQ(ZVCDrv_Ioctl(h, ZVCDRV_IOCTL_RESET_DEVICE, nullptr, 0, nullptr, 0, &n), 6u);
  EXPECT_EQ(ZVCDrv_Close(h), 6u);
}

}  // namespace
