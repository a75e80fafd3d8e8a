// The IMX174 group: initialisation, exposure split and its worked numbers,
// the line and frame lengths that follow the window, the write rule,
// window checks, strobe and restore.
#include <cmath>

#include "common/device_peer.h"
#include "device/sensors/sensor_test_support.h"

namespace {

using zvc::CapField;
using zvc::CDevice;

constexpr double kClkMs = 1.0 / 99000.0;  // 99 MHz pixel clock of every IMX174 type

// Sensor registers of the group in the order they are read.
const std::vector<uint16_t> kReadOrder = {0x21A, 0x21B, 0x217, 0x218, 0x29A, 0x29B, 0x29C, 0x29D, 0x404, 0x405,
                                          0x458, 0x459, 0x301, 0x302, 0x303, 0x304, 0x305, 0x306, 0x307, 0x308,
                                          0x22F, 0x232, 0x276, 0x277, 0x278, 0x27A, 0x27B, 0x216};

class Imx174 : public SensorTest {
 protected:
  // Type 92 with a 1920-wide window, so the line length is 1944 clocks.
  CDevice* Build1920() {
    Registers regs = Word(0x305, 1920);
    for (const auto& r : Word(0x21A, 1944)) regs.push_back(r);
    CDevice* d = BuildWith(92, regs);
    ZVCSim_JournalClear();
    return d;
  }
};

TEST_F(Imx174, InitialisationReadsTheCacheAndSetsTheDefaultsOfColourAndMonoCameras) {
  // Power-on: HMAX 1960 (type 92/93), VMAX 1254, SHS 749, no extra frame: 505 lines.
  const struct {
    int type;
    Registers writes;  // the strobe end follows the exposure; a mono camera flips
    int format, previewMode;
    bool flip;
  } cases[] = {
      {92, {{0x27A, 0xF9}, {0x27B, 0x01}}, 2, 1, false},
      {93, {{0x27A, 0xF9}, {0x27B, 0x01}, {0x216, 0x01}}, 1, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    TearDown();
    SetUp();
    CDevice* d = BuildWith(c.type);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(SensorReads(), kReadOrder);
    EXPECT_EQ(SensorWrites(), c.writes);
    EXPECT_NEAR(d->Sensor().InitExposureMs(), 1960 * kClkMs * 505, 1e-4);
    EXPECT_EQ(d->Sensor().ExposureMs(), d->Sensor().InitExposureMs());
    EXPECT_EQ(d->Sensor().Geometry().maxWidth, 1936);
    EXPECT_EQ(d->Sensor().Geometry().minWidth, 96);
    EXPECT_EQ(d->Capture().ImageFormat(), c.format);
    EXPECT_EQ(d->Capture().PreviewMode(), c.previewMode);
    EXPECT_EQ(d->Sensor().FlipSoft(), c.flip);
    EXPECT_EQ(d->Sensor().BayerMode(), 2);  // RGGB from the sensor word
    EXPECT_EQ(d->Sensor().BayerModeEffective(), c.flip ? 3 : 2);
    EXPECT_EQ(Camera(0x27A), 505u);
  }
}

TEST_F(Imx174, ExposureTimeProgramsTheSplitOfTheWorkedExamples) {
  const struct {
    float ms;
    uint32_t lines, extraFrames, shutter;
  } cases[] = {
      {10.0f, 509, 0, 745}, {100.0f, 5093, 4, 1177}, {-1.0f, 1, 0, 1253},  // a negative time is the shortest exposure
  };
  CDevice* d = Build1920();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(d->ExposureTimeSet(c.ms), 1);
    EXPECT_EQ(Camera(0x29C), c.extraFrames);
    EXPECT_EQ(Camera(0x29A), c.shutter);
    EXPECT_EQ(Camera(0x27A), c.lines);  // the strobe ends with the exposure
    int32_t lines = 0;
    EXPECT_EQ(d->ExposureLinesGet(&lines), 1);
    EXPECT_EQ(lines, static_cast<int32_t>(c.lines));
    float ms = 0;
    EXPECT_EQ(d->ExposureTimeGet(&ms), 1);
    EXPECT_NEAR(ms, 1944 * kClkMs * c.lines, 1e-3);
    EXPECT_EQ(d->Sensor().ExposureMs(), c.ms);
  }
  // 100 ms after the shortest exposure, on the wire: only the bytes that
  // change (the shutter line's high byte is 0x04 in both).
  ZVCSim_JournalClear();
  EXPECT_EQ(d->ExposureTimeSet(100.0f), 1);
  EXPECT_EQ(SensorWrites(), (Registers{{0x29C, 0x04}, {0x29A, 0x99}, {0x27A, 0xE5}, {0x27B, 0x13}}));
}

TEST_F(Imx174, ExposureLinesSplitIntoFramesAndShutterLineAndClamp) {
  const struct {
    uint32_t asked, lines, extraFrames, shutter;
  } cases[] = {
      {1000, 1000, 0, 254},
      {2508, 2508, 1, 0},
      {1255, 1255, 1, 1253},
      {0, 1, 0, 1253},                        // at least one line
      {0xFFFFFFFF, 1254u * 65536, 65535, 0},  // at most VMAX x 65536
  };
  CDevice* d = Build1920();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    EXPECT_EQ(d->ExposureLinesSet(c.asked), 1);
    EXPECT_EQ(Camera(0x29C), c.extraFrames);
    EXPECT_EQ(Camera(0x29A), c.shutter);
    EXPECT_EQ(d->Sensor().ExposureMs(), d->Sensor().InitExposureMs());
    EXPECT_NEAR(d->Sensor().InitExposureMs(), 1944 * kClkMs * c.lines, 1e-6 * c.lines + 1e-4);
  }
  int32_t min = -1, max = -1;
  EXPECT_EQ(d->ExposureLinesGetRange(&min, &max), 1);
  EXPECT_EQ(min, 1);
  EXPECT_EQ(max, 1254 * 65536);
}

