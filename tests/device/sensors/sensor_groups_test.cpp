// What the MT9M001, CMOS2592, CMOS2048, MT9V034, CMOS1280 and test-camera
// groups share, side by side: initialisation, sizes and ranges, gains and
// blanking, the Bayer phase after flip and mirror, the restore after a
// recovery, colour that survives every colour type, flip and mirror, and
// the register dumps of the camera log.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ZVCApi.h"
#include "device/sensors/sensor_test_support.h"
#include "sensors/sensor_group.h"
#include "support/library_state.h"
#include "temporary_folders.h"

namespace {

using zvc::CDevice;

struct Range {
  int ret, min, max;
};
constexpr Range kNone{-3, 0, 0};

using zvc::GainColour;
constexpr GainColour kRed = GainColour::kRed, kGreen = GainColour::kGreen, kBlue = GainColour::kBlue;

class SensorGroupsSideBySide : public SensorTest {
 protected:
  static int SetGain(CDevice* d, GainColour colour, int32_t gain) {
    return colour == kRed ? d->GainSetRed(gain) : colour == kGreen ? d->GainSetGreen(gain) : d->GainSetBlue(gain);
  }
  static int GetGain(CDevice* d, GainColour colour, int32_t* gain) {
    return colour == kRed ? d->GainGetRed(gain) : colour == kGreen ? d->GainGetGreen(gain) : d->GainGetBlue(gain);
  }
  // Builds a camera of `type` alone, after a clean simulator.
  CDevice* Fresh(int type, int firmware = 0x0818) {
    TearDown();
    SetUp();
    return BuildWith(type, {}, firmware);
  }
  static Range Of(int (CDevice::*get)(int32_t*, int32_t*), CDevice* d) {
    int32_t min = -1, max = -1;
    const int ret = (d->*get)(&min, &max);
    return {ret, min, max};
  }
};

void ExpectRange(const Range& actual, const Range& expected, const char* what) {
  EXPECT_EQ(actual.ret, expected.ret) << what;
  EXPECT_EQ(actual.min, expected.min) << what;
  EXPECT_EQ(actual.max, expected.max) << what;
}

TEST_F(SensorGroupsSideBySide, InitialisationReadsInTheGroupsOrderAndWritesOnlyWhatItNeeds) {
  const std::vector<uint16_t> mt9m001 = {2, 1, 4, 3, 5, 6, 12, 9, 45, 44, 43, 46, 53, 30, 32, 98, 95};
  const std::vector<uint16_t> cmos2592 = {2, 1, 4, 3, 34, 35, 9, 8, 12, 45, 44, 43, 46, 30, 32, 5, 6};
  const std::vector<uint16_t> cmos2048 = {2, 1, 4, 3, 34, 35, 5, 6, 12, 9, 8, 45, 44, 43, 46, 30, 32};
  const std::vector<uint16_t> mt9v034 = {1, 2, 4, 3, 11, 53, 5, 6, 175, 172, 173, 171, 27, 13, 28, 213, 194};
  const std::vector<uint16_t> cmos1280 = {197, 256, 257, 258, 192, 194, 199, 200, 201, 202, 203, 205};
  auto with = [](std::vector<uint16_t> reads, uint16_t extra) {
    reads.push_back(extra);
    return reads;
  };
  const struct {
    const char* what;
    int type, firmware;
    std::vector<uint16_t> reads;
    Registers writes;
    double ms;  // the exposure the power-on registers give
    Range bin;
  } cases[] = {
      // 1049 lines of 1279 + 19 + 226 clocks at 48 MHz, less 180 clocks.
      {"MT9M001 colour", 0, 0x0818, mt9m001, {}, (1049 * 1524 - 180) / 48000.0, kNone},
      {"MT9M001 mono: flipped", 1, 0x0818, mt9m001, {{32, 0x9104}}, (1049 * 1524 - 180) / 48000.0, kNone},
      // 1000 lines of 2298 pairs of clocks, less 213 pairs; the group starts binned.
      {"CMOS2592 colour (not the global gain)", 8, 0x0818, cmos2592, {}, (1000 * 2298 - 213) * 2 / 48000.0, {1, 1, 1}},
      {"CMOS2592 mono: flipped", 9, 0x0818, cmos2592, {{32, 0x8040}}, (1000 * 2298 - 213) * 2 / 48000.0, {1, 1, 1}},
      {"CMOS2048", 3, 0x0818, cmos2048, {}, (500 * 2438 - 199) / 48000.0, {1, 0, 0}},
      // The analog bit is set and the sensor's own exposure and gain control switched off.
      {"MT9V034 colour", 36, 0x0318, mt9v034, {{194, 0x0098}, {175, 0}}, 480 * 846 / 27000.0, {1, 1, 1}},
      {"MT9V034 mono: flipped, blanking read back",
       37,
       0x0318,
       with(mt9v034, 5),
       {{194, 0x0098}, {175, 0}, {13, 0x0310}},
       480 * 846 / 27000.0,
       {1, 1, 1}},
      {"CMOS1280 colour", 56, 0x0818, cmos1280, {}, 369 * 1300 / 48000.0, {1, 0, 0}},
      {"CMOS1280 mono: no sensor flip", 57, 0x0818, cmos1280, {}, 369 * 1300 / 48000.0, {1, 0, 0}},
      {"TestCam", 110, 0x0818, {}, {}, 0, kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CDevice* d = Fresh(c.type, c.firmware);
    EXPECT_EQ(SensorReads(), c.reads);
    // The cameras whose registers are written again at set-up send the
    // whole register set after the initialisation's own writes.
    const Registers writes = SensorWrites();
    const bool rewrites = c.type >= 36 && c.type <= 45;
    EXPECT_EQ(Registers(writes.begin(), writes.begin() + std::min(writes.size(), c.writes.size())), c.writes);
    EXPECT_EQ(writes.size() > c.writes.size(), rewrites);
    float ms = 0;
    EXPECT_EQ(d->ExposureTimeGet(&ms), c.type == 110 ? -3 : 1);
    EXPECT_NEAR(ms, c.ms, 1e-3);
    int32_t bin = -1;
    EXPECT_EQ(d->BinGet(&bin), c.bin.ret);
    EXPECT_EQ(bin, c.bin.min);
  }
}

// At set-up the cameras that need it get their registers written again,
// after the windows and tables are known and before the camera's (USB)
// reset.
TEST_F(SensorGroupsSideBySide, SetUpRewritesTheRegistersBeforeTheCameraReset) {
  constexpr uint32_t kUsbResetDevice = 0x220004;
  for (int type : {36, 0}) {
    SCOPED_TRACE(type);
    Fresh(type);
    const auto journal = Journal();
    size_t lastSensorWrite = 0, firstReset = journal.size();
    for (size_t i = 0; i < journal.size(); ++i) {
      if (journal[i].call != ZVCSIM_CALL_IOCTL) continue;
      if (journal[i].code == 0x222000 && journal[i].request == 0xC3) lastSensorWrite = i;
      if (journal[i].code == kUsbResetDevice && firstReset == journal.size()) firstReset = i;
    }
    ASSERT_LT(firstReset, journal.size());
    EXPECT_LT(lastSensorWrite, firstReset);
    // The rewrite sends the whole register set again: window height 480 twice.
    const Registers writes = SensorWrites();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), std::make_pair(uint16_t{3}, uint16_t{480})), type == 36 ? 1 : 0);
  }
}

