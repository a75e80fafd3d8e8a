// What the IMX250, IMX265, IMX287, IMX290, IMX183, IMX226 and CMOS3096
// groups share: the exposure the library reports is the one the camera's
// registers program, bad exposure times change nothing, gains stay in
// their range and negative ones are refused, a refused write keeps the cache, only the FPGA-timed sensors
// change with the trigger mode; a recovery brings the camera back to the
// programmed state in each group's restore order; and a uniform colour
// keeps its colour through every colour camera of these groups.
#include <cmath>
#include <limits>
#include <string>

#include "ZVCApi.h"
#include "device/sensors/sensor_test_support.h"

namespace {

using zvc::CDevice;

struct Camera2 {
  int type, firmware, fpga;
  bool timedByFpga;  // the shutter step re-times the exposure after a trigger-mode change
  bool frameSplit;   // an IMX174-style sensor: an endless or huge time is its longest exposure
};

// One camera of every kind: older and newer firmware and FPGA where the
// group has both (FPGA 9 is the one of types 121 and 131 that can take the
// exposure lines).
constexpr Camera2 kCameras[] = {
    {94, 0x0818, 0x1803, false, true},  {104, 0x0818, 0x0818, false, true},  {119, 0x0818, 0x1803, false, true},
    {113, 0x0818, 0x1803, false, true}, {115, 0x0818, 0x1803, false, false}, {102, 0x0818, 0x0818, false, false},
    {102, 0x1414, 0x1400, true, false}, {123, 0x0818, 0x1400, true, false},  {96, 0x0818, 0x0818, false, false},
    {88, 0x0818, 0x1803, false, false}, {121, 0x0818, 0x0900, false, false}, {131, 0x0818, 0x0900, false, false},
};

class SensorGroups2 : public SensorTest {
 protected:
  CDevice* Build(const Camera2& c) {
    TearDown();
    SetUp();
    return BuildWith(c.type, {}, c.firmware, c.fpga);
  }
  static double CameraExposureMs(const CDevice* d) { return ProgrammedExposure(d).ms; }
  static double LineMs(CDevice* d) { return d->ExposureLinesToTime(1); }
};

TEST_F(SensorGroups2, ReportedExposureIsTheProgrammedOneAndBadTimesChangeNothing) {
  for (const Camera2& c : kCameras) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " fw " << std::hex << c.firmware);
    CDevice* d = Build(c);
    float ms = 0;
    ASSERT_EQ(d->ExposureTimeGet(&ms), 1);
    EXPECT_NEAR(ms, CameraExposureMs(d), 1e-4 * ms);

    ASSERT_EQ(d->ExposureTimeSet(7.5f), 1);
    ASSERT_EQ(d->ExposureTimeGet(&ms), 1);
    EXPECT_LE(std::fabs(ms - 7.5), LineMs(d) / 2 + 1e-4);
    EXPECT_NEAR(ms, CameraExposureMs(d), 1e-4 * ms);

    // No number: refused everywhere. No end, or more lines than any register
    // holds: the frame-split sensors take their longest exposure, the others
    // refuse it.
    ZVCSim_JournalClear();
    EXPECT_EQ(d->ExposureTimeSet(std::numeric_limits<float>::quiet_NaN()), -1);
    int32_t min = 0, max = 0, lines = 0;
    ASSERT_EQ(d->ExposureLinesGetRange(&min, &max), 1);
    for (float huge : {std::numeric_limits<float>::infinity(), 1e30f}) {
      if (c.frameSplit) {
        EXPECT_EQ(d->ExposureTimeSet(huge), 1) << huge;
        ASSERT_EQ(d->ExposureLinesGet(&lines), 1);
        EXPECT_EQ(lines, max) << huge;
      } else {
        EXPECT_EQ(d->ExposureTimeSet(huge), -1) << huge;
        EXPECT_TRUE(Requests().empty());
        EXPECT_FLOAT_EQ(d->Sensor().ExposureMs(), 7.5f);
      }
    }

    // A negative time is the shortest exposure.
    EXPECT_EQ(d->ExposureTimeSet(-3.0f), 1);
    ASSERT_EQ(d->ExposureLinesGet(&lines), 1);
    EXPECT_EQ(lines, min);

    // The parameter interface reads the same exposure, rounded.
    EXPECT_EQ(d->SetParam(ZVC_EXPOSURE, 10), 1);
    int32_t value = 0;
    EXPECT_EQ(d->GetParam(ZVC_EXPOSURE, &value), 1);
    EXPECT_EQ(value, 10);
    EXPECT_EQ(d->GetParam(ZVC_EXPOSURE_LINES, &value), 1);
    EXPECT_NEAR(value * LineMs(d), 10.0, LineMs(d));
  }
}

