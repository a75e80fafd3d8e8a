// Trigger modes and methods: working-mode bits both ways, the stream
// bracket around a change, and what captures do in each mode.
#include <chrono>
#include <thread>

#include "ZVCApi.h"
#include "common/device_peer.h"
#include "device/device_fixture.h"

namespace {

using zvc::CapField;
using zvc::CDevice;

class TriggerMode : public DeviceTest {
 protected:
  // Every trigger mode and method, the stream requests and camera resets;
  // by default on a sensor that reads nothing back after a working-mode change.
  CDevice* BuildTriggerable(int deviceType = 92) {
    CDevice* d = Build(0, deviceType);
    for (CapField f : {CapField::bmTriggerModeExternal, CapField::bmTriggerModeSoftware,
                       CapField::bmTriggerModeFixedFrameRate, CapField::bmTriggerModeHighLowFixFramerate,
                       CapField::bmTriggerMethodNegedge, CapField::bmTriggerMethodPosedge, CapField::bmTriggerMethodHig,
                       CapField::bmTriggerMethodLow, CapField::bmResetDevice}) {
      zvc::DevicePeer::Cap(*d).Set(f, 1);
    }
    zvc::DevicePeer::Cap(*d).m_FpgaCap |= zvc::kFpgaCapStreamMode;
    return d;
  }
  static std::vector<uint8_t> RequestCodes() {
    std::vector<uint8_t> codes;
    for (const auto& r : Requests()) codes.push_back(r.request);
    return codes;
  }
  static uint16_t CameraWorkingMode() {
    uint16_t value = 0;
    EXPECT_EQ(ZVCSim_GetFpgaRegister(0, 0, &value), 1);
    return value;
  }
};

TEST_F(TriggerMode, WorkingModeDecodesByTheHighLowCapability) {
  CDevice* d = Build();
  struct Case {
    uint16_t workingMode;
    int withoutHighLow, withHighLow;
  };
  const Case cases[] = {
      {0x0000, 0, 0}, {0x0001, 1, 1}, {0x1000, 2, 2}, {0x1001, 3, 3}, {0x1003, 3, 4},
      {0x0003, 1, 3}, {0x0002, 0, 3}, {0x1002, 2, 3}, {0x0E10, 0, 0},  // other bits play no part
  };
  for (const Case& c : cases) {
    zvc::DevicePeer::Cap(*d).Set(CapField::bmTriggerModeHighLowFixFramerate, 0);
    EXPECT_EQ(d->Trigger().WorkingModeToTriggerMode(c.workingMode), c.withoutHighLow) << std::hex << c.workingMode;
    zvc::DevicePeer::Cap(*d).Set(CapField::bmTriggerModeHighLowFixFramerate, 1);
    EXPECT_EQ(d->Trigger().WorkingModeToTriggerMode(c.workingMode), c.withHighLow) << std::hex << c.workingMode;
  }
}

TEST_F(TriggerMode, ModesAndMethodsEncodeIntoTheWorkingModeAndKeepOtherBits) {
  CDevice* d = BuildTriggerable();
  ASSERT_EQ(d->Fpga_WriteRelateRegValue(0, 0x0810, nullptr), 1);  // LUT on, 16-bit transfer
  struct Case {
    int mode;
    uint16_t expected;
  };
  // Mode 7 is free run: the parameter block passes its three-bit field as it is.
  for (const Case& c : {Case{1, 0x0811}, Case{2, 0x1810}, Case{3, 0x1811}, Case{4, 0x1813}, Case{1, 0x0811},
                        Case{0, 0x0810}, Case{4, 0x1813}, Case{7, 0x0810}}) {
    ZVCSim_JournalClear();
    EXPECT_EQ(d->Trigger().TriggerModeSet(c.mode), 1) << c.mode;
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u) << c.mode;
    EXPECT_EQ(requests[0].request, 0xCE);
    EXPECT_EQ(requests[0].value, c.expected) << c.mode;
    EXPECT_EQ(CameraWorkingMode(), c.expected);
    int decoded = -1;
    EXPECT_EQ(d->Trigger().TriggerModeGet(&decoded), 1);
    EXPECT_EQ(decoded, c.mode == 7 ? 0 : c.mode);
  }
  for (int method : {3, 0, 2, 1}) {
    ZVCSim_JournalClear();
    EXPECT_EQ(d->Trigger().TriggerMethodSet(method), 1);
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(CameraWorkingMode(), 0x0810 | method << 9) << method;
    int read = -1;
    EXPECT_EQ(d->Trigger().TriggerMethodGet(&read), 1);
    EXPECT_EQ(read, method);
  }
}

TEST_F(TriggerMode, RefusedOrUnchangedSettingsSendNothing) {
  CDevice* d = BuildTriggerable();
  zvc::DevicePeer::Cap(*d).Set(CapField::bmTriggerModeSoftware, 0);
  zvc::DevicePeer::Cap(*d).Set(CapField::bmTriggerMethodHig, 0);
  zvc::DevicePeer::StreamStarted(*d) = true;
  EXPECT_EQ(d->Trigger().TriggerModeSet(2), -3);
  EXPECT_EQ(d->Trigger().TriggerMethodSet(2), -3);
  // Methods are a two-bit field: larger values must not alias a method.
  EXPECT_EQ(d->Trigger().TriggerMethodSet(4), -3);
  EXPECT_EQ(d->Trigger().TriggerMethodSet(-1), -3);
  // Already in force: no stream stop, no write.
  EXPECT_EQ(d->Trigger().TriggerModeSet(0), 1);
  EXPECT_EQ(d->Trigger().TriggerMethodSet(0), 1);
  EXPECT_TRUE(Requests().empty());
  zvc::DevicePeer::StreamStarted(*d) = false;
}