TEST_F(SensorGroupsSideBySide, SizesAndRanges) {
  const struct {
    const char* group;
    int type, firmware;
    zvc::SensorGeometry geometry;
    Range lines, gain, horizontalBlank, verticalBlank, bin;
  } cases[] = {
      {"MT9M001",
       0,
       0x0818,
       {20, 12, 1, 1, 1280, 1024},
       {1, 1, 0x3FFF},
       {1, 0, 47},
       {1, 9, 2047},
       {1, 25, 2047},
       kNone},
      {"CMOS2592",
       8,
       0x0818,
       {16, 54, 1, 1, 2592, 1944},
       {1, 1, 2147483647},
       {1, 0, 153},
       {1, 0, 4095},
       {1, 8, 2047},
       {1, 0, 1}},
      {"CMOS2048",
       3,
       0x0818,
       {32, 20, 1, 1, 2048, 1536},
       {1, 1, 0xFFFF},
       {1, 0, 160},
       {1, 21, 2047},
       {1, 3, 2047},
       {1, 0, 1}},
      {"MT9V034",
       36,
       0x0318,
       {1, 4, 1, 1, 752, 480},
       {1, 1, 32765},
       {1, 0, 48},
       {1, 61, 1023},
       {1, 3, 32288},
       {1, 1, 1}},
      {"CMOS1280", 56, 0x0818, {0, 0, 8, 1, 1280, 1024}, {1, 1, 0xFFFF}, {1, 1, 4095}, kNone, kNone, {1, 0, 1}},
      {"TestCam", 110, 0x0818, {0, 0, 8, 8, 2048, 2040}, kNone, kNone, kNone, kNone, kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group);
    CDevice* d = Fresh(c.type, c.firmware);
    const zvc::SensorGeometry& g = d->Sensor().Geometry();
    EXPECT_EQ(g.colOffset, c.geometry.colOffset);
    EXPECT_EQ(g.rowOffset, c.geometry.rowOffset);
    EXPECT_EQ(g.minWidth, c.geometry.minWidth);
    EXPECT_EQ(g.minHeight, c.geometry.minHeight);
    EXPECT_EQ(g.maxWidth, c.geometry.maxWidth);
    EXPECT_EQ(g.maxHeight, c.geometry.maxHeight);
    // Every camera starts with its largest window, as the sensor reports it.
    int32_t width = 0, height = 0;
    uint32_t bytes = 0;
    d->CaptureGetSize(&width, &height, &bytes);
    EXPECT_EQ(width, c.geometry.maxWidth);
    EXPECT_EQ(height, c.geometry.maxHeight);
    EXPECT_EQ(bytes, uint32_t(width) * uint32_t(height));
    ExpectRange(Of(&CDevice::ExposureLinesGetRange, d), c.lines, "exposure lines");
    ExpectRange(Of(&CDevice::GainGetRange, d), c.gain, "gain");
    ExpectRange(Of(&CDevice::HorizontalBlankGetRange, d), c.horizontalBlank, "horizontal blanking");
    ExpectRange(Of(&CDevice::VerticalBlankGetRange, d), c.verticalBlank, "vertical blanking");
    ExpectRange(Of(&CDevice::BinGetRange, d), c.bin, "binning");
    // The exposure the registers give is what the camera reports and what it keeps.
    float ms = -1;
    EXPECT_EQ(d->ExposureTimeGet(&ms), c.lines.ret);
    if (c.lines.ret == 1) {
      EXPECT_GT(ms, 0.0f);
      EXPECT_EQ(d->Sensor().ExposureMs(), d->Sensor().InitExposureMs());
    }
  }
}

