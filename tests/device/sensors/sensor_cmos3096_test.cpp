// The CMOS3096 group: what each kind of camera reads, the exposure split of
// types 88/89 and the FPGA-timed exposure of types 121/131, line and frame
// length from window and readout mode, the window check, gains, strobe and
// flip.
#include <cmath>

#include "common/device_peer.h"
#include "device/sensors/sensor_test_support.h"

namespace {

using zvc::CapField;
using zvc::CDevice;

constexpr int kFpga9 = 0x0900;  // the FPGA of types 121 and 131 that has the exposure-line registers

// Registers every kind reads first at initialisation, before the exposure registers of its own
// kind.
const std::vector<uint16_t> kCommonHead = {0x21B, 0x21F, 0x220, 0x22C, 0x22D, 0x22E, 0x22F, 0x230};
const std::vector<uint16_t> kCommonTail = {0x39C, 0x39D, 0x39E, 0x39F, 0x3A0, 0x3A1, 0x3A2,
                                           0x3A3, 0x20F, 0x215, 0x216, 0x20E, 0x210, 0x20D};

// Builds the full initialisation read sequence a kind should produce: the shared head, then that
// kind's exposure registers, then the shared tail.
std::vector<uint16_t> ReadOrder(const std::vector<uint16_t>& exposure) {
  std::vector<uint16_t> order = kCommonHead;
  order.insert(order.end(), exposure.begin(), exposure.end());
  order.insert(order.end(), kCommonTail.begin(), kCommonTail.end());
  return order;
}

class Cmos3096 : public SensorTest {};

// Power-on exposure is lines times line length over the clock. For type 88 that is 632 × 1175 /
// 74250 ≈ 10.00135 ms; for type 121 it is 627 × 1580 / 99000 ≈ 10.0067 ms.
TEST_F(Cmos3096, InitialisationReadsTheRegistersOfItsKind) {
  const struct {
    int type, fpga;
    std::vector<uint16_t> exposure;
    double ms;  // power-on exposure
  } cases[] = {
      {88, 0x1803, {0x234, 0x235, 0x236, 0x241, 0x242}, 632 * 1175 / 74250.0},
      {121, kFpga9, {0x237, 0x238}, 627 * 1580 / 99000.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Rebuilding the fixture for each case empties the journal, so the reads checked belong to
    // this build alone.
    TearDown();
    SetUp();
    CDevice* d = BuildWith(c.type, {}, 0x0818, c.fpga);
    EXPECT_EQ(SensorReads(), ReadOrder(c.exposure));
    EXPECT_TRUE(SensorWrites().empty());  // neither kind flips in the sensor
    EXPECT_NEAR(d->Sensor().InitExposureMs(), c.ms, 1e-4);
    EXPECT_EQ(d->Sensor().Geometry().minWidth, 376);
    EXPECT_EQ(d->Sensor().Geometry().minHeight, 320);
    EXPECT_EQ(d->Sensor().Geometry().maxWidth, 3096);
  }
}

TEST_F(Cmos3096, SensorTimedExposureSplitsIntoExtraFramesAndShutterLine) {
  CDevice* d = BuildWith(88);
  // The power-on exposure is already 632 lines, so going through 20 ms first makes the 10 ms set
  // move the registers.
  ASSERT_EQ(d->ExposureTimeSet(20.0f), 1);
  EXPECT_EQ(d->ExposureTimeSet(10.0f), 1);  // the worked example: 632 lines
  EXPECT_EQ(Camera(0x241), 0u);
  // The shutter line counts back from the 2110-line frame: 2110 − 632 = 1478.
  EXPECT_EQ(Camera(0x234, 3), 1478u);
  float ms = 0;
  EXPECT_EQ(d->ExposureTimeGet(&ms), 1);
  EXPECT_NEAR(ms, 10.00135, 1e-4);
  const struct {
    uint32_t asked, extra, shutter;
  } cases[] = {{0, 0, 2109}, {2110, 0, 0}, {2111, 1, 2109}, {0xFFFFFFFF, 1023, 0} /* 2110 x 1024 */};
  for (const auto& c : cases) {
    EXPECT_EQ(d->ExposureLinesSet(c.asked), 1) << c.asked;
    EXPECT_EQ(Camera(0x241), c.extra) << c.asked;
    EXPECT_EQ(Camera(0x234, 3), c.shutter) << c.asked;
  }
  int32_t min = 0, max = 0;
  EXPECT_EQ(d->ExposureLinesGetRange(&min, &max), 1);
  EXPECT_EQ(min, 1);
  EXPECT_EQ(max, 2110 * 1024);
}

TEST_F(Cmos3096, FpgaTimedExposureStretchesTheFrame) {
  CDevice* d = BuildWith(121, {}, 0x0818, kFpga9);
  ASSERT_EQ(d->ExposureTimeSet(20.0f), 1);
  EXPECT_EQ(d->ExposureTimeSet(10.0f), 1);
  EXPECT_EQ(Camera(0x237), 627u);
  EXPECT_EQ(Fpga(35), 627);
  EXPECT_EQ(Camera(0x22C, 3), 2110u);
  const struct {
    uint32_t asked, lines, frame;
  } cases[] = {{5, 7, 2110}, {3000, 3000, 3000}, {100, 100, 2110}, {0x20000, 0xFFFF, 0xFFFF}};
  for (const auto& c : cases) {
    EXPECT_EQ(d->ExposureLinesSet(c.asked), 1) << c.asked;
    EXPECT_EQ(Camera(0x237), c.lines) << c.asked;
    EXPECT_EQ(Camera(0x22C, 3), c.frame) << c.asked;
    // FPGA register 38 mirrors the frame length written to the sensor.
    EXPECT_EQ(Fpga(38), c.frame) << c.asked;
  }
  // Fewer than 7 lines convert to 1, which the setter raises to 7.
  EXPECT_EQ(d->ExposureTimeToLines(0.05f), 1u);
}

TEST_F(Cmos3096, LineAndFrameLengthFollowWindowAndReadoutMode) {
  const struct {
    int type, width, height, mode;
    uint32_t lineLength, frameLength;
    uint8_t changed;  // from the power-on window: full frame, full readout
  } cases[] = {
      {88, 3096, 2080, 0, 1175, 2110, 0},  {88, 3096, 2080, 1, 556, 2580, 1}, {88, 1000, 400, 0, 651, 430, 1},
      {121, 1000, 400, 0, 704, 703, 1},  // the frame holds the 5 ms: 703 lines of 704 clocks
      {121, 3096, 2080, 0, 1580, 2110, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.type << " " << c.width << "x" << c.height << " mode " << c.mode);
    TearDown();
    SetUp();
    CDevice* d = BuildWith(c.type, {}, 0x0818, c.type == 121 ? kFpga9 : 0x1803);
    // The 5 ms exposure is set before the window, so a small type 121 window must lengthen its
    // frame to hold it.
    ASSERT_EQ(d->ExposureTimeSet(5.0f), 1);
    // Preset to a value no case expects, so the check proves the setter wrote the flag.
    uint8_t changed = 7;
    ASSERT_EQ(d->Sensor_SetFieldOfView(0, 0, c.width, c.height, c.mode, c.mode, &changed), 1);
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(Camera(0x22F), c.lineLength);
    EXPECT_EQ(Camera(0x22C, 3), c.frameLength);
    EXPECT_EQ(Camera(0x20E, 1) & 0x3F, c.mode == 1 ? 0x23u : 0u);
    EXPECT_EQ(Camera(0x210, 1), static_cast<uint32_t>(c.mode));
    // One line lasts line length over the clock in kHz, for example 1175 / 74250 ≈ 0.0158 ms. The
    // exposure must stay within one line of 5 ms after the window change.
    EXPECT_LE(std::fabs(d->Sensor().InitExposureMs() - 5.0), c.lineLength / (c.type == 121 ? 99000.0 : 74250.0));
    if (c.type == 121) {
      EXPECT_EQ(Fpga(1), c.width);
      EXPECT_EQ(Fpga(2), c.height);
      EXPECT_EQ(Fpga(37), c.lineLength);
      EXPECT_EQ(Fpga(38), c.frameLength);
    }
  }
}

TEST_F(Cmos3096, CheckNeedsEqualModesAndAligns) {
  CDevice* d = BuildWith(88);
  struct Case {
    int in[6];
    int ret;
    int out[4];
  };
  // Starts move down and sizes move up to the alignment: 7 becomes 4, and 401 becomes 404 for
  // width or 402 for height. Too-small sizes grow to 376 × 320, and the start is pulled in so the
  // window fits: 3096 − 376 = 2720. Unequal or out-of-range modes give −1.
  const Case cases[] = {
      {{7, 5, 401, 401, 0, 0}, 1, {4, 4, 404, 402}},  {{3000, 2000, 100, 100, 0, 0}, 1, {2720, 1760, 376, 320}},
      {{0, 0, 400, 400, 1, 2}, -1, {0, 0, 400, 400}}, {{0, 0, 400, 400, 5, 5}, -1, {0, 0, 400, 400}},
      {{0, 0, 400, 400, 3, 3}, -3, {0, 0, 400, 400}},  // skip 4 without its capability
  };
  for (const Case& c : cases) {
    // The check rewrites its arguments in place, so each case works on a copy of its inputs.
    int v[6] = {c.in[0], c.in[1], c.in[2], c.in[3], c.in[4], c.in[5]};
    uint16_t frames = 0;
    EXPECT_EQ(d->Sensor_CheckFieldOfView(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &frames), c.ret);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], c.out[i]) << i;
  }
  // Programming a mode the sensor has no pattern for writes nothing.
  ZVCSim_JournalClear();
  EXPECT_EQ(d->Sensor_SetFieldOfView(0, 0, 400, 400, 2, 2, nullptr), -3);
  EXPECT_TRUE(Requests().empty());
}

