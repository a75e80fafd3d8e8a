// Sensor dispatch: which group a device type belongs to, -3 from every
// operation of a type without a group, what every built group answers,
// flip and mirror with the Bayer pattern that results, and the exposure
// the dispatcher keeps.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <set>
#include <string>

#include "common/device_peer.h"
#include "device/sensors/sensor_test_support.h"
#include "sensors/sensor_group.h"

namespace {

using zvc::CapField;
using zvc::CDevice;
using zvc::SensorGroupId;

TEST(SensorGroups, EveryTypeButTheUngroupedOnesHasAGroup) {
  std::set<int> ungrouped = {2, 6, 12, 69, 70, 71, 85};
  for (int t = 19; t <= 24; ++t) ungrouped.insert(t);
  for (int t = 124; t <= 130; ++t) ungrouped.insert(t);
  for (int type = 0; type <= 131; ++type) {
    EXPECT_EQ(zvc::SensorGroupIdOf(type) == SensorGroupId::kNone, ungrouped.count(type) == 1) << type;
  }
  for (int type : {86, 87, 92, 93, 106, 107}) {
    EXPECT_EQ(zvc::SensorGroupIdOf(type), SensorGroupId::kIMX174) << type;
    EXPECT_NE(zvc::SensorGroupOf(type), nullptr);
  }
  EXPECT_EQ(zvc::SensorGroupIdOf(-1), SensorGroupId::kNone);
  EXPECT_EQ(zvc::SensorGroupIdOf(255), SensorGroupId::kNone);
}

class SensorDispatch : public SensorTest {};

TEST_F(SensorDispatch, TypesWithoutAGroupAnswerMinus3EverywhereAndSendNothing) {
  CDevice* d = Build();
  // Flip and mirror reach the group only with the sensor's bits.
  zvc::DevicePeer::Cap(*d).Set(CapField::bmFlip, 1);
  zvc::DevicePeer::Cap(*d).Set(CapField::bmMirror, 1);
  int32_t i1 = 0, i2 = 0;
  float f1 = 0, f2 = 0;
  bool b1 = false, b2 = false;
  uint16_t u1 = 0, u2 = 0;
  uint8_t flag = 0;
  zvc::FieldOfView fov{}, other{};
  other.nColSize = 8;
  const std::vector<std::pair<const char*, std::function<int()>>> operations = {
      {"Sensor_Init", [&] { return d->Sensor_Init(); }},
      {"ExposureLinesGetRange", [&] { return d->ExposureLinesGetRange(&i1, &i2); }},
      {"ExposureLinesGet", [&] { return d->ExposureLinesGet(&i1); }},
      {"ExposureLinesSet", [&] { return d->ExposureLinesSet(100); }},
      {"AEExposureLinesSet", [&] { return d->AEExposureLinesSet(100); }},
      {"ExposureTimeGetRange", [&] { return d->ExposureTimeGetRange(&f1, &f2); }},
      {"ExposureTimeGet", [&] { return d->ExposureTimeGet(&f1); }},
      {"ExposureTimeSet", [&] { return d->ExposureTimeSet(10.0f); }},
      {"PreExposureRangeGet", [&] { return d->PreExposureRangeGet(&i1, &i2); }},
      {"PreExposureLinesSet", [&] { return d->PreExposureLinesSet(10); }},
      {"PreExposureLinesGet", [&] { return d->PreExposureLinesGet(&i1); }},
      {"PreExposureTimeSet", [&] { return d->PreExposureTimeSet(1.0f); }},
      {"PreExposureTimeGet", [&] { return d->PreExposureTimeGet(&f1); }},
      {"GlobalResetShutterSet", [&] { return d->GlobalResetShutterSet(true); }},
      {"GlobalResetShutterGet", [&] { return d->GlobalResetShutterGet(&b1); }},
      {"FlashEnableSet", [&] { return d->FlashEnableSet(true); }},
      {"FlashInvertSet", [&] { return d->FlashInvertSet(true); }},
      {"FlashEnableGet", [&] { return d->FlashEnableGet(&b1); }},
      {"FlashInvertGet", [&] { return d->FlashInvertGet(&b1); }},
      {"FlashSetMode", [&] { return d->FlashSetMode(1); }},
      {"FlashGetMode", [&] { return d->FlashGetMode(&i1); }},
      {"FlashControlGet", [&] { return d->FlashControlGet(&b1, &b2, &i1); }},
      {"FlipSet", [&] { return d->FlipSet(true); }},
      {"MirrorSet", [&] { return d->MirrorSet(true); }},
      {"FlipGet", [&] { return d->FlipGet(&i1); }},
      {"MirrorGet", [&] { return d->MirrorGet(&i1); }},
      {"Sensor_CheckFieldOfView",
       [&] {
         int32_t v[6] = {0, 0, 8, 8, 0, 0};
         return d->Sensor_CheckFieldOfView(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &u1);
       }},
      {"Sensor_SetFieldOfView", [&] { return d->Sensor_SetFieldOfView(0, 0, 8, 8, 0, 0, &flag); }},
      {"GainGetRange", [&] { return d->GainGetRange(&i1, &i2); }},
      {"GainSetRed", [&] { return d->GainSetRed(1); }},
      {"GainSetGreen", [&] { return d->GainSetGreen(1); }},
      {"GainSetBlue", [&] { return d->GainSetBlue(1); }},
      {"GainGetRed", [&] { return d->GainGetRed(&i1); }},
      {"GainGetGreen", [&] { return d->GainGetGreen(&i1); }},
      {"GainGetBlue", [&] { return d->GainGetBlue(&i1); }},
      {"HorizontalBlankGetRange", [&] { return d->HorizontalBlankGetRange(&i1, &i2); }},
      {"VerticalBlankGetRange", [&] { return d->VerticalBlankGetRange(&i1, &i2); }},
      {"HorizontalBlankGet", [&] { return d->HorizontalBlankGet(&i1); }},
      {"VerticalBlankGet", [&] { return d->VerticalBlankGet(&i1); }},
      {"HorizontalBlankSet", [&] { return d->HorizontalBlankSet(10); }},
      {"VerticalBlankSet", [&] { return d->VerticalBlankSet(10); }},
      {"SensorModeSet", [&] { return d->SensorModeSet(1); }},
      {"SensorModeGet", [&] { return d->SensorModeGet(&i1); }},
      {"BinGetRange", [&] { return d->BinGetRange(&i1, &i2); }},
      {"BinGet", [&] { return d->BinGet(&i1); }},
      {"BinSet", [&] { return d->BinSet(true); }},
      {"BlackLevelGetRange", [&] { return d->BlackLevelGetRange(&i1, &i2); }},
      {"BlackLevelGet", [&] { return d->BlackLevelGet(&i1); }},
      {"BlackLevelSet", [&] { return d->BlackLevelSet(1); }},
      {"BlackLevelThresholdAutoGet", [&] { return d->BlackLevelThresholdAutoGet(&i1); }},
      {"AECSetEnable", [&] { return d->AECSetEnable(true); }},
      {"AECGetEnable", [&] { return d->AECGetEnable(&b1); }},
      {"AECSetRange", [&] { return d->AECSetRange(1, 2); }},
      {"AECGetRange", [&] { return d->AECGetRange(&u1, &u2); }},
      {"AECGetCur", [&] { return d->AECGetCur(&u1); }},
      {"AECSetTarget", [&] { return d->AECSetTarget(1); }},
      {"VgaGainGetRange", [&] { return d->VgaGainGetRange(&i1, &i2); }},
      {"VgaGainGet", [&] { return d->VgaGainGet(&i1); }},
      {"ClampLevelGetRange", [&] { return d->ClampLevelGetRange(&i1, &i2); }},
      {"ClampLevelGet", [&] { return d->ClampLevelGet(&i1); }},
      {"CdsGainGetRange", [&] { return d->CdsGainGetRange(&i1, &i2); }},
      {"CdsGainGet", [&] { return d->CdsGainGet(&i1); }},
      {"AWAIBA_SetGain", [&] { return d->AWAIBA_SetGain(0, 1); }},
  };
  for (int type = 0; type <= 131; ++type) {
    if (zvc::SensorGroupIdOf(type) != SensorGroupId::kNone) continue;
    SCOPED_TRACE(type);
    zvc::DevicePeer::DeviceType(*d) = type;
    ZVCSim_JournalClear();
    for (const auto& [name, call] : operations) EXPECT_EQ(call(), -3) << name;
    EXPECT_EQ(d->ExposureLinesToTime(100), 0.0f);
    EXPECT_EQ(d->ExposureTimeToLines(10.0f), 0u);
    EXPECT_FALSE(d->Sensor_IsFieldOfViewChanged(&fov, &other));
    EXPECT_TRUE(Requests().empty());
    // The restore writes the FPGA registers back whatever the group.
    EXPECT_EQ(d->Sensor_RestoreRelatedRegValue(), -3);
  }
}

// What every device type of a built group must answer, whichever group it
// is: it initialises with a geometry, takes an exposure and a window at its
// limits, delivers the frame its window promises, and a colour camera sees a
// uniform scene as that colour however it flips and mirrors.
//
// Where a group's own rules answer otherwise, it is named here, so that the
// table covers each group as it is built: the test-pattern camera has no
// exposure and sees no scene; the CCD window is fixed (every check is
// accepted unchanged and nothing is programmed); IMX226 and IMX183 refuse a
// window beyond their frame sizes rather than fitting it; the CCD's line
// range ends one line above the longest exposure its front end can hold;
// IMX290, IMX183, IMX226 and CMOS3096 refuse a time of more lines than any
// count holds, an endless one too, where the others take their longest.
bool HasExposureAndScene(SensorGroupId g) { return g != SensorGroupId::kTestCam; }
bool RefusesEndlessTime(SensorGroupId g) {
  return g == SensorGroupId::kIMX290 || g == SensorGroupId::kIMX183 || g == SensorGroupId::kIMX226 ||
         g == SensorGroupId::kCMOS3096;
}
int32_t LongestLines(SensorGroupId g, int32_t rangeMax) {
  return g == SensorGroupId::kCCD1628 ? rangeMax - 1 : rangeMax;
}
bool FixedWindow(SensorGroupId g) { return g == SensorGroupId::kCCD1628; }
bool FitsAnyWindow(SensorGroupId g) {
  return !FixedWindow(g) && g != SensorGroupId::kIMX226 && g != SensorGroupId::kIMX183;
}

// Device types their group refuses at initialisation.
const std::set<int> kRefusedTypes = {15, 16};
// The FPGA a type needs for all its group offers (types 121 and 131 take
// exposure lines from FPGA 9 only).
int FpgaFor(int type) { return type == 121 || type == 131 ? 0x0900 : 0x1803; }

class BuiltGroups : public SensorTest {
 protected:
  static void ExpectExposureLimits(CDevice* d, SensorGroupId id) {
    float minMs = -1, maxMs = -1;
    int32_t minLines = -1, maxLines = -1;
    ASSERT_EQ(d->ExposureTimeGetRange(&minMs, &maxMs), 1);
    ASSERT_EQ(d->ExposureLinesGetRange(&minLines, &maxLines), 1);
    ASSERT_LT(minMs, maxMs);
    ASSERT_LT(minLines, maxLines);
    maxLines = LongestLines(id, maxLines);
    const float line = d->ExposureLinesToTime(2) - d->ExposureLinesToTime(1);
    for (float ms : {maxMs, minMs}) {
      EXPECT_EQ(d->ExposureTimeSet(ms), 1) << ms;
      float got = -1;
      EXPECT_EQ(d->ExposureTimeGet(&got), 1);
      EXPECT_NEAR(got, ms, std::max(line * 1.01f, ms * 1e-6f)) << ms;
    }
    for (int32_t lines : {maxLines, minLines}) {
      EXPECT_EQ(d->ExposureLinesSet(static_cast<uint32_t>(lines)), 1) << lines;
      int32_t got = -1;
      EXPECT_EQ(d->ExposureLinesGet(&got), 1);
      EXPECT_EQ(got, lines);
    }
    // An infinite time is the longest exposure, or refused with nothing
    // sent. Nonsense never is: a time that is no number is refused with
    // nothing sent, and one below zero is the shortest exposure, on every
    // group alike.
    ASSERT_EQ(d->ExposureLinesSet(static_cast<uint32_t>(minLines)), 1);
    ZVCSim_JournalClear();
    const bool endlessRefused = RefusesEndlessTime(id);
    EXPECT_EQ(d->ExposureTimeSet(std::numeric_limits<float>::infinity()), endlessRefused ? -1 : 1);
    int32_t lines = -1;
    EXPECT_EQ(d->ExposureLinesGet(&lines), 1);
    EXPECT_EQ(lines, endlessRefused ? minLines : maxLines);
    if (endlessRefused) {
      EXPECT_TRUE(SensorWrites().empty());
      ASSERT_EQ(d->ExposureLinesSet(static_cast<uint32_t>(maxLines)), 1);
    }
    ZVCSim_JournalClear();
    EXPECT_EQ(d->ExposureTimeSet(std::numeric_limits<float>::quiet_NaN()), -1);
    EXPECT_TRUE(SensorWrites().empty());
    EXPECT_EQ(d->ExposureTimeSet(-5.0f), 1);
    EXPECT_EQ(d->ExposureLinesGet(&lines), 1);
    EXPECT_EQ(lines, minLines);
    // Short frames for the captures that follow.
    EXPECT_EQ(d->ExposureLinesSet(static_cast<uint32_t>(minLines)), 1);
  }

