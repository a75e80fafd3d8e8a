// The ISG1307, ISG4006A and ISG4006 groups: one pattern, three register
// maps. Initialisation, the exposure bytes with their worked numbers and
// limits, gains as bit fields, the row window in the sensor and the column
// window in the FPGA, flip, strobe and the restore.
#include <cmath>

#include "common/device_peer.h"
#include "device/sensors/sensor_test_support.h"

namespace {

using zvc::CapField;
using zvc::CDevice;

// Each entry describes one sensor group. startLsb and linesLsb are the low bytes of the row start
// and the row count, with each high byte at the next lower address. exp0 is the exposure's low
// byte, pga and flip are the gain and flip registers, and lineMs is one line in milliseconds.
struct Group {
  int type;
  std::vector<uint16_t> readOrder;  // also the order of the restore, which leaves ISG1307's MODE out
  uint16_t startLsb, linesLsb, pga, exp0, flip;
  double lineMs;
};
// A line is 321 / 60 µs, i.e. 5.35 µs, so 20 ms is 3738.3 lines, which gives 3738 = 0x0E9A.
const Group kIsg1307{117,   {0x15B, 0x15A, 0x159, 0x158, 0x1E, 0x194, 0x193, 0x192, 0x185, 0x196},
                     0x15B, 0x159,
                     0x1E,  0x194,
                     0x185, 321.0 / 60.0 / 1000.0};
// A line is 6.45 µs, so 20 ms is 3100.8 lines, which rounds to 3101 = 0x0C1D.
const Group kIsg4006a{111,   {0x10E, 0x10D, 0x10C, 0x10B, 0x17, 0x146, 0x145, 0x144, 0x138},
                      0x10E, 0x10C,
                      0x17,  0x146,
                      0x138, 2580.0 / 400000.0};
// A line is 8.0625 µs, so 20 ms is 2480.6 lines, which rounds to 2481 = 0x09B1. The exposure here
// spans four bytes, 0x32 down to 0x2F.
const Group kIsg4006{108,  {0x3C, 0x3B, 0x3A, 0x39, 0x05, 0x1D, 0x1C, 0x32, 0x31, 0x30, 0x2F, 0x60},
                     0x3C, 0x3A,
                     0x05, 0x32,
                     0x60, 2580.0 / 320000.0};

class Isg : public SensorTest {
 protected:
  // Build drops the start-up journal, so later checks see only what the test causes, including
  // none of ISG4006A's start-up flip write.
  CDevice* Build(const Group& g, const Registers& registers = {}) { return BuildAndClear(g.type, registers); }
  static uint16_t Fpga(int reg) {
    uint16_t value = 0;
    ZVCSim_GetFpgaRegister(0, reg, &value);
    return value;
  }
  // A value of consecutive byte registers, its low byte at the highest address.
  static uint32_t Descending(uint16_t lowByte, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value |= uint32_t{Held(static_cast<uint16_t>(lowByte - i))} << (8 * i);
    return value;
  }
};

TEST_F(Isg, InitialisationReadsTheCacheAndTheFpgaColumns) {
  const struct {
    const Group& group;
    Registers writes;  // ISG4006A powers on flipped and is turned back
    int width, height;
    uint32_t lines;
  } cases[] = {
      {kIsg1307, {}, 1280, 1024, 1869},
      {kIsg4006a, {{0x138, 0x40}}, 2048, 2048, 1550},
      {kIsg4006, {}, 2040, 2048, 1240},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group.type);
    CDevice* d = BuildWith(c.group.type);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(SensorReads(), c.group.readOrder);
    EXPECT_EQ(SensorWrites(), c.writes);
    EXPECT_EQ(d->Sensor().Geometry().maxWidth, c.width);
    EXPECT_EQ(d->Sensor().Geometry().maxHeight, c.height);
    const zvc::FieldOfView& fov = d->FieldsOfView()[zvc::kCaptureFov];
    EXPECT_EQ((std::vector<int>{fov.nColStart, fov.nRowStart, fov.nWidth, fov.nHeight}),
              (std::vector<int>{0, 0, c.width, c.height}));
    // Each power-on exposure is close to 10 ms: 1869 × 5.35 µs, 1550 × 6.45 µs and 1240 × 8.0625
    // µs.
    EXPECT_NEAR(d->Sensor().InitExposureMs(), c.lines * c.group.lineMs, 1e-4);
    int32_t flip = -1;
    EXPECT_EQ(d->FlipGet(&flip), 1);
    EXPECT_EQ(flip, 0);
  }
}

