// The IMX183 group: initialisation, the exposure in the sensor (older
// firmware) and in the FPGA (newer firmware) with pre-exposure and the
// global-reset shutter, the shutter step a trigger-mode change runs, the two
// readout modes, the window of the older and newer FPGA, gain and strobe.
#include <cmath>

#include "common/device_peer.h"
#include "device/sensors/sensor_test_support.h"

namespace {

using zvc::CapField;
using zvc::CDevice;

constexpr double kClkMs = 1.0 / 72000.0;                     // 72 MHz
constexpr int kOldFirmware = 0x0818, kNewFirmware = 0x1414;  // 8.24, 20.20
constexpr int kOldFpga = 0x0818, kNewFpga = 0x1400;          // 8.24, 20.0

const std::vector<uint16_t> kReadOrder = {0x08, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x09,
                                          0x0A, 0x11, 0x1A, 0x45, 0x04, 0x05, 0x06, 0x07};

class Imx183 : public SensorTest {
 protected:
  CDevice* BuildNew(int type = 102) { return BuildWith(type, {}, kNewFirmware, kNewFpga); }
  static uint32_t Shr() { return Camera(0x0B); }
  static uint32_t Svr() { return Camera(0x0D); }
  static bool ExternalTrigger(CDevice* d, bool on) { return d->Trigger().TriggerModeSet(on ? 1 : 0) == 1; }
};

TEST_F(Imx183, InitialisationReadsTheShutterRegisterFirst) {
  CDevice* d = BuildWith(103, {{0x08, 0x01}}, kOldFirmware, kOldFpga);
  EXPECT_EQ(SensorReads(), kReadOrder);
  EXPECT_EQ(SensorWrites(), (Registers{{0x1A, 0x01}}));  // a monochrome camera flips
  EXPECT_TRUE(d->Sensor().GlobalResetShutter());
  // Power-on SHR 3073, SVR 0 in frames of 3740 lines of 1080 clocks: 667 lines.
  EXPECT_NEAR(d->Sensor().InitExposureMs(), 667 * 1080 * kClkMs, 1e-4);
  // The older FPGA delivers the whole frame only.
  EXPECT_EQ(d->Sensor().Geometry().minWidth, 5472);
  EXPECT_EQ(d->Sensor().Geometry().minHeight, 3648);
  int32_t width = 0, height = 0;
  d->CaptureGetSize(&width, &height, nullptr);
  EXPECT_EQ(width, 5472);
  EXPECT_EQ(height, 3648);
}

TEST_F(Imx183, OlderFirmwareSplitsTheExposureWithAShutterMargin) {
  CDevice* d = BuildWith(102, {}, kOldFirmware, kOldFpga);
  ASSERT_EQ(d->ExposureTimeSet(20.0f), 1);
  EXPECT_EQ(d->ExposureTimeSet(10.0f), 1);  // the worked example: 667 lines
  EXPECT_EQ(Svr(), 0u);
  EXPECT_EQ(Shr(), 3073u);
  float ms = 0;
  EXPECT_EQ(d->ExposureTimeGet(&ms), 1);
  EXPECT_NEAR(ms, 10.005, 1e-3);
  const struct {
    uint32_t asked, svr, shr;
  } cases[] = {{100, 0, 3640}, {3731, 1, 3749}, {0, 0, 3736} /* at least 4 lines */};
  for (const auto& c : cases) {
    EXPECT_EQ(d->ExposureLinesSet(c.asked), 1) << c.asked;
    EXPECT_EQ(Svr(), c.svr) << c.asked;
    EXPECT_EQ(Shr(), c.shr) << c.asked;
  }
  EXPECT_EQ(d->ExposureTimeSet(-1.0f), 1);
  EXPECT_EQ(Shr(), 3736u);
  // Neither pre-exposure nor the global-reset shutter exist here.
  int32_t min = 0, max = 0;
  EXPECT_EQ(d->PreExposureRangeGet(&min, &max), -3);
  bool on = false;
  EXPECT_EQ(d->GlobalResetShutterGet(&on), -3);
  EXPECT_TRUE(FpgaWrites().empty());
}

TEST_F(Imx183, NewerFirmwareTimesTheExposureInTheFpga) {
  CDevice* d = BuildNew();
  ZVCSim_JournalClear();
  // Free run: the frame stretches to hold a long exposure.
  EXPECT_EQ(d->ExposureLinesSet(5000), 1);
  EXPECT_EQ(Shr(), 10u);
  EXPECT_EQ(Svr(), 0u);
  EXPECT_EQ(FpgaWrites(), (Registers{{35, 5000}, {38, 5009}, {52, 5010}}));  // 36, 50, 51 unchanged
  EXPECT_EQ(Fpga(50), 10);
  EXPECT_EQ(Fpga(51), 10);
  EXPECT_EQ(d->ExposureLinesSet(100), 1);
  EXPECT_EQ(Fpga(38), 3740);
  EXPECT_EQ(Shr(), 3641u);
  int32_t lines = 0;
  EXPECT_EQ(d->ExposureLinesGet(&lines), 1);
  EXPECT_EQ(lines, 100);

  // Triggered, with 20 lines of pre-exposure: the readout waits a frame
  // unless the global-reset shutter is on.
  ASSERT_TRUE(ExternalTrigger(d, true));
  EXPECT_EQ(d->PreExposureLinesSet(20), 1);
  EXPECT_EQ(d->ExposureLinesSet(1000), 1);
  EXPECT_EQ(Shr(), 30u);
  EXPECT_EQ(Fpga(38), 3740);
  EXPECT_EQ(Fpga(50), 30);
  EXPECT_EQ(Fpga(52), 4770);
  EXPECT_EQ(d->GlobalResetShutterSet(true), 1);
  EXPECT_EQ(Camera(0x08, 1), 1u);
  EXPECT_EQ(Fpga(52), 1030);
  bool on = false;
  EXPECT_EQ(d->GlobalResetShutterGet(&on), 1);
  EXPECT_TRUE(on);
  EXPECT_EQ(d->ExposureLinesGet(&lines), 1);
  EXPECT_EQ(lines, 1000);
}

TEST_F(Imx183, TriggerModeChangeRunsTheShutterStep) {
  CDevice* d = BuildNew();
  ASSERT_EQ(d->ExposureLinesSet(1000), 1);  // free run: SHR 2741, readout at 10 + 1000
  ZVCSim_JournalClear();
  ASSERT_TRUE(ExternalTrigger(d, true));
  // Triggered: SHR 10 and the readout a frame later (no global-reset shutter).
  EXPECT_EQ(SensorWrites(), (Registers{{0x0B, 0x0A}, {0x0C, 0x00}}));
  EXPECT_EQ(FpgaWrites(), (Registers{{52, 4750}}));
  ZVCSim_JournalClear();
  EXPECT_EQ(d->GlobalResetShutterSet(true), 1);
  EXPECT_EQ(SensorWrites(), (Registers{{0x08, 0x01}}));
  EXPECT_EQ(FpgaWrites(), (Registers{{52, 1010}}));
  ZVCSim_JournalClear();
  ASSERT_TRUE(ExternalTrigger(d, false));
  // Free run: the shutter register off, SHR = 3740 - 1000 + 1 again.
  EXPECT_EQ(SensorWrites(), (Registers{{0x08, 0x00}, {0x0B, 0xB5}, {0x0C, 0x0A}}));
  EXPECT_EQ(Fpga(52), 1010);
  EXPECT_EQ(Fpga(37), 1080);
  EXPECT_EQ(Fpga(48), 0);
  // Asked in free run the request is kept but answered -3.
  EXPECT_EQ(d->GlobalResetShutterSet(false), -3);
  EXPECT_FALSE(d->Sensor().GlobalResetShutter());
}

TEST_F(Imx183, BinnedModeShortensTheLineAndHalvesTheFpgaWindow) {
  CDevice* d = BuildNew();
  ASSERT_EQ(d->ExposureTimeSet(10.0f), 1);
  int v[6] = {0, 0, 2000, 1000, 1, 1};
  ASSERT_EQ(d->Sensor_CheckFieldOfView(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], nullptr), 1);
  ASSERT_EQ(d->Sensor_SetFieldOfView(v[0], v[1], v[2], v[3], v[4], v[5], nullptr), 1);
  EXPECT_EQ(Camera(0x04, 1), 25u);
  EXPECT_EQ(Camera(0x05, 1), 17u);
  EXPECT_EQ(Camera(0x06, 1), 80u);
  EXPECT_EQ(Fpga(1), 1000);
  EXPECT_EQ(Fpga(2), 500);
  EXPECT_EQ(Fpga(37), 440);
  EXPECT_EQ(Fpga(48), 3);
  // The asked 10 ms again in lines of 440 clocks.
  EXPECT_EQ(Fpga(35), 1636);
  EXPECT_FLOAT_EQ(d->Sensor().ExposureMs(), 10.0f);
  zvc::FieldOfView fov{};
  d->Sensor_GetFieldOfView(&fov);
  const int32_t width = fov.nWidth, colSize = fov.nColSize, mode = fov.AmCol;
  EXPECT_EQ(width, 1000);
  EXPECT_EQ(colSize, 2000);
  EXPECT_EQ(mode, 1);
}

