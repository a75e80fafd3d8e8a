// The IMX226 group: the defaults written at start, the exposure of the
// worked example, the three frame formats with their line and frame
// lengths and FPGA readout values, the format check, and the shutter step
// of a trigger-mode change.
#include "common/device_peer.h"
#include "device/sensors/sensor_test_support.h"

namespace {

using zvc::CapField;
using zvc::CDevice;

constexpr double kClkMs = 1.0 / 96000.0;  // 96 MHz
constexpr int kOldFirmware = 0x0818, kNewFirmware = 0x1400;

// The defaults in restore order: SHR 7, SVR, SPL, PGC, DGAIN, FREQ, MDVREV,
// BLKLEVEL, the shutter register as read, then the full-frame format.
const std::vector<std::pair<uint16_t, uint16_t>> kDefaults = {
    {0x0B, 7}, {0x0C, 0}, {0x0D, 0}, {0x0E, 0}, {0x0F, 0}, {0x10, 0}, {0x09, 0},  {0x0A, 0},
    {0x11, 0}, {0x12, 0}, {0x1A, 0}, {0x45, 0}, {0x08, 0}, {0x05, 7}, {0xB6, 71}, {0x04, 0}};

class Imx226 : public SensorTest {
 protected:
  // Newer firmware; the FPGA timing needs the exposure-line registers.
  CDevice* BuildNew() {
    CDevice* d = BuildWith(96, {}, kNewFirmware);
    zvc::DevicePeer::Cap(*d).Set(CapField::bmExposureLine, 1);
    return d;
  }
};

TEST_F(Imx226, InitialisationWritesItsDefaultsAndReadsOnlyTheShutterRegister) {
  CDevice* d = BuildWith(96);
  EXPECT_EQ(SensorReads(), std::vector<uint16_t>{0x08});
  EXPECT_EQ(SensorWrites(), kDefaults);
  // SHR 7 in a frame of 3120 lines of 2184 clocks.
  EXPECT_NEAR(d->Sensor().InitExposureMs(), 3113 * 2184 * kClkMs, 1e-3);
  EXPECT_EQ(d->Sensor().Geometry().minWidth, 4072);
  EXPECT_EQ(d->Sensor().Geometry().maxHeight, 3046);

  // A failed read of the shutter register is reported, the defaults still written.
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xC2, 1, 1), 1);
  ZVCSim_JournalClear();
  EXPECT_EQ(d->Sensor_Init(), -8);
  EXPECT_EQ(SensorWrites(), kDefaults);
}

TEST_F(Imx226, ExposureOfTheWorkedExample) {
  CDevice* d = BuildWith(96);
  EXPECT_EQ(d->ExposureTimeSet(20.0f), 1);
  EXPECT_EQ(Camera(0x0D), 0u);
  EXPECT_EQ(Camera(0x0B), 2241u);
  float ms = 0;
  EXPECT_EQ(d->ExposureTimeGet(&ms), 1);
  EXPECT_NEAR(ms, 19.99725, 1e-3);
  EXPECT_EQ(d->ExposureLinesSet(100), 1);
  EXPECT_EQ(Camera(0x0B), 3020u);
  int32_t min = 0, max = 0;
  EXPECT_EQ(d->ExposureLinesGetRange(&min, &max), 1);
  EXPECT_EQ(min, 4);
  EXPECT_EQ(max, 3120 * 65536);
}