TEST_F(SensorGroupsSideBySide, GainsLandInTheirRegistersAndReadBack) {
  const struct {
    int type;
    GainColour colour;
    int32_t asked;
    int ret;
    uint16_t address, held;
    int32_t readBack;
  } cases[] = {
      // MT9M001: indexes into 8..32 and 81..103.
      {0, kRed, 0, 1, 45, 8, 0},
      {0, kRed, 24, 1, 45, 32, 24},
      {0, kRed, 25, 1, 45, 81, 25},
      {0, kRed, 30, 1, 45, 86, 30},
      {0, kRed, 100, 1, 45, 103, 47},
      {0, kRed, -1, -1, 45, 103, 47},
      // CMOS2592: then 96 + 256 k, leaving out the multiples of 16.
      {8, kBlue, 40, 1, 44, 96, 40},
      {8, kBlue, 41, 1, 44, 352, 41},
      {8, kBlue, 55, 1, 44, 3936, 55},
      {8, kBlue, 56, 1, 44, 4448, 56},
      {8, kBlue, 200, 1, 44, 30816, 153},
      {8, kBlue, -2, -1, 44, 30816, 153},
      // CMOS2048: k = 16 n + 4 repeats the entry before it; the first index reads back.
      {3, kRed, 43, 1, 45, 864, 43},
      {3, kRed, 44, 1, 45, 864, 43},
      {3, kRed, 45, 1, 45, 1376, 45},
      {3, kRed, 160, 1, 45, 30816, 160},
      {3, kRed, 500, 1, 45, 30816, 160},
      // MT9V034: the register is the gain plus 16, at most 64.
      {36, kGreen, 0, 1, 53, 16, 0},
      {36, kGreen, 48, 1, 53, 64, 48},
      {36, kGreen, 100, 1, 53, 64, 48},
      {36, kGreen, 20, 1, 53, 36, 20},
      {36, kGreen, -1, -1, 53, 36, 20},
      // CMOS1280: the gain itself, 1..4095.
      {56, kBlue, 0, 1, 205, 1, 1},
      {56, kBlue, 5000, 1, 205, 4095, 4095},
      {56, kBlue, -5, 1, 205, 1, 1},
      {56, kBlue, 100, 1, 205, 100, 100},
  };
  int type = -1;
  CDevice* d = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " gain " << c.asked);
    if (c.type != type) d = Fresh(type = c.type);
    EXPECT_EQ(SetGain(d, c.colour, c.asked), c.ret);
    EXPECT_EQ(Held(c.address), c.held);
    int32_t index = -1;
    EXPECT_EQ(GetGain(d, c.colour, &index), 1);
    EXPECT_EQ(index, c.readBack);
  }
}

