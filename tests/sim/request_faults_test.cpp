// Injected request faults: a refusing acknowledge byte, a driver refusal
// and a slow camera, each counted down per request.
#include "sim_test_support.h"

namespace {

using namespace simtest;

class SimRequestFaults : public SimTest {};

// A delay longer than any call made meanwhile takes, however busy the
// machine: the tests end it themselves (ZVCSim_EndRequestDelays).
constexpr int kDelayNoCallOutlastsMs = 60000;

TEST_F(SimRequestFaults, AcknowledgeFaultRefusesTheRequestForItsCount) {
  const ZVCDrvHandle h = PlugAndOpen(0);
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0x2B, 0x01, 2), 1);
  for (int i = 0; i < 2; ++i) {
    const Exchange x = In(h, 0x2B, 9, 0x1234, 3);
    ASSERT_EQ(x.error, 0u);  // the transfer itself succeeds
    EXPECT_EQ(x.data, (std::vector<uint8_t>{0x01, 0xFF, 0xFF}));
    EXPECT_EQ(Fpga(0, 9), 0);  // and the camera did not carry it out
    EXPECT_EQ(LastEntry().data[0], 0x01);
  }
  EXPECT_EQ(In(h, 0x2B, 9, 0x1234, 3).data[0], 0);
  EXPECT_EQ(Fpga(0, 9), 0x1234);

  // Until cleared; other requests are not affected.
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xC9, 0x05, -1), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(In(h, 0xC9, 0, 0, 5).data, (std::vector<uint8_t>{5, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(In(h, 0xCF, 0, 0, 3).data[0], 0);
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xC9, 0x05, 0), 1);
  EXPECT_EQ(In(h, 0xC9, 0, 0, 5).data[0], 0);
}

TEST_F(SimRequestFaults, ResetReadsOnlyBitZeroOfItsAcknowledgeAsRefusal) {
  const ZVCDrvHandle h = PlugAndOpen(0);
  ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_HANG, -1, 0), 1);
  struct Case {
    int ack;
    bool resets;
  };
  for (const Case c : {Case{0x00, true}, Case{0x02, true}, Case{0x01, false}, Case{0x03, false}}) {
    SCOPED_TRACE(c.ack);
    std::vector<uint8_t> frame(8);
    ReadResult r;
    uint64_t id = 0;
    ASSERT_EQ(StartRead(h, frame, r, &id), 997u);
    ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xDB, c.ack, 1), 1);
    const Exchange x = In(h, 0xDB, 2, 0, 1);
    ASSERT_EQ(x.error, 0u);
    EXPECT_EQ(x.data[0], c.ack);
    EXPECT_EQ(r.calls.load(), c.resets ? 1 : 0);
    ZVCDrv_CancelRead(h, id);
  }
}

TEST_F(SimRequestFaults, AcknowledgeFaultLeavesRequestsWithoutAcknowledgeAlone) {
  const ZVCDrvHandle h = PlugAndOpen(0);
  ASSERT_EQ(ZVCSim_SetEepromType(0, 1), 1);
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xD4, 0x01, -1), 1);
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xD5, 0x01, -1), 1);
  ASSERT_EQ(Send(h, kOut, 0xD5, 3, 0xF000, {7, 8}).error, 0u);
  EXPECT_EQ(In(h, 0xD4, 3, 0xF000, 2).data, (std::vector<uint8_t>{7, 8}));
}

TEST_F(SimRequestFaults, DriverRefusalFailsWithoutEffect) {
  const ZVCDrvHandle h = PlugAndOpen(0);
  ASSERT_EQ(ZVCSim_FailRequest(0, 0x2B, 1), 1);
  EXPECT_EQ(In(h, 0x2B, 9, 0x1234, 3).error, 31u);
  EXPECT_EQ(Fpga(0, 9), 0);
  const ZVCSimJournalEntry e = LastEntry();
  EXPECT_EQ(e.request, 0x2B);
  EXPECT_EQ(e.index, 0x1234);
  EXPECT_EQ(e.result, 31u);
  EXPECT_EQ(In(h, 0x2B, 9, 0x1234, 3).error, 0u);
  EXPECT_EQ(Fpga(0, 9), 0x1234);

  // After a number of requests that still go through.
  ASSERT_EQ(ZVCSim_FailRequestEx(0, 0x2B, 2, 1), 1);
  const std::vector<uint32_t> errors = {In(h, 0x2B, 9, 1, 3).error, In(h, 0xC9, 0, 0, 5).error,
                                        In(h, 0x2B, 9, 2, 3).error, In(h, 0x2B, 9, 3, 3).error,
                                        In(h, 0x2B, 9, 4, 3).error};
  EXPECT_EQ(errors, (std::vector<uint32_t>{0, 0, 0, 31, 0}));
  EXPECT_EQ(Fpga(0, 9), 4);
}