TEST_F(Imx174, WindowSetsLineAndFrameLengthAndKeepsTheExposureWithinOneLine) {
  const struct {
    int type, width, height;
    uint32_t hmax, vmax;
  } cases[] = {
      {92, 1920, 1216, 1944, 1254}, {92, 96, 1216, 616, 1254}, {86, 1936, 1216, 992, 1254},
      {86, 1000, 100, 608, 138},    {106, 1936, 2, 608, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.type << " " << c.width << "x" << c.height);
    TearDown();
    SetUp();
    CDevice* d = BuildWith(c.type);
    ASSERT_EQ(d->ExposureTimeSet(10.0f), 1);
    ZVCSim_JournalClear();
    ASSERT_EQ(d->Sensor_SetFieldOfView(0, 0, c.width, c.height, 0, 0, nullptr), 1);
    EXPECT_EQ(Camera(0x21A), c.hmax);
    EXPECT_EQ(Camera(0x217), c.vmax);
    const double line = c.hmax * kClkMs;
    EXPECT_LE(std::fabs(d->Sensor().InitExposureMs() - 10.0), line);
    EXPECT_FLOAT_EQ(d->Sensor().ExposureMs(), 10.0f);  // the time asked for stays
    // One re-derivation per change: the shutter line is written at most once.
    int shutterWrites = 0;
    for (const auto& w : SensorWrites()) shutterWrites += w.first == 0x29A;
    EXPECT_LE(shutterWrites, 1);
  }
}

TEST_F(Imx174, RepeatedWindowChangesDoNotDriftFromTheAskedExposure) {
  CDevice* d = BuildWith(92);
  ASSERT_EQ(d->ExposureTimeSet(7.3f), 1);
  for (int width : {1936, 96, 1000, 200, 1936, 104}) {
    ASSERT_EQ(d->Sensor_SetFieldOfView(0, 0, width, 1216, 0, 0, nullptr), 1);
    const double line = Camera(0x21A) * kClkMs;
    EXPECT_LE(std::fabs(d->Sensor().InitExposureMs() - 7.3), line) << width;
  }
}

