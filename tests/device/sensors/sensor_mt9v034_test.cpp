// The MT9V034 group: initialisation, exposure with the line length of
// width and blanking, the sensor's own exposure control, gain, strobe,
// window modes and the re-program flag, companding and blanking.
#include "ZVCApi.h"
#include "device/sensors/sensor_test_support.h"

namespace {

using zvc::CDevice;

// Passed to BuildWith as the firmware version, so the sensor clock the library assumes matches
// kClkMs below.
constexpr int kFirmware27MHz = 0x0318;  // firmware before 4.0 runs the sensor at 27 MHz
constexpr double kClkMs = 1.0 / 27000.0;

class Mt9v034 : public SensorTest {
 protected:
  // Type 36 with no preset registers; clearing the journal leaves each test only its own sensor
  // traffic.
  CDevice* Build36() {
    CDevice* d = BuildWith(36, {}, kFirmware27MHz);
    ZVCSim_JournalClear();
    return d;
  }
};

TEST_F(Mt9v034, ExposureFollowsWidthAndBlanking) {
  CDevice* d = Build36();
  EXPECT_EQ(d->ExposureTimeSet(10.0f), 1);
  // Full width gives a line of 846 clocks: 10 ms × 27000 / 846 = 319.1, kept as 319 lines.
  EXPECT_EQ(Held(11), 319);
  EXPECT_NEAR(d->Sensor().InitExposureMs(), 319 * 846 * kClkMs, 1e-5);
  // A narrower window shortens the line: the blanking is read back and the
  // asked time converted again.
  ZVCSim_JournalClear();
  ASSERT_EQ(d->Sensor_SetFieldOfView(0, 0, 376, 480, 0, 0, nullptr), 1);
  // Narrowing reads register 5 once to learn the blanking.
  EXPECT_EQ(SensorReads(), std::vector<uint16_t>{5});
  // The line shrinks to 470 clocks (376 + 94): 270000 / 470 = 574.5, kept as 574.
  EXPECT_EQ(Held(11), 574);

  // Lines are clamped to 1..32765: 40000 becomes 32765 and 0 becomes 1.
  const struct { uint32_t asked, held; } cases[] = {{40000, 32765}, {0, 1}, {32765, 32765}};
  for (const auto& c : cases) {
    EXPECT_EQ(d->ExposureLinesSet(c.asked), 1);
    EXPECT_EQ(Held(11), c.held) << c.asked;
  }
  float min = 0, max = 0;
  // Both range outputs are required; a null one is refused.
  EXPECT_EQ(d->ExposureTimeGetRange(&min, nullptr), -1);
  EXPECT_EQ(d->ExposureTimeGetRange(&min, &max), 1);
  EXPECT_NEAR(max, 32765 * 470 * kClkMs, 1e-3);
  EXPECT_EQ(d->ExposureTimeSet(-1.0f), 1);  // the shortest exposure
  EXPECT_EQ(Held(11), 1);
}

TEST_F(Mt9v034, SensorKeepsItsBlankingForBinningAndTheLibraryReadsItBack) {
  CDevice* d = Build36();
  ASSERT_EQ(d->HorizontalBlankSet(61), 1);
  ASSERT_EQ(d->Sensor_SetFieldOfView(0, 0, 752, 480, 1, 0, nullptr), 1);  // binning two columns
  int32_t blank = 0;
  EXPECT_EQ(d->HorizontalBlankGet(&blank), 1);
  // The reported value comes from the sensor, which changed its blanking for binning; it is not
  // the cached 61.
  EXPECT_EQ(blank, 71);
}

TEST_F(Mt9v034, SensorExposureControlHandsItsExposureBack) {
  CDevice* d = Build36();
  EXPECT_EQ(d->AECSetEnable(true), 1);
  EXPECT_EQ(Held(175), 1);
  bool on = false;
  EXPECT_EQ(d->AECGetEnable(&on), 1);
  EXPECT_TRUE(on);
  ASSERT_EQ(ZVCSim_SetSensorRegister(0, 187, 1234), 1);  // what the sensor reached
  uint16_t current = 0;
  EXPECT_EQ(d->AECGetCur(&current), 1);
  EXPECT_EQ(current, 1234);
  ZVCSim_JournalClear();
  EXPECT_EQ(d->AECSetEnable(false), 1);
  // Turning the control off writes back the exposure the sensor reached, so the image does not
  // jump.
  EXPECT_EQ(SensorWrites(), (Registers{{175, 0}, {11, 1234}}));
  ZVCSim_JournalClear();
  EXPECT_EQ(d->AECSetEnable(false), 1);
  // Disabling twice sends no request at all.
  EXPECT_TRUE(Requests().empty());

  EXPECT_EQ(d->AECSetRange(5, 3000), 1);
  EXPECT_EQ(d->AECSetRange(0, 100), 1);
  // High goes before low; 3000 is clamped to 2047 and a low of 0 is raised to 1.
  EXPECT_EQ(SensorWrites(), (Registers{{173, 2047}, {172, 5}, {173, 100}, {172, 1}}));
  uint16_t low = 0, high = 0;
  EXPECT_EQ(d->AECGetRange(&low, &high), 1);
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 100);
}