TEST_F(SensorGroups2, WithoutTheFpgasExposureRegisterAnExposureIsRefusedBeforeAnythingIsSent) {
  // These cameras time their exposure in the FPGA, and FPGA 24 gives them
  // no exposure-lines register: every exposure setter answers -3, sends
  // nothing and leaves the exposure, asked and reported, as it was.
  const Camera2 cameras[] = {
      {97, 0x1400, 0x1803, true, false}, {121, 0x0818, 0x1803, false, false}, {131, 0x0818, 0x1803, false, false}};
  for (const Camera2& c : cameras) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type);
    CDevice* d = Build(c);
    ASSERT_FALSE(d->Capability().Has(zvc::CapField::bmExposureLine));
    const float asked = d->Sensor().ExposureMs(), reported = d->Sensor().InitExposureMs();
    const double camera = CameraExposureMs(d);
    ZVCSim_JournalClear();
    EXPECT_EQ(d->ExposureTimeSet(asked * 2 + 1), -3);
    EXPECT_EQ(d->ExposureLinesSet(100), -3);
    EXPECT_EQ(d->AEExposureLinesSet(200), -3);
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(d->Sensor().ExposureMs(), asked);
    float ms = 0;
    ASSERT_EQ(d->ExposureTimeGet(&ms), 1);
    EXPECT_EQ(ms, reported);
    EXPECT_EQ(CameraExposureMs(d), camera);
    EXPECT_NEAR(ms, camera, 1e-4 * ms);
  }
}

TEST_F(SensorGroups2, GainsStayInRangeAndARefusedWriteKeepsTheCache) {
  for (const Camera2& c : kCameras) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type);
    CDevice* d = Build(c);
    int32_t min = -1, max = -1, gain = -1;
    ASSERT_EQ(d->GetParamRange(ZVC_RED, &min, &max), 1);
    EXPECT_EQ(min, 0);
    for (int32_t asked : {max + 1, 0x10000 + 2, std::numeric_limits<int32_t>::max()}) {
      EXPECT_EQ(d->GainSetRed(asked), 1) << asked;
      EXPECT_EQ(d->GainGetRed(&gain), 1);
      EXPECT_EQ(gain, max) << asked;
    }
    ZVCSim_JournalClear();
    for (int32_t asked : {-1, std::numeric_limits<int32_t>::min()}) {  // no gain: refused, nothing sent
      EXPECT_EQ(d->GainSetRed(asked), -1) << asked;
    }
    EXPECT_TRUE(Requests().empty());
    ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xC3, 1, 1), 1);
    EXPECT_EQ(d->GainSetGreen(5), -8);
    EXPECT_EQ(d->GainGetBlue(&gain), 1);
    EXPECT_EQ(gain, max);
    ZVCSim_JournalClear();
    EXPECT_EQ(d->GainSetGreen(5), 1);  // sent again: the cache kept the old value
    EXPECT_FALSE(SensorWrites().empty());
    EXPECT_EQ(d->GainGetBlue(&gain), 1);
    EXPECT_EQ(gain, 5);
  }
}

TEST_F(SensorGroups2, OnlyFpgaTimedSensorsChangeWithTheTriggerMode) {
  for (const Camera2& c : kCameras) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " fw " << std::hex << c.firmware);
    CDevice* d = Build(c);
    ASSERT_EQ(d->ExposureLinesSet(500), 1);
    ZVCSim_JournalClear();
    ASSERT_EQ(d->Trigger().TriggerModeSet(1), 1);
    EXPECT_EQ(SensorWrites().empty(), !c.timedByFpga);
    // Whatever changed, the exposure reported is the one programmed.
    float ms = 0;
    ASSERT_EQ(d->ExposureTimeGet(&ms), 1);
    EXPECT_NEAR(ms, CameraExposureMs(d), 1e-4 * ms);
    EXPECT_NEAR(ms, 500 * LineMs(d), 1e-4 * ms);
  }
}

