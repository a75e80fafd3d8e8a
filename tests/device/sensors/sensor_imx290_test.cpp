// The IMX290 group: initialisation, the exposure that stretches the frame,
// the frame that follows the window height, the window check and gains.
#include "device/sensors/sensor_test_support.h"

namespace {

using zvc::CDevice;

// One line is 4000 clocks at 148.5 MHz, about 0.026936 ms, so 10 ms is 371.25 lines and rounds to
// the 371 that the power-on check expects.
constexpr double kLineMs = 4000 / 148500.0;  // HMAX 4000 at 148.5 MHz

// Initialisation must read exactly these registers in exactly this order, because the whole read
// journal is compared with this list.
const std::vector<uint16_t> kReadOrder = {0x21C, 0x21D, 0x218, 0x219, 0x21A, 0x220, 0x221, 0x222, 0x214,
                                          0x20A, 0x20B, 0x23A, 0x240, 0x241, 0x23C, 0x23D, 0x242, 0x243,
                                          0x23E, 0x23F, 0x618, 0x619, 0x672, 0x673, 0x207};

class Imx290 : public SensorTest {};

TEST_F(Imx290, InitialisationReadsTheMapAndWritesOnlyTheMonochromeFlip) {
  for (int type : {115, 116}) {
    SCOPED_TRACE(type);
    // Each type gets a fresh simulator and journal, so the reads and writes from building the
    // first type do not count against the second.
    TearDown();
    SetUp();
    CDevice* d = BuildWith(type);
    EXPECT_EQ(SensorReads(), kReadOrder);
    // Only type 116 writes at start, setting 0x207 to 1; type 115 reads the map and writes
    // nothing.
    EXPECT_EQ(SensorWrites(), (type == 116 ? Registers{{0x207, 0x01}} : Registers{}));
    // Power-on: VMAX 1121, SHS 749: 371 lines.
    EXPECT_NEAR(d->Sensor().InitExposureMs(), 371 * kLineMs, 1e-4);
    EXPECT_EQ(d->Sensor().Geometry().minWidth, 368);
    EXPECT_EQ(d->Sensor().Geometry().maxHeight, 1096);
  }
}

// The shutter is VMAX - lines - 1, e.g. 1121 - 371 - 1 = 749. Once the lines pass 1119, VMAX
// becomes lines + 2 and SHS stays at 1: 4455 lines give a VMAX of 4457.
TEST_F(Imx290, ExposureKeepsTheMinimumFrameOrStretchesIt) {
  // Height 1096 and 12 optical-black rows: the frame is at least 1121 lines.
  const struct {
    float ms;
    uint32_t lines, vmax, shs;
  } timeCases[] = {
      {10.0f, 371, 1121, 749},
      {120.0f, 4455, 4457, 1},
      {-1.0f, 1, 1121, 1119},  // a negative time is the shortest exposure, not the longest
      {0.0f, 1, 1121, 1119},
  };
  // One device runs every case in turn, so the -1 case after the 4455-line case shows that the
  // frame shrinks back to 1121.
  CDevice* d = BuildWith(115);
  for (const auto& c : timeCases) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(d->ExposureTimeSet(c.ms), 1);
    EXPECT_EQ(Camera(0x218, 3), c.vmax);
    EXPECT_EQ(Camera(0x220, 3), c.shs);
    int32_t lines = 0;
    EXPECT_EQ(d->ExposureLinesGet(&lines), 1);
    EXPECT_EQ(lines, static_cast<int32_t>(c.lines));
    // InitExposureMs follows the lines actually programmed, not the time that was asked for.
    EXPECT_NEAR(d->Sensor().InitExposureMs(), c.lines * kLineMs, 1e-3);
  }
  const struct {
    uint32_t asked, vmax, shs;
  } lineCases[] = {{100, 1121, 1020}, {1119, 1121, 1}, {1120, 1122, 1}, {0x7FFFFFFF, 0x3FFFF, 1}};
  for (const auto& c : lineCases) {
    SCOPED_TRACE(c.asked);
    EXPECT_EQ(d->ExposureLinesSet(c.asked), 1);
    EXPECT_EQ(Camera(0x218, 3), c.vmax);
    EXPECT_EQ(Camera(0x220, 3), c.shs);
  }
  int32_t min = 0, max = 0;
  EXPECT_EQ(d->ExposureLinesGetRange(&min, &max), 1);
  EXPECT_EQ(min, 1);
  // 0x3FFFD is the largest VMAX, 0x3FFFF, less the two lines that the frame keeps beyond the
  // exposure.
  EXPECT_EQ(max, 0x3FFFD);
}