  static void ExpectWindowLimits(CDevice* d, SensorGroupId id) {
    const zvc::SensorGeometry& g = d->Sensor().Geometry();
    // The whole sensor is a window every group takes as it is.
    ExpectWindowChecks(d, {{{0, 0, g.maxWidth, g.maxHeight, 0, 0}, 1, 1, {0, 0, g.maxWidth, g.maxHeight, 0, 0}, 1}});
    EXPECT_EQ(d->CaptureSetFieldOfView(0, 0, g.maxWidth, g.maxHeight, 0, 0, 1), FixedWindow(id) ? -3 : 1);
    if (!FitsAnyWindow(id)) return;
    // Beyond the sensor either way: fitted onto it.
    int v[6] = {0, 0, 1 << 20, 1 << 20, 0, 0};
    uint16_t frames = 1;
    ASSERT_EQ(d->Sensor_CheckFieldOfView(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &frames), 1);
    EXPECT_EQ(v[2], g.maxWidth);
    EXPECT_EQ(v[3], g.maxHeight);
    int w[6] = {1 << 20, 1 << 20, 1, 1, 0, 0};
    ASSERT_EQ(d->Sensor_CheckFieldOfView(&w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &frames), 1);
    EXPECT_GE(w[2], g.minWidth);
    EXPECT_GE(w[3], g.minHeight);
    EXPECT_GE(w[0], 0);
    EXPECT_GE(w[1], 0);
    EXPECT_LE(w[0] + w[2], g.maxWidth);
    EXPECT_LE(w[1] + w[3], g.maxHeight);
    EXPECT_EQ(d->CaptureSetFieldOfView(w[0], w[1], w[2], w[3], w[4], w[5], frames), 1);
  }

