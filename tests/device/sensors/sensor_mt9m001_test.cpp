// The MT9M001 group: initialisation, exposure with its line time, gain
// table, window checks and programming, blanking, black-level calibration
// and its thresholds, strobe and flip.
#include <cmath>

#include "ZVCApi.h"
#include "common/device_peer.h"
#include "device/sensors/sensor_test_support.h"

namespace {

using zvc::CapField;
using zvc::CDevice;

constexpr double kClkMs = 1.0 / 48000.0;  // 48 MHz

// Exposure time of `lines` with line length `ll` and no shutter delay.
double Ms(uint32_t lines, uint32_t ll) { return (lines * double(ll) - 180) * kClkMs; }

class Mt9m001 : public SensorTest {};

TEST_F(Mt9m001, ExposureFollowsTheLineTimeAndItsLimits) {
  CDevice* d = BuildWith(0);
  const struct {
    float ms;
    int ret;
    uint16_t lines;
  } cases[] = {
      {10.0f, 1, 315},   {0.0f, 1, 1},          {-5.0f, 1, 1},  // at or below zero: the shortest exposure
      {1e6f, 1, 0x3FFF},                                        // beyond the range: the longest
      {NAN, -1, 0x3FFF},                                        // no time at all: refused, nothing sent
      {10.0f, 1, 315},   {INFINITY, 1, 0x3FFF},                 // an infinite time: the longest
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    ZVCSim_JournalClear();
    EXPECT_EQ(d->ExposureTimeSet(c.ms), c.ret);
    EXPECT_EQ(Held(9), c.lines);
    if (c.ret != 1) {
      EXPECT_TRUE(SensorWrites().empty());
    }
  }
  ASSERT_EQ(d->ExposureTimeSet(10.0f), 1);
  // A wider blanking lengthens the line: the asked time is converted again.
  ASSERT_EQ(d->HorizontalBlankSet(600), 1);
  EXPECT_EQ(Held(9), 228);
  float ms = 0;
  EXPECT_EQ(d->ExposureTimeGet(&ms), 1);
  EXPECT_NEAR(ms, Ms(228, 2105), 1e-4);
  EXPECT_FLOAT_EQ(d->Sensor().ExposureMs(), 10.0f);

  float min = 0, max = 0;
  EXPECT_EQ(d->ExposureTimeGetRange(&min, &max), 1);
  EXPECT_NEAR(min, Ms(1, 2105), 1e-5);
  EXPECT_NEAR(max, Ms(0x3FFF, 2105), 1e-2);
  EXPECT_EQ(d->ExposureLinesSet(0x4000), 1);
  int32_t lines = 0;
  EXPECT_EQ(d->ExposureLinesGet(&lines), 1);
  EXPECT_EQ(lines, 0x3FFF);
}

TEST_F(Mt9m001, ShortestExposureNeverWrapsToAnAbsurdTime) {
  // Blanking 2047 and shutter delay 752: one line is shorter than the delay.
  CDevice* d = BuildWith(0, {{5, 2047}, {12, 752}});
  float min = -1, max = -1;
  EXPECT_EQ(d->ExposureTimeGetRange(&min, &max), 1);
  EXPECT_EQ(min, 0.0f);
  EXPECT_LT(min, max);
  EXPECT_EQ(d->ExposureLinesToTime(1), 0.0f);
}

TEST_F(Mt9m001, ColourGainsGoToTheirRegisters) {
  CDevice* d = BuildWith(0);
  ZVCSim_JournalClear();
  EXPECT_EQ(d->GainSetRed(-1), -1);
  EXPECT_EQ(d->GainSetGreen(10), 1);
  EXPECT_EQ(d->GainSetBlue(11), 1);
  EXPECT_EQ(SensorWrites(), (Registers{{43, 18}, {46, 18}, {44, 19}}));
}

TEST_F(Mt9m001, MonochromeGainSetsAllFiveRegistersAndReportsAFailure) {
  CDevice* d = BuildWith(1);
  ZVCSim_JournalClear();
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xC3, 1, 1), 1);  // the first write is refused
  EXPECT_EQ(d->GainSetBlue(30), -8);
  EXPECT_EQ(SensorWrites(), (Registers{{45, 86}, {43, 86}, {46, 86}, {44, 86}, {53, 86}}));
  int32_t index = -1;
  EXPECT_EQ(d->GainGetGreen(&index), 1);  // the global register
  EXPECT_EQ(index, 30);
}

TEST_F(Mt9m001, WindowChecksAlignClampAndRefuseModes) {
  CDevice* d = BuildWith(0);
  zvc::DevicePeer::Cap(*d).Set(CapField::bmSkip3, 0);
  ExpectWindowChecks(d,
                     {
                         {{0, 0, 1020, 1000, 0, 0}, 1, 1, {0, 0, 1020, 1000, 0, 0}, 1},
                         {{0, 0, 1020, 1000, 1, 1}, 1, 1, {0, 0, 1016, 1000, 1, 1}, 1},  // a multiple of 8 for skip 2
                         {{0, 0, 1280, 1024, 0, 0}, 100, 1, {0, 0, 1280, 1024, 0, 0}, 12},  // the largest window
                         {{-5, -3, 1400, 1100, 0, 0}, 1, 1, {0, 0, 1280, 1024, 0, 0}, 1},   // past every limit
                         {{1000, 900, 400, 301, 0, 0}, 1, 1, {880, 722, 400, 302, 0, 0}, 1},
                         {{0, 0, 10, 10, 4, 0}, 5, -1, {}, 5},    // nothing left after skip 8: no window
                         {{0, 0, 100, 100, 2, 0}, 1, -3, {}, 1},  // skip 3 without its capability
                         {{0, 0, 100, 100, 5, 0}, 1, -1, {}, 1},
                         {{0, 0, 100, 100, 0, 5}, 1, -1, {}, 1},
                     });
}

