// The IMX250, IMX265 and IMX287 groups: initialisation, the exposure split
// and its worked numbers, line and frame length from the window, the window
// check of each group, how the top registers are kept, strobe and flip.
#include <cmath>

#include "device/sensors/sensor_test_support.h"

namespace {

using zvc::CapField;
using zvc::CDevice;

constexpr double kClkMs = 1.0 / 99000.0;  // 99 MHz on every type of these groups

const std::vector<uint16_t> kReadOrder = {0x214, 0x215, 0x210, 0x211, 0x212, 0x28D, 0x28E, 0x28F, 0x290, 0x291, 0x404,
                                          0x405, 0x454, 0x455, 0x510, 0x511, 0x512, 0x513, 0x514, 0x515, 0x516, 0x517,
                                          0x226, 0x229, 0x26D, 0x270, 0x271, 0x272, 0x274, 0x275, 0x276, 0x20E};

class Imx250Family : public SensorTest {};

TEST_F(Imx250Family, InitialisationReadsTheMapAndEndsTheStrobeWithTheExposure) {
  // Power-on: 94 HMAX 1256, VMAX 2094, SHS 1306 (788 lines); 119 HMAX 1064,
  // VMAX 1576, SHS 646 (930 lines); 114 HMAX 780, VMAX 586, SVS 1, SHS 537
  // (635 lines), and a monochrome camera flips.
  const struct {
    int type;
    uint32_t lines, hmax;
    Registers writes;
    int minWidth, maxWidth, maxHeight;
  } cases[] = {
      {94, 788, 1256, {{0x274, 0x14}, {0x275, 0x03}}, 4, 2464, 2056},
      {119, 930, 1064, {{0x274, 0xA2}, {0x275, 0x03}}, 260, 2064, 1544},
      {114, 635, 780, {{0x274, 0x7B}, {0x275, 0x02}, {0x20E, 0x01}}, 260, 728, 544},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    TearDown();
    SetUp();
    CDevice* d = BuildWith(c.type);
    EXPECT_EQ(SensorReads(), kReadOrder);
    EXPECT_EQ(SensorWrites(), c.writes);
    EXPECT_NEAR(d->Sensor().InitExposureMs(), c.hmax * kClkMs * c.lines, 1e-4);
    EXPECT_EQ(d->Sensor().ExposureMs(), d->Sensor().InitExposureMs());
    EXPECT_EQ(d->Sensor().Geometry().minWidth, c.minWidth);
    EXPECT_EQ(d->Sensor().Geometry().minHeight, 4);
    EXPECT_EQ(d->Sensor().Geometry().maxWidth, c.maxWidth);
    EXPECT_EQ(d->Sensor().Geometry().maxHeight, c.maxHeight);
  }
}

TEST_F(Imx250Family, ExposureTimeProgramsTheSplitOfTheWorkedExamples) {
  const struct {
    int type;
    uint32_t hmax;
    float ms;
    uint32_t lines, extraFrames, shutter;
  } cases[] = {
      {94, 1256, 10.0f, 788, 0, 1306}, {94, 1256, 100.0f, 7882, 3, 494},
      {94, 1256, -1.0f, 1, 0, 2093},  // a negative time is the shortest exposure
      {119, 1064, 10.0f, 930, 0, 646}, {113, 780, 5.0f, 635, 1, 537},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.type << " " << c.ms);
    TearDown();
    SetUp();
    CDevice* d = BuildWith(c.type);
    ASSERT_EQ(d->ExposureTimeSet(c.ms == 10.0f ? 20.0f : 10.0f), 1);  // start elsewhere: the bytes must move
    EXPECT_EQ(d->ExposureTimeSet(c.ms), 1);
    EXPECT_EQ(Camera(0x290), c.extraFrames);
    EXPECT_EQ(Camera(0x28D, 3), c.shutter);
    EXPECT_EQ(Camera(0x274, 3), c.lines);  // the strobe ends with the exposure
    int32_t lines = 0;
    EXPECT_EQ(d->ExposureLinesGet(&lines), 1);
    EXPECT_EQ(lines, static_cast<int32_t>(c.lines));
    float ms = 0;
    EXPECT_EQ(d->ExposureTimeGet(&ms), 1);
    EXPECT_NEAR(ms, c.hmax * kClkMs * c.lines, 1e-3);
    EXPECT_EQ(d->Sensor().ExposureMs(), c.ms);
  }
}

