// The worked exposure of each sensor group end to end: a time set through
// the exports lands in the sensor's registers as the group's line time says,
// and reads back as the time those lines give.
#include <vector>

#include "api/library_fixture.h"

namespace {

struct SensorValue {
  uint16_t address, value;
};

struct Example {
  const char* group;
  int type, firmware;
  float ms;
  std::vector<SensorValue> registers;  // after the time was set
  int lines;
  double msBack;
};

class ExposureExamples : public LibraryTest {
 protected:
  void Plug(int type, int firmware) {
    ASSERT_EQ(ZVCSim_PlugCamera(0, type, 17, firmware, 0x1803), 1);
    ASSERT_EQ(ZVC_Init(), 1);
  }
  // A sensor register through the export of the group's address width.
  static uint16_t Sensor(int type, uint16_t address) {
    uint16_t value = 0;
    const int ret = address > 0xFF || type == 56 ? ZVC_RdSensorRegX(0, address, &value)
                                                 : ZVC_RdSensorReg(0, static_cast<uint8_t>(address), &value);
    EXPECT_EQ(ret, 1);
    return value;
  }
};

TEST_F(ExposureExamples, TimeToRegistersAndBack) {
  const Example examples[] = {
      // 48 MHz; line 1279 + 19 + 226 clocks, 180 clocks less.
      {"MT9M001", 0, 0x0818, 10.0f, {{9, 315}}, 315, 9.9975},
      // 48 MHz in pairs of clocks; line 1001 + 1297, 213 less.
      {"CMOS2592", 8, 0x0818, 20.0f, {{8, 0}, {9, 209}}, 209, 20.0029},
      // 48 MHz; line 38 + 21 + 331 + 2048 clocks, 199 less.
      {"CMOS2048", 3, 0x0818, 10.0f, {{8, 0}, {9, 197}}, 197, 10.0018},
      // 27 MHz; line 752 + 94 clocks.
      {"MT9V034", 36, 0x0318, 10.0f, {{11, 319}}, 319, 9.99533},
      // 48 MHz; line 1300 clocks; the frame length of the full window.
      {"CMOS1280", 56, 0x0818, 10.0f, {{201, 369}, {200, 355}}, 369, 9.99375},
  };
  for (const Example& e : examples) {
    SCOPED_TRACE(e.group);
    TearDown();
    SetUp();
    Plug(e.type, e.firmware);
    ASSERT_EQ(ZVC_ExposureTimeSet(0, 2 * e.ms), 1);  // somewhere else first
    ASSERT_EQ(ZVC_ExposureTimeSet(0, e.ms), 1);
    for (const SensorValue& r : e.registers) EXPECT_EQ(Sensor(e.type, r.address), r.value) << r.address;
    int lines = 0;
    EXPECT_EQ(ZVC_GetParam(0, ZVC_EXPOSURE_LINES, &lines), 1);
    EXPECT_EQ(lines, e.lines);
    float ms = 0;
    EXPECT_EQ(ZVC_ExposureTimeGet(0, &ms), 1);
    EXPECT_NEAR(ms, e.msBack, 1e-4);
  }
}

TEST_F(ExposureExamples, BlankingLengthensTheLineAndTheAskedTimeIsKept) {
  Plug(0, 0x0818);
  ASSERT_EQ(ZVC_ExposureTimeSet(0, 10.0f), 1);
  ASSERT_EQ(ZVC_SetParam(0, ZVC_HORIZONTALBLANK, 600), 1);  // line 1279 + 600 + 226
  EXPECT_EQ(Sensor(0, 9), 228);
  float ms = 0;
  EXPECT_EQ(ZVC_ExposureTimeGet(0, &ms), 1);
  EXPECT_NEAR(ms, (228 * 2105 - 180) / 48000.0, 1e-4);
  int rounded = 0;
  EXPECT_EQ(ZVC_GetParam(0, ZVC_EXPOSURE, &rounded), 1);
  EXPECT_EQ(rounded, 10);
}

TEST_F(ExposureExamples, TestCameraHasNoExposure) {
  Plug(110, 0x0818);
  float ms = 0;
  EXPECT_EQ(ZVC_ExposureTimeSet(0, 10.0f), -3);
  EXPECT_EQ(ZVC_ExposureTimeGet(0, &ms), -3);
  int min = 0, max = 0;
  EXPECT_EQ(ZVC_GetParamRange(0, ZVC_EXPOSURE, &min, &max), -3);
}

}  // namespace