TEST_F(Isg, ExposureBytesGoLowFirstWithTheWorkedNumbers) {
  const struct {
    const Group& group;
    float ms;
    Registers writes;
    uint32_t lines;
  } cases[] = {
      {kIsg1307, 20.0f, {{0x194, 0x9A}, {0x193, 0x0E}}, 3738},       // 5.35 us a line at 600 MHz
      {kIsg4006a, 20.0f, {{0x146, 0x1D}, {0x145, 0x0C}}, 3101},      // 6.45 us at 400 MHz
      {kIsg4006, 20.0f, {{0x32, 0xB1}, {0x31, 0x09}}, 2481},         // 8.0625 us at 320 MHz
      {kIsg1307, INFINITY, {{0x194, 0xFF}, {0x193, 0x7F}}, 0x7FFF},  // an infinite time is the longest
      {kIsg4006, -2.0f, {{0x32, 0x01}, {0x31, 0x00}}, 1},            // a negative time the shortest
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group.type);
    CDevice* d = Build(c.group);
    EXPECT_EQ(d->ExposureTimeSet(c.ms), 1);
    EXPECT_EQ(SensorWrites(), c.writes);
    int32_t lines = 0;
    EXPECT_EQ(d->ExposureLinesGet(&lines), 1);
    EXPECT_EQ(lines, static_cast<int32_t>(c.lines));
    EXPECT_NEAR(d->Sensor().InitExposureMs(), c.lines * c.group.lineMs, 1e-4);
    // ExposureMs keeps the asked value as given, even INFINITY or -2, while InitExposureMs follows
    // the clamped lines.
    EXPECT_EQ(d->Sensor().ExposureMs(), c.ms);
  }
}

TEST_F(Isg, ExposureLinesStopAtWhatEachRegisterHolds) {
  const struct {
    const Group& group;
    uint32_t asked, lines;
    int bytes;
    uint32_t max;
  } cases[] = {
      {kIsg1307, 0x8000, 0x7FFF, 3, 0x7FFF},
      {kIsg1307, 0, 1, 3, 0x7FFF},
      {kIsg4006a, 0x1000000, 0xFFFFFF, 3, 0xFFFFFF},  // the register holds 24 bits
      {kIsg4006, 0x4000000, 0x3FFFFFF, 4, 0x3FFFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group.type);
    CDevice* d = Build(c.group);
    EXPECT_EQ(d->ExposureLinesSet(c.asked), 1);
    // The mask drops the bits of ISG4006's fourth byte that lie above the 26-bit exposure; for the
    // three-byte reads it changes nothing.
    EXPECT_EQ(Descending(c.group.exp0, c.bytes) & 0x3FFFFFF, c.lines);
    int32_t min = 0, max = 0;
    EXPECT_EQ(d->ExposureLinesGetRange(&min, &max), 1);
    EXPECT_EQ(min, 1);
    EXPECT_EQ(static_cast<uint32_t>(max), c.max);
  }
  // ISG4006's fourth byte keeps its bits above the exposure's.
  EXPECT_EQ(Held(0x2F), 0xA8 | 0x03);
}

TEST_F(Isg, GainIsABitFieldOfThePgaRegister) {
  const struct {
    const Group& group;
    uint16_t pgaBefore;
    int32_t asked;
    uint16_t pgaAfter;
    int32_t read, max;
  } cases[] = {
      {kIsg1307, 0xE4, 40, 0xFF, 0xFF, 31},  // its getter answers the whole register
      {kIsg1307, 0xE4, 0, 0xE0, 0xE0, 31},  {kIsg4006a, 0xE4, 20, 0xEF, 15, 15},
      {kIsg4006, 0x00, 5, 0x0A, 5, 8},      {kIsg4006, 0xE1, 9, 0xF1, 8, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.group.type << " gain " << c.asked);
    CDevice* d = Build(c.group, {{c.group.pga, c.pgaBefore}});
    EXPECT_EQ(d->GainSetGreen(c.asked), 1);
    EXPECT_EQ(Held(c.group.pga), c.pgaAfter);
    int32_t gain = -1, min = -1, max = -1;
    // The gain is set as green and read back as blue, so one register serves every colour.
    EXPECT_EQ(d->GainGetBlue(&gain), 1);
    EXPECT_EQ(gain, c.read);
    EXPECT_EQ(d->GainGetRange(&min, &max), 1);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, c.max);
    // A negative gain returns -1 and leaves the register untouched.
    EXPECT_EQ(d->GainSetRed(-1), -1);
    EXPECT_EQ(Held(c.group.pga), c.pgaAfter);
  }
}

TEST_F(Isg, RowsGoToTheSensorAndColumnsToTheFpga) {
  for (const Group* g : {&kIsg1307, &kIsg4006a, &kIsg4006}) {
    SCOPED_TRACE(g->type);
    // Bits above the row value stay as the sensor had them.
    CDevice* d = Build(*g, {{static_cast<uint16_t>(g->startLsb - 1), 0xE0}});
    uint8_t changed = 7;
    EXPECT_EQ(d->Sensor_SetFieldOfView(64, 300, 640, 480, 0, 0, &changed), 1);
    // The call writes changed, replacing the 7 with 0.
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(SensorWrites(), (Registers{{g->startLsb, 0x2C},
                                         {static_cast<uint16_t>(g->startLsb - 1), 0xE1},
                                         {g->linesLsb, 0xE0},
                                         {static_cast<uint16_t>(g->linesLsb - 1), 0x01}}));
    // Type 108, ISG4006, leaves FPGA registers 43 and 1 at 0 and reports column 0 with its full
    // 2040 width.
    const bool fpgaColumns = g->type != 108;
    EXPECT_EQ(Fpga(43), fpgaColumns ? 64 : 0);
    EXPECT_EQ(Fpga(1), fpgaColumns ? 640 : 0);
    zvc::FieldOfView fov{};
    d->Sensor_GetFieldOfView(&fov);
    EXPECT_EQ((std::vector<int>{fov.nColStart, fov.nRowStart, fov.nColSize, fov.nRowSize}),
              (std::vector<int>{fpgaColumns ? 64 : 0, 300, fpgaColumns ? 640 : 2040, 480}));
  }
}

