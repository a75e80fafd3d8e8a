// Frame reads: every outcome, what is sent after a failure, recovery of a
// lost camera, and buffers that are never written after a read returned.
#include <chrono>
#include <cstring>
#include <thread>

#include "ZVCApi.h"
#include "device/device_fixture.h"
#include "platform/ownership_lock.h"

namespace {

using zvc::CDevice;
constexpr uint32_t kFrame = 4096;

// Requests and USB calls after a failed read, in order: (code, bRequest, wValue).
struct Sent {
  uint32_t code;
  uint8_t request;
  uint16_t value;
};

std::vector<Sent> FollowUps(const std::vector<ZVCSimJournalEntry>& journal) {
  std::vector<Sent> sent;
  for (const auto& e : journal) {
    if (e.call != ZVCSIM_CALL_IOCTL) continue;
    sent.push_back({e.code, e.code == 0x222000 ? e.request : uint8_t{0}, e.code == 0x222000 ? e.value : uint16_t{0}});
  }
  return sent;
}

// A read time-out no load reaches, for reads that end by the camera's answer.
constexpr int kNoLoadReachesMs = 60000;

class FrameRead : public DeviceTest {
 protected:
  CDevice* BuildReader() {
    CDevice* d = Build();
    d->SetCaptureTimeOutMs(200);
    return d;
  }
  std::vector<uint8_t> m_buffer = std::vector<uint8_t>(kFrame);
};

TEST_F(FrameRead, FullFrameCarriesTheCameraPattern) {
  CDevice* d = BuildReader();
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(d->CatchOneFrame(m_buffer.data(), kFrame), 1);
    for (uint32_t i = 0; i < kFrame; i += 97) ASSERT_EQ(m_buffer[i], static_cast<uint8_t>(i + k)) << i;
  }
  EXPECT_EQ(ZVCSim_FramesDelivered(0), 2);
}

TEST_F(FrameRead, OutcomesAndTheRequestsThatFollowThem) {
  struct Case {
    const char* what;
    int kind;
    int param;
    int expected;
    std::vector<Sent> followUps;  // control calls after the read
  };
  const std::vector<Sent> resetAfterError = {{0x222000, 0xDB, 3}, {0x220010, 0, 0}, {0x220008, 0, 0}, {0x220004, 0, 0}};
  const std::vector<Sent> resetAfterTimeout = {
      {0x222000, 0xDB, 2}, {0x220010, 0, 0}, {0x220008, 0, 0}, {0x220004, 0, 0}};
  const Case cases[] = {
      {"zero frame", ZVCSIM_READ_ZERO, 0, -14, {}},
      {"short frame", ZVCSIM_READ_SHORT, 1, -13, {}},
      {"refused read", ZVCSIM_READ_ERROR, 31, -8, resetAfterError},
      {"completion error", ZVCSIM_READ_COMPLETION_ERROR, 31, -8, resetAfterError},
      {"time-out", ZVCSIM_READ_HANG, 0, -16, resetAfterTimeout},
  };
  CDevice* d = BuildReader();
  for (const Case& c : cases) {
    // Only the read that never ends waits out its time-out; the others end
    // by the camera's answer, which load may delay but not replace.
    d->SetCaptureTimeOutMs(c.kind == ZVCSIM_READ_HANG ? 200 : kNoLoadReachesMs);
    ASSERT_EQ(ZVCSim_SetReadFault(0, c.kind, 1, c.param), 1);
    ZVCSim_JournalClear();
    EXPECT_EQ(d->CatchOneFrame(m_buffer.data(), kFrame), c.expected) << c.what;
    const auto sent = FollowUps(Journal());
    ASSERT_EQ(sent.size(), c.followUps.size()) << c.what;
    for (size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i].code, c.followUps[i].code) << c.what << " #" << i;
      EXPECT_EQ(sent[i].request, c.followUps[i].request) << c.what << " #" << i;
      EXPECT_EQ(sent[i].value, c.followUps[i].value) << c.what << " #" << i;
    }
    EXPECT_EQ(d->CatchOneFrame(m_buffer.data(), kFrame), 1) << c.what << ": next read";
  }
}

// What the wait for a pending read means: a failed wait is no time-out.
TEST_F(FrameRead, WaitOutcomes) {
  EXPECT_EQ(CDevice::ReadWaitOutcome(zvc::platform::kWaitObject0), 1);
  EXPECT_EQ(CDevice::ReadWaitOutcome(zvc::platform::kWaitTimeout), -16);
  EXPECT_EQ(CDevice::ReadWaitOutcome(zvc::platform::kWaitFailed), -8);
}

TEST_F(FrameRead, ObserverGetsDeviceClosedAndSendsNothing) {
  bool elsewhere = false;
  auto foreign =
      zvc::platform::OwnershipLock::Acquire("ZVCAPI::qvCamera0", &elsewhere, zvc::platform::OwnershipScope::kProcess);
  ASSERT_NE(foreign, nullptr);
  CDevice* d = BuildReader();
  EXPECT_EQ(d->CatchOneFrame(m_buffer.data(), kFrame), -17);
  EXPECT_EQ(d->Bus_CatchOneFrame(m_buffer.data(), kFrame), -17);
  EXPECT_TRUE(Journal().empty());
}

