// The CMOS4608 family: geometry by device type, the exposure with the line
// length the sensor reports, windows and skip registers, gains, the strobe
// that is always on, the working-mode re-read and the restore.
#include <cmath>

#include "common/device_peer.h"
#include "device/sensors/sensor_test_support.h"

namespace {

using zvc::CapField;
using zvc::CDevice;

constexpr double kClk55 = 1.0 / 120000.0;  // type 55 runs at 120 MHz
constexpr uint16_t kLineLength = 0x300C, kCoarse = 0x3012, kReadMode = 0x3040;

class Cmos4608 : public SensorTest {};

TEST_F(Cmos4608, GeometryByTypeAndTheInitialisationJournal) {
  const struct {
    int type;
    std::vector<int> geometry;
  } cases[] = {
      {13, {0, 8, 1, 8, 3488, 2616}}, {43, {0, 8, 1, 8, 3488, 2616}},  {14, {8, 8, 1, 1, 3856, 2764}},
      {75, {8, 8, 1, 1, 3856, 2764}}, {27, {8, 32, 1, 1, 4608, 3288}}, {55, {8, 32, 1, 1, 4608, 3288}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    CDevice* d = BuildWith(c.type, {{kReadMode, 0xC041}});  // powers on mirrored and flipped
    const zvc::SensorGeometry& g = d->Sensor().Geometry();
    EXPECT_EQ((std::vector<int>{g.colOffset, g.rowOffset, g.minWidth, g.minHeight, g.maxWidth, g.maxHeight}),
              c.geometry);
    const std::vector<uint16_t> reads = {0x3004, 0x3002, 0x3008, 0x3006, 0x30A2, 0x30A6, 0x300C, 0x3012, 0x3014,
                                         0x302C, 0x302E, 0x302A, 0x3030, 0x3040, 0x315E, 0x301A, 0x3046, kLineLength};
    EXPECT_EQ(Initialisation(SensorReads(), reads.size()), reads);
    EXPECT_EQ(Initialisation(SensorWrites(), 1), (Registers{{kReadMode, 0x8041}}));  // the mirror off; the flip stays
    const zvc::FieldOfView& fov = d->FieldsOfView()[zvc::kCaptureFov];
    EXPECT_EQ((std::vector<int>{fov.nColStart, fov.nRowStart, fov.nWidth, fov.nHeight}),
              (std::vector<int>{0, 0, c.geometry[4], c.geometry[5]}));
  }
  // Types 15 and 16 belong to the family, which refuses them.
  for (int type : {15, 16}) {
    CDevice* d = BuildAndClear(type);
    EXPECT_EQ(d->Sensor_Init(), -3) << type;
    EXPECT_TRUE(Requests().empty());
  }
}

TEST_F(Cmos4608, ExposureUsesTheCachedLineLengthForLinesAndTheLiveOneForTimes) {
  const struct {
    float ms;
    uint16_t lines;
  } cases[] = {{10.0f, 343}, {20.0f, 686}, {2500.0f, 0xFFFF}, {INFINITY, 0xFFFF}, {0.001f, 1}};
  CDevice* d = BuildAndClear(55, {{kCoarse, 100}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(d->ExposureTimeSet(c.ms), 1);
    EXPECT_EQ(Held(kCoarse), c.lines);
    EXPECT_NEAR(d->Sensor().InitExposureMs(), c.lines * 3500 * kClk55, 1e-3);
    EXPECT_EQ(d->Sensor().ExposureMs(), c.ms);
  }
  // A negative time is the shortest exposure, not the longest count it would wrap to.
  ASSERT_EQ(d->ExposureLinesSet(343), 1);
  EXPECT_EQ(d->ExposureTimeSet(-1.0f), 1);
  EXPECT_EQ(Held(kCoarse), 1);
  for (const auto& [asked, lines] : {std::pair<uint32_t, uint16_t>{70000, 0xFFFF}, {0, 1}, {343, 343}}) {
    EXPECT_EQ(d->ExposureLinesSet(asked), 1);
    EXPECT_EQ(Held(kCoarse), lines) << asked;
  }
  // The sensor changed its line length without the library asking.
  ZVCSim_SetSensorRegister(0, kLineLength, 4000);
  EXPECT_NEAR(d->ExposureLinesToTime(343), 343 * 4000 * kClk55, 1e-3);
  EXPECT_EQ(d->ExposureTimeToLines(10.0f), 343u);
  float min = 0, max = 0;
  EXPECT_EQ(d->ExposureTimeGetRange(&min, &max), 1);
  EXPECT_NEAR(min, 4000 * kClk55, 1e-5);
  EXPECT_NEAR(max, 4000.0 * 0xFFFF * kClk55, 1e-1);
  // Without a line length the conversion has no answer, and the range says why.
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xC2, 1, 2), 1);
  EXPECT_EQ(d->ExposureLinesToTime(343), 0.0f);
  EXPECT_EQ(d->ExposureTimeGetRange(&min, &max), -8);
}

TEST_F(Cmos4608, WindowAddressesSkipRegistersAndTheExposureKept) {
  CDevice* d = BuildAndClear(27);
  zvc::DevicePeer::Cap(*d).Set(CapField::bmSkip2, 1);
  zvc::DevicePeer::Cap(*d).Set(CapField::bmSkip4, 1);
  ASSERT_EQ(d->ExposureTimeSet(10.0f), 1);
  ZVCSim_SetSensorRegister(0, kLineLength, 7000);  // what the sensor reports for the new window
  ZVCSim_JournalClear();
  uint8_t changed = 7;
  EXPECT_EQ(d->Sensor_SetFieldOfView(100, 50, 1000, 800, 3, 1, &changed), 1);
  EXPECT_EQ(changed, 0);
  const Registers writes = SensorWrites();
  ASSERT_GE(writes.size(), 8u);
  EXPECT_EQ(Registers(writes.begin(), writes.begin() + 8), (Registers{{0x3004, 108},
                                                                      {0x3008, 1107},
                                                                      {0x3002, 82},
                                                                      {0x3006, 881},
                                                                      {0x30A6, 3},
                                                                      {kReadMode, 0x0043},
                                                                      {0x30A2, 7},
                                                                      {kReadMode, 0x01C3}}));
  // The line length was read back and the time asked for programmed in lines of it.
  EXPECT_EQ(Held(kCoarse), 137);  // 10 ms in lines of 7000 clocks at 96 MHz
  EXPECT_EQ(d->Sensor().ExposureMs(), 10.0f);
  zvc::FieldOfView fov{};
  d->Sensor_GetFieldOfView(&fov);
  EXPECT_EQ((std::vector<int>{fov.nColStart, fov.nRowStart, fov.nColSize, fov.nRowSize, fov.AmCol, fov.AmRow}),
            (std::vector<int>{100, 50, 1000, 800, 3, 1}));
  EXPECT_EQ(d->Sensor_SetFieldOfView(100, 50, 1000, 800, 2, 0, nullptr), -3);

  // A time below one line is re-programmed as one line, never as the longest.
  ASSERT_EQ(d->ExposureTimeSet(0.001f), 1);
  ZVCSim_SetSensorRegister(0, kLineLength, 6000);
  EXPECT_EQ(d->Sensor_SetFieldOfView(100, 50, 2000, 800, 0, 0, nullptr), 1);
  EXPECT_EQ(Held(kCoarse), 1);
  zvc::FieldOfView moved = fov;
  moved.nColStart += 8;
  EXPECT_TRUE(d->Sensor_IsFieldOfViewChanged(&moved, &fov));
}

TEST_F(Cmos4608, CheckEvensTheRowStartAndCutsSizesToTheModes) {
  CDevice* d = BuildAndClear(27);
  zvc::DevicePeer::Cap(*d).Set(CapField::bmSkip2, 1);
  zvc::DevicePeer::Cap(*d).Set(CapField::bmSkip3, 0);
  const WindowCheck cases[] = {
      {{101, 51, 643, 481, 0, 0}, 1, 1, {101, 50, 640, 482, 0, 0}, 1},
      {{0, 0, 650, 481, 1, 1}, 1, 1, {0, 0, 648, 480, 1, 1}, 1},
      {{5000, 5000, 9000, 9000, 0, 0}, 1, 1, {0, 0, 4608, 3288, 0, 0}, 1},
      {{0, 0, 640, 480, 0, 2}, 1, -3, {0, 0, 640, 480, 0, 2}, 1},
      {{0, 0, 640, 480, 5, 0}, 1, -1, {0, 0, 640, 480, 5, 0}, 1},
  };
  for (const WindowCheck& c : cases) ExpectWindowChecks(d, {c});
  // A full 16-bit frame fills the frame buffer: one frame a read, never none.
  zvc::DevicePeer::FpgaShadow(*d).WorkingMode |= 0x0010;
  ExpectWindowChecks(d, {{{0, 0, 4608, 3288, 0, 0}, 5, 1, {0, 0, 4608, 3288, 0, 0}, 1}});
}

TEST_F(Cmos4608, GainsStrobeAndTheWorkingModeReread) {
  CDevice* d = BuildAndClear(55);
  EXPECT_EQ(d->GainSetRed(300), 1);
  EXPECT_EQ(d->GainSetBlue(0), 1);
  EXPECT_EQ(d->GainSetBlue(-1), -1);
  ZVCSim_JournalClear();
  EXPECT_EQ(d->GainSetGreen(100), 1);
  EXPECT_EQ(SensorWrites(), (Registers{{0x302A, 100}, {0x3030, 100}}));
  int32_t red = 0, green = 0, blue = -1, min = -1, max = -1;
  EXPECT_EQ(d->GainGetRed(&red), 1);
  EXPECT_EQ(d->GainGetGreen(&green), 1);
  EXPECT_EQ(d->GainGetBlue(&blue), 1);
  EXPECT_EQ((std::vector<int32_t>{red, green, blue}), (std::vector<int32_t>{194, 100, 0}));
  EXPECT_EQ(d->GainGetRange(&min, &max), 1);
  EXPECT_EQ((std::vector<int32_t>{min, max}), (std::vector<int32_t>{0, 194}));

  ZVCSim_JournalClear();
  EXPECT_EQ(d->FlashEnableSet(false), 1);  // the strobe is always on
  EXPECT_TRUE(Requests().empty());
  bool on = false;
  EXPECT_EQ(d->FlashEnableGet(&on), 1);
  EXPECT_TRUE(on);
  EXPECT_EQ(d->FlashInvertSet(true), 1);
  EXPECT_EQ(SensorWrites(), (Registers{{0x3046, 0x0080}, {0x315E, 0x0000}}));
  EXPECT_EQ(d->FlashInvertGet(&on), 1);
  EXPECT_TRUE(on);

  ZVCSim_SetSensorRegister(0, 0x301A, 0x5555);
  ZVCSim_JournalClear();
  ASSERT_EQ(d->Fpga_WriteRelateRegValue(0, 0x0001, nullptr), 1);
  EXPECT_EQ(SensorReads(), (std::vector<uint16_t>{0x301A}));
  // The restore leaves the fine exposure, the line length and 0x301A out.
  ZVCSim_JournalClear();
  EXPECT_EQ(d->Sensor_RestoreRelatedRegValue(), -10);
  EXPECT_EQ(SensorWrites(), (Registers{{0x3004, 8},
                                       {0x3008, 4615},
                                       {0x3002, 32},
                                       {0x3006, 3319},
                                       {0x30A2, 1},
                                       {0x30A6, 1},
                                       {kCoarse, 343},
                                       {0x302C, 194},
                                       {0x302E, 0},
                                       {0x302A, 100},
                                       {0x3030, 100},
                                       {kReadMode, 0x0041},
                                       {0x315E, 0x0000},
                                       {0x3046, 0x0080}}));
}

}  // namespace
