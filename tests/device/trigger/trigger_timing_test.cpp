// Frame rate, trigger signal period, delays and capture control: the bytes
// each value becomes in the camera, and what is refused before anything is
// sent.
#include <cmath>
#include <limits>

#include "ZVCApi.h"
#include "common/device_peer.h"
#include "device/device_fixture.h"

namespace {

using zvc::CapField;
using zvc::CDevice;

struct RegisterWrite {
  uint16_t reg, value;
};

// FPGA register writes (request 0x2B) since the last clear, in order.
std::vector<RegisterWrite> FpgaWrites(const std::vector<ZVCSimJournalEntry>& requests) {
  std::vector<RegisterWrite> writes;
  for (const auto& r : requests) {
    // An FPGA write carries the register in wValue and the value in wIndex.
    if (r.request == 0x2B) writes.push_back({r.value, r.index});
  }
  return writes;
}

uint16_t CameraRegister(int reg) {
  uint16_t value = 0xDEAD;
  EXPECT_EQ(ZVCSim_GetFpgaRegister(0, reg, &value), 1);
  return value;
}

class TriggerTiming : public DeviceTest {
 protected:
  // Every timing register capability is on, and so is FPGA capture control.
  CDevice* BuildTimed() {
    CDevice* d = Build();
    zvc::DevicePeer::Cap(*d).Set(CapField::bmSetTriggerFixFrameRate, 1);
    zvc::DevicePeer::Cap(*d).Set(CapField::bmGetTriggerFixFrameRate, 1);
    zvc::DevicePeer::Cap(*d).Set(CapField::bmSetTriggerDelay, 1);
    zvc::DevicePeer::Cap(*d).Set(CapField::bmStrobeDelay, 1);
    zvc::DevicePeer::Cap(*d).m_FpgaCap |= zvc::kFpgaCapCaptureControl;
    return d;
  }
  enum Encoding { kCoarse, kMicro, kExtended };
  // Coarse clears both the 1 us step and the extended capability. The clock is set in every case.
  static void UseEncoding(CDevice* d, Encoding e, float clockMHz = 48.0f) {
    zvc::DevicePeer::Cap(*d).Set(CapField::bmFixeFrameRateStep1uS, e == kMicro);
    if (e == kExtended) {
      zvc::DevicePeer::Cap(*d).m_FpgaCap |= zvc::kFpgaCapFixedFrameRateExt;
    } else {
      zvc::DevicePeer::Cap(*d).m_FpgaCap &= ~zvc::kFpgaCapFixedFrameRateExt;
    }
    zvc::DevicePeer::Cap(*d).m_fFpgaClkMHz = clockMHz;
  }
};

TEST_F(TriggerTiming, FixedFrameRateEncodings) {
  struct Case {
    Encoding encoding;
    float clockMHz;
    float fps;
    int expectedRet;
    int reg69;  // -1: register 69 is never written
    int reg28;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Worked example: 20 fps is 50000 us, which is 1000 steps of 50 us. 0.3052 fps gives 65530.8
  // steps, stored as 65530. On the extended encoding, 48 MHz at 1 fps is 48000000 = 0x02DC6C00
  // clocks, split as 0x02DC and 0x6C00.
  const Case cases[] = {
      // 50 us steps: 0.30518043 .. 20000 frames per second.
      {kCoarse, 0, 20.0f, 1, -1, 1000},
      {kCoarse, 0, 20000.0f, 1, -1, 1},
      {kCoarse, 0, 20000.5f, -1, -1, -1},
      {kCoarse, 0, 0.3052f, 1, -1, 65530},
      {kCoarse, 0, 0.30518f, -1, -1, -1},
      {kCoarse, 0, nan, -1, -1, -1},
      // 1 us steps: 15.259022 .. 1000000; the slowest rate never wraps to a short period.
      {kMicro, 0, 1000.0f, 1, -1, 1000},
      {kMicro, 0, 1000000.0f, 1, -1, 1},
      {kMicro, 0, 15.259022f, 1, -1, 65535},
      {kMicro, 0, 15.25f, -1, -1, -1},
      {kMicro, 0, 1000001.0f, -1, -1, -1},
      // FPGA clocks over two registers, high half first: 1 .. 1000000.
      {kExtended, 48.0f, 1.0f, 1, 0x02DC, 0x6C00},  // 48000000 clocks
      {kExtended, 48.0f, 1000.0f, 1, 0, 48000},
      {kExtended, 1.0f, 15.2587890625f, 1, 1, 0},  // exactly 65536 clocks
      {kExtended, 48.0f, 0.5f, -1, -1, -1},
      {kExtended, 48.0f, 1000001.0f, -1, -1, -1},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh device and simulator.
    m_manager.reset();
    ZVCSim_Reset();
    CDevice* d = BuildTimed();
    UseEncoding(d, c.encoding, c.clockMHz);
    // A period the camera already holds in its high half, so the high half is sent.
    ASSERT_EQ(ZVCSim_SetFpgaRegister(0, 69, 0x7777), 1);
    zvc::DevicePeer::FpgaShadow(*d).wFixedFrameRateExt = 0x7777;
    zvc::DevicePeer::FpgaShadow(*d).wFixedFrameRate = 0x7777;
    EXPECT_EQ(d->Trigger().SetFixedFrameRateEx(c.fps), c.expectedRet) << c.fps;
    const auto writes = FpgaWrites(Requests());
    if (c.expectedRet != 1) {
      EXPECT_TRUE(writes.empty()) << c.fps;
      continue;
    }
    std::vector<uint16_t> order;
    for (const RegisterWrite& w : writes) order.push_back(w.reg);
    // On the extended encoding register 69 is written before 28; the other encodings write
    // register 28 only.
    const std::vector<uint16_t> expectedOrder = c.reg69 < 0 ? std::vector<uint16_t>{28} : std::vector<uint16_t>{69, 28};
    EXPECT_EQ(order, expectedOrder) << c.fps;
    EXPECT_EQ(CameraRegister(28), c.reg28) << c.fps;
    if (c.reg69 >= 0) {
      EXPECT_EQ(CameraRegister(69), c.reg69) << c.fps;
    }
    // The rate reads back from the registers (within their resolution),
    // also when the low half is zero.
    float rate = 0;
    EXPECT_EQ(d->Trigger().GetFixedFrameRateEx(&rate), 1) << c.fps;
    // The 2e-4 relative tolerance covers the truncated period, for example 65530 steps reading
    // back as about 0.30521 fps.
    EXPECT_NEAR(rate, c.fps, c.fps * 2e-4f) << c.fps;
  }
}

TEST_F(TriggerTiming, FrameRateRangesFollowTheEncodingAndOnlyAZeroPeriodFails) {
  CDevice* d = BuildTimed();
  float min = 0, max = 0;
  UseEncoding(d, kCoarse);
  EXPECT_EQ(d->Trigger().GetFixedFrameRateRang(&min, &max), 1);
  // The coarse minimum is one frame per 65535 x 50 us, and the maximum is one per 50 us. The micro
  // minimum is one per 65535 us.
  EXPECT_FLOAT_EQ(min, 0.30518043f);
  EXPECT_FLOAT_EQ(max, 20000.0f);
  UseEncoding(d, kMicro);
  // The maximum may be passed as null.
  EXPECT_EQ(d->Trigger().GetFixedFrameRateRang(&min, nullptr), 1);
  EXPECT_FLOAT_EQ(min, 15.259022f);
  UseEncoding(d, kExtended);
  EXPECT_EQ(d->Trigger().GetFixedFrameRateRang(&min, &max), 1);
  EXPECT_FLOAT_EQ(min, 1.0f);
  EXPECT_FLOAT_EQ(max, 1000000.0f);

  float rate = -1;
  zvc::DevicePeer::FpgaShadow(*d).wFixedFrameRate = 0;
  zvc::DevicePeer::FpgaShadow(*d).wFixedFrameRateExt = 0;
  // Zero in both halves is a zero period and gives -8.
  EXPECT_EQ(d->Trigger().GetFixedFrameRateEx(&rate), -8);
  UseEncoding(d, kCoarse);
  zvc::DevicePeer::FpgaShadow(*d).wFixedFrameRateExt = 1;  // not part of this encoding
  EXPECT_EQ(d->Trigger().GetFixedFrameRateEx(&rate), -8);

  zvc::DevicePeer::Cap(*d).Set(CapField::bmSetTriggerFixFrameRate, 0);
  ZVCSim_JournalClear();
  // Without the set capability, both the setter and the getter return -3 before sending anything.
  EXPECT_EQ(d->Trigger().SetFixedFrameRateEx(20.0f), -3);
  EXPECT_EQ(d->Trigger().GetFixedFrameRateEx(&rate), -3);
  EXPECT_TRUE(Requests().empty());
}

TEST_F(TriggerTiming, SignalPeriodIsEightDotEightFixedPoint) {
  struct Case {
    float period;
    int expectedRet;
    uint16_t reg53;
  };
  // Worked example: 1.5 x 256 = 0x0180, 10.25 x 256 = 0x0A40, and 255.99 x 256 = 65533.44, stored
  // as 0xFFFD. 0.0051 is taken as 1, but 0.005 is refused. 256 and above are refused too.
  const Case cases[] = {
      {1.5f, 1, 0x0180},   {0.0051f, 1, 0x0001}, {255.99f, 1, 0xFFFD},
      {10.25f, 1, 0x0A40}, {0.005f, -1, 0},      {0.003968254f, -1, 0},  // the reported minimum is refused too
      {256.0f, -1, 0},     {-1.0f, -1, 0},       {std::numeric_limits<float>::quiet_NaN(), -1, 0},
  };
  CDevice* d = BuildTimed();
  for (const Case& c : cases) {
    ZVCSim_JournalClear();
    EXPECT_EQ(d->Trigger().TriggerSignalPeriodSet(c.period), c.expectedRet) << c.period;
    const auto writes = FpgaWrites(Requests());
    if (c.expectedRet != 1) {
      EXPECT_TRUE(writes.empty()) << c.period;
      continue;
    }
    EXPECT_EQ(CameraRegister(53), c.reg53) << c.period;
    float back = 0;
    EXPECT_EQ(d->Trigger().TriggerSignalPeriodGet(&back), 1);
    // The value reads back within one step of 1/256.
    EXPECT_NEAR(back, c.period, 1.0f / 256) << c.period;
  }
  float back = 0;
  ASSERT_EQ(d->Trigger().TriggerSignalPeriodSet(1.5f), 1);
  EXPECT_EQ(d->Trigger().TriggerSignalPeriodGet(&back), 1);
  EXPECT_FLOAT_EQ(back, 1.5f);
}

TEST_F(TriggerTiming, DelaysGoToTheirRegistersOrTheDirectRequest) {
  CDevice* d = BuildTimed();
  EXPECT_EQ(d->Trigger().TriggerDelaySet(300), 1);
  EXPECT_EQ(d->Trigger().StrobeDelaySet(0xFFFF), 1);
  // The trigger delay goes to register 3 and the strobe delay to register 4, each with the full
  // 16-bit range.
  EXPECT_EQ(CameraRegister(3), 300);
  EXPECT_EQ(CameraRegister(4), 0xFFFF);
  uint16_t value = 0, min = 1, max = 0;
  EXPECT_EQ(d->Trigger().TriggerDelayGet(&value), 1);
  EXPECT_EQ(value, 300);
  EXPECT_EQ(d->Trigger().TriggerDelayGetRange(&min, &max), 1);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 0xFFFF);

  // Without the register capability the camera takes the delay by its own request.
  zvc::DevicePeer::Cap(*d).Set(CapField::bmSetTriggerDelay, 0);
  zvc::DevicePeer::Cap(*d).Set(CapField::bmStrobeDelay, 0);
  ZVCSim_JournalClear();
  // Without the register capability, the trigger delay is sent as request 0xD6 with the value in
  // wValue. The strobe delay and both ranges are refused with -3 and send nothing.
  EXPECT_EQ(d->Trigger().TriggerDelaySet(77), 1);
  auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].request, 0xD6);
  EXPECT_EQ(requests[0].value, 77);
  ZVCSim_JournalClear();
  EXPECT_EQ(d->Trigger().StrobeDelaySet(5), -3);
  EXPECT_EQ(d->Trigger().TriggerDelayGetRange(&min, &max), -3);
  EXPECT_EQ(d->Trigger().StrobeDelayGetRange(&min, &max), -3);
  EXPECT_TRUE(Requests().empty());
}