TEST_F(Imx174, WriteRuleSendsOnlyChangesAndKeepsTheCacheOnFailure) {
  CDevice* d = BuildWith(92, {{0x405, 0xF0}});  // bits outside the gain's kept bit
  ZVCSim_JournalClear();
  int32_t gain = -1;
  EXPECT_EQ(d->GainGetRed(&gain), 1);
  EXPECT_EQ(gain, 0);
  EXPECT_EQ(d->GainSetGreen(0), 1);  // equal in the kept bits: nothing sent
  EXPECT_TRUE(SensorWrites().empty());

  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xC3, 1, 1), 1);
  EXPECT_EQ(d->GainSetRed(300), -8);
  EXPECT_EQ(d->GainGetRed(&gain), 1);
  EXPECT_EQ(gain, 0);
  ZVCSim_JournalClear();
  EXPECT_EQ(d->GainSetRed(300), 1);  // sent again: the cache kept the old value
  EXPECT_EQ(SensorWrites(), (Registers{{0x404, 0x2C}, {0x405, 0x01}}));
  EXPECT_EQ(d->GainGetBlue(&gain), 1);
  EXPECT_EQ(gain, 300);

  // Above the range the largest gain; a negative gain, taken as unsigned,
  // is above it too.
  for (int32_t asked : {481, 65543, INT32_MAX, -1, INT32_MIN}) {
    ASSERT_EQ(d->GainSetRed(300), 1);
    EXPECT_EQ(d->GainSetRed(asked), 1);
    EXPECT_EQ(Camera(0x404) & 0x1FF, 480u) << asked;
  }
  int32_t min = -1, max = -1;
  EXPECT_EQ(d->GainGetRange(&min, &max), 1);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 480);
}

TEST_F(Imx174, CheckAlignsClampsAndRefusesModes) {
  CDevice* d = BuildWith(92);
  struct Case {
    int in[6];
    uint16_t frames;
    int ret;
    int out[6];
    uint16_t framesOut;
  };
  const Case cases[] = {
      {{13, 5, 100, 3, 0, 0}, 1, 1, {8, 4, 104, 4, 0, 0}, 1},
      {{0, 0, 2000, 1216, 0, 0}, 0, 1, {0, 0, 1936, 1216, 0, 0}, 1},
      {{100, 0, 1936, 1216, 0, 0}, 100, 1, {0, 0, 1936, 1216, 0, 0}, 7},
      {{0, 1300, 10, 1, 0, 0}, 1, 1, {0, 1214, 96, 2, 0, 0}, 1},
      {{0, 0, 96, 2, 1, 0}, 1, -3, {0, 0, 96, 2, 1, 0}, 1},  // skip 2 without its capability
      {{0, 0, 96, 2, 0, 1}, 1, -3, {0, 0, 96, 2, 0, 1}, 1},  // the sensor reads every row
      {{0, 0, 96, 2, 5, 0}, 1, -3, {0, 0, 96, 2, 5, 0}, 1},
      {{0, 0, 96, 2, 6, 0}, 1, -1, {0, 0, 96, 2, 6, 0}, 1},  // no such mode
      {{0, 0, 96, 2, 0, -1}, 1, -1, {0, 0, 96, 2, 0, -1}, 1},
  };
  zvc::DevicePeer::Cap(*d).Set(CapField::bmSkip2, 0);
  for (const Case& c : cases) {
    int v[6] = {c.in[0], c.in[1], c.in[2], c.in[3], c.in[4], c.in[5]};
    uint16_t frames = c.frames;
    EXPECT_EQ(d->Sensor_CheckFieldOfView(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &frames), c.ret);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i], c.out[i]) << i;
    EXPECT_EQ(frames, c.framesOut);
  }
  // 16-bit samples halve what fits in one read.
  zvc::DevicePeer::FpgaShadow(*d).WorkingMode |= 0x0010;
  int v[6] = {0, 0, 1936, 1216, 0, 0};
  uint16_t frames = 100;
  EXPECT_EQ(d->Sensor_CheckFieldOfView(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &frames), 1);
  EXPECT_EQ(frames, 3);
}