TEST_F(TriggerMode, ARunningStreamStopsAroundTheChangeEvenWhenTheWriteFails) {
  CDevice* d = BuildTriggerable();
  zvc::DevicePeer::StreamStarted(*d) = true;
  EXPECT_EQ(d->Trigger().TriggerModeSet(1), 1);
  EXPECT_EQ(RequestCodes(), (std::vector<uint8_t>{0xED, 0xCE, 0xEC}));

  ZVCSim_JournalClear();
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xCE, 1, 1), 1);
  EXPECT_EQ(d->Trigger().TriggerModeSet(2), -3);
  EXPECT_EQ(RequestCodes(), (std::vector<uint8_t>{0xED, 0xCE, 0xEC}));
  EXPECT_EQ(d->FpgaShadow().WorkingMode & 0x1003, 0x0001);  // the shadow kept the old mode
  zvc::DevicePeer::StreamStarted(*d) = false;
}

TEST_F(TriggerMode, SensorsTimedByTheTriggerAreReprogrammedAndReset) {
  // Type 17 times its sensor by the trigger mode; type 92 does not.
  for (int type : {17, 92}) {
    m_manager.reset();
    ZVCSim_Reset();
    CDevice* d = BuildTriggerable(type);
    ASSERT_EQ(d->Trigger().TriggerModeSet(1), 1) << type;
    const auto requests = Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().request, 0xCE);
    bool resetAfterWrite = false;
    for (const auto& r : requests) resetAfterWrite |= r.request == 0xDB && r.value == 1;
    EXPECT_EQ(resetAfterWrite, type == 17) << type;
    if (type == 92) {
      EXPECT_EQ(requests.size(), 1u);
    }
  }
}

TEST_F(TriggerMode, TriggerStatusComesFromTheVersionRegister) {
  CDevice* d = Build();
  zvc::DevicePeer::Cap(*d).Set(CapField::bmGetVersionStatus, 1);
  uint16_t version = 0;
  ASSERT_EQ(ZVCSim_GetFpgaRegister(0, 128, &version), 1);
  int status = -1;
  for (uint16_t bits : {0x0, 0x4, 0x8, 0x3}) {
    ASSERT_EQ(ZVCSim_SetFpgaRegister(0, 128, static_cast<uint16_t>((version & ~0xF) | bits)), 1);
    EXPECT_EQ(d->Trigger().TriggerStatusGet(&status), 1);
    EXPECT_EQ(status, (bits & 0xC) != 0 ? 1 : 0) << bits;
  }
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0x2A, 1, 1), 1);
  EXPECT_EQ(d->Trigger().TriggerStatusGet(&status), -3);  // a failed read is "not supported"
  zvc::DevicePeer::Cap(*d).Set(CapField::bmGetVersionStatus, 0);
  ZVCSim_JournalClear();
  EXPECT_EQ(d->Trigger().TriggerStatusGet(&status), -3);
  EXPECT_TRUE(Requests().empty());
}

class TriggeredCapture : public TriggerMode {
 protected:
  void SetUp() override {
    TriggerMode::SetUp();
    d = BuildTriggerable();
    d->SetCaptureTimeOutMs(150);
  }
  int Capture() { return d->CatchOneFrame(frame.data(), static_cast<uint32_t>(frame.size())); }

  CDevice* d = nullptr;
  std::vector<uint8_t> frame = std::vector<uint8_t>(64);
};

TEST_F(TriggeredCapture, WaitsForItsTriggerAndTimesOutWithoutOne) {
  ASSERT_EQ(d->Trigger().TriggerModeSet(1), 1);
  EXPECT_EQ(Capture(), -16);
  // The trigger comes once the read waits for it; the time-out is one no
  // load reaches.
  ZVCSim_JournalClear();
  std::thread trigger([] {
    while (!ReadPending()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ZVCSim_ExternalTrigger(0);
  });
  d->SetCaptureTimeOutMs(60000);
  EXPECT_EQ(Capture(), 1);
  trigger.join();
}

TEST_F(TriggeredCapture, ASoftwareTriggerGivesExactlyOneFrame) {
  ASSERT_EQ(d->Trigger().TriggerModeSet(2), 1);
  EXPECT_EQ(Capture(), -16);
  const int before = ZVCSim_FramesDelivered(0);
  ASSERT_EQ(d->VendorCmd_TriggerOneFrame(), 1);
  EXPECT_EQ(ZVCSim_ExternalTrigger(0), 0);  // not the source the camera waits for
  EXPECT_EQ(Capture(), 1);
  EXPECT_EQ(Capture(), -16);
  EXPECT_EQ(ZVCSim_FramesDelivered(0), before + 1);
}

TEST_F(TriggeredCapture, AFixedFrameRatePacesTheFrames) {
  zvc::DevicePeer::Cap(*d).Set(CapField::bmSetTriggerFixFrameRate, 1);
  ASSERT_EQ(d->Trigger().SetFixedFrameRateEx(20.0f), 1);  // 50 ms in 50 us steps
  ASSERT_EQ(d->Trigger().TriggerModeSet(3), 1);
  d->SetCaptureTimeOutMs(60000);  // the frames come from the camera's clock, on a thread load may delay
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Capture(), 1) << i;
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
}

}  // namespace