TEST_F(SensorGroupsSideBySide, BlankingParametersClampIntoEachGroupsRange) {
  const struct {
    int type, id, asked, ret, held;
  } cases[] = {
      {0, ZVC_HORIZONTALBLANK, 0, 1, 9},      {0, ZVC_HORIZONTALBLANK, 2048, 1, 2047},
      {0, ZVC_VERTICALBLANK, 3, 1, 25},       {0, ZVC_VERTICALBLANK, 60000, 1, 2047},
      {8, ZVC_HORIZONTALBLANK, 0, 1, 0},      {8, ZVC_HORIZONTALBLANK, 5000, 1, 4095},
      {8, ZVC_VERTICALBLANK, 3, 1, 8},        {8, ZVC_VERTICALBLANK, 300, 1, 300},
      {3, ZVC_HORIZONTALBLANK, 10, 1, 21},    {3, ZVC_HORIZONTALBLANK, 3000, 1, 2047},
      {3, ZVC_VERTICALBLANK, 0, 1, 3},        {3, ZVC_VERTICALBLANK, 2048, 1, 2047},
      {36, ZVC_HORIZONTALBLANK, 10, 1, 61},   {36, ZVC_HORIZONTALBLANK, 2000, 1, 1023},
      {36, ZVC_VERTICALBLANK, 1, 1, 3},       {36, ZVC_VERTICALBLANK, 40000, 1, 32288},
      {36, ZVC_VERTICALBLANK, -1, -1, 32288},  // no blanking below zero
      {56, ZVC_HORIZONTALBLANK, 100, -3, 0},  {110, ZVC_VERTICALBLANK, 100, -3, 0},
  };
  int type = -1;
  CDevice* d = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " id " << c.id << " value " << c.asked);
    if (c.type != type) d = Fresh(type = c.type);
    EXPECT_EQ(d->SetParam(c.id, c.asked), c.ret);
    int32_t value = -1;
    EXPECT_EQ(d->GetParam(c.id, &value), c.ret == -1 ? 1 : c.ret);
    EXPECT_EQ(value, c.held);
  }
}