TEST_F(TriggerTiming, StartEndModesKeepTheCameraBitsAndDecodeBack) {
  CDevice* d = BuildTimed();
  // The shadow starts with low byte 0x05, which every set replaces.
  zvc::DevicePeer::FpgaShadow(*d).wStartEndMode = 0x7F05;  // bits 8-14 belong to the camera
  const uint8_t lowBytes[] = {0x00, 0x02, 0x42, 0xA2, 0xD2, 0x01};
  // Mode 7 writes low byte 0x00 and reads back as 0, the same as mode 0. Mode 5 writes 0x01.
  for (int mode : {5, 1, 2, 3, 4, 0, 3, 7}) {
    EXPECT_EQ(d->Trigger().StartEndModeSet(mode), 1) << mode;
    const int expectedMode = mode == 7 ? 0 : mode;
    // Bits 8-14 of the shadow's 0x7F05 survive each write, and the mode's byte fills the low half.
    EXPECT_EQ(CameraRegister(65), 0x7F00 | lowBytes[expectedMode]) << mode;
    int back = -1;
    EXPECT_EQ(d->Trigger().StartEndModeGet(&back), 1);
    EXPECT_EQ(back, expectedMode);
  }
}

TEST_F(TriggerTiming, SoftwareStartIsSentEveryTimeAndNeverKept) {
  CDevice* d = BuildTimed();
  ASSERT_EQ(d->Trigger().StartEndModeSet(2), 1);
  ZVCSim_JournalClear();
  // Each start writes register 65 with bit 15 added to the mode's 0x42. Bit 15 is never kept in
  // the shadow, and the register reads back 0x0042, so the second start is sent too.
  EXPECT_EQ(d->Trigger().CaptureSoftwareStart(), 1);
  EXPECT_EQ(d->Trigger().CaptureSoftwareStart(), 1);
  const auto writes = FpgaWrites(Requests());
  ASSERT_EQ(writes.size(), 2u);
  for (const RegisterWrite& w : writes) {
    EXPECT_EQ(w.reg, 65);
    EXPECT_EQ(w.value, 0x8042);
  }
  EXPECT_EQ(d->FpgaShadow().wStartEndMode, 0x0042);
  EXPECT_EQ(CameraRegister(65), 0x0042);
}

