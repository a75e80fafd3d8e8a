// The overlapped file layer over the simulated driver.
#include "platform/driver_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/driver/ZVCDriver.h"
#include "ZVCSim.h"

namespace {

using namespace zvc::platform;

// Each test starts from a reset simulator with one camera plugged in and an open read/write handle
// to it. TearDown closes the handle before the reset, so no camera or fault set by one test
// reaches the next.
class DriverFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVCSim_Reset();
    ASSERT_EQ(ZVCSim_PlugCamera(0, 64, 1, 0x0818, 0x1803), 1);
    m_handle = DriverCreateFile("\\\\.\\qvusbimager-0", kGenericRead | kGenericWrite, kShareRead | kShareWrite);
    ASSERT_NE(m_handle, kInvalidDriverHandle);
  }
  void TearDown() override {
    DriverCloseHandle(m_handle);
    ZVCSim_Reset();
  }
  DriverHandle m_handle = kInvalidDriverHandle;
};

TEST_F(DriverFile, OpenOfAnEmptyPathSaysFileNotFound) {
  // Only the camera behind the path ending in -0 is plugged in, so the -1 path names no device and
  // the open fails with the not-found error.
  EXPECT_EQ(DriverCreateFile("\\\\.\\qvusbimager-1", kGenericRead, kShareWrite), kInvalidDriverHandle);
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
}

TEST_F(DriverFile, CancelledReadIsFinishedWithAbortAndWritesNothing) {
  // The hanging read fault keeps the read pending, so the test can check the incomplete state, a
  // cancel from another thread, and then this thread's own cancel.
  ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_HANG, -1, 0), 1);  // the camera sends nothing
  Event done(true, false);
  Overlapped overlapped;
  overlapped.hEvent = &done;
  uint8_t buffer[64];
  std::memset(buffer, 0xAB, sizeof buffer);
  // An overlapped read that cannot finish at once returns false with the pending error; here that
  // is the expected path.
  EXPECT_FALSE(DriverReadFile(m_handle, buffer, sizeof buffer, &overlapped));
  EXPECT_EQ(GetLastError(), kErrorIoPending);
  uint32_t bytes = 99;
  EXPECT_FALSE(DriverGetOverlappedResult(m_handle, &overlapped, &bytes, false));
  EXPECT_EQ(GetLastError(), kErrorIoIncomplete);
  // Another thread's cancel leaves this thread's read alone.
  std::thread([&] { DriverCancelIo(m_handle); }).join();
  // A timeout on Wait(0) shows the event is still unset after the other thread's cancel.
  EXPECT_EQ(done.Wait(0), kWaitTimeout);
  EXPECT_TRUE(DriverCancelIo(m_handle));
  // A wait of true returns once the cancel has ended the read: aborted, zero bytes, and the 0xAB
  // fill still untouched.
  EXPECT_FALSE(DriverGetOverlappedResult(m_handle, &overlapped, &bytes, true));
  EXPECT_EQ(GetLastError(), kErrorOperationAborted);
  EXPECT_EQ(bytes, 0u);
  for (uint8_t b : buffer) ASSERT_EQ(b, 0xAB);
}

TEST_F(DriverFile, UnplugEndsPendingReadsAndLaterCalls) {
  ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_HANG, -1, 0), 1);
  Event done(true, false);
  Overlapped overlapped;
  overlapped.hEvent = &done;
  uint8_t buffer[16];
  EXPECT_FALSE(DriverReadFile(m_handle, buffer, sizeof buffer, &overlapped));
  // Unplugging while a read hangs must set that read's event within a second and fail it. A later
  // control request without an overlapped fails with the same error.
  ASSERT_EQ(ZVCSim_UnplugCamera(0), 1);
  EXPECT_EQ(done.Wait(1000), kWaitObject0);
  uint32_t bytes = 0;
  EXPECT_FALSE(DriverGetOverlappedResult(m_handle, &overlapped, &bytes, true));
  EXPECT_EQ(GetLastError(), kErrorDeviceNotConnected);
  uint8_t descriptor[18];
  uint32_t returned = 0;
  EXPECT_FALSE(
      DriverDeviceIoControl(m_handle, ZVCDRV_IOCTL_GET_DESCRIPTOR, nullptr, 0, descriptor, 18, &returned, nullptr));
  EXPECT_EQ(GetLastError(), kErrorDeviceNotConnected);
}

TEST_F(DriverFile, ControlRequestWithAnOverlappedSetsItsEvent) {
  Event done(false, false);
  Overlapped overlapped;
  overlapped.hEvent = &done;
  uint8_t reply[5];
  IO_BLOCK_EX block{};
  block.uLength = 5;
  block.bRequest = 0xC9;
  block.bmRequestType = 0xC0;
  block.fTransferDirectionIn = 0x80;
  block.pbyData = reply;
  uint32_t returned = 0;
  EXPECT_TRUE(DriverDeviceIoControl(m_handle, ZVCDRV_IOCTL_CONTROL_REQUEST, &block, sizeof block, reply, 5, &returned,
                                    &overlapped));
  // The event is already set when the call returns, so Wait(0) succeeds. Reply byte 1 equals the
  // 64 passed to ZVCSim_PlugCamera in SetUp.
  EXPECT_EQ(done.Wait(0), kWaitObject0);
  EXPECT_EQ(returned, 5u);
  EXPECT_EQ(reply[1], 64);
}

}  // namespace
