// Frame reads of the simulated camera: content, outcomes and faults, the
// ways a pending read ends, triggers, and the guarantee that nothing is
// written into a buffer once its read was cancelled or closed.
#include <functional>

#include "sim_test_support.h"

namespace {

using namespace simtest;

class SimReads : public SimTest {};

bool HoldsFrame(const std::vector<uint8_t>& buffer, uint32_t bytes, uint32_t k) {
  for (uint32_t i = 0; i < bytes; ++i) {
    if (buffer[i] != static_cast<uint8_t>(i + k)) return false;
  }
  return true;
}

TEST_F(SimReads, FreeRunningCameraDeliversNumberedFramesAtOnce) {
  const ZVCDrvHandle h = PlugAndOpen(0);
  std::vector<uint8_t> frame(1000, 0xEE);
  for (uint32_t k = 0; k < 3; ++k) {
    ReadResult r;
    ASSERT_EQ(StartRead(h, frame, r), 0u);  // completed before the call returned
    ASSERT_EQ(r.calls.load(), 1);
    EXPECT_EQ(r.bytes.load(), 1000u);
    EXPECT_EQ(r.error.load(), 0u);
    EXPECT_TRUE(HoldsFrame(frame, 1000, k)) << k;
  }
  EXPECT_EQ(ZVCSim_FramesDelivered(0), 3);
  const ZVCSimJournalEntry e = LastEntry();
  EXPECT_EQ(e.call, ZVCSIM_CALL_READ);
  EXPECT_EQ(e.length, 1000);
  EXPECT_EQ(e.dataLength, 1000u);
  EXPECT_EQ(e.result, 0u);
  EXPECT_EQ(e.data[0], 2);
}

TEST_F(SimReads, EachReadFaultGivesItsOutcome) {
  struct Outcome {
    const char* what;
    int kind;
    int param;
    uint32_t started;  // StartRead's answer
    bool completes;    // a completion runs (at once or soon)
    uint32_t bytes;
    uint32_t error;
    int framesAfter;  // frames the camera counts as delivered
  };
  const Outcome outcomes[] = {
      {"full frame", ZVCSIM_READ_NORMAL, 0, 0, true, 64, 0, 1},
      {"zero frame", ZVCSIM_READ_ZERO, 0, 0, true, 0, 0, 0},
      {"short frame", ZVCSIM_READ_SHORT, 3, 0, true, 61, 0, 1},
      {"shorter than nothing", ZVCSIM_READ_SHORT, 100, 0, true, 0, 0, 0},
      {"refused at once", ZVCSIM_READ_ERROR, 31, 31, false, 0, 0, 0},
      {"completes with an error", ZVCSIM_READ_COMPLETION_ERROR, 1167, 997, true, 0, 1167, 0},
      {"late frame", ZVCSIM_READ_LATE, 20, 997, true, 64, 0, 1},
      {"hangs", ZVCSIM_READ_HANG, 0, 997, false, 0, 0, 0},
  };
  for (const Outcome& o : outcomes) {
    SCOPED_TRACE(o.what);
    ZVCSim_Reset();
    const ZVCDrvHandle h = PlugAndOpen(0);
    ASSERT_EQ(ZVCSim_SetReadFault(0, o.kind, 1, o.param), 1);
    std::vector<uint8_t> frame(64, 0xEE);
    ReadResult r;
    ASSERT_EQ(StartRead(h, frame, r), o.started);
    if (o.completes) {
      ASSERT_TRUE(Eventually([&] { return r.Done(); }));
      EXPECT_EQ(r.bytes.load(), o.bytes);
      EXPECT_EQ(r.error.load(), o.error);
      EXPECT_TRUE(HoldsFrame(frame, o.bytes, 0));
      for (size_t i = o.bytes; i < frame.size(); ++i) ASSERT_EQ(frame[i], 0xEE) << i;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      EXPECT_EQ(r.calls.load(), 0);
    }
    EXPECT_EQ(ZVCSim_FramesDelivered(0), o.framesAfter);
    // The journal shows the read's length and how it ended.
    ZVCSimJournalEntry e{};
    for (int i = ZVCSim_JournalCount() - 1; i >= 0; --i) {
      ASSERT_EQ(ZVCSim_JournalGet(i, &e), 1);
      if (e.call == ZVCSIM_CALL_READ) break;
    }
    EXPECT_EQ(e.length, 64);
    EXPECT_EQ(e.result, o.completes ? o.error : o.started);
    EXPECT_EQ(e.dataLength, o.bytes);
    // The fault was for one read only.
    ZVCDrv_Close(h);
    const ZVCDrvHandle next = Open(0);
    ReadResult normal;
    EXPECT_EQ(StartRead(next, frame, normal), 0u);
    EXPECT_EQ(normal.bytes.load(), 64u);
  }
}

TEST_F(SimReads, HungReadEndsByCancelCloseUnplugResetOrPacketEnd) {
  struct Ending {
    const char* what;
    std::function<void(ZVCDrvHandle reader, uint64_t request, ZVCDrvHandle other)> end;
    uint32_t error;
  };
  const Ending endings[] = {
      {"cancel", [](ZVCDrvHandle h, uint64_t id, ZVCDrvHandle) { EXPECT_EQ(ZVCDrv_CancelRead(h, id), 0u); }, 995},
      {"close", [](ZVCDrvHandle h, uint64_t, ZVCDrvHandle) { EXPECT_EQ(ZVCDrv_Close(h), 0u); }, 995},
      {"unplug", [](ZVCDrvHandle, uint64_t, ZVCDrvHandle) { EXPECT_EQ(ZVCSim_UnplugCamera(0), 1); }, 1167},
      {"simulator reset", [](ZVCDrvHandle, uint64_t, ZVCDrvHandle) { ZVCSim_Reset(); }, 1167},
      // Both requests come from another handle, as a preview stop would send them.
      {"packet end", [](ZVCDrvHandle, uint64_t, ZVCDrvHandle o) { EXPECT_EQ(In(o, 0xE2, 0, 0, 1).error, 0u); }, 0},
      {"camera reset", [](ZVCDrvHandle, uint64_t, ZVCDrvHandle o) { EXPECT_EQ(In(o, 0xDB, 2, 0, 1).error, 0u); }, 995},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.what);
    ZVCSim_Reset();
    const ZVCDrvHandle reader = PlugAndOpen(0);
    const ZVCDrvHandle other = Open(0);
    ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_HANG, -1, 0), 1);
    std::vector<uint8_t> frame(32, 0xEE);
    ReadResult r;
    uint64_t id = 0;
    ASSERT_EQ(StartRead(reader, frame, r, &id), 997u);
    e.end(reader, id, other);
    EXPECT_EQ(r.calls.load(), 1);  // synchronously, exactly once
    EXPECT_EQ(r.error.load(), e.error);
    EXPECT_EQ(r.bytes.load(), 0u);
    for (uint8_t b : frame) ASSERT_EQ(b, 0xEE);
  }
}