  // A small window (the whole frame where the group takes no other), read
  // raw and, on a colour camera, in colour.
  static void ExpectCaptures(CDevice* d, SensorGroupId id) {
    if (!FixedWindow(id)) {
      const zvc::SensorGeometry& g = d->Sensor().Geometry();
      int v[6] = {16, 16, 128, 64, 0, 0};
      uint16_t frames = 1;
      if (d->Sensor_CheckFieldOfView(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &frames) != 1) {
        ASSERT_FALSE(FitsAnyWindow(id));
        v[0] = v[1] = v[4] = v[5] = 0;
        v[2] = g.maxWidth;
        v[3] = g.maxHeight;
      }
      ASSERT_EQ(d->CaptureSetFieldOfView(v[0], v[1], v[2], v[3], v[4], v[5], frames), 1);
    }
    int32_t width = 0, height = 0;
    uint32_t bytes = 0;
    d->CaptureGetSize(&width, &height, &bytes);
    std::vector<uint8_t> raw(bytes);
    ASSERT_EQ(d->Capture().CaptureRawData(raw.data()), 1);
    if (d->Capability().Has(CapField::bmMono) || !HasExposureAndScene(id)) return;

    constexpr int kR = 200, kG = 120, kB = 40;
    ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_UNIFORM, kR << 16 | kG << 8 | kB), 1);
    const int pixelBytes = d->Capture().GetBitCount() / 8;
    std::vector<uint8_t> image(static_cast<size_t>(width) * height * pixelBytes);
    for (int flags = 0; flags < 4; ++flags) {
      SCOPED_TRACE(flags);
      d->MirrorSet(flags & 2);
      d->FlipSet(flags & 1);
      ASSERT_EQ(d->Capture().CaptureRgbData(image.data()), 1);
      for (int y = 2; y < height - 2; ++y) {
        for (int x = 2; x < width - 2; ++x) {
          const uint8_t* p = &image[(static_cast<size_t>(y) * width + x) * pixelBytes];
          ASSERT_LE(std::abs(p[0] - kB) + std::abs(p[1] - kG) + std::abs(p[2] - kR), 4) << x << "," << y;
        }
      }
    }
  }
};

