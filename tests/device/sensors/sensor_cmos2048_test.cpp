// The CMOS2048 group: initialisation, exposure with its line time, the gain
// table with repeated entries, window offsets by column mode, binning and
// blanking.
#include "common/device_peer.h"
#include "device/sensors/sensor_test_support.h"

namespace {

using zvc::CapField;
using zvc::CDevice;

// The pixel clock's period in ms: 48 MHz gives 48000 clocks per ms.
constexpr double kClkMs = 1.0 / 48000.0;

// Exposure time of `lines` of `length` clocks with no binning or shutter delay.
double Ms(uint32_t lines, uint32_t length) { return (double(lines) * length - 331 + 132) * kClkMs; }

class Cmos2048 : public SensorTest {};

TEST_F(Cmos2048, ExposureIsOneRegisterOfSixteenBits) {
  CDevice* d = BuildWith(3);
  ZVCSim_JournalClear();
  EXPECT_EQ(d->ExposureTimeSet(10.0f), 1);
  EXPECT_EQ(SensorWrites(), (Registers{{9, 197}}));  // the upper half stays 0
  EXPECT_NEAR(d->Sensor().InitExposureMs(), Ms(197, 2438), 1e-4);
  ASSERT_EQ(d->HorizontalBlankSet(500), 1);  // line length 38 + 500 + 331 + 2048
  // The time is kept and the lines are re-derived for the longer line: (480000 + 199) / 2917 ≈
  // 164.6, held as 165.
  EXPECT_EQ(Held(9), 165);

  // The exposure register holds 16 bits. Counts above 0xFFFF are clamped to 0xFFFF, and 0 is
  // raised to 1.
  const struct { uint32_t asked, held; } cases[] = {{70000, 0xFFFF}, {0, 1}, {0x10000, 0xFFFF}, {1234, 1234}};
  for (const auto& c : cases) {
    EXPECT_EQ(d->ExposureLinesSet(c.asked), 1);
    EXPECT_EQ(Held(9), c.held) << c.asked;
  }
  EXPECT_EQ(d->ExposureTimeSet(-0.5f), 1);  // the shortest exposure
  EXPECT_EQ(Held(9), 1);
}

TEST_F(Cmos2048, GreenFollowsTheFirstGreen) {
  // Register 46, the second green, starts at 9, unlike the first green. Only the first green is
  // compared before a write.
  CDevice* d = BuildWith(3, {{46, 9}});
  ZVCSim_JournalClear();
  EXPECT_EQ(d->GainSetGreen(0), 1);  // the first green holds 8 already: nothing is sent
  // A negative index is refused before anything is sent.
  EXPECT_EQ(d->GainSetBlue(-1), -1);
  EXPECT_TRUE(SensorWrites().empty());
  EXPECT_EQ(d->GainSetGreen(2), 1);
  EXPECT_EQ(SensorWrites(), (Registers{{43, 10}, {46, 10}}));
}

TEST_F(Cmos2048, HorizontalBlankingReportsAFailedWrite) {
  CDevice* d = BuildWith(3);
  // Request 0xC3 is set to answer with a failing acknowledgement, so the blanking write reports
  // -8.
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xC3, 1, 1), 1);
  EXPECT_EQ(d->HorizontalBlankSet(400), -8);
}

TEST_F(Cmos2048, WindowChecksMakeStartsEvenAndAlignSizes) {
  CDevice* d = BuildWith(3);
  // With bmSkip8 cleared, mode 4 on either axis is refused with -3.
  zvc::DevicePeer::Cap(*d).Set(CapField::bmSkip8, 0);
  ExpectWindowChecks(d, {
                            {{0, 0, 2048, 1536, 0, 0}, 9, 1, {0, 0, 2048, 1536, 0, 0}, 5},
                            {{5, 7, 2100, 1600, 0, 0}, 1, 1, {0, 0, 2048, 1536, 0, 0}, 1},
                            {{33, 21, 110, 50, 2, 1}, 1, 1, {32, 20, 108, 50, 2, 1}, 1},
                            {{0, 0, 100, 100, 4, 0}, 1, -3, {}, 1},
                            {{0, 0, 100, 100, 0, 4}, 1, -3, {}, 1},
                        });
}

TEST_F(Cmos2048, ColumnOffsetFollowsTheColumnModeAndTheBinStateTheCodes) {
  CDevice* d = BuildWith(3);
  ASSERT_EQ(d->Sensor_SetFieldOfView(100, 50, 640, 480, 1, 1, nullptr), 1);
  // The column offset is 34 in modes 1 and 3 but 32 in mode 2 (96 + 32 = 128 below). Rows get 20:
  // 50 + 20 = 70.
  EXPECT_EQ(Held(2), 134);  // skipping modes start two columns later
  EXPECT_EQ(Held(1), 70);
  EXPECT_EQ(Held(34), 1);
  EXPECT_EQ(Held(35), 1);
  // Skip 1 halves the reported size: 640 x 480 becomes 320 x 240.
  ExpectSensorWindow(d, {100, 50, 1, 1, 320, 240});

  ASSERT_EQ(d->Sensor_SetFieldOfView(96, 48, 600, 600, 2, 2, nullptr), 1);
  EXPECT_EQ(Held(2), 128);
  ExpectSensorWindow(d, {96, 48, 2, 2, 200, 200});

  ASSERT_EQ(d->BinSet(true), 1);
  EXPECT_EQ(Held(34), 0x12);
  EXPECT_EQ(Held(35), 0x12);
  // Binning adds 0x10 only to an axis that skips. Row mode 0 stays 0x00.
  ASSERT_EQ(d->Sensor_SetFieldOfView(0, 0, 2048, 1536, 3, 0, nullptr), 1);
  EXPECT_EQ(Held(35), 0x13);
  EXPECT_EQ(Held(34), 0x00);
  EXPECT_EQ(Held(2), 34);
}

TEST_F(Cmos2048, FlipAndMirrorButNoStrobe) {
  CDevice* d = BuildWith(3);
  EXPECT_EQ(d->FlipSet(true), 1);
  EXPECT_EQ(d->MirrorSet(true), 1);
  EXPECT_EQ(Held(32), 0x0040 | 0xC000);
  int32_t on = 0;
  EXPECT_EQ(d->MirrorGet(&on), 1);
  EXPECT_EQ(on, 1);
  // Strobe and sensor modes are unsupported here and return -3.
  EXPECT_EQ(d->FlashEnableSet(true), -3);
  EXPECT_EQ(d->SensorModeSet(1), -3);
}

}  // namespace