TEST_F(SensorGroupsSideBySide, ReportedExposureFollowsEveryChangeOfTheLineTime) {
  // At the longest exposure a change of the line time keeps the count of
  // lines: the time the camera reports is still the one its registers give.
  // A change is a horizontal blanking (when not 0), then a window at 0, 0
  // in one mode for both directions (when its width is not 0).
  const struct {
    const char* what;
    int type, firmware;
    uint16_t blanking;
    int32_t width, height, mode;
  } cases[] = {
      {"MT9M001 blanking", 0, 0x0818, 2047, 0, 0, 0},
      {"MT9M001 window", 0, 0x0818, 0, 640, 480, 0},
      {"MT9M001 skip", 0, 0x0818, 0, 1280, 1024, 1},
      {"CMOS2048 blanking", 3, 0x0818, 2047, 0, 0, 0},
      {"CMOS2048 window", 3, 0x0818, 0, 1024, 768, 0},
      {"CMOS2048 skip", 3, 0x0818, 0, 2048, 1536, 1},
      {"CMOS2592 blanking", 8, 0x0818, 4095, 0, 0, 0},
      {"CMOS2592 window", 8, 0x0818, 0, 1296, 972, 0},
      {"CMOS2592 skip", 8, 0x0818, 0, 2592, 1944, 3},
      {"MT9V034 blanking", 36, 0x0318, 1023, 0, 0, 0},
      {"MT9V034 window", 36, 0x0318, 0, 640, 480, 0},
      // Binning by 4 makes the sensor widen the blanking: the library reads it back.
      {"MT9V034 binning", 36, 0x0318, 61, 752, 480, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CDevice* d = Fresh(c.type, c.firmware);
    ASSERT_EQ(d->ExposureTimeSet(1e12f), 1);
    int32_t min = 0, max = 0, lines = 0;
    ASSERT_EQ(d->ExposureLinesGetRange(&min, &max), 1);
    const double before = ProgrammedExposure(d).ms;
    if (c.blanking != 0) {
      ASSERT_EQ(d->HorizontalBlankSet(c.blanking), 1);
    }
    if (c.width != 0) {
      ASSERT_EQ(d->Sensor_SetFieldOfView(0, 0, c.width, c.height, c.mode, c.mode, nullptr), 1);
    }
    ASSERT_EQ(d->ExposureLinesGet(&lines), 1);
    EXPECT_EQ(lines, max);
    const CameraExposure camera = ProgrammedExposure(d);
    EXPECT_GT(std::abs(camera.ms - before), camera.lineMs);  // the line time did change
    float ms = 0;
    ASSERT_EQ(d->ExposureTimeGet(&ms), 1);
    EXPECT_NEAR(ms, camera.ms, camera.lineMs + 1e-6 * camera.ms);
  }
}

TEST_F(SensorGroupsSideBySide, WindowThatDeliversNothingInItsSkipModeIsRefused) {
  for (int type : {0, 3, 8}) {
    SCOPED_TRACE(type);
    CDevice* d = Fresh(type);
    int32_t v[6] = {0, 0, 8, 2, 4, 4};
    uint16_t frames = 1;
    EXPECT_EQ(d->Sensor_CheckFieldOfView(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &frames), -1);
    ZVCSim_JournalClear();
    EXPECT_EQ(d->CaptureSetFieldOfView(0, 0, 8, 2, 4, 4, 1), -1);
    EXPECT_EQ(d->Sensor_SetFieldOfView(0, 0, 1, 1, 4, 4, nullptr), -1);
    EXPECT_TRUE(Requests().empty());
    int32_t width = 0;
    d->CaptureGetSize(&width, nullptr, nullptr);
    EXPECT_EQ(width, d->Sensor().Geometry().maxWidth);  // the record kept its window
    // The smallest window that skip 8 leaves something of is taken and delivers.
    ASSERT_EQ(d->CaptureSetFieldOfView(0, 0, 32, 8, 4, 4, 1), 1);
    ExpectRawCapture(d, 4, 1);
  }
}

TEST_F(SensorGroupsSideBySide, FlipAndMirrorMoveTheBayerPhase) {
  // Effective Bayer mode after (flip, mirror) = (on, off), (off, on), (on, on).
  const struct {
    const char* group;
    int type, phase, flipped, mirrored, both;
  } cases[] = {
      {"MT9M001: sensor flip, host mirror", 0, 2, 3, 1, 0}, {"CMOS2592: sensor flip and mirror", 8, 1, 0, 2, 3},
      {"CMOS2048: sensor flip and mirror", 3, 2, 3, 1, 0},  {"MT9V034: the sensor keeps its phase", 60, 3, 3, 3, 3},
      {"CMOS1280: host flip and mirror", 56, 1, 0, 2, 3},   {"TestCam: host flip and mirror", 110, 0, 1, 3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group);
    CDevice* d = Fresh(c.type);
    EXPECT_EQ(d->Sensor().BayerModeEffective(), c.phase);
    const int expected[3] = {c.flipped, c.mirrored, c.both};
    const bool flags[3][2] = {{true, false}, {false, true}, {true, true}};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(d->FlipSet(flags[i][0]), 1);
      EXPECT_EQ(d->MirrorSet(flags[i][1]), 1);
      EXPECT_EQ(d->Sensor().BayerModeEffective(), expected[i]) << "flip " << flags[i][0] << " mirror " << flags[i][1];
    }
  }
}