TEST_F(Imx226, FormatsSetLineFrameAndFpgaReadout) {
  CDevice* d = BuildNew();
  ASSERT_EQ(d->ExposureTimeSet(10.0f), 1);
  const struct {
    int width, height, mode;
    uint32_t mode05, modeB6, mode04;
    uint16_t fpgaWidth, fpgaHeight, lineClocks, fpgaMode;
  } cases[] = {
      {4152, 2160, 0, 71, 71, 128, 4152, 2160, 2184, 0},
      {4152, 2160, 1, 77, 103, 137, 2076, 1080, 628, 3},
      {4072, 3046, 0, 7, 71, 0, 4072, 3046, 2184, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " mode " << c.mode);
    uint8_t changed = 0;
    ASSERT_EQ(d->Sensor_SetFieldOfView(0, 0, c.width, c.height, c.mode, c.mode, &changed), 1);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(Camera(0x05, 1), c.mode05);
    EXPECT_EQ(Camera(0xB6, 1), c.modeB6);
    EXPECT_EQ(Camera(0x04, 1), c.mode04);
    EXPECT_EQ(Fpga(1), c.fpgaWidth);
    EXPECT_EQ(Fpga(2), c.fpgaHeight);
    EXPECT_EQ(Fpga(37), c.lineClocks);
    EXPECT_EQ(Fpga(48), c.fpgaMode);
    // The asked 10 ms again in lines of the format's line.
    EXPECT_EQ(Fpga(35), static_cast<uint16_t>(10.0 / (c.lineClocks * kClkMs) + 0.5));
    EXPECT_FLOAT_EQ(d->Sensor().ExposureMs(), 10.0f);
  }
  // The read of the field of view knows one format only.
  zvc::FieldOfView fov{};
  ASSERT_EQ(d->Sensor_SetFieldOfView(0, 0, 4152, 2160, 1, 1, nullptr), 1);
  d->Sensor_GetFieldOfView(&fov);
  const int32_t width = fov.nColSize, height = fov.nRowSize;
  EXPECT_EQ(width, 4072);
  EXPECT_EQ(height, 3046);
  ZVCSim_JournalClear();
  EXPECT_EQ(d->Sensor_SetFieldOfView(0, 0, 4072, 3046, 1, 1, nullptr), -3);
  EXPECT_TRUE(Requests().empty());
}

TEST_F(Imx226, CheckAcceptsTheFormatsOnly) {
  CDevice* d = BuildWith(96);
  struct Case {
    int in[6];
    int ret;
    int out[4];
  };
  const Case cases[] = {
      {{0, 0, 4152, 2160, 0, 0}, 1, {0, 0, 4152, 2160}},  {{0, 0, 4072, 3046, 0, 0}, 1, {0, 0, 4072, 3046}},
      {{0, 0, 100, 100, 1, 1}, 1, {0, 0, 4152, 2160}},    {{0, 0, 4152, 2160, 1, 0}, -1, {0, 0, 4152, 2160}},
      {{8, 0, 4152, 2160, 0, 0}, -3, {8, 0, 4152, 2160}}, {{0, 0, 4000, 3000, 0, 0}, -3, {0, 0, 4000, 3000}},
      {{0, 0, 4152, 2160, 2, 2}, -3, {0, 0, 4152, 2160}},
  };
  for (const Case& c : cases) {
    int v[6] = {c.in[0], c.in[1], c.in[2], c.in[3], c.in[4], c.in[5]};
    uint16_t frames = 0;
    EXPECT_EQ(d->Sensor_CheckFieldOfView(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &frames), c.ret);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], c.out[i]) << i;
  }
  // A full 16-bit frame does not fit the camera's buffer: still one frame.
  zvc::DevicePeer::FpgaShadow(*d).WorkingMode |= 0x0010;
  int v[6] = {0, 0, 4072, 3046, 0, 0};
  uint16_t frames = 5;
  EXPECT_EQ(d->Sensor_CheckFieldOfView(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &frames), 1);
  EXPECT_EQ(frames, 1);
}

TEST_F(Imx226, TriggerModeChangeMovesTheExposureIntoTheTriggeredTiming) {
  CDevice* d = BuildNew();
  ASSERT_EQ(d->ExposureLinesSet(500), 1);  // free run: SHR = 3120 - 500 + 1
  EXPECT_EQ(Camera(0x0B), 2621u);
  ZVCSim_JournalClear();
  ASSERT_EQ(d->Trigger().TriggerModeSet(1), 1);
  // SHR 10, readout after the exposure and one more frame; format values unchanged.
  EXPECT_EQ(SensorWrites(), (Registers{{0x0B, 0x0A}, {0x0C, 0x00}}));
  EXPECT_EQ(FpgaWrites(), (Registers{{52, 10 + 500 + 3120}}));
  // Older firmware: nothing of this.
  TearDown();
  SetUp();
  d = BuildWith(96);
  ZVCSim_JournalClear();
  ASSERT_EQ(d->Trigger().TriggerModeSet(1), 1);
  EXPECT_TRUE(SensorWrites().empty());
  EXPECT_TRUE(FpgaWrites().empty());
}

}  // namespace