TEST_F(BuiltGroups, EveryTypeInitialisesTakesItsLimitsAndKeepsColours) {
  for (int type = 0; type <= 131; ++type) {
    if (zvc::SensorGroupOf(type) == nullptr) continue;
    SCOPED_TRACE(type);
    const SensorGroupId id = zvc::SensorGroupIdOf(type);
    CDevice* d = BuildWith(type, {}, 0x0818, FpgaFor(type));
    ASSERT_NE(d, nullptr);
    if (kRefusedTypes.count(type) != 0) {
      EXPECT_EQ(d->Sensor_Init(), -3);
      continue;
    }
    ASSERT_EQ(d->Sensor_Init(), 1);
    const zvc::SensorGeometry& g = d->Sensor().Geometry();
    EXPECT_GT(g.minWidth, 0);
    EXPECT_GT(g.minHeight, 0);
    EXPECT_LE(g.minWidth, g.maxWidth);
    EXPECT_LE(g.minHeight, g.maxHeight);
    if (HasExposureAndScene(id)) ExpectExposureLimits(d, id);
    ExpectWindowLimits(d, id);
    ExpectCaptures(d, id);
  }
}

TEST_F(SensorDispatch, BayerModeFollowsFlipMirrorAndTheNoChangeBits) {
  CDevice* d = Build();
  const struct {
    bool flip, mirror, noChangeOnFlip, noChangeOnMirror;
    int mode, effective;
    bool sensorFlips = true, sensorMirrors = true;  // else the host turns the raw frame, and its pattern
  } cases[] = {
      {false, false, false, false, 0, 0},
      {true, false, false, false, 0, 1},
      {false, true, false, false, 0, 3},
      {true, true, false, false, 0, 2},
      {true, true, true, false, 0, 3},
      {true, true, false, true, 0, 1},
      {true, true, true, true, 0, 0},
      {true, false, true, false, 0, 0},
      {false, true, false, true, 2, 2},
      {true, true, false, false, 9, 11},
      {false, true, false, false, 22, 21},
      {true, true, true, true, 0, 2, false, false},
      {true, false, true, false, 1, 0, false, true},
      {true, true, true, true, 0, 3, true, false},
  };
  for (const auto& c : cases) {
    zvc::DevicePeer::Cap(*d).Set(CapField::bmFlip, c.sensorFlips);
    zvc::DevicePeer::Cap(*d).Set(CapField::bmMirror, c.sensorMirrors);
    zvc::DevicePeer::Cap(*d).Set(CapField::bmNoNeedChangeBayerWhenFlip, c.noChangeOnFlip);
    zvc::DevicePeer::Cap(*d).Set(CapField::bmNoNeedChangeBayerWhenMirror, c.noChangeOnMirror);
    d->Sensor().SetOrientation(c.mode, c.flip, c.mirror);
    EXPECT_EQ(d->Sensor().BayerModeEffective(), c.effective)
        << c.flip << c.mirror << c.noChangeOnFlip << c.noChangeOnMirror << " mode " << c.mode;
  }
}