TEST_F(FrameRead, TimedOutReadNeverWritesTheBufferAfterwards) {
  CDevice* d = BuildReader();
  d->SetCaptureTimeOutMs(50);
  // The frame would arrive long after the read has timed out (however busy
  // the machine); the read is cancelled before the capture returns, so the
  // camera never completes it into the buffer.
  ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_LATE, 1, 10000), 1);
  std::vector<uint8_t> guard(kFrame, 0xA5);
  EXPECT_EQ(d->CatchOneFrame(guard.data(), kFrame), -16);
  EXPECT_FALSE(ReadPending()) << "the read was left to the camera";
  for (uint8_t b : guard) ASSERT_EQ(b, 0xA5);
}

TEST_F(FrameRead, PacketEndEndsAnEndlessRead) {
  CDevice* d = BuildReader();
  d->SetCaptureTimeOutMs(-1);  // wait forever
  ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_HANG, 1, 0), 1);
  std::thread ender([&] {
    // Into the read, once it waits.
    while (!ReadPending()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(d->VendorCmd_SendPktEnd(), 1);
  });
  EXPECT_EQ(d->Bus_CatchOneFrame(m_buffer.data(), kFrame), -14);
  ender.join();
}

class Recovery : public FrameRead {};

TEST_F(Recovery, CameraFoundAgainAtAnotherPath) {
  CDevice* d = BuildReader();
  ASSERT_EQ(ZVCSim_UnplugCamera(0), 1);
  ASSERT_EQ(ZVCSim_PlugCamera(4, 64, 17, 0x0818, 0x1803), 1);
  EXPECT_EQ(d->CatchOneFrame(m_buffer.data(), kFrame), -10);
  EXPECT_EQ(d->DriverPathNumber(), 4);
  EXPECT_TRUE(d->OwnsCamera());
  // The camera at its new path was identified, reset and its pipe cleared.
  const auto sent = FollowUps(Journal());
  bool identified = false, reset = false;
  for (const auto& s : sent) {
    identified |= s.request == 0xC9;
    reset |= s.request == 0xDB && s.value == 1;
  }
  EXPECT_TRUE(identified);
  EXPECT_TRUE(reset);
  EXPECT_EQ(d->CatchOneFrame(m_buffer.data(), kFrame), 1);
}

TEST_F(Recovery, CameraGoneOrReplacedFailsAndAClosedCaptureRecoversLater) {
  CDevice* d = BuildReader();
  ASSERT_EQ(ZVCSim_UnplugCamera(0), 1);
  EXPECT_EQ(d->CatchOneFrame(m_buffer.data(), kFrame), -11);
  EXPECT_FALSE(d->IsOpen());
  uint16_t value = 0;
  EXPECT_EQ(d->VendorCmd_RdSensor(1, &value), -17);
  // Another camera (other serial) is not taken for this one.
  ASSERT_EQ(ZVCSim_PlugCamera(2, 64, 99, 0x0818, 0x1803), 1);
  EXPECT_EQ(d->CatchOneFrame(m_buffer.data(), kFrame), -11);
  // The same camera back: the closed device recovers and the capture goes on.
  ASSERT_EQ(ZVCSim_PlugCamera(6, 64, 17, 0x0818, 0x1803), 1);
  EXPECT_EQ(d->CatchOneFrame(m_buffer.data(), kFrame), 1);
  EXPECT_EQ(d->DriverPathNumber(), 6);
}

TEST_F(Recovery, RefusedResetAfterATimeOutRecoversOnTheSamePath) {
  CDevice* d = BuildReader();
  ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_HANG, 1, 0), 1);
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xDB, 1, 1), 1);
  EXPECT_EQ(d->CatchOneFrame(m_buffer.data(), kFrame), -10);
  EXPECT_EQ(d->DriverPathNumber(), 0);
}

TEST_F(Recovery, FoundWhileAnotherProcessOwnsItLeavesAnObserver) {
  CDevice* d = BuildReader();
  ASSERT_EQ(ZVCSim_UnplugCamera(0), 1);
  ASSERT_EQ(ZVCSim_PlugCamera(3, 64, 17, 0x0818, 0x1803), 1);
  bool elsewhere = false;
  auto foreign =
      zvc::platform::OwnershipLock::Acquire("ZVCAPI::qvCamera3", &elsewhere, zvc::platform::OwnershipScope::kProcess);
  ASSERT_NE(foreign, nullptr);
  EXPECT_EQ(d->CatchOneFrame(m_buffer.data(), kFrame), -11);
  EXPECT_TRUE(d->IsOpen());
  EXPECT_FALSE(d->OwnsCamera());
  EXPECT_EQ(d->CatchOneFrame(m_buffer.data(), kFrame), -17);
}

}  // namespace