TEST_F(SimReads, CancelEndsOnlyTheNamedReadAndTwiceIsHarmless) {
  const ZVCDrvHandle h = PlugAndOpen(0);
  ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_HANG, -1, 0), 1);
  std::vector<uint8_t> a(8), b(8);
  ReadResult ra, rb;
  uint64_t ida = 0, idb = 0;
  ASSERT_EQ(StartRead(h, a, ra, &ida), 997u);
  ASSERT_EQ(StartRead(h, b, rb, &idb), 997u);
  EXPECT_EQ(ZVCDrv_CancelRead(h, ida), 0u);
  EXPECT_EQ(ZVCDrv_CancelRead(h, ida), 0u);
  EXPECT_EQ(ra.calls.load(), 1);
  EXPECT_EQ(rb.calls.load(), 0);
  EXPECT_EQ(ZVCDrv_Close(h), 0u);
  EXPECT_EQ(rb.error.load(), 995u);
  EXPECT_EQ(ZVCDrv_CancelRead(h, idb), 6u);
}

TEST_F(SimReads, LateCompletionNeverTouchesACancelledOrClosedRead) {
  for (bool viaClose : {false, true}) {
    SCOPED_TRACE(viaClose ? "close" : "cancel");
    ZVCSim_Reset();
    const ZVCDrvHandle h = PlugAndOpen(0);
    ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_LATE, -1, 30), 1);
    // The read covers the middle of the buffer; guard bytes around it.
    std::vector<uint8_t> memory(96, 0xA5);
    ReadResult r;
    uint64_t id = 0;
    ASSERT_EQ(ZVCDrv_StartRead(h, ZVCDRV_READ_FILE, memory.data() + 16, 64, OnReadDone, &r, &id), 997u);
    if (viaClose) {
      ASSERT_EQ(ZVCDrv_Close(h), 0u);
    } else {
      ASSERT_EQ(ZVCDrv_CancelRead(h, id), 0u);
    }
    EXPECT_EQ(r.calls.load(), 1);
    EXPECT_EQ(r.error.load(), 995u);
    // A second late read on a fresh handle completes; by then the first
    // one's time has long passed.
    const ZVCDrvHandle next = Open(0);
    std::vector<uint8_t> frame(8);
    ReadResult later;
    ASSERT_EQ(StartRead(next, frame, later), 997u);
    ASSERT_TRUE(Eventually([&] { return later.Done(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(r.calls.load(), 1);
    for (uint8_t byte : memory) ASSERT_EQ(byte, 0xA5);
    EXPECT_EQ(later.bytes.load(), 8u);
  }
}

TEST_F(SimReads, StreamReadsNeedTheStream) {
  const ZVCDrvHandle h = PlugAndOpen(0);
  std::vector<uint8_t> frame(16);
  ReadResult r;
  EXPECT_EQ(StartRead(h, frame, r, nullptr, ZVCDRV_IOCTL_STREAM_READ), 31u);
  EXPECT_EQ(r.calls.load(), 0);
  ASSERT_EQ(In(h, 0xEC, 0, 0, 1).error, 0u);
  EXPECT_EQ(StartRead(h, frame, r, nullptr, ZVCDRV_IOCTL_STREAM_READ), 0u);
  EXPECT_TRUE(HoldsFrame(frame, 16, 0));
  ASSERT_EQ(In(h, 0xED, 0, 0, 1).error, 0u);
  ReadResult off;
  EXPECT_EQ(StartRead(h, frame, off, nullptr, ZVCDRV_IOCTL_STREAM_READ), 31u);
  // Plain reads do not depend on the stream.
  EXPECT_EQ(StartRead(h, frame, off), 0u);
}

TEST_F(SimReads, TriggeredCameraWaitsForItsTriggerAndHoldsAFewFrames) {
  const ZVCDrvHandle h = PlugAndOpen(0);
  std::vector<uint8_t> frame(16);
  // Software trigger: bit 12 of the working mode.
  ASSERT_EQ(In(h, 0xCE, 0x1000, 0, 1).error, 0u);
  ReadResult r;
  ASSERT_EQ(StartRead(h, frame, r), 997u);
  EXPECT_EQ(ZVCSim_ExternalTrigger(0), 0);  // not the source the camera waits for
  EXPECT_EQ(r.calls.load(), 0);
  ASSERT_EQ(In(h, 0xC8, 0, 0, 1).error, 0u);
  EXPECT_EQ(r.calls.load(), 1);
  EXPECT_EQ(r.bytes.load(), 16u);

  // Triggers without a read wait in the camera, up to four of them.
  for (int i = 0; i < 6; ++i) ASSERT_EQ(In(h, 0xC8, 0, 0, 1).error, 0u);
  int immediate = 0;
  for (int i = 0; i < 6; ++i) {
    ReadResult q;
    if (StartRead(h, frame, q) == 0u) {
      ++immediate;
    } else {
      ZVCDrv_Close(h);
      break;
    }
  }
  EXPECT_EQ(immediate, 4);

  // A reset and the empty-buffer pulse drop waiting frames.
  const ZVCDrvHandle g = Open(0);
  for (uint16_t flush : {uint16_t{0}, uint16_t{1}}) {
    ASSERT_EQ(In(g, 0xC8, 0, 0, 1).error, 0u);
    if (flush == 0) {
      ASSERT_EQ(In(g, 0xDB, 1, 0, 1).error, 0u);
    } else {
      ASSERT_EQ(In(g, 0xCE, 0x1100, 0, 1).error, 0u);
    }
    ReadResult q;
    uint64_t id = 0;
    EXPECT_EQ(StartRead(g, frame, q, &id), 997u);
    ZVCDrv_CancelRead(g, id);
  }

  // External trigger: bit 0; then back to free run, which serves a waiting read.
  ASSERT_EQ(In(g, 0xCE, 0x0001, 0, 1).error, 0u);
  ReadResult ext;
  ASSERT_EQ(StartRead(g, frame, ext), 997u);
  EXPECT_EQ(ZVCSim_ExternalTrigger(0), 1);
  EXPECT_EQ(ext.calls.load(), 1);
  ReadResult waiting;
  ASSERT_EQ(StartRead(g, frame, waiting), 997u);
  ASSERT_EQ(In(g, 0xCE, 0x0000, 0, 1).error, 0u);
  EXPECT_EQ(waiting.calls.load(), 1);
  EXPECT_EQ(waiting.bytes.load(), 16u);
  // A fixed frame rate (bits 0 and 12) is timed by the camera itself.
  ASSERT_EQ(In(g, 0xCE, 0x1001, 0, 1).error, 0u);
  ReadResult fixed;
  EXPECT_EQ(StartRead(g, frame, fixed), 0u);
}

// Captures on two cameras, cancels, packet ends and requests from several
// threads at once. Run under ThreadSanitizer this checks the locking; the
// guard bytes check that no completion writes after a read has ended.
TEST_F(SimReads, ConcurrentReadersCancelsAndRequestsStayConsistent) {
  const ZVCDrvHandle control[2] = {PlugAndOpen(0, 1), PlugAndOpen(1, 2)};
  ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_LATE, -1, 1), 1);
  ASSERT_EQ(ZVCSim_SetReadFault(1, ZVCSIM_READ_HANG, -1, 0), 1);
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};

  auto reader = [&](int path) {
    ZVCDrvHandle h = 0;
    if (ZVCDrv_Open(Path(path).c_str(), 0, 0, &h) != 0) {
      ++failures;
      return;
    }
    for (int i = 0; i < 200; ++i) {
      std::vector<uint8_t> memory(48, 0x5C);
      ReadResult r;
      uint64_t id = 0;
      const uint32_t started = ZVCDrv_StartRead(h, ZVCDRV_READ_FILE, memory.data() + 8, 32, OnReadDone, &r, &id);
      if (started == 997u && (i % 3) != 0) ZVCDrv_CancelRead(h, id);
      if (started == 997u && (i % 3) == 0) {
        if (!Eventually([&] { return r.Done(); })) ++failures;
      }
      if (r.calls.load() != (started == 997u || started == 0u ? 1 : 0)) ++failures;
      for (int g = 0; g < 8; ++g) {
        if (memory[g] != 0x5C || memory[40 + g] != 0x5C) ++failures;
      }
    }
    ZVCDrv_Close(h);
  };
  auto packetEnds = [&] {
    while (!stop) {
      In(control[1], 0xE2, 0, 0, 1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  };
  auto requests = [&] {
    for (int i = 0; i < 300; ++i) {
      if (In(control[0], 0x2B, 9, static_cast<uint16_t>(i), 3).error != 0) ++failures;
      if (In(control[1], 0x2A, 0x89, 0, 3).error != 0) ++failures;
      ZVCSim_JournalCount();
    }
  };
  std::thread ender(packetEnds);
  std::vector<std::thread> workers;
  workers.emplace_back(reader, 0);
  workers.emplace_back(reader, 0);
  workers.emplace_back(reader, 1);
  workers.emplace_back(requests);
  for (std::thread& t : workers) t.join();
  stop = true;
  ender.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(Fpga(0, 9), 299);
}

}  // namespace