TEST_F(SensorDispatch, FlipAndMirrorFallBackToTheHost) {
  CDevice* d = BuildWith(92);  // colour IMX174 with sensor flip and mirror
  ZVCSim_JournalClear();
  zvc::DevicePeer::ImageFormatChosen(d->Capture()) = true;  // a colour camera with a chosen format flips on the host
  EXPECT_EQ(d->FlipSet(true), 1);
  EXPECT_TRUE(d->Sensor().FlipSoft());
  EXPECT_EQ(d->Sensor().BayerModeEffective(), 2);  // a host flip leaves the pattern
  EXPECT_TRUE(SensorWrites().empty());

  zvc::DevicePeer::ImageFormatChosen(d->Capture()) = false;
  zvc::DevicePeer::Cap(*d).Set(CapField::bmFlip, 0);  // no sensor flip: host flip, pattern updated
  EXPECT_EQ(d->FlipSet(false), 1);
  EXPECT_EQ(d->FlipSet(true), 1);
  EXPECT_EQ(d->Sensor().BayerModeEffective(), 2 ^ 1);
  EXPECT_EQ(d->FlipSet(false), 1);
  zvc::DevicePeer::Cap(*d).Set(CapField::bmFlip, 1);
  zvc::DevicePeer::Cap(*d).Set(CapField::bmMirror, 0);  // no sensor mirror: host mirror, pattern updated
  EXPECT_EQ(d->MirrorSet(true), 1);
  EXPECT_TRUE(d->Sensor().MirrorSoft());
  EXPECT_EQ(d->Sensor().BayerModeEffective(), 2 ^ 3);
  EXPECT_TRUE(SensorWrites().empty());

  // A refused sensor flip: code returned, flag kept, pattern still derived.
  d->Sensor().BayerModeSet(0);
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xC3, 1, 1), 1);
  EXPECT_EQ(d->FlipSet(true), -8);
  EXPECT_FALSE(d->Sensor().FlipSoft());
  EXPECT_EQ(d->Sensor().BayerModeEffective(), 3);
}

TEST_F(SensorDispatch, ExposureKeepsTheTimeAskedForEvenWhenTheSensorRefuses) {
  CDevice* d = BuildWith(92);
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xC3, 1, 1), 1);
  EXPECT_EQ(d->ExposureTimeSet(20.0f), -8);
  EXPECT_EQ(d->Sensor().ExposureMs(), 20.0f);
  float ms = 0;
  EXPECT_EQ(d->ExposureTimeGet(nullptr), -1);
  EXPECT_EQ(d->ExposureTimeGet(&ms), 1);
  EXPECT_NEAR(ms, 1960 / 99000.0 * 505, 1e-4);  // still what the registers give
}

}  // namespace