TEST_F(SensorGroups2, RecoveryRestoresTheCacheInEachGroupsOrder) {
  const std::vector<uint16_t> imx250 = {0x214, 0x215, 0x210, 0x211, 0x212, 0x28D, 0x28E, 0x28F, 0x290, 0x291, 0x404,
                                        0x405, 0x454, 0x455, 0x510, 0x511, 0x512, 0x513, 0x514, 0x515, 0x516, 0x517,
                                        0x226, 0x229, 0x26D, 0x270, 0x271, 0x272, 0x274, 0x275, 0x276, 0x20E};
  const std::vector<uint16_t> cmosTail = {0x39C, 0x39D, 0x39E, 0x39F, 0x3A0, 0x3A1, 0x3A2,
                                          0x3A3, 0x20F, 0x215, 0x216, 0x20E, 0x210, 0x20D};
  auto cmos = [&](std::vector<uint16_t> exposure) {
    std::vector<uint16_t> order = {0x21F, 0x220, 0x22C, 0x22D, 0x22E, 0x22F, 0x230};  // no gain-range flag
    order.insert(order.end(), exposure.begin(), exposure.end());
    order.insert(order.end(), cmosTail.begin(), cmosTail.end());
    return order;
  };
  const struct {
    Camera2 camera;
    std::vector<uint16_t> order;
    uint16_t gainTop;  // 0x405 as restored after the camera started with 0xF1 there
  } cases[] = {
      {kCameras[0], imx250, 0x01},  // IMX250: gain top register with its kept bit only
      {kCameras[2], imx250, 0xF1},  // IMX265: whole
      {kCameras[3], imx250, 0x01},  // IMX287: the IMX250's restore
      {kCameras[4],
       {0x21C, 0x21D, 0x218, 0x219, 0x21A, 0x220, 0x221, 0x222, 0x214, 0x20A, 0x20B, 0x23A, 0x240,
        0x241, 0x23C, 0x23D, 0x242, 0x243, 0x23E, 0x23F, 0x618, 0x619, 0x672, 0x673, 0x207},
       0},
      {kCameras[6],
       {0x08, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x09, 0x0A, 0x11, 0x1A, 0x45, 0x04, 0x05, 0x06, 0x07, 0x08},
       0},  // the shutter register first and last
      {kCameras[8],
       {0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x09, 0x0A, 0x11, 0x12, 0x1A, 0x45, 0x08, 0x05, 0xB6, 0x04},
       0},
      {kCameras[9], cmos({0x234, 0x235, 0x236, 0x241, 0x242}), 0},
      {kCameras[10], cmos({0x237, 0x238}), 0},
  };
  std::vector<uint8_t> frame(4096);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.camera.type);
    TearDown();
    SetUp();
    CDevice* d = BuildWith(c.camera.type, {{0x405, 0xF1}}, c.camera.firmware, c.camera.fpga);
    ASSERT_EQ(d->ExposureTimeSet(7.5f), 1);
    // The camera comes back with its power-on registers and is found again.
    ASSERT_EQ(ZVCSim_UnplugCamera(0), 1);
    ASSERT_EQ(ZVCSim_PlugCamera(0, c.camera.type, 17, c.camera.firmware, c.camera.fpga), 1);
    ZVCSim_JournalClear();
    ASSERT_EQ(d->CatchOneFrame(frame.data(), static_cast<uint32_t>(frame.size())), -10);
    std::vector<uint16_t> order;
    for (const auto& [address, value] : SensorWrites()) {
      order.push_back(address);
      if (address == 0x405 && c.gainTop != 0) {
        EXPECT_EQ(value, c.gainTop);
      }
    }
    EXPECT_EQ(order, c.order);
    float ms = 0;
    ASSERT_EQ(d->ExposureTimeGet(&ms), 1);
    EXPECT_NEAR(ms, CameraExposureMs(d), 1e-4 * ms);
  }
}

TEST_F(SensorGroups2, UniformColourKeepsItsColourOnEveryColourType) {
  constexpr int r = 200, g = 120, b = 40;
  struct Colour {
    Camera2 camera;
    int width, height, mode;  // the window asked for
  };
  const Colour cases[] = {
      {kCameras[0], 384, 320, 0},
      {kCameras[1], 384, 320, 0},
      {kCameras[2], 384, 320, 0},
      {kCameras[3], 384, 320, 0},
      {kCameras[4], 384, 320, 0},
      {{102, 0x0818, 0x1400, false, false}, 384, 320, 0},
      {kCameras[8], 4152, 2160, 1} /* the smallest format: 2076 x 1080 */,
      {kCameras[9], 384, 320, 0},
      {kCameras[11], 384, 320, 0},
  };
  for (const Colour& c : cases) {
    CDevice* d = Build(c.camera);
    ASSERT_EQ(d->CaptureSetFieldOfView(0, 0, c.width, c.height, c.mode, c.mode, 1), 1) << c.camera.type;
    ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_UNIFORM, r << 16 | g << 8 | b), 1);
    int32_t width = 0, height = 0;
    d->CaptureGetSize(&width, &height, nullptr);
    const int bytes = d->Capture().GetBitCount() / 8;
    std::vector<uint8_t> image(static_cast<size_t>(width) * height * bytes);
    for (int flags = 0; flags < 4; ++flags) {
      const std::string what = "type " + std::to_string(c.camera.type) + " flip/mirror " + std::to_string(flags);
      // Flip last: a flip alone must bring its own pattern change.
      d->MirrorSet(flags & 2);
      d->FlipSet(flags & 1);
      ASSERT_EQ(d->Capture().CaptureRgbData(image.data()), 1) << what;
      for (int y = 2; y < height - 2; y += 3) {
        for (int x = 2; x < width - 2; x += 3) {
          const uint8_t* p = &image[(static_cast<size_t>(y) * width + x) * bytes];
          ASSERT_LE(std::abs(p[0] - b), 2) << what << " at " << x << "," << y;
          ASSERT_LE(std::abs(p[1] - g), 2) << what << " at " << x << "," << y;
          ASSERT_LE(std::abs(p[2] - r), 2) << what << " at " << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