TEST_F(SensorGroupsSideBySide, RecoveryWritesTheCacheBackInTheGroupsOrder) {
  const struct {
    const char* group;
    int type;
    uint16_t exposureRegister;  // 0 for the test camera, which has none
    std::vector<uint16_t> order;
  } cases[] = {
      {"MT9M001", 0, 9, {2, 1, 4, 3, 5, 6, 9, 53, 45, 44, 43, 46, 30, 32, 98, 95}},
      {"CMOS2592", 8, 9, {2, 1, 4, 3, 34, 35, 9, 8, 12, 53, 45, 44, 43, 46, 30, 32, 5, 6}},
      {"CMOS2048", 3, 9, {2, 1, 4, 3, 34, 35, 5, 6, 9, 8, 45, 44, 43, 46, 30, 32}},
      {"MT9V034", 36, 11, {1, 2, 4, 3, 11, 53, 5, 6, 175, 172, 173, 171, 27, 13, 28, 194}},
      {"CMOS1280", 56, 201, {256, 257, 258, 192, 194, 199, 200, 201, 202, 203, 205}},
      {"TestCam", 110, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group);
    CDevice* d = Fresh(c.type);
    d->SetCaptureTimeOutMs(200);
    ASSERT_EQ(d->CaptureSetFieldOfView(0, 0, 64, 32, 0, 0, 1), 1);
    if (c.exposureRegister != 0) {
      ASSERT_EQ(d->ExposureLinesSet(123), 1);
    }
    uint32_t bytes = 0;
    d->CaptureGetSize(nullptr, nullptr, &bytes);
    std::vector<uint8_t> frame(bytes);
    // The camera comes back at another path with its power-on registers.
    ASSERT_EQ(ZVCSim_UnplugCamera(0), 1);
    ASSERT_EQ(ZVCSim_PlugCamera(3, c.type, 17, 0x0818, 0x1803), 1);
    ZVCSim_JournalClear();
    EXPECT_EQ(d->CatchOneFrame(frame.data(), bytes), -10);
    std::vector<uint16_t> written;
    for (const auto& [address, value] : SensorWrites()) written.push_back(address);
    EXPECT_EQ(written, c.order);
    if (c.exposureRegister != 0) {
      uint16_t held = 0;
      ASSERT_EQ(ZVCSim_GetSensorRegister(3, c.exposureRegister, &held), 1);
      EXPECT_EQ(held, 123);
    }
    EXPECT_EQ(d->CatchOneFrame(frame.data(), bytes), 1);  // the restored window delivers its frame
  }
}