TEST_F(Isg, CheckAlignsByGroupAndKeepsTheWindowOnTheSensor) {
  const std::pair<const Group&, WindowCheck> cases[] = {
      {kIsg1307, {{5, 6, 641, 479, 0, 0}, 1, 1, {8, 8, 644, 480, 0, 0}, 1}},
      {kIsg1307, {{1300, 0, 640, 480, 0, 0}, 1, 1, {640, 0, 640, 480, 0, 0}, 1}},  // the column start stays on it too
      {kIsg1307, {{0, 0, 10, 1, 0, 0}, 0, 1, {0, 0, 160, 4, 0, 0}, 1}},
      {kIsg1307, {{0, 0, 1280, 1024, 0, 0}, 100, 1, {0, 0, 1280, 1024, 0, 0}, 12}},  // modes play no part
      {kIsg4006a, {{5, 6, 641, 479, 0, 0}, 1, 1, {8, 8, 648, 480, 0, 0}, 1}},
      {kIsg4006, {{13, 7, 100, 479, 0, 0}, 1, 1, {0, 4, 2040, 480, 0, 0}, 1}},
      {kIsg1307, {{0, 0, 640, 480, 2, 0}, 1, -3, {0, 0, 640, 480, 2, 0}, 1}},   // no skip 3
      {kIsg4006a, {{0, 0, 640, 480, 0, 1}, 1, -3, {0, 0, 640, 480, 0, 1}, 1}},  // the sensor reads every row
      {kIsg4006, {{0, 0, 640, 480, 0, 5}, 1, -3, {0, 0, 640, 480, 0, 5}, 1}},
  };
  for (const auto& [group, check] : cases) {
    SCOPED_TRACE(group.type);
    CDevice* d = Build(group);
    // With skip 3 cleared, a column mode of 2 returns -3 and leaves the window as given.
    zvc::DevicePeer::Cap(*d).Set(CapField::bmSkip3, 0);
    ExpectWindowChecks(d, {check});
  }
}

TEST_F(Isg, FlipBitsStrobeAndRestore) {
  CDevice* d = Build(kIsg1307);
  EXPECT_EQ(d->FlipSet(true), 1);
  EXPECT_EQ(Held(0x185), 0x00);      // ISG1307 flips with the bit clear
  EXPECT_EQ(d->MirrorSet(true), 1);  // done on the host
  EXPECT_EQ(SensorWrites(), (Registers{{0x185, 0x00}}));
  // Once the mirror capability bit is set, MirrorGet reads 0 and MirrorSet returns -3.
  zvc::DevicePeer::Cap(*d).Set(CapField::bmMirror, 1);
  int32_t mirror = -1;
  EXPECT_EQ(d->MirrorGet(&mirror), 1);
  EXPECT_EQ(mirror, 0);
  EXPECT_EQ(d->MirrorSet(true), -3);

  zvc::DevicePeer::Cap(*d).Set(CapField::bmGpioNormal, 1);
  EXPECT_EQ(d->FlashEnableSet(false), 1);
  // With strobe off, bits 0x0300 of FPGA register 29 are set; enabling clears them and inverting
  // sets 0x4000.
  EXPECT_EQ(Fpga(29) & 0x0300, 0x0300);
  EXPECT_EQ(d->FlashEnableSet(true), 1);
  EXPECT_EQ(d->FlashInvertSet(true), 1);
  EXPECT_EQ(Fpga(29) & 0x4300, 0x4000);
  bool on = false;
  EXPECT_EQ(d->FlashEnableGet(&on), 1);
  EXPECT_TRUE(on);

  ZVCSim_JournalClear();
  // The restore returns -10, yet it still writes every read-order register but ISG1307's MODE at
  // 0x196, the last one.
  EXPECT_EQ(d->Sensor_RestoreRelatedRegValue(), -10);
  EXPECT_EQ(SensorWriteAddresses(), (std::vector<uint16_t>(kIsg1307.readOrder.begin(), kIsg1307.readOrder.end() - 1)));
  d = Build(kIsg4006);
  EXPECT_EQ(d->FlipSet(true), 1);
  // ISG4006 flips by setting bit 0 of 0x60, the opposite of ISG1307.
  EXPECT_EQ(Held(0x60), 0x01);
  // ISG4006 has no strobe, so FlashEnableSet returns -3.
  EXPECT_EQ(d->FlashEnableSet(true), -3);
  ZVCSim_JournalClear();
  EXPECT_EQ(d->Sensor_RestoreRelatedRegValue(), -10);
  EXPECT_EQ(SensorWriteAddresses(), kIsg4006.readOrder);
}

}  // namespace