TEST_F(Mt9m001, WindowIsProgrammedWithOffsetsAndSkipBitsAndReadBack) {
  CDevice* d = BuildWith(0);
  ZVCSim_JournalClear();
  ASSERT_EQ(d->Sensor_SetFieldOfView(0, 0, 1280, 1024, 0, 0, nullptr), 1);
  EXPECT_TRUE(SensorWrites().empty());  // the power-on window is the largest one

  ASSERT_EQ(d->Sensor_SetFieldOfView(100, 50, 640, 480, 1, 3, nullptr), 1);
  EXPECT_EQ(Held(2), 120);
  EXPECT_EQ(Held(1), 62);
  EXPECT_EQ(Held(4), 639);
  EXPECT_EQ(Held(3), 479);
  EXPECT_EQ(Held(30), 0x8000 | 0x0008);  // row skip 4
  EXPECT_EQ(Held(32), 0x1104 | 0x0008);  // column skip 2
  ExpectSensorWindow(d, {100, 50, 1, 3, 320, 120});

  // Past the sensor, or a mode the sensor cannot skip by: nothing is sent.
  ZVCSim_JournalClear();
  EXPECT_EQ(d->Sensor_SetFieldOfView(0, 0, 1282, 1024, 0, 0, nullptr), -1);
  EXPECT_EQ(d->Sensor_SetFieldOfView(1, 0, 1280, 1024, 0, 0, nullptr), -1);
  EXPECT_EQ(d->Sensor_SetFieldOfView(0, 0, 600, 600, 2, 0, nullptr), -3);
  EXPECT_TRUE(SensorWrites().empty());
}

TEST_F(Mt9m001, BlackLevelModesAndCalibrationThresholds) {
  CDevice* d = BuildWith(0);
  // Modes 0 and 1 read back swapped, as the register bits say.
  const int readBack[4] = {1, 0, 2, 3};
  for (int mode : {0, 1, 2, 3}) {
    EXPECT_EQ(d->BlackLevelSet(mode), 1);
    int32_t level = -1;
    EXPECT_EQ(d->BlackLevelGet(&level), 1);
    EXPECT_EQ(level, readBack[mode]) << mode;
  }
  // Mode 3 runs the calibration: the thresholds are out of reach meanwhile.
  int32_t value = -1;
  EXPECT_EQ(d->SetParam(ZVC_BLACKLEVEL_THRESHOLD_LO, 5), -3);
  EXPECT_EQ(d->GetParam(ZVC_BLACKLEVEL_THRESHOLD_LO, &value), -3);
  EXPECT_EQ(d->GetParam(ZVC_BLACKLEVEL_THRESHOLD_AUTO, &value), -3);
  ASSERT_EQ(d->BlackLevelSet(2), 1);

  // Manual thresholds: lower 50 and upper 10 make the upper 50.
  EXPECT_EQ(d->SetParam(ZVC_BLACKLEVEL_THRESHOLD_AUTO, 0), 1);
  EXPECT_EQ(d->SetParam(ZVC_BLACKLEVEL_THRESHOLD_HI, 10), 1);
  EXPECT_EQ(d->SetParam(ZVC_BLACKLEVEL_THRESHOLD_LO, 50), 1);
  EXPECT_EQ(Held(95), 50 | 0x80 | 50 << 8 | 0x8000);
  EXPECT_EQ(d->GetParam(ZVC_BLACKLEVEL_THRESHOLD_HI, &value), 1);
  EXPECT_EQ(value, 50);
  EXPECT_EQ(d->GetParam(ZVC_BLACKLEVEL_THRESHOLD_AUTO, &value), 1);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(d->SetParam(ZVC_BLACKLEVEL_THRESHOLD_LO, 99), 1);  // clamped to 63
  EXPECT_EQ(d->GetParam(ZVC_BLACKLEVEL_THRESHOLD_LO, &value), 1);
  EXPECT_EQ(value, 63);
  // Back to automatic: the manual bits go, the values stay.
  EXPECT_EQ(d->SetParam(ZVC_BLACKLEVEL_THRESHOLD_AUTO, 1), 1);
  EXPECT_EQ(Held(95), 63 | 63 << 8);
  EXPECT_EQ(d->BlackLevelThresholdAutoGet(&value), 1);
  EXPECT_EQ(value, 1);
}

TEST_F(Mt9m001, StrobeOnlyEnablesAndFlipOnlyFlips) {
  CDevice* d = BuildWith(0);
  EXPECT_EQ(d->FlashEnableSet(true), 1);
  EXPECT_EQ(Held(30), 0x8000 | 0x0200);
  bool on = false;
  EXPECT_EQ(d->FlashEnableGet(&on), 1);
  EXPECT_TRUE(on);
  EXPECT_EQ(d->FlashInvertSet(true), -3);
  EXPECT_EQ(d->FlipSet(true), 1);
  EXPECT_EQ(Held(32), 0x1104 | 0x8000);
  zvc::DevicePeer::Cap(*d).Set(CapField::bmMirror, 1);  // a sensor word that claims a mirror still has none here
  EXPECT_EQ(d->MirrorSet(true), -3);
}

}  // namespace