TEST_F(Imx174, MoveAloneReportsNoSizeChange) {
  CDevice* d = BuildWith(92);
  ZVCSim_JournalClear();
  uint8_t changed = 7;
  EXPECT_EQ(d->Sensor_SetFieldOfView(16, 8, 1936 - 16, 1216 - 8, 0, 0, &changed), 1);
  EXPECT_EQ(changed, 1);
  changed = 7;
  EXPECT_EQ(d->Sensor_SetFieldOfView(8, 0, 1936 - 16, 1216 - 8, 0, 0, &changed), 1);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(Camera(0x301), 8u);
  zvc::FieldOfView a{}, b{};
  a.nColSize = b.nColSize = 100;
  b.nColStart = 64;
  EXPECT_FALSE(d->Sensor_IsFieldOfViewChanged(&a, &b));
  b.nRowSize = 4;
  EXPECT_TRUE(d->Sensor_IsFieldOfViewChanged(&a, &b));
}

TEST_F(Imx174, StrobeFlipAndMirrorBits) {
  CDevice* d = BuildWith(92, {{0x232, 0x06}, {0x276, 0x10}});
  bool on = true;
  EXPECT_EQ(d->FlashEnableGet(&on), 1);
  EXPECT_FALSE(on);
  ZVCSim_JournalClear();
  EXPECT_EQ(d->FlashEnableSet(true), 1);
  EXPECT_EQ(SensorWrites(), (Registers{{0x22F, 0x03}, {0x232, 0x01}, {0x276, 0x12}}));
  EXPECT_EQ(d->FlashEnableGet(&on), 1);
  EXPECT_TRUE(on);
  EXPECT_EQ(d->FlashInvertSet(true), 1);
  EXPECT_EQ(Camera(0x276, 1), 0x16u);
  EXPECT_EQ(d->FlashEnableSet(false), 1);
  EXPECT_EQ(Camera(0x22F, 1), 0u);
  EXPECT_EQ(Camera(0x232, 1), 0u);
  EXPECT_EQ(Camera(0x276, 1), 0x14u);

  EXPECT_EQ(d->MirrorSet(true), 1);
  EXPECT_EQ(d->FlipSet(true), 1);
  EXPECT_EQ(Camera(0x216, 1), 0x03u);
  int32_t flip = 0, mirror = 0;
  EXPECT_EQ(d->FlipGet(&flip), 1);
  EXPECT_EQ(d->MirrorGet(&mirror), 1);
  EXPECT_EQ(flip, 1);
  EXPECT_EQ(mirror, 1);
  EXPECT_EQ(d->Sensor().BayerModeEffective(), 2 ^ 2);
}

TEST_F(Imx174, RestoreSendsTheWholeCacheWithTheKeptBitsWhereRequired) {
  CDevice* d = BuildWith(92, {{0x405, 0xF1}, {0x218, 0x14}, {0x29B, 0xF2}});
  ZVCSim_JournalClear();
  EXPECT_EQ(d->Sensor_RestoreRelatedRegValue(), -10);
  const Registers writes = SensorWrites();
  ASSERT_EQ(writes.size(), kReadOrder.size());
  std::map<uint16_t, uint16_t> sent;
  for (size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(writes[i].first, kReadOrder[i]);
    sent[writes[i].first] = writes[i].second;
  }
  EXPECT_EQ(sent[0x405], 0x01);  // gain, shutter and black level: kept bits only
  EXPECT_EQ(sent[0x29B], 0x02);
  EXPECT_EQ(sent[0x218], 0x14);  // frame length as cached

  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xC3, 1, 1), 1);
  EXPECT_EQ(d->Sensor_RestoreRelatedRegValue(), -11);
}

}  // namespace