TEST_F(Mt9v034, GainIsRefusedUnderTheSensorsGainControl) {
  CDevice* d = Build36();
  ASSERT_EQ(d->GainSetRed(20), 1);
  d->Sensor().Registers().field[8] |= 2;  // the cached control register with the sensor's gain control on
  // With the sensor's gain control on, manual gain is refused and register 53 keeps its value 36
  // from gain 20.
  EXPECT_EQ(d->GainSetRed(10), -6);
  EXPECT_EQ(Held(53), 36);
}

TEST_F(Mt9v034, StrobeBitMeansDisabled) {
  CDevice* d = Build36();
  bool on = false;
  EXPECT_EQ(d->FlashEnableGet(&on), 1);
  EXPECT_TRUE(on);  // bit 0 clear
  EXPECT_EQ(d->FlashEnableSet(false), 1);
  // Disabling sets bit 0.
  EXPECT_EQ(Held(27), 1);
  EXPECT_EQ(d->FlashInvertSet(true), 1);
  EXPECT_EQ(d->FlashEnableSet(true), 1);
  // Enabling clears bit 0 and keeps the invert bit 1.
  EXPECT_EQ(Held(27), 2);
  EXPECT_EQ(d->FlashEnableGet(&on), 1);
  EXPECT_TRUE(on);
}

TEST_F(Mt9v034, WindowModesAreBinningCodesAndAnyChangeDropsAFrame) {
  CDevice* d = Build36();
  ExpectWindowChecks(d, {
                            {{0, 0, 752, 480, 0, 0}, 100, 1, {0, 0, 752, 480, 0, 0}, 46},
                            {{10, 10, 800, 500, 0, 0}, 1, 1, {0, 0, 752, 480, 0, 0}, 1},
                            {{5, 5, 101, 99, 1, 3}, 1, 1, {5, 5, 96, 96, 1, 3}, 1},
                            {{0, 0, 100, 100, 2, 0}, 1, -3, {}, 1},  // no skip by 3
                            {{0, 0, 100, 100, 0, 4}, 1, -3, {}, 1},  // nor by 8
                        });
  // The flag reports whether the call changed the sensor's window, since any change costs a frame.
  uint8_t changed = 0;
  ASSERT_EQ(d->Sensor_SetFieldOfView(0, 0, 752, 480, 1, 0, &changed), 1);
  EXPECT_EQ(changed, 1);
  // The binning code for two columns sits in bits 2 and up of register 13.
  EXPECT_EQ(Held(13), 0x0300 | 1 << 2);
  ExpectSensorWindow(d, {0, 0, 1, 0, 376, 480});
  ASSERT_EQ(d->Sensor_SetFieldOfView(0, 0, 752, 480, 1, 0, &changed), 1);
  // The same window again changes nothing.
  EXPECT_EQ(changed, 0);
  ASSERT_EQ(d->Sensor_SetFieldOfView(8, 0, 744, 480, 1, 0, &changed), 1);
  // A new offset alone still counts as a change.
  EXPECT_EQ(changed, 1);
  ZVCSim_JournalClear();
  EXPECT_EQ(d->Sensor_SetFieldOfView(0, 0, 752, 480, 2, 0, &changed), -3);
  EXPECT_EQ(d->Sensor_SetFieldOfView(0, 0, 753, 480, 0, 0, &changed), -1);
  EXPECT_TRUE(SensorWrites().empty());
}

TEST_F(Mt9v034, CompandingAndBinningParameters) {
  CDevice* d = Build36();
  int32_t value = -1, min = -1, max = -1;
  EXPECT_EQ(d->SetParam(ZVC_COMPANDING, 1), 1);
  // Companding toggles bit 0 of register 28; bit 1 stays set.
  EXPECT_EQ(Held(28), 3);
  EXPECT_EQ(d->GetParam(ZVC_COMPANDING, &value), 1);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(d->SetParam(ZVC_COMPANDING, 0), 1);
  EXPECT_EQ(Held(28), 2);
  EXPECT_EQ(d->GetParam(ZVC_COMPANDING, &value), 1);
  EXPECT_EQ(value, 0);

  EXPECT_EQ(d->GetParamRange(ZVC_BIN, &min, &max), 1);
  EXPECT_EQ(min, 1);
  // Binning is fixed at 1, so any other value is refused.
  EXPECT_EQ(max, 1);
  EXPECT_EQ(d->GetParam(ZVC_BIN, &value), 1);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(d->SetParam(ZVC_BIN, 0), -3);
}

}  // namespace