TEST_F(Imx183, ChecksOfTheOlderAndNewerFpga) {
  struct Case {
    int fpga;
    int in[6];
    int ret;
    int out[6];
  };
  const Case cases[] = {
      {kOldFpga, {0, 0, 5472, 3648, 0, 0}, 1, {0, 0, 5472, 3648, 0, 0}},
      {kOldFpga, {8, 8, 5000, 3000, 0, 0}, -3, {8, 8, 5000, 3000, 0, 0}},  // mode 0 is the whole frame only
      {kOldFpga, {8, 8, 100, 100, 1, 0}, 1, {0, 0, 5472, 3648, 1, 1}},     // mode 1 takes any size as the frame
      {kNewFpga, {13, 5, 100, 3, 0, 1}, 1, {8, 4, 104, 4, 0, 0}},          // the row mode follows the column's
      {kNewFpga, {5400, 3640, 100, 100, 0, 0}, 1, {5368, 3548, 104, 100, 0, 0}},
      {kNewFpga, {0, 0, 5473, 100, 0, 0}, -3, {0, 0, 5473, 100, 0, 0}},  // passes the frame after alignment
      {kNewFpga, {0, 0, 0, 100, 0, 0}, -1, {0, 0, 0, 100, 0, 0}},        // no window
      {kNewFpga, {0, 0, 100, 100, 2, 2}, -3, {0, 0, 100, 100, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fpga << " " << c.in[0] << "," << c.in[1] << " " << c.in[2] << "x"
                                      << c.in[3]);
    TearDown();
    SetUp();
    CDevice* d = BuildWith(102, {}, kOldFirmware, c.fpga);
    int v[6] = {c.in[0], c.in[1], c.in[2], c.in[3], c.in[4], c.in[5]};
    EXPECT_EQ(d->Sensor_CheckFieldOfView(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], nullptr), c.ret);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i], c.out[i]) << i;
  }
  TearDown();
  SetUp();
  CDevice* d = BuildWith(102, {}, kOldFirmware, kNewFpga);
  zvc::DevicePeer::Cap(*d).Set(CapField::bmSkip2, 0);
  int v[6] = {0, 0, 100, 100, 1, 1};
  EXPECT_EQ(d->Sensor_CheckFieldOfView(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], nullptr), -3);
  // Programming refuses what the check would not give, before any write.
  ZVCSim_JournalClear();
  EXPECT_EQ(d->Sensor_SetFieldOfView(0, 0, 100, 100, 0, 1, nullptr), -3);
  EXPECT_TRUE(Requests().empty());
}

