// The CMOS2592 group: initialisation, the 32-bit exposure and its line
// time, gain table with the global gain, strobe and sensor modes, window
// and binning, blanking.
#include <cmath>

#include "common/device_peer.h"
#include "device/sensors/sensor_test_support.h"

namespace {

using zvc::CapField;
using zvc::CDevice;

constexpr double kClkMs = 1.0 / 48000.0;

// Exposure time of `lines` of `length` pairs of clocks with the power-on overhead (213).
double Ms(uint32_t lines, uint32_t length) { return (double(length) * lines - 213) * 2 * kClkMs; }

class Cmos2592 : public SensorTest {};

TEST_F(Cmos2592, ExposureSpansTwoRegistersAndTakesNegativeTimesAsTheShortest) {
  CDevice* d = BuildWith(8);
  ZVCSim_JournalClear();
  EXPECT_EQ(d->ExposureLinesSet(0x12345), 1);
  EXPECT_EQ(SensorWrites(), (Registers{{8, 1}, {9, 0x2345}}));
  int32_t lines = 0;
  EXPECT_EQ(d->ExposureLinesGet(&lines), 1);
  EXPECT_EQ(lines, 0x12345);

  EXPECT_EQ(d->ExposureTimeSet(20.0f), 1);
  EXPECT_EQ(Held(8), 0);
  EXPECT_EQ(Held(9), 209);
  EXPECT_NEAR(d->Sensor().InitExposureMs(), Ms(209, 2298), 1e-4);
  EXPECT_EQ(d->ExposureTimeSet(0.0f), 1);
  EXPECT_EQ(Held(9), 1);
  ZVCSim_JournalClear();
  EXPECT_EQ(d->ExposureTimeSet(NAN), -1);
  EXPECT_TRUE(SensorWrites().empty());
  EXPECT_EQ(d->Sensor().ExposureMs(), 0.0f);  // the refused time was not kept
  ASSERT_EQ(d->ExposureTimeSet(20.0f), 1);
  EXPECT_EQ(d->ExposureTimeSet(-1.0f), 1);  // the shortest exposure, not the longest
  EXPECT_EQ(Held(8), 0);
  EXPECT_EQ(Held(9), 1);

  // A wider blanking lengthens the line: 20 ms asked again gives fewer lines.
  ASSERT_EQ(d->ExposureTimeSet(20.0f), 1);
  ASSERT_EQ(d->HorizontalBlankSet(3000), 1);
  EXPECT_EQ(Held(9), 112);  // line length 3001 + 1297
  int32_t min = 0, max = 0;
  EXPECT_EQ(d->ExposureLinesGetRange(&min, &max), 1);
  EXPECT_EQ(min, 1);
  EXPECT_EQ(max, 2147483647);
}

TEST_F(Cmos2592, GreenPairAndTheGlobalGain) {
  CDevice* d = BuildWith(8);
  ZVCSim_JournalClear();
  EXPECT_EQ(d->GainSetGreen(-3), -1);
  EXPECT_EQ(d->GainSetGreen(41), 1);
  EXPECT_EQ(SensorWrites(), (Registers{{43, 352}, {46, 352}}));

  // A monochrome camera's global gain: the sensor and the cache take it for
  // the four colour gains as well.
  zvc::DevicePeer::Cap(*d).Set(CapField::bmMono, 1);
  ZVCSim_JournalClear();
  EXPECT_EQ(d->GainSetRed(56), 1);
  EXPECT_EQ(SensorWrites(), (Registers{{53, 4448}}));
  EXPECT_EQ(Held(45), 4448);
  zvc::DevicePeer::Cap(*d).Set(CapField::bmMono, 0);
  int32_t index = -1;
  EXPECT_EQ(d->GainGetRed(&index), 1);
  EXPECT_EQ(index, 56);
}

TEST_F(Cmos2592, StrobeAndSensorModesShareReadMode1) {
  CDevice* d = BuildWith(8);
  EXPECT_EQ(d->FlashEnableSet(true), 1);
  EXPECT_EQ(d->FlashInvertSet(true), 1);
  EXPECT_EQ(d->FlashSetMode(2), 1);
  EXPECT_EQ(Held(30), 0x4000 | 0x30 | 2);
  EXPECT_EQ(d->FlashSetMode(3), 1);  // no such strobe mode: mode 0
  EXPECT_EQ(Held(30) & 0xF, 0);
  bool enable = false, invert = false;
  int32_t mode = -1;
  EXPECT_EQ(d->FlashControlGet(&enable, &invert, &mode), 1);
  EXPECT_TRUE(enable);
  EXPECT_TRUE(invert);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(d->FlashGetMode(nullptr), -1);

  const struct { int32_t set, bits, get; } modes[] = {{0, 0x100, 0}, {2, 0x180, 2}, {1, 0x000, 1}, {7, 0x000, 1}};
  for (const auto& m : modes) {
    EXPECT_EQ(d->SensorModeSet(m.set), 1);
    EXPECT_EQ(Held(30) & 0x180, m.bits) << m.set;
    EXPECT_EQ(d->SensorModeGet(&mode), 1);
    EXPECT_EQ(mode, m.get) << m.set;
  }

  // A strobe mode and a sensor mode the group does not know, as the camera left them.
  TearDown();
  SetUp();
  d = BuildWith(8, {{30, 0x4085}});
  mode = -1;
  EXPECT_EQ(d->FlashGetMode(&mode), -3);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(d->SensorModeGet(&mode), -3);
}

TEST_F(Cmos2592, WindowChecksMakeStartsEvenAndAlignSizes) {
  CDevice* d = BuildWith(8);
  zvc::DevicePeer::Cap(*d).Set(CapField::bmSkip3, 0);
  ExpectWindowChecks(d, {
                            {{0, 0, 2592, 1944, 0, 0}, 100, 1, {0, 0, 2592, 1944, 0, 0}, 3},
                            {{-7, 3, 3000, 2000, 0, 0}, 1, 1, {0, 0, 2592, 1944, 0, 0}, 1},
                            {{101, 51, 1000, 999, 1, 3}, 1, 1, {100, 50, 1000, 996, 1, 3}, 1},
                            {{2591, 1943, 7, 5, 4, 4}, 1, -1, {}, 1},  // nothing left after skip 8: no window
                            {{0, 0, 100, 100, 0, 2}, 1, -3, {}, 1},    // the row skip needs its capability as well
                            {{0, 0, 100, 100, 5, 0}, 1, -1, {}, 1},
                        });
}

TEST_F(Cmos2592, WindowIsProgrammedBinnedAndBinningFollowsTheSkip) {
  CDevice* d = BuildWith(8);
  ASSERT_EQ(d->ExposureTimeSet(20.0f), 1);
  ZVCSim_JournalClear();
  ASSERT_EQ(d->Sensor_SetFieldOfView(100, 50, 640, 480, 1, 3, nullptr), 1);
  const Registers window = {{2, 116}, {1, 104}, {4, 639}, {3, 479}, {34, 0x33}, {35, 0x11}};
  Registers sent = SensorWrites();
  ASSERT_GE(sent.size(), window.size());
  EXPECT_EQ(Registers(sent.begin(), sent.begin() + 6), window);
  // The exposure is re-derived once, for the new line time.
  EXPECT_EQ(sent.size(), window.size() + 1);
  EXPECT_EQ(sent.back().first, 9);
  EXPECT_LE(std::fabs(d->Sensor().InitExposureMs() - 20.0), d->ExposureLinesToTime(2) - d->ExposureLinesToTime(1));

  ExpectSensorWindow(d, {100, 50, 1, 3, 320, 120});

  // Binning off keeps each skip; a failed second write keeps the state.
  EXPECT_EQ(d->BinSet(false), 1);
  EXPECT_EQ(Held(34), 0x03);
  EXPECT_EQ(Held(35), 0x01);
  int32_t bin = -1;
  EXPECT_EQ(d->BinGet(&bin), 1);
  EXPECT_EQ(bin, 0);
  ASSERT_EQ(ZVCSim_FailRequest(0, 0xC3, 1), 1);
  ZVCSim_JournalClear();
  EXPECT_EQ(d->BinSet(true), -8);
  EXPECT_EQ(SensorWrites().size(), 1u);  // the row mode failed: the column mode is not tried
  EXPECT_EQ(d->BinGet(&bin), 1);
  EXPECT_EQ(bin, 0);

  ZVCSim_JournalClear();
  EXPECT_EQ(d->Sensor_SetFieldOfView(0, 0, 2594, 1944, 0, 0, nullptr), -1);
  EXPECT_TRUE(SensorWrites().empty());
}

}  // namespace