TEST_F(Cmos3096, GainRangeFollowsTheRangeFlag) {
  for (uint16_t flag : {0, 1}) {
    SCOPED_TRACE(flag);
    TearDown();
    SetUp();
    CDevice* d = BuildWith(88, {{0x21B, flag}});
    // The flag at 0x21B picks the gain ceiling; a value above it is cut to the ceiling, so 500
    // stays 500 only with the flag set.
    const uint32_t max = flag ? 510 : 480;
    int32_t low = -1, high = -1;
    EXPECT_EQ(d->GainGetRange(&low, &high), 1);
    EXPECT_EQ(high, static_cast<int32_t>(max));
    EXPECT_EQ(d->GainSetRed(500), 1);
    EXPECT_EQ(Camera(0x21F) & 0x1FF, flag ? 500u : 480u);
    EXPECT_EQ(d->GainSetRed(INT32_MAX), 1);
    EXPECT_EQ(Camera(0x21F) & 0x1FF, max);
    EXPECT_EQ(d->GainSetRed(-1), -1);  // no gain: the range's top stays
    EXPECT_EQ(Camera(0x21F) & 0x1FF, max);
  }
}

TEST_F(Cmos3096, StrobeNeedsItsCapabilitiesAndOnlyTheSplitKindFlips) {
  CDevice* d = BuildWith(88);  // no strobe capability
  EXPECT_EQ(d->FlashEnableSet(true), -3);
  bool on = true;
  EXPECT_EQ(d->FlashInvertGet(&on), -3);
  EXPECT_EQ(d->MirrorSet(true), 1);
  // Mirror sets bit 0x02 of 0x20F, and flip adds bit 0x01 once the capability is present.
  EXPECT_EQ(Camera(0x20F, 1), 0x02u);
  zvc::DevicePeer::Cap(*d).Set(CapField::bmFlip, 1);
  EXPECT_EQ(d->FlipSet(true), 1);
  EXPECT_EQ(Camera(0x20F, 1), 0x03u);

  TearDown();
  SetUp();
  d = BuildWith(121, {}, 0x0818, kFpga9);
  EXPECT_EQ(d->FlashEnableSet(true), 1);
  // On type 121 the strobe lives in FPGA register 29: enabling clears bits 0x0300, and inverting
  // sets bit 0x4000.
  EXPECT_EQ(Fpga(29) & 0x0300, 0);
  EXPECT_EQ(d->FlashInvertSet(true), 1);
  EXPECT_EQ(Fpga(29) & 0x4000, 0x4000);
  EXPECT_EQ(d->FlashEnableGet(&on), 1);
  EXPECT_TRUE(on);
  zvc::DevicePeer::Cap(*d).Set(CapField::bmFlip, 1);  // a flip the sensor cannot do is refused
  ZVCSim_JournalClear();
  // Type 121 refuses a sensor flip even with the capability bit set, and writes nothing to the
  // sensor.
  EXPECT_EQ(d->FlipSet(true), -3);
  EXPECT_TRUE(SensorWrites().empty());
}

}  // namespace