TEST_F(TriggerTiming, CaptureControlValuesAndTheirGate) {
  CDevice* d = BuildTimed();
  EXPECT_EQ(d->Trigger().CaptureStartFilterSet(11), 1);
  EXPECT_EQ(d->Trigger().CaptureStartDelaySet(22), 1);
  EXPECT_EQ(d->Trigger().CaptureMultiLineSet(33), 1);
  EXPECT_EQ(CameraRegister(66), 11);
  EXPECT_EQ(CameraRegister(67), 22);
  EXPECT_EQ(CameraRegister(68), 33);
  uint16_t filter = 0, delay = 0, lines = 0, min = 1, max = 0;
  EXPECT_EQ(d->Trigger().CaptureStartFilterGet(&filter), 1);
  EXPECT_EQ(d->Trigger().CaptureStartDelayGet(&delay), 1);
  EXPECT_EQ(d->Trigger().CaptureMultiLineGet(&lines), 1);
  // The three values are packed into one comparison: 11, 22 and 33 give 112233.
  EXPECT_EQ(filter * 10000 + delay * 100 + lines, 112233);
  EXPECT_EQ(d->Trigger().CaptureControlGetRange(&min, &max), 1);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 0xFFFF);

  // Without capture control, all ten calls return -3, the range output keeps its 7, and nothing is
  // sent.
  zvc::DevicePeer::Cap(*d).m_FpgaCap &= ~zvc::kFpgaCapCaptureControl;
  ZVCSim_JournalClear();
  int mode = 0;
  min = 7;
  for (int ret : {d->Trigger().StartEndModeSet(1), d->Trigger().StartEndModeGet(&mode),
                  d->Trigger().CaptureSoftwareStart(), d->Trigger().CaptureStartFilterSet(1),
                  d->Trigger().CaptureStartFilterGet(&filter), d->Trigger().CaptureStartDelaySet(1),
                  d->Trigger().CaptureStartDelayGet(&delay), d->Trigger().CaptureMultiLineSet(1),
                  d->Trigger().CaptureMultiLineGet(&lines), d->Trigger().CaptureControlGetRange(&min, &max)}) {
    EXPECT_EQ(ret, -3);
  }
  EXPECT_EQ(min, 7);
  EXPECT_TRUE(Requests().empty());
}

}  // namespace