TEST_F(SensorGroupsSideBySide, UniformSceneKeepsItsColourOnEveryColourType) {
  constexpr int kWidth = 64, kHeight = 32;
  constexpr int kRed = 200, kGreen = 30, kBlue = 20;
  // Colour types with the FPGA version of their camera: where the sensor's
  // phase changed with the FPGA generation, both generations.
  constexpr int kFirst = 0x0003, kLater = 0x1803;
  const struct {
    int type, fpga;
  } cameras[] = {
      {0, kLater},   {4, kLater},  {33, kLater}, {38, kLater}, {66, kLater},                // MT9M001
      {3, kFirst},   {3, kLater},  {7, kLater},  {30, kLater}, {35, kLater}, {40, kLater},  // CMOS2048
      {68, kLater},  {8, kLater},  {10, kLater}, {31, kLater}, {41, kLater}, {52, kFirst},  // CMOS2592
      {52, kLater},  {72, kLater}, {77, kLater}, {78, kLater}, {28, kLater}, {29, kLater},
      {36, kFirst},  {36, kLater}, {60, kLater},  // MT9V034
      {56, kLater},                               // CMOS1280
      {110, kLater},                              // test camera
  };
  for (const auto& camera : cameras) {
    SCOPED_TRACE(::testing::Message() << "type " << camera.type << " FPGA " << std::hex << camera.fpga);
    TearDown();
    SetUp();
    ASSERT_EQ(ZVCSim_PlugCamera(0, camera.type, 17, 0x0818, camera.fpga), 1);
    if (camera.type == 110) {  // the test camera's frame
      ZVCSim_SetFpgaRegister(0, 1, kWidth);
      ZVCSim_SetFpgaRegister(0, 2, kHeight);
    }
    ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_UNIFORM, kRed << 16 | kGreen << 8 | kBlue), 1);
    bool ok = false;
    m_manager = std::make_unique<zvc::CDeviceManager>(&ok);
    CDevice* d = m_manager->GetDevice(0);
    ASSERT_FALSE(d->Capability().Has(zvc::CapField::bmMono));
    d->ExposureTimeSet(1.0f);  // short frames
    ASSERT_EQ(d->CaptureSetFieldOfView(0, 0, kWidth, kHeight, 0, 0, 1), 1);
    int32_t width = 0, height = 0;
    d->CaptureGetSize(&width, &height, nullptr);
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    for (int flags = 0; flags < 4; ++flags) {
      ASSERT_EQ(d->FlipSet(flags & 1), 1);
      ASSERT_EQ(d->MirrorSet(flags & 2), 1);
      const int bytes = d->Capture().GetBitCount() / 8;
      std::vector<uint8_t> image(size_t(kWidth) * kHeight * bytes);
      ASSERT_EQ(d->Capture().CaptureRgbData(image.data()), 1) << "flags " << flags;
      for (int y = 2; y < kHeight - 2; ++y) {
        for (int x = 2; x < kWidth - 2; ++x) {
          const uint8_t* p = &image[(size_t(y) * kWidth + x) * bytes];
          ASSERT_LE(std::abs(p[0] - kBlue), 2) << "flags " << flags << " at " << x << "," << y;
          ASSERT_LE(std::abs(p[1] - kGreen), 2) << "flags " << flags << " at " << x << "," << y;
          ASSERT_LE(std::abs(p[2] - kRed), 2) << "flags " << flags << " at " << x << "," << y;
        }
      }
    }
  }
}

