// The EV76C560 group: initialisation, exposure in lines and in line mode
// with the pixel clock the sensor's own registers give, gains, windows with
// sub-sampling codes, strobe, the working-mode re-read and the restore.
#include <cmath>

#include "common/device_peer.h"
#include "device/sensors/sensor_test_support.h"

namespace {

using zvc::CDevice;

constexpr double kPresetClkMs = 1.0 / 57000.0;  // 57 MHz until the oscillator is reprogrammed
constexpr double kLineClocks = 0x123 * 8;       // LINE_CFG 0x0123 at power-on

const std::vector<uint16_t> kReadOrder = {0x04, 0x06, 0x07, 0x0E, 0x11, 0x12, 0x13, 0x14, 0x15, 0x1A,
                                          0x0A, 0x36, 0x37, 0x49, 0x0B, 0x08, 0x09, 0x76, 0x3A};

class Ev76c560 : public SensorTest {
 protected:
  CDevice* Build58(const Registers& registers = {}) { return BuildAndClear(58, registers); }
};

TEST_F(Ev76c560, InitialisationReadsEveryRegisterAndTheWindowItHolds) {
  const struct {
    int type;
    Registers writes;  // a monochrome camera flips
    int width, height;
  } cases[] = {{58, {}, 1280, 1024}, {59, {{0x07, 0x0040}}, 1280, 1024}, {64, {}, 1600, 1200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    CDevice* d = BuildWith(c.type);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(SensorReads(), kReadOrder);
    EXPECT_EQ(SensorWrites(), c.writes);
    const zvc::SensorGeometry& g = d->Sensor().Geometry();
    EXPECT_EQ((std::vector<int>{g.colOffset, g.rowOffset, g.minWidth, g.minHeight, g.maxWidth, g.maxHeight}),
              (std::vector<int>{6, 6, 16, 1, c.width, c.height}));
    const zvc::FieldOfView& fov = d->FieldsOfView()[zvc::kCaptureFov];
    EXPECT_EQ((std::vector<int>{fov.nColStart, fov.nRowStart, fov.nWidth, fov.nHeight}),
              (std::vector<int>{0, 0, c.width, c.height}));
    EXPECT_NEAR(d->Sensor().InitExposureMs(), 245 * kLineClocks * kPresetClkMs, 1e-4);
  }
}

TEST_F(Ev76c560, ExposureLinesFollowTheLineLength) {
  const struct {
    double clkMs;
    float ms;
    uint16_t lines;
  } cases[] = {
      {kPresetClkMs, 10.0f, 245},   {1.0 / 100000, 10.0f, 430},  // 0.02328 ms a line at 100 MHz
      {kPresetClkMs, 1e6f, 0xFFFE}, {kPresetClkMs, INFINITY, 0xFFFE},
      {kPresetClkMs, 0.0f, 0},  // no shortest line count but 0
  };
  CDevice* d = Build58();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    zvc::DevicePeer::Cap(*d).m_fClkPeriodMs = static_cast<float>(c.clkMs);
    EXPECT_EQ(d->ExposureTimeSet(c.ms), 1);
    EXPECT_EQ(Held(0x0E), c.lines);
    EXPECT_NEAR(d->Sensor().InitExposureMs(), c.lines * kLineClocks * c.clkMs, 1e-3);
  }
  // A negative time is the shortest exposure, not the longest count it would wrap to.
  ASSERT_EQ(d->ExposureLinesSet(100), 1);
  EXPECT_EQ(d->ExposureTimeSet(-3.0f), 1);
  EXPECT_EQ(Held(0x0E), 0);
  // Lines are held whole before they are limited: 70000 is not 70000 - 65536.
  for (const auto& [asked, lines] : {std::pair<uint32_t, uint16_t>{0xFFFF, 0xFFFE}, {70000, 0xFFFE}, {0, 0}}) {
    EXPECT_EQ(d->ExposureLinesSet(asked), 1);
    EXPECT_EQ(Held(0x0E), lines) << asked;
  }
  int32_t min = -1, max = -1;
  EXPECT_EQ(d->ExposureLinesGetRange(&min, &max), 1);
  EXPECT_EQ((std::vector<int32_t>{min, max}), (std::vector<int32_t>{0, 0xFFFE}));
}

TEST_F(Ev76c560, LineModeMakesShortExposuresWithASlowerOscillator) {
  CDevice* d = Build58({{0x76, 0x0800}, {0x04, 0xF923}});  // line mode; LINE_CFG bits above the length
  const struct {
    uint32_t lines;
    uint16_t oscillator, lineLength;
  } cases[] = {{50, 77, 112}, {3000, 0x40, 2047}, {111, 0x10, 112}, {500, 0x40, 500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    EXPECT_EQ(d->ExposureLinesSet(c.lines), 1);
    EXPECT_EQ(Held(0x3A) & 0x7F, c.oscillator);
    EXPECT_EQ(Held(0x04), 0xF800 | c.lineLength);
    // The clock follows the oscillator (CLK_CFG 0x1810: the oscillator, undivided).
    const double hz = 1.0 / (1e-13 * 5340400 / (c.oscillator + 36) + 3.4e-9);
    EXPECT_NEAR(d->Capability().m_fClkPeriodMs, 1000.0 / hz, 1e-9);
    EXPECT_NEAR(d->Sensor().InitExposureMs(), c.lineLength * 8 * 1000.0 / hz, 1e-5);  // one line
    int32_t lines = 0;
    EXPECT_EQ(d->ExposureLinesGet(&lines), 1);
    EXPECT_EQ(lines, c.lineLength);
  }
  EXPECT_NEAR(d->Sensor().InitExposureMs(), 0.0349616, 1e-6);  // 500 x 8 clocks at 114.411 MHz
  // A time asked for changes nothing: the line is the exposure.
  ZVCSim_JournalClear();
  EXPECT_EQ(d->ExposureTimeSet(20.0f), 1);
  EXPECT_TRUE(SensorWrites().empty());
  float min = 0, max = 0;
  EXPECT_EQ(d->ExposureTimeGetRange(&min, &max), 1);
  EXPECT_EQ(min, max);
  EXPECT_FLOAT_EQ(min, d->Sensor().InitExposureMs());
}

TEST_F(Ev76c560, GainsPerColourOrOneOnAMonochromeCamera) {
  CDevice* d = Build58({{0x37, 0x1122}, {0x11, 0x3344}});
  EXPECT_EQ(d->GainSetRed(300), 1);
  EXPECT_EQ(Held(0x37), 0x11FF);
  EXPECT_EQ(d->GainSetBlue(7), 1);
  EXPECT_EQ(Held(0x37), 0x07FF);
  EXPECT_EQ(d->GainSetGreen(0), 1);
  EXPECT_EQ(Held(0x36), 0x0000);
  EXPECT_EQ(d->GainSetGreen(-4), -1);  // below the range: refused, nothing sent
  EXPECT_EQ(Held(0x36), 0x0000);
  EXPECT_EQ(d->GainSetGreen(9), 1);
  EXPECT_EQ(Held(0x36), 0x0909);
  int32_t red = 0, green = 0, blue = 0;
  EXPECT_EQ(d->GainGetRed(&red), 1);
  EXPECT_EQ(d->GainGetGreen(&green), 1);
  EXPECT_EQ(d->GainGetBlue(&blue), 1);
  EXPECT_EQ((std::vector<int32_t>{red, green, blue}), (std::vector<int32_t>{255, 9, 7}));
  EXPECT_EQ(Held(0x11), 0x3344);  // the analog gain is the monochrome camera's

  d = BuildWith(59, {{0x11, 0x3344}});
  EXPECT_EQ(d->GainSetBlue(100), 1);
  EXPECT_EQ(Held(0x11), 0x3364);
  EXPECT_EQ(d->GainGetRed(&red), 1);
  EXPECT_EQ(red, 100);
}

TEST_F(Ev76c560, WindowWritesSubsamplingCodesThenStartsAndSizes) {
  CDevice* d = Build58();
  uint8_t changed = 0;
  EXPECT_EQ(d->Sensor_SetFieldOfView(100, 50, 640, 480, 2, 1, &changed), 1);
  EXPECT_EQ(SensorWrites(),
            (Registers{{0x1A, 0x0008}, {0x1A, 0x1008}, {0x14, 106}, {0x12, 56}, {0x15, 640}, {0x13, 480}}));
  EXPECT_EQ(changed, 1);
  zvc::FieldOfView fov{};
  d->Sensor_GetFieldOfView(&fov);
  EXPECT_EQ((std::vector<int>{fov.nColStart, fov.nRowStart, fov.nColSize, fov.nRowSize, fov.AmCol, fov.AmRow}),
            (std::vector<int>{100, 50, 640, 480, 2, 1}));
  EXPECT_EQ(fov.nWidth, 640 / 3);
  // A move alone reprograms nothing that needs a frame dropped, nor a preview restarted.
  EXPECT_EQ(d->Sensor_SetFieldOfView(102, 50, 640, 480, 2, 1, &changed), 1);
  EXPECT_EQ(changed, 0);
  zvc::FieldOfView moved = fov;
  moved.nColStart += 2;
  EXPECT_FALSE(d->Sensor_IsFieldOfViewChanged(&moved, &fov));

  // Cameras of 1600 x 1200 with some firmware read sub-sampled sizes 4 short.
  zvc::DevicePeer::DeviceType(*d) = 64;
  ZVCSim_SetSensorRegister(0, 0x1A, 0x0808);
  ZVCSim_SetSensorRegister(0, 0x15, 796);
  ASSERT_EQ(d->Sensor_Init(), 1);
  for (const auto& [firmware, size] : {std::pair<uint16_t, int>{0x0803, 800}, {0x0720, 800}, {0x0818, 796}}) {
    zvc::DevicePeer::FirmwareVersion(*d) = firmware;
    d->Sensor_GetFieldOfView(&fov);
    EXPECT_EQ(fov.nColSize, size) << std::hex << firmware;
  }
}

TEST_F(Ev76c560, CheckAlignsAColourWindowToItsFilterCells) {
  const std::pair<int, WindowCheck> cases[] = {
      {58, {{101, 51, 643, 479, 0, 0}, 1, 1, {100, 50, 640, 480, 0, 0}, 1}},
      {59, {{101, 51, 643, 479, 0, 0}, 1, 1, {101, 51, 640, 479, 0, 0}, 1}},  // monochrome: any start
      {58, {{0, 0, 650, 481, 1, 3}, 1, 1, {0, 0, 648, 480, 1, 3}, 1}},        // 8 wide; 482 cut to 4 high
      {58, {{2000, 2000, 5000, 5000, 0, 0}, 1, 1, {0, 0, 1280, 1024, 0, 0}, 1}},
      {58, {{0, 0, 64, 64, 2, 0}, 1, -3, {0, 0, 64, 64, 2, 0}, 1}},  // no skip 3
      {58, {{0, 0, 64, 64, 5, 0}, 1, -1, {0, 0, 64, 64, 5, 0}, 1}},
  };
  for (const auto& [type, check] : cases) {
    SCOPED_TRACE(type);
    ExpectWindowChecks(BuildWith(type), {check});
  }
  // Firmware that holds a sub-sampled size 4 short has no sub-sampled size of 4 or less.
  ExpectWindowChecks(BuildWith(64, {}, 0x0803),
                     {{{0, 0, 64, 4, 1, 1}, 1, -1, {}, 1}, {{0, 0, 64, 6, 1, 1}, 1, 1, {0, 0, 64, 6, 1, 1}, 1}});
}

TEST_F(Ev76c560, StrobeFlipAndMirrorAndTheWorkingModeReread) {
  CDevice* d = Build58({{0x0B, 0x12C0}});
  bool on = false;
  EXPECT_EQ(d->FlashEnableGet(&on), 1);
  EXPECT_TRUE(on);
  EXPECT_EQ(d->FlashEnableSet(false), 1);
  EXPECT_EQ(Held(0x0B), 0x1200);
  EXPECT_EQ(d->FlashEnableSet(true), 1);
  EXPECT_EQ(Held(0x0B), 0x1240);
  EXPECT_EQ(d->FlashInvertSet(true), 1);
  EXPECT_EQ(d->FlipSet(true), 1);
  EXPECT_EQ(d->MirrorSet(true), 1);
  EXPECT_EQ(Held(0x07), 0x40C0);
  EXPECT_EQ(d->Sensor().BayerModeEffective(), 3 ^ 2);

  // The camera changes its strobe control with the trigger mode.
  ZVCSim_SetSensorRegister(0, 0x0B, 0x0000);
  ZVCSim_JournalClear();
  ASSERT_EQ(d->Fpga_WriteRelateRegValue(0, 0x0001, nullptr), 1);
  EXPECT_EQ(SensorReads(), (std::vector<uint16_t>{0x0B}));
  EXPECT_EQ(d->FlashEnableGet(&on), 1);
  EXPECT_FALSE(on);
}

TEST_F(Ev76c560, RestoreResendsTheWritableRegistersInItsOrder) {
  CDevice* d = Build58();
  EXPECT_EQ(d->Sensor_RestoreRelatedRegValue(), -10);
  EXPECT_EQ(SensorWriteAddresses(), (std::vector<uint16_t>{0x04, 0x06, 0x07, 0x0E, 0x11, 0x0A, 0x36, 0x37, 0x0B, 0x1A,
                                                           0x12, 0x13, 0x14, 0x15, 0x76, 0x3A}));
  // Resending the oscillator does not work the clock out again.
  EXPECT_EQ(d->Capability().m_fClkPeriodMs, static_cast<float>(kPresetClkMs));
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xC3, 1, 1), 1);
  EXPECT_EQ(d->Sensor_RestoreRelatedRegValue(), -11);
}

}  // namespace