TEST_F(Imx250Family, WindowSetsLineAndFrameLengthAndKeepsTheExposure) {
  const struct {
    int type, width, height;
    uint32_t hmax, vmax;
  } cases[] = {
      {94, 1022, 2056, 711, 2094}, {94, 1024, 1000, 536, 1038},   {104, 2464, 2056, 640, 2094},
      {104, 1000, 100, 519, 138},  {119, 2064, 1544, 1064, 1576}, {119, 900, 100, 519, 132},
      {113, 260, 544, 780, 586},  // the IMX287's line length stays as read
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.type << " " << c.width << "x" << c.height);
    TearDown();
    SetUp();
    CDevice* d = BuildWith(c.type);
    ASSERT_EQ(d->ExposureTimeSet(10.0f), 1);
    ASSERT_EQ(d->Sensor_SetFieldOfView(0, 0, c.width, c.height, 0, 0, nullptr), 1);
    EXPECT_EQ(Camera(0x214), c.hmax);
    EXPECT_EQ(Camera(0x210, 3), c.vmax);
    EXPECT_LE(std::fabs(d->Sensor().InitExposureMs() - 10.0), c.hmax * kClkMs);
    EXPECT_FLOAT_EQ(d->Sensor().ExposureMs(), 10.0f);
  }
}

TEST_F(Imx250Family, ChecksAlignEachGroupsWayAndTestBothModes) {
  struct Case {
    int type;
    int in[6];
    int ret;
    int out[4];
  };
  const Case cases[] = {
      {94, {5, 5, 5, 5, 0, 0}, 1, {4, 4, 8, 8}},
      {104, {5, 5, 5, 5, 0, 0}, 1, {0, 4, 8, 8}},
      {119, {5, 5, 300, 5, 0, 0}, 1, {8, 8, 300, 8}},
      {113, {5, 5, 300, 5, 0, 0}, 1, {8, 8, 300, 8}},
      {113, {700, 0, 100, 4000, 0, 0}, 1, {468, 0, 260, 544}},  // clamped to the sensor
      {94, {0, 0, 8, 8, 0, 2}, -3, {0, 0, 8, 8}},               // row mode 2 without skip 3
      {119, {0, 0, 300, 8, 1, 0}, -3, {0, 0, 300, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    TearDown();
    SetUp();
    CDevice* d = BuildWith(c.type);
    int v[6] = {c.in[0], c.in[1], c.in[2], c.in[3], c.in[4], c.in[5]};
    uint16_t frames = 0;
    EXPECT_EQ(d->Sensor_CheckFieldOfView(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &frames), c.ret);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], c.out[i]) << i;
  }
}

TEST_F(Imx250Family, TopRegistersAreKeptAsEachGroupKeepsThem) {
  // Bits outside what the groups keep: gain 0x405, and the frame length's third byte.
  const Registers odd = {{0x405, 0xF0}, {0x212, 0xF0}};
  for (int type : {94, 119}) {
    SCOPED_TRACE(type);
    TearDown();
    SetUp();
    CDevice* d = BuildWith(type, odd);
    ZVCSim_JournalClear();
    EXPECT_EQ(d->GainSetRed(0), 1);
    // The IMX250 compares only bit 0 of the gain's top register, the IMX265 all of it.
    EXPECT_EQ(SensorWrites(), (type == 94 ? Registers{} : Registers{{0x405, 0x00}}));
    // A third byte is compared whole and kept as bits 0-3: sent once, then equal.
    ZVCSim_JournalClear();
    ASSERT_EQ(d->Sensor_SetFieldOfView(0, 0, 1000, 1000, 0, 0, nullptr), 1);
    int thirdByteWrites = 0;
    for (const auto& w : SensorWrites()) thirdByteWrites += w.first == 0x212;
    EXPECT_EQ(thirdByteWrites, 1);
    ZVCSim_JournalClear();
    ASSERT_EQ(d->Sensor_SetFieldOfView(0, 0, 1000, 500, 0, 0, nullptr), 1);
    for (const auto& w : SensorWrites()) EXPECT_NE(w.first, 0x212);
  }
}

TEST_F(Imx250Family, StrobeFlipAndMirror) {
  CDevice* d = BuildWith(95, {{0x229, 0x06}, {0x26D, 0x10}});  // monochrome: flips at start
  ZVCSim_JournalClear();
  EXPECT_EQ(d->FlashEnableSet(true), 1);
  EXPECT_EQ(SensorWrites(), (Registers{{0x226, 0x03}, {0x229, 0x01}, {0x26D, 0x12}}));
  bool on = false;
  EXPECT_EQ(d->FlashEnableGet(&on), 1);
  EXPECT_TRUE(on);
  EXPECT_EQ(d->FlashInvertSet(true), 1);
  EXPECT_EQ(Camera(0x26D, 1), 0x16u);
  EXPECT_EQ(d->MirrorSet(true), 1);
  EXPECT_EQ(Camera(0x20E, 1), 0x03u);
  EXPECT_EQ(d->FlipSet(false), 1);
  EXPECT_EQ(Camera(0x20E, 1), 0x02u);

  // The colour IMX250 has neither in the sensor: the host does both.
  TearDown();
  SetUp();
  d = BuildWith(94);
  ZVCSim_JournalClear();
  EXPECT_EQ(d->FlipSet(true), 1);
  EXPECT_EQ(d->MirrorSet(true), 1);
  EXPECT_TRUE(SensorWrites().empty());
  EXPECT_TRUE(d->Sensor().FlipSoft() && d->Sensor().MirrorSoft());
}

}  // namespace
