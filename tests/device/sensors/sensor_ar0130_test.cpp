// The AR0130 and MT9M031 groups: initialisation, the exposure of coarse
// lines and fine clocks with its worked numbers, the frame length the
// sensor reports back, gains, windows and sub-sampling, the sensor's own
// auto exposure, and the restore.
#include <cmath>
#include <tuple>

#include "ZVCApi.h"
#include "common/device_peer.h"
#include "device/sensors/sensor_test_support.h"
#include "pipeline/auto/auto_exposure.h"
#include "sensors/sensor_group.h"

namespace {

using zvc::CapField;
using zvc::CDevice;

constexpr double kClkMs = 1.0 / 50600.0;  // 50.6 MHz: types 17, 18, 79, 80
constexpr uint16_t kLiveAe = 0x3164;

// Sensor registers of both groups in the order they are read.
const std::vector<uint16_t> kReadOrder = {0x3004, 0x3002, 0x3006, 0x3008, 0x300A, 0x300C, 0x3012, 0x3014,
                                          0x3032, 0x3040, 0x3046, 0x3056, 0x3058, 0x305A, 0x305C, 0x305E,
                                          0x30A6, 0x302A, 0x301E, 0x3064, 0x301A, 0x3100, 0x3102, 0x311C,
                                          0x311E, 0x3140, 0x3142, 0x3144, 0x3146, 0x30B0};

class Ar0130 : public SensorTest {
 protected:
  CDevice* Build17(const Registers& registers = {}) { return BuildAndClear(17, registers); }
};

TEST_F(Ar0130, InitialisationReadsEveryRegisterClearsTheTestBitAndSetsTheWindow) {
  const struct {
    int type;
    Registers writes;  // the test bit cleared; a monochrome camera flips
    zvc::SensorGeometry geometry;
  } cases[] = {
      {17, {{0x30B0, 0x0000}}, {0, 2, 320, 2, 1280, 960}},
      {18, {{0x30B0, 0x0000}, {0x3040, 0x8000}}, {0, 2, 320, 2, 1280, 960}},
      {62, {{0x30B0, 0x0000}}, {2, 4, 1, 1, 1280, 960}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    CDevice* d = BuildWith(c.type);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Initialisation(SensorReads(), kReadOrder.size()), kReadOrder);
    EXPECT_EQ(Initialisation(SensorWrites(), c.writes.size()), c.writes);
    const zvc::SensorGeometry& g = d->Sensor().Geometry();
    EXPECT_EQ((std::vector<int>{g.colOffset, g.rowOffset, g.minWidth, g.minHeight, g.maxWidth, g.maxHeight}),
              (std::vector<int>{c.geometry.colOffset, c.geometry.rowOffset, c.geometry.minWidth, c.geometry.minHeight,
                                c.geometry.maxWidth, c.geometry.maxHeight}));
    const zvc::FieldOfView& fov = d->FieldsOfView()[zvc::kCaptureFov];
    EXPECT_EQ(fov.nColStart, 0);
    EXPECT_EQ(fov.nRowStart, 0);
    EXPECT_EQ(fov.nWidth, 1280);
    EXPECT_EQ(fov.nHeight, 960);
    EXPECT_EQ(d->Sensor().ExposureMs(), d->Sensor().InitExposureMs());
  }
  EXPECT_NEAR(m_manager->GetDevice(0)->Sensor().InitExposureMs(), 307 * 1650 / 99000.0,
              1e-4);  // type 62 runs at 99 MHz
}

TEST_F(Ar0130, ExposureTimeGivesTheWorkedLinesAndReadsTheFrameLengthBack) {
  const struct {
    uint16_t fine;
    float ms;
    uint16_t lines;
  } cases[] = {
      {0, 10.0f, 307},      {0, 20.0f, 613},
      {100, 20.0f, 613},    {0, 5000.0f, 65535},  // beyond the register: the longest
      {0, INFINITY, 65535},                       // an infinite time too
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    CDevice* d = Build17({{0x3014, c.fine}, {0x3012, 100}});
    ZVCSim_SetSensorRegister(0, 0x300A, 1234);  // what the sensor now reports as its frame length
    EXPECT_EQ(d->ExposureTimeSet(c.ms), 1);
    EXPECT_EQ(SensorWrites(), (Registers{{0x3012, c.lines}}));
    EXPECT_EQ(SensorReads(), (std::vector<uint16_t>{0x300A}));
    float ms = 0;
    EXPECT_EQ(d->ExposureTimeGet(&ms), 1);
    EXPECT_NEAR(ms, (c.lines * 1650.0 + c.fine) * kClkMs, 1e-3);
    EXPECT_EQ(d->Sensor().ExposureMs(), c.ms);
  }
  CDevice* d = m_manager->GetDevice(0);
  // No time at all is refused; a negative time is the shortest exposure,
  // not the longest the register's count would wrap to.
  ZVCSim_JournalClear();
  EXPECT_EQ(d->ExposureTimeSet(NAN), -1);
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(d->Sensor().ExposureMs(), INFINITY);
  EXPECT_EQ(d->ExposureTimeSet(-1.0f), 1);
  EXPECT_EQ(Held(0x3012), 1);
  float min = 0, max = 0;
  EXPECT_EQ(d->ExposureTimeGetRange(&min, &max), 1);
  EXPECT_NEAR(min, 1650 * kClkMs, 1e-5);
  EXPECT_NEAR(max, 1650.0 * 65535 * kClkMs, 1e-1);
}

TEST_F(Ar0130, ExposureLinesAreLimitedAndAFailedReadBackIsTheAnswer) {
  CDevice* d = Build17();
  for (const auto& [asked, lines] : {std::pair<uint32_t, uint16_t>{0, 1}, {70000, 65535}, {500, 500}}) {
    EXPECT_EQ(d->ExposureLinesSet(asked), 1);
    EXPECT_EQ(Held(0x3012), lines) << asked;
    EXPECT_EQ(d->Sensor().ExposureMs(), d->Sensor().InitExposureMs());
  }
  // The register was written and is kept; the frame length could not be read.
  ASSERT_EQ(ZVCSim_FailRequest(0, 0xC2, 1), 1);
  EXPECT_NE(d->ExposureLinesSet(600), 1);
  EXPECT_EQ(Held(0x3012), 600);
  int32_t lines = 0;
  EXPECT_EQ(d->ExposureLinesGet(&lines), 1);
  EXPECT_EQ(lines, 600);
}

TEST_F(Ar0130, ColourGainsAreLimitedAndAMonochromeCameraHasOneGain) {
  CDevice* d = Build17();
  const struct {
    int32_t asked;
    uint16_t gain;
  } limits[] = {{0, 1}, {300, 255}, {-5, 1}, {65536 + 40, 255}, {77, 77}};  // held whole, not as 16 bits
  for (const auto& c : limits) {
    EXPECT_EQ(d->GainSetRed(c.asked), 1);
    EXPECT_EQ(Held(0x305A), c.gain) << c.asked;
  }
  ZVCSim_JournalClear();
  EXPECT_EQ(d->GainSetGreen(50), 1);
  EXPECT_EQ(d->GainSetBlue(60), 1);
  EXPECT_EQ(SensorWrites(), (Registers{{0x3056, 50}, {0x305C, 50}, {0x3058, 60}}));
  int32_t red = 0, green = 0, blue = 0, min = -1, max = -1;
  EXPECT_EQ(d->GainGetRed(&red), 1);
  EXPECT_EQ(d->GainGetGreen(&green), 1);
  EXPECT_EQ(d->GainGetBlue(&blue), 1);
  EXPECT_EQ((std::vector<int32_t>{red, green, blue}), (std::vector<int32_t>{77, 50, 60}));
  EXPECT_EQ(d->GainGetRange(&min, &max), 1);
  EXPECT_EQ(min, 1);
  EXPECT_EQ(max, 255);
  d = BuildAndClear(18);
  EXPECT_EQ(d->GainSetBlue(9), 1);
  EXPECT_EQ(SensorWrites(), (Registers{{0x305E, 9}, {0x305A, 9}, {0x3056, 9}, {0x305C, 9}, {0x3058, 9}}));
}

TEST_F(Ar0130, WindowsAreProgrammedAsStartAndEndAddresses) {
  const struct {
    int type, colMode, rowMode;
    Registers writes;
  } cases[] = {
      {17, 0, 0, {{0x3004, 100}, {0x3008, 739}, {0x3002, 52}, {0x3006, 531}}},
      // The binning register takes the row mode, then the column mode: the same one.
      {17, 1, 1, {{0x3004, 100}, {0x3008, 739}, {0x3002, 52}, {0x3006, 531}, {0x3032, 0x0002}}},
      {62, 0, 0, {{0x3004, 102}, {0x3008, 741}, {0x3002, 54}, {0x3006, 533}}},
      {62, 3, 3, {{0x3004, 102}, {0x3008, 741}, {0x3002, 54}, {0x3006, 533}, {0x30A6, 7}}},
      {62, 1, 1, {{0x3004, 102}, {0x3008, 741}, {0x3002, 54}, {0x3006, 533}, {0x3032, 0x0002}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.type << " modes " << c.colMode << "," << c.rowMode);
    CDevice* d = BuildAndClear(c.type);
    uint8_t changed = 7;
    EXPECT_EQ(d->Sensor_SetFieldOfView(100, 50, 640, 480, c.colMode, c.rowMode, &changed), 1);
    EXPECT_EQ(changed, 0);  // these sensors need no frame dropped
    EXPECT_EQ(SensorWrites(), c.writes);
    // The new last row makes the sensor report its frame length again.
    EXPECT_EQ(SensorReads(), (std::vector<uint16_t>{0x300A}));
    zvc::FieldOfView fov{};
    d->Sensor_GetFieldOfView(&fov);
    const int mode = c.type == 17 ? c.colMode : c.rowMode;
    EXPECT_EQ((std::vector<int>{fov.nColStart, fov.nRowStart, fov.nColSize, fov.nRowSize, fov.AmCol, fov.AmRow}),
              (std::vector<int>{100, 50, 640, 480, mode, mode}));
  }
  // MT9M031 goes back to full resolution; it has no skip by 3.
  CDevice* d = m_manager->GetDevice(0);
  EXPECT_EQ(d->Sensor_SetFieldOfView(100, 50, 640, 480, 0, 0, nullptr), 1);
  EXPECT_EQ(Held(0x3032) & 3, 0);
  EXPECT_EQ(Held(0x30A6), 1);
  EXPECT_EQ(d->Sensor_SetFieldOfView(100, 50, 640, 480, 2, 2, nullptr), -3);
}

TEST_F(Ar0130, CheckCutsSizesToTheModesAndRefusesOthers) {
  CDevice* d = Build17();
  zvc::DevicePeer::Cap(*d).Set(CapField::bmSkip2, 1);
  zvc::DevicePeer::Cap(*d).Set(CapField::bmSkip3, 0);
  const WindowCheck cases[] = {
      {{0, 0, 643, 481, 0, 0}, 1, 1, {0, 0, 640, 482, 0, 0}, 1},
      {{0, 0, 643, 481, 1, 1}, 1, 1, {0, 0, 640, 480, 1, 1}, 1},
      {{1000, 900, 643, 480, 0, 0}, 1, 1, {640, 480, 640, 480, 0, 0}, 1},  // moved back onto the sensor
      {{-5, 0, 10, 1, 0, 0}, 1, 1, {0, 0, 320, 2, 0, 0}, 1},               // the smallest window
      {{0, 0, 640, 480, 2, 2}, 1, -3, {0, 0, 640, 480, 2, 2}, 1},          // skip 3 without its capability
      {{0, 0, 640, 480, 5, 0}, 1, -1, {0, 0, 640, 480, 5, 0}, 1},
      {{0, 0, 640, 480, 0, 5}, 1, -1, {0, 0, 640, 480, 0, 5}, 1},
      {{0, 0, 640, 480, 0, 0}, 0, 1, {0, 0, 640, 480, 0, 0}, 1},  // no frames mean one
      // Frames of one read: counted at the delivered size.
      {{0, 0, 1280, 960, 1, 1}, 500, 1, {0, 0, 1280, 960, 1, 1}, 0x1000000 / (640 * 480)},
  };
  for (const WindowCheck& c : cases) ExpectWindowChecks(d, {c});
  // A move alone changes the window for these sensors.
  zvc::FieldOfView a{}, b{};
  b.nColStart = 8;
  EXPECT_TRUE(d->Sensor_IsFieldOfViewChanged(&a, &b));
}

TEST_F(Ar0130, OneModeBinsOrSkipsBothDirections) {
  // The sensor bins or skips rows and columns alike: modes that differ are
  // refused by the check and the setter, and nothing reaches the camera.
  const struct {
    int type, colMode, rowMode;
  } cases[] = {{17, 1, 0}, {17, 0, 1}, {62, 1, 0}, {62, 0, 1}, {62, 0, 3}, {62, 4, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.type << " modes " << c.colMode << "," << c.rowMode);
    CDevice* d = BuildAndClear(c.type);
    int32_t v[6] = {0, 0, 640, 480, c.colMode, c.rowMode};
    uint16_t frames = 1;
    EXPECT_EQ(d->Sensor_CheckFieldOfView(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &frames), -1);
    EXPECT_EQ(d->CaptureSetFieldOfView(0, 0, 640, 480, c.colMode, c.rowMode, 1), -1);
    EXPECT_EQ(d->Sensor_SetFieldOfView(0, 0, 640, 480, c.colMode, c.rowMode, nullptr), -1);
    EXPECT_TRUE(SensorWrites().empty());
    // One mode for both: the camera delivers the frame the record sizes.
    ASSERT_EQ(d->CaptureSetFieldOfView(0, 0, 640, 480, 1, 1, 1), 1);
    ExpectRawCapture(d, 320, 240);
  }
}

TEST_F(Ar0130, SensorAutoExposureLocksTheManualExposureAndHandsItBack) {
  CDevice* d = Build17({{0x3142, 0xFC32}});  // bits above the window's are not part of it
  auto* group = zvc::SensorGroupOf(17);
  int32_t region[4] = {};
  EXPECT_EQ(group->AEGetRegion(d->Sensor(), &region[0], &region[1], &region[2], &region[3]), 1);
  EXPECT_EQ((std::vector<int32_t>(region, region + 4)), (std::vector<int32_t>{0, 50, 1280, 960}));

  EXPECT_EQ(d->AECSetEnable(true), 1);
  EXPECT_TRUE(d->Sensor().AEHardware());
  EXPECT_EQ(Held(0x3100), 1);
  ZVCSim_JournalClear();
  EXPECT_EQ(d->ExposureLinesSet(100), -6);
  EXPECT_EQ(d->ExposureTimeSet(3.0f), -6);
  EXPECT_EQ(d->Sensor().ExposureMs(), 3.0f);  // kept, as for every time asked
  EXPECT_TRUE(SensorWrites().empty());
  // The getters report the sensor's live choice.
  ZVCSim_SetSensorRegister(0, kLiveAe, 700);
  int32_t lines = 0;
  float ms = 0;
  uint16_t current = 0;
  EXPECT_EQ(d->ExposureLinesGet(&lines), 1);
  EXPECT_EQ(lines, 700);
  EXPECT_EQ(d->ExposureTimeGet(&ms), 1);
  EXPECT_NEAR(ms, 700 * 1650 * kClkMs, 1e-3);
  EXPECT_EQ(d->AECGetCur(&current), 1);
  EXPECT_EQ(current, 700);
  // Switched off: the exposure it reached stays.
  EXPECT_EQ(d->AECSetEnable(false), 1);
  EXPECT_EQ(Held(0x3100), 0);
  EXPECT_EQ(Held(0x3012), 700);
  EXPECT_NEAR(d->Sensor().InitExposureMs(), 700 * 1650 * kClkMs, 1e-3);
  bool on = true;
  EXPECT_EQ(d->AECGetEnable(&on), 1);
  EXPECT_FALSE(on);

  ZVCSim_JournalClear();
  EXPECT_EQ(d->AECSetRange(10, 900), 1);
  EXPECT_EQ(d->AECSetTarget(90), 1);
  EXPECT_EQ(d->AECSetTarget(5000), -1);  // does not fit the register as target x 16
  EXPECT_EQ(group->AESetRegion(d->Sensor(), 101, 51, 201, 151), 1);
  EXPECT_EQ(group->AESetRegion(d->Sensor(), -1, 51, 201, 151), -1);
  EXPECT_EQ(
      SensorWrites(),
      (Registers{
          {0x311E, 10}, {0x311C, 900}, {0x3102, 1440}, {0x3140, 100}, {0x3142, 50}, {0x3144, 200}, {0x3146, 150}}));
  uint16_t min = 0, max = 0;
  EXPECT_EQ(d->AECGetRange(&min, &max), 1);
  EXPECT_EQ(min, 10);
  EXPECT_EQ(max, 900);
  EXPECT_EQ(group->AEGetRegion(d->Sensor(), &region[0], &region[1], &region[2], &region[3]), 1);
  EXPECT_EQ((std::vector<int32_t>(region, region + 4)), (std::vector<int32_t>{100, 50, 200, 150}));
}

TEST_F(Ar0130, WithoutTheAutoExposureBitsItsOperationsAreRefused) {
  CDevice* d = Build17({{0x3064, 0x0040}, {0x3100, 1}});
  ZVCSim_JournalClear();
  bool on = false;
  uint16_t a = 0, b = 0;
  EXPECT_EQ(d->AECSetEnable(true), -3);
  EXPECT_FALSE(d->Sensor().AEHardware());
  EXPECT_EQ(d->AECGetEnable(&on), -3);
  EXPECT_EQ(d->AECSetRange(1, 2), -3);
  EXPECT_EQ(d->AECGetRange(&a, &b), -3);
  EXPECT_EQ(d->AECGetCur(&a), -3);
  EXPECT_EQ(d->AECSetTarget(1), -3);
  EXPECT_TRUE(Requests().empty());
  // Its control bit alone does not lock the manual exposure.
  EXPECT_EQ(d->ExposureLinesSet(321), 1);
  EXPECT_EQ(Held(0x3012), 321);
}

// The software AE of a camera whose sensor has an AE control of its own
// starts from the sensor's target (0x3102 holds target x 16) and takes no
// target the sensor refused; without the AE bits it keeps its own rules.
TEST_F(Ar0130, TheSoftwareAeStartsFromTheSensorsTargetAndKeepsItsRefusals) {
  const struct {
    int type;
    bool aeBits;
    int startTarget, setAnswer, afterTarget;
  } cases[] = {
      {17, true, 0x0500 / 16, -3, 90},  // 5000 does not fit the register
      {62, true, 0x0500 / 16, -3, 90},
      {17, false, 128, 1, 255},  // the software's own target, clamped
      {62, false, 128, 1, 255},
  };
  for (const auto& c : cases) {
    Registers registers;
    if (!c.aeBits) registers.push_back({0x3064, 0x0040});
    CDevice* d = BuildAndClear(c.type, registers);
    zvc::AutoExposure& ae = d->Auto().Exposure();
    int target = -1;
    ae.AEGetStatusEx(nullptr, nullptr, &target);
    EXPECT_EQ(target, c.startTarget) << c.type << " " << c.aeBits;
    if (c.aeBits) {
      EXPECT_EQ(ae.AESetTarget(90), 1);
      EXPECT_EQ(Held(0x3102), 90 * 16);
    } else {
      ae.AESetTarget(90);
    }
    EXPECT_EQ(ae.AESetTarget(5000), c.setAnswer) << c.type << " " << c.aeBits;
    ae.AEGetStatusEx(nullptr, nullptr, &target);
    EXPECT_EQ(target, c.afterTarget) << c.type << " " << c.aeBits;
  }
}

TEST_F(Ar0130, StrobeFlipAndMirrorBitsKeepThePattern) {
  CDevice* d = Build17();
  EXPECT_EQ(d->FlashEnableSet(true), 1);
  EXPECT_EQ(d->FlashInvertSet(true), 1);
  EXPECT_EQ(Held(0x3046), 0x0180);
  EXPECT_EQ(d->FlashEnableSet(false), 1);
  bool on = true;
  EXPECT_EQ(d->FlashEnableGet(&on), 1);
  EXPECT_FALSE(on);
  EXPECT_EQ(d->FlashInvertGet(&on), 1);
  EXPECT_TRUE(on);
  EXPECT_EQ(d->FlipSet(true), 1);
  EXPECT_EQ(d->MirrorSet(true), 1);
  EXPECT_EQ(Held(0x3040), 0xC000);
  EXPECT_EQ(d->Sensor().BayerModeEffective(), d->Sensor().BayerMode());  // the sensor keeps its pattern
}

TEST_F(Ar0130, OnlyMt9m031ReportsBinning) {
  for (const auto& [type, ret, value] : {std::tuple<int, int, int>{62, 1, 1}, {17, -3, 0}}) {
    SCOPED_TRACE(type);
    CDevice* d = BuildWith(type);
    int32_t on = -1, min = -1, max = -1;
    EXPECT_EQ(d->GetParam(ZVC_BIN, &on), ret);
    EXPECT_EQ(on, value);
    EXPECT_EQ(d->GetParamRange(ZVC_BIN, &min, &max), -3);
    EXPECT_EQ(d->SetParam(ZVC_BIN, 1), -3);
  }
}

TEST_F(Ar0130, RestoreSendsTheCacheInItsOwnOrderWithoutTheFrameLength) {
  CDevice* d = Build17();
  ZVCSim_JournalClear();
  EXPECT_EQ(d->Sensor_RestoreRelatedRegValue(), -10);
  std::vector<uint16_t> order;
  for (const auto& w : SensorWrites()) order.push_back(w.first);
  EXPECT_EQ(order,
            (std::vector<uint16_t>{0x301A, 0x302A, 0x301E, 0x3064, 0x3004, 0x3002, 0x3006, 0x3008, 0x300C, 0x3012,
                                   0x3014, 0x3032, 0x3040, 0x3046, 0x305E, 0x305A, 0x3056, 0x305C, 0x3058, 0x30A6,
                                   0x3100, 0x3102, 0x311C, 0x311E, 0x3140, 0x3142, 0x3144, 0x3146, 0x30B0}));
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xC3, 1, 1), 1);
  EXPECT_EQ(d->Sensor_RestoreRelatedRegValue(), -11);
}

}  // namespace