// The camera log of one camera built with logging on at level 4.
class CameraLog : public SensorTest {
 protected:
  void SetUp() override {
    SensorTest::SetUp();
    m_folder = zvc_test::MakeTemporaryFolder("zvc-sensor-log-");
    ASSERT_FALSE(m_folder.empty());
    zvc::Library().bLogEnable = true;
    zvc::Library().nLogLevel = 4;
    zvc::SetLogFolder(m_folder, true);  // as ZVC_LogSet would
  }
  void TearDown() override {
    SensorTest::TearDown();
    zvc::Library().bLogEnable = false;
    zvc::Library().nLogLevel = 5;
    zvc::SetLogFolder("", false);
    std::filesystem::remove_all(m_folder);
  }
  std::string LogOf(int type, int firmware = 0x0818) {
    BuildWith(type, {}, firmware);
    m_manager.reset();  // closes the log
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
      std::ifstream file(entry.path(), std::ios::binary);
      std::stringstream content;
      content << file.rdbuf();
      text += content.str();
    }
    return text;
  }
  // The next record after the first one that holds `marker` (records end
  // in a blank line).
  static std::string RecordAfter(const std::string& text, const std::string& marker) {
    size_t at = text.find(marker);
    while (at != std::string::npos) {
      const size_t start = text.find('\n', at);
      if (start == std::string::npos) return {};
      const size_t end = text.find('\n', start + 1);
      const std::string line = text.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
      if (line.find_first_not_of("\r") != std::string::npos) return line;
      at = start + 1;
    }
    return {};
  }
  std::string m_folder;
};

TEST_F(CameraLog, RegisterDumpsAndTheLoggedWrites) {
  const std::string rule(59, '=');
  const std::string mt9m001 = LogOf(0);
  for (const char* line :
       {"ZVCAPI::++++ZVCLOG_OUTPUT_MT9M001_RELATE_REG_VALUE++++.", "ZVCAPI::MT9M001REG_ColumnStart:     0x0014",
        "ZVCAPI::MT9M001REG_ShutterDelay:    0x0000", "ZVCAPI::MT9M001REG_CalThreshold:    0x231d",
        "ZVCAPI::----ZVCLOG_OUTPUT_MT9M001_RELATE_REG_VALUE----."}) {
    EXPECT_NE(mt9m001.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(RecordAfter(mt9m001, "----ZVCLOG_OUTPUT_MT9M001_RELATE_REG_VALUE----.").find(rule), std::string::npos);

  TearDown();
  SetUp();
  const std::string mt9v034 = LogOf(36, 0x0318);
  for (const char* line : {"ZVCAPI::--MT9V034_Sensor_WrRelatedRegValue:   Address: 0xc2, Value = 0x0098",
                           "ZVCAPI::--MT9V034_Sensor_WrRelatedRegValue:   Address: 0xaf, Value = 0x0000",
                           "ZVCAPI::MT9V034REG_LED_OUT_CTRL:                        0x0000",
                           "ZVCAPI::MT9V034REG_ANALOG_CONTROLS:                     0x0098",
                           "ZVCAPI::----ZVCLOG_OUTPUT_MT9V034_RELATE_REG_VALUE----."}) {
    EXPECT_NE(mt9v034.find(line), std::string::npos) << line;
  }
  // The sensor's own exposure limit has no name and is not dumped.
  EXPECT_EQ(mt9v034.find("MINIMUM_SHUTTER_WIDTH"), std::string::npos);
  EXPECT_NE(RecordAfter(mt9v034, "----ZVCLOG_OUTPUT_MT9V034_RELATE_REG_VALUE----.").find(rule), std::string::npos);
}

}  // namespace
