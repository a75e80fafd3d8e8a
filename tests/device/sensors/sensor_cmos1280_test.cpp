// The CMOS1280 group: initialisation, exposure in lines of the programmed
// line length, the frame length that follows the window, the window in
// units of eight columns with binning in sensor and FPGA, gain and the
// sensor's own exposure control.
#include "common/device_peer.h"
#include "device/sensors/sensor_test_support.h"

namespace {

using zvc::CapField;
using zvc::CDevice;

constexpr double kLineMs = 1300 / 48000.0;  // line length 1300 at 48 MHz

class Cmos1280 : public SensorTest {};

TEST_F(Cmos1280, ExposureIsLinesOfTheLineLength) {
  CDevice* d = BuildWith(56);
  EXPECT_EQ(d->ExposureTimeSet(20.0f), 1);
  EXPECT_EQ(Held(201), 738);
  EXPECT_NEAR(d->Sensor().InitExposureMs(), 738 * kLineMs, 1e-4);
  const struct { uint32_t asked, held; } cases[] = {{0, 1}, {70000, 0xFFFF}, {500, 500}};
  for (const auto& c : cases) {
    EXPECT_EQ(d->ExposureLinesSet(c.asked), 1);
    EXPECT_EQ(Held(201), c.held) << c.asked;
  }
  EXPECT_EQ(d->ExposureTimeSet(-2.0f), 1);  // the shortest exposure
  EXPECT_EQ(Held(201), 1);
  float min = 0, max = 0;
  EXPECT_EQ(d->ExposureTimeGetRange(nullptr, &max), -1);
  EXPECT_EQ(d->ExposureTimeGetRange(&min, &max), 1);
  EXPECT_NEAR(min, kLineMs, 1e-6);
  EXPECT_NEAR(max, 0xFFFF * kLineMs, 1e-2);
}

TEST_F(Cmos1280, WindowChecksAlignToUnitsOfEightAndEvenRowsOnColour) {
  CDevice* d = BuildWith(56);
  ExpectWindowChecks(d, {
                            {{10, 5, 100, 11, 0, 0}, 1, 1, {16, 6, 104, 12, 0, 0}, 1},
                            {{0, 0, 1280, 1024, 0, 0}, 100, 1, {0, 0, 1280, 1024, 0, 0}, 12},
                            {{-20, 1100, 1300, 2, 0, 0}, 1, 1, {0, 1022, 1280, 2, 0, 0}, 1},
                            {{1275, 0, 8, 1, 0, 0}, 1, 1, {1272, 0, 8, 2, 0, 0}, 1},
                            {{0, 0, 640, 512, 1, 1}, 50, 1, {0, 0, 640, 512, 1, 1}, 50},
                            {{0, 0, 640, 512, 1, 0}, 1, -1, {}, 1},  // both modes alike
                        });
  zvc::DevicePeer::Cap(*d).Set(CapField::bmSkip2, 0);
  ExpectWindowChecks(d, {{{0, 0, 640, 512, 1, 1}, 1, -3, {}, 1}});
  zvc::DevicePeer::Cap(*d).Set(CapField::bmMono, 1);  // a monochrome sensor takes any row
  ExpectWindowChecks(d, {{{10, 5, 100, 11, 0, 0}, 1, 1, {16, 5, 104, 11, 0, 0}, 1}});
}

TEST_F(Cmos1280, WindowProgramsColumnUnitsRowsFrameLengthAndBinning) {
  CDevice* d = BuildWith(56);
  ASSERT_EQ(d->Sensor_SetFieldOfView(16, 0, 104, 1024, 0, 0, nullptr), 1);
  EXPECT_EQ(Held(256), 0x0E02);
  EXPECT_EQ(Held(200), 121);  // 1032 rows of 104 columns
  ASSERT_EQ(d->Sensor_SetFieldOfView(0, 0, 1280, 1024, 0, 0, nullptr), 1);
  EXPECT_EQ(Held(200), 355);

  ASSERT_EQ(d->Sensor_SetFieldOfView(8, 100, 640, 512, 1, 1, nullptr), 1);
  EXPECT_EQ(Held(256), 1 | 80 << 8);
  EXPECT_EQ(Held(257), 100);
  EXPECT_EQ(Held(258), 611);
  EXPECT_EQ(Held(192) & 0x180, 0x180);
  uint16_t workingMode = 0;
  ASSERT_EQ(ZVCSim_GetFpgaRegister(0, 0, &workingMode), 1);
  EXPECT_EQ(workingMode & 0xE000, 0x4000);  // binning colour samples
  const zvc::FieldOfView fov = ExpectSensorWindow(d, {8, 100, 1, 1, 320, 256});

  ASSERT_EQ(d->Sensor_SetFieldOfView(8, 100, 640, 512, 0, 0, nullptr), 1);
  EXPECT_EQ(Held(192) & 0x180, 0);
  ASSERT_EQ(ZVCSim_GetFpgaRegister(0, 0, &workingMode), 1);
  EXPECT_EQ(workingMode & 0xE000, 0);

  // A move alone restarts a preview on this sensor.
  zvc::FieldOfView moved = fov;
  moved.nColStart += 16;
  EXPECT_TRUE(d->Sensor_IsFieldOfViewChanged(&moved, &fov));

  ZVCSim_JournalClear();
  EXPECT_EQ(d->Sensor_SetFieldOfView(4, 0, 640, 512, 0, 0, nullptr), -1);  // not on a unit of 8
  EXPECT_EQ(d->Sensor_SetFieldOfView(0, 0, 1288, 512, 0, 0, nullptr), -1);
  EXPECT_TRUE(Requests().empty());
}

TEST_F(Cmos1280, MonochromeBinningSetsItsOwnFpgaBit) {
  CDevice* d = BuildWith(57);
  ASSERT_EQ(d->Sensor_SetFieldOfView(0, 0, 1280, 1024, 1, 1, nullptr), 1);
  uint16_t workingMode = 0;
  ASSERT_EQ(ZVCSim_GetFpgaRegister(0, 0, &workingMode), 1);
  EXPECT_EQ(workingMode & 0xE000, 0x2000);
}

TEST_F(Cmos1280, BinningAndTheSensorsExposureControl) {
  CDevice* d = BuildWith(56);
  int32_t value = 0;
  EXPECT_EQ(d->BinSet(true), 1);
  EXPECT_EQ(Held(192), 0x100);
  EXPECT_EQ(d->BinGet(&value), 1);
  EXPECT_EQ(value, 1);

  EXPECT_EQ(d->AECSetEnable(true), 1);
  EXPECT_EQ(Held(192), 0x500);
  ZVCSim_JournalClear();
  EXPECT_EQ(d->AECSetEnable(true), 1);  // already on: nothing sent
  EXPECT_TRUE(Requests().empty());

  // The camera changes the control register with the working mode: the
  // group reads it back after each working-mode write.
  ASSERT_EQ(ZVCSim_SetSensorRegister(0, 192, 0x0001), 1);
  ASSERT_EQ(d->Fpga_WriteRelateRegValue(0, 0x0010, nullptr), 1);
  bool on = true;
  EXPECT_EQ(d->AECGetEnable(&on), 1);
  EXPECT_FALSE(on);
  EXPECT_EQ(d->BinGet(&value), 1);
  EXPECT_EQ(value, 0);
}

TEST_F(Cmos1280, NoStrobeBlankingOrBlackLevel) {
  CDevice* d = BuildWith(56);
  ZVCSim_JournalClear();
  EXPECT_EQ(d->FlashEnableSet(true), -3);
  EXPECT_EQ(d->HorizontalBlankSet(100), -3);
  EXPECT_EQ(d->BlackLevelSet(1), -3);
  EXPECT_EQ(d->FlipSet(true), 1);  // on the host
  EXPECT_TRUE(d->Sensor().FlipSoft());
  EXPECT_TRUE(SensorWrites().empty());
}

}  // namespace