TEST_F(SimRequestFaults, DelayedRequestLeavesTheDriverFreeMeanwhile) {
  const ZVCDrvHandle slow = PlugAndOpen(0);
  const ZVCDrvHandle other = PlugAndOpen(1, 2);
  // A delayed request takes its delay, and is carried out after it.
  ASSERT_EQ(ZVCSim_DelayRequest(0, 0xCE, 600, 1), 1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(In(slow, 0xCE, 0x0010, 0, 1).error, 0u);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
  EXPECT_EQ(Fpga(0, 0), 0x0010);
  // Meanwhile the driver is free: the slow request stays inside its delay
  // (one that nothing here waits out) until the test ends it, and the other
  // calls answer before that. A driver that held them up would answer them
  // only once the delay ran out, and the request would be done by then.
  ASSERT_EQ(ZVCSim_DelayRequest(0, 0xCE, kDelayNoCallOutlastsMs, 1), 1);
  std::atomic<bool> finished{false};
  std::thread t([&] {
    EXPECT_EQ(In(slow, 0xCE, 0x0020, 0, 1).error, 0u);
    finished = true;
  });
  ASSERT_TRUE(Eventually([] { return ZVCSim_RequestsInDelay(0, 0xCE) == 1; }));
  // Other handles, the same camera and the journal answer meanwhile.
  EXPECT_EQ(In(other, 0xC9, 0, 0, 5).error, 0u);
  EXPECT_EQ(In(slow, 0xC9, 0, 0, 5).error, 0u);
  ZVCSim_JournalCount();
  EXPECT_EQ(ZVCSim_RequestsInDelay(0, 0xCE), 1);
  EXPECT_FALSE(finished.load());
  EXPECT_EQ(Fpga(0, 0), 0x0010);
  ASSERT_EQ(ZVCSim_EndRequestDelays(0, 0xCE), 1);
  t.join();
  EXPECT_EQ(Fpga(0, 0), 0x0020);
  EXPECT_EQ(LastEntry().request, 0xCE);  // journalled when it completed
}

TEST_F(SimRequestFaults, HandleClosedDuringADelayAbortsTheRequest) {
  const ZVCDrvHandle h = PlugAndOpen(0);
  ASSERT_EQ(ZVCSim_DelayRequest(0, 0x2B, kDelayNoCallOutlastsMs, 1), 1);
  uint32_t error = 0;
  std::thread t([&] { error = In(h, 0x2B, 9, 0x1234, 3).error; });
  // Closed while the request is inside its delay, which then ends.
  ASSERT_TRUE(Eventually([] { return ZVCSim_RequestsInDelay(0, 0x2B) == 1; }));
  EXPECT_EQ(ZVCDrv_Close(h), 0u);
  ASSERT_EQ(ZVCSim_EndRequestDelays(0, 0x2B), 1);
  t.join();
  EXPECT_EQ(error, 995u);
  EXPECT_EQ(Fpga(0, 9), 0);
}

TEST_F(SimRequestFaults, HeldRequestWaitsUntilReleasedOrReset) {
  const ZVCDrvHandle h = PlugAndOpen(0);
  ASSERT_EQ(ZVCSim_HoldRequest(0, 0x2B, 2), 1);
  for (const bool byReset : {false, true}) {
    SCOPED_TRACE(byReset ? "reset" : "release");
    const uint16_t value = byReset ? 0x5678 : 0x1234;
    uint32_t error = 0;
    std::thread t([&] { error = In(h, 0x2B, 9, value, 3).error; });
    ASSERT_TRUE(Eventually([] { return ZVCSim_RequestsInDelay(0, 0x2B) == 1; }));
    EXPECT_EQ(In(h, 0xC9, 0, 0, 5).error, 0u);  // the driver answers meanwhile
    EXPECT_NE(Fpga(0, 9), value);
    if (byReset) {
      ZVCSim_Reset();
    } else {
      EXPECT_EQ(ZVCSim_EndRequestDelays(0, 0x2B), 1);
    }
    t.join();
    if (byReset) {
      EXPECT_EQ(error, 1167u);  // the camera went with the reset
    } else {
      EXPECT_EQ(error, 0u);
      EXPECT_EQ(Fpga(0, 9), value);
    }
  }
}

TEST_F(SimRequestFaults, BadArgumentsAreRefused) {
  EXPECT_EQ(ZVCSim_SetRequestAck(32, 0xC9, 1, 1), -1);
  EXPECT_EQ(ZVCSim_SetRequestAck(0, 256, 1, 1), -1);
  EXPECT_EQ(ZVCSim_SetRequestAck(0, 0xC9, 256, 1), -1);
  EXPECT_EQ(ZVCSim_FailRequest(-1, 0xC9, 1), -1);
  EXPECT_EQ(ZVCSim_FailRequestEx(0, 0xC9, -1, 1), -1);
  EXPECT_EQ(ZVCSim_DelayRequest(0, 0xC9, -5, 1), -1);
  EXPECT_EQ(ZVCSim_HoldRequest(0, 256, 1), -1);
  EXPECT_EQ(ZVCSim_EndRequestDelays(32, 0xC9), -1);
  EXPECT_EQ(ZVCSim_SetReadFault(0, 7, 1, 0), -1);
  EXPECT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_ERROR, 1, 0), -1);
  EXPECT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_COMPLETION_ERROR, 1, 997), -1);
  EXPECT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_SHORT, 1, -1), -1);
  EXPECT_EQ(ZVCSim_GetFpgaRegister(0, 0, nullptr), -1);
  uint16_t v = 0;
  EXPECT_EQ(ZVCSim_GetFpgaRegister(0, 0, &v), -1);  // no camera
  ASSERT_EQ(ZVCSim_PlugCamera(0, 64, 1, 0x0818, 0x1803), 1);
  EXPECT_EQ(ZVCSim_GetFpgaRegister(0, 256, &v), -1);
  const uint8_t bytes[2] = {};
  EXPECT_EQ(ZVCSim_EepromWrite(0, 0x3FFFF, bytes, 2), -1);  // past the 256 KiB chip of the type
}

}  // namespace