TEST_F(Imx183, GainStrobeAndPreExposureLimits) {
  CDevice* d = BuildNew(123);
  for (int32_t asked : {1958, 0x10000 + 3}) {
    EXPECT_EQ(d->GainSetRed(asked), 1) << asked;
    EXPECT_EQ(Camera(0x09), 1957u) << asked;
  }
  EXPECT_EQ(d->GainSetRed(-1), -1);  // no gain: nothing changes
  EXPECT_EQ(Camera(0x09), 1957u);
  int32_t min = -1, max = -1;
  EXPECT_EQ(d->GainGetRange(&min, &max), 1);
  EXPECT_EQ(max, 1957);

  const uint16_t io = Fpga(29);
  EXPECT_EQ(d->FlashEnableSet(false), 1);
  EXPECT_EQ(Fpga(29), io | 0x0300);
  EXPECT_EQ(d->FlashEnableSet(true), 1);
  EXPECT_EQ(d->FlashInvertSet(true), 1);
  EXPECT_EQ(Fpga(29), (io & ~0x0300) | 0x4000);
  bool on = false;
  EXPECT_EQ(d->FlashEnableGet(&on), 1);
  EXPECT_TRUE(on);

  EXPECT_EQ(d->PreExposureRangeGet(&min, &max), 1);
  EXPECT_EQ(max, 0xFFF5);
  const struct { int32_t asked, kept; } pre[] = {{0x1234, 0x1234}, {0xFFFA, 0xFFFA}, {0x10000, 0xFFF5}, {-5, 0}};
  for (const auto& c : pre) {
    EXPECT_EQ(d->PreExposureLinesSet(c.asked), 1) << c.asked;
    int32_t lines = -1;
    EXPECT_EQ(d->PreExposureLinesGet(&lines), 1);
    EXPECT_EQ(lines, c.kept) << c.asked;
  }
  for (float bad : {-1.0f, std::nanf(""), 1e30f}) EXPECT_EQ(d->PreExposureTimeSet(bad), -1) << bad;
  EXPECT_EQ(d->PreExposureTimeSet(1.5f), 1);
  float ms = 0;
  EXPECT_EQ(d->PreExposureTimeGet(&ms), 1);
  EXPECT_NEAR(ms, 1.5, 1080 * kClkMs / 2);
}

}  // namespace