TEST_F(Imx290, HeightChangeKeepsTheLinesInTheNewFrame) {
  CDevice* d = BuildWith(115);
  ASSERT_EQ(d->ExposureLinesSet(100), 1);
  ZVCSim_JournalClear();
  ASSERT_EQ(d->Sensor_SetFieldOfView(0, 0, 1944, 500, 0, 0, nullptr), 1);
  // With 100 lines, SHS is 525 - 100 - 1 = 424.
  EXPECT_EQ(Camera(0x218, 3), 525u);  // 500 + 12 + 13
  EXPECT_EQ(Camera(0x220, 3), 424u);
  int32_t lines = 0;
  EXPECT_EQ(d->ExposureLinesGet(&lines), 1);
  EXPECT_EQ(lines, 100);
  // A width alone moves neither; the line length is never written.
  ZVCSim_JournalClear();
  ASSERT_EQ(d->Sensor_SetFieldOfView(0, 0, 1000, 500, 0, 0, nullptr), 1);
  // 1000 is 0x3E8, written low byte first to 0x242 and 0x243. The height is unchanged, so neither
  // VMAX nor SHS is written.
  EXPECT_EQ(SensorWrites(), (Registers{{0x242, 0xE8}, {0x243, 0x03}}));
}

TEST_F(Imx290, WindowValuesKeepTheUpperBitsOfTheirRegisters) {
  CDevice* d = BuildWith(115, {{0x243, 0xFF}});  // width 1944 with bits above the 11 the window uses
  zvc::FieldOfView fov{};
  d->Sensor_GetFieldOfView(&fov);
  const int32_t width = fov.nColSize;
  EXPECT_EQ(width, 1944);
  ZVCSim_JournalClear();
  ASSERT_EQ(d->Sensor_SetFieldOfView(0, 0, 1000, 1096, 0, 0, nullptr), 1);
  // 0xFB is the width's high bits 0x03 joined to 0xF8, the bits of the preset 0xFF above the
  // eleven that the width uses.
  EXPECT_EQ(SensorWrites(), (Registers{{0x242, 0xE8}, {0x243, 0xFB}}));
}

TEST_F(Imx290, CheckAlignsUpAndTakesFullResolutionOnly) {
  CDevice* d = BuildWith(115);
  struct Case {
    int in[6];
    int ret;
    int out[4];
  };
  // Starts and sizes round up to multiples of 4. A width of 100 rises to the minimum 368 and its
  // start falls to 1944 - 368 = 1576. Any non-zero mode returns -3 and leaves the values as given.
  const Case cases[] = {
      {{5, 1, 370, 305, 0, 0}, 1, {8, 4, 372, 308}},
      {{1700, 0, 100, 2000, 0, 0}, 1, {1576, 0, 368, 1096}},  // clamped
      {{0, 0, 400, 400, 1, 0}, -3, {0, 0, 400, 400}},
      {{0, 0, 400, 400, 0, 3}, -3, {0, 0, 400, 400}},  // the sensor reads every row
  };
  for (const Case& c : cases) {
    int v[6] = {c.in[0], c.in[1], c.in[2], c.in[3], c.in[4], c.in[5]};
    uint16_t frames = 1;
    EXPECT_EQ(d->Sensor_CheckFieldOfView(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &frames), c.ret);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], c.out[i]) << i;
  }
}

TEST_F(Imx290, GainIsOneByteUpTo210AndThereIsNoStrobe) {
  CDevice* d = BuildWith(115);
  // 0x10005 also gives 210, so the value is clamped rather than cut to its low byte, which would
  // give 5.
  for (int32_t asked : {211, 300, 0x10000 + 5}) {
    EXPECT_EQ(d->GainSetRed(asked), 1) << asked;
    EXPECT_EQ(Camera(0x214, 1), 210u) << asked;
  }
  EXPECT_EQ(d->GainSetRed(-1), -1);  // no gain: nothing changes
  EXPECT_EQ(Camera(0x214, 1), 210u);
  EXPECT_EQ(d->GainSetBlue(7), 1);
  int32_t gain = 0;
  // Setting blue and reading green both give 7, so the colours share one gain value.
  EXPECT_EQ(d->GainGetGreen(&gain), 1);
  EXPECT_EQ(gain, 7);
  bool on = false;
  EXPECT_EQ(d->FlashEnableSet(true), -3);
  EXPECT_EQ(d->FlashEnableGet(&on), -3);
  EXPECT_EQ(d->FlashInvertSet(true), -3);
}

}  // namespace
