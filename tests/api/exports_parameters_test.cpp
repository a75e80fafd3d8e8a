// The generic parameter interface end to end on an IMX174 camera: the range
// of every id, a value inside it set and read back, and the ids and
// pointers the interface refuses.
#include <cmath>
#include <vector>

#include "api/library_fixture.h"

namespace {

constexpr int kImx174Colour = 86;

class Parameters : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    ASSERT_EQ(ZVCSim_PlugCamera(0, kImx174Colour, 10, 0x1418, 0x1803), 1);
    ASSERT_EQ(ZVCSim_SetEepromType(0, 1), 1);
    ASSERT_EQ(ZVC_Init(), 1);
  }
  static int Get(int id, int* value) { return ZVC_GetParam(0, static_cast<ZVC_PARAM>(id), value); }
  static int Set(int id, int value) { return ZVC_SetParam(0, static_cast<ZVC_PARAM>(id), value); }
  static int Range(int id, int* min, int* max) { return ZVC_GetParamRange(0, static_cast<ZVC_PARAM>(id), min, max); }
};

TEST_F(Parameters, EveryIdHasItsRangeAndAValueInsideItReadsBack) {
  constexpr int kNo = -3;
  struct Case {
    int id;
    int rangeRet, min, max;  // what the range answers
    int value, setRet;       // a value set, and what the set answers
    int getRet;              // what the read-back answers (1: the value)
  };
  // The full-size windows leave the window starts no room to move.
  const Case cases[] = {
      {ZVC_EXPOSURE, 1, 0, 823481, 12, 1, 1},
      {ZVC_RED, 1, 0, 480, 100, 1, 1},
      {ZVC_GREEN, 1, 0, 480, 120, 1, 1},
      {ZVC_BLUE, 1, 0, 480, 140, 1, 1},
      {ZVC_GAMMA, 1, -9, 9, 3, 1, 1},
      {ZVC_PREVIEW_COLUMNSTART, 1, 0, 0, 0, 1, 1},
      {ZVC_PREVIEW_ROWSTART, 1, 0, 0, 0, 1, 1},
      {ZVC_CAPTURE_COLUMNSTART, 1, 0, 0, 0, 1, 1},
      {ZVC_CAPTURE_ROWSTART, 1, 0, 0, 0, 1, 1},
      {ZVC_HORIZONTALBLANK, kNo, 0, 0, 10, kNo, kNo},
      {ZVC_VERTICALBLANK, kNo, 0, 0, 10, kNo, kNo},
      {ZVC_FLIP, 1, 0, 1, 1, 1, 1},
      {ZVC_BIN, kNo, 0, 0, 1, kNo, kNo},
      {ZVC_MIRROR, 1, 0, 1, 1, 1, 1},
      {ZVC_CONTRAST, 1, -128, 127, 5, 1, 1},
      {ZVC_BRIGHTNESS, 1, -128, 127, 5, 1, 1},
      {ZVC_VGAGAIN, kNo, 0, 0, 10, kNo, kNo},
      {ZVC_CLAMPLEVEL, kNo, 0, 0, 10, kNo, kNo},
      {ZVC_CDSGAIN, kNo, 0, 0, 1, kNo, kNo},
      {ZVC_RED_SHIFT, 1, -255, 255, 7, 1, 1},
      {ZVC_GREEN_SHIFT, 1, -255, 255, 7, 1, 1},
      {ZVC_BLUE_SHIFT, 1, -255, 255, 7, 1, 1},
      {ZVC_COMPANDING, kNo, 0, 0, 1, kNo, kNo},
      {ZVC_EXPOSURE_LINES, 1, 1, 82182144, 600, 1, 1},
      {ZVC_SATURATION, 1, -128, 127, 5, 1, 1},
      {ZVC_TRIGGERDELAY, 1, 0, 65535, 1234, 1, 1},
      {ZVC_STROBEDELAY, kNo, 0, 0, 77, kNo, 1},
      {ZVC_TRIGGER_MODE, 1, 0, 4, 1, 1, 1},
      {ZVC_TRIGGER_METHOD, 1, 0, 3, 1, 1, 1},
      {ZVC_BLACKLEVEL, kNo, 0, 0, 1, kNo, kNo},
      {ZVC_BLACKLEVEL_THRESHOLD_AUTO, kNo, 0, 0, 1, kNo, kNo},
      {ZVC_BLACKLEVEL_THRESHOLD_LO, kNo, 0, 0, 1, kNo, kNo},
      {ZVC_BLACKLEVEL_THRESHOLD_HI, kNo, 0, 0, 1, kNo, kNo},
  };
  static_assert(sizeof cases / sizeof cases[0] == 33, "one row per id");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    int min = -99, max = -99;
    EXPECT_EQ(Range(c.id, &min, &max), c.rangeRet);
    EXPECT_EQ(min, c.min);
    EXPECT_EQ(max, c.max);
    int before = -99;
    const int getBefore = Get(c.id, &before);
    EXPECT_EQ(Set(c.id, c.value), c.setRet);
    int value = -99;
    EXPECT_EQ(Get(c.id, &value), c.getRet);
    EXPECT_EQ(value, c.getRet == 1 && c.setRet == 1 ? c.value : (c.getRet == 1 ? before : 0));
    if (getBefore == 1 && c.setRet == 1) {
      EXPECT_EQ(Set(c.id, before), 1);  // the next rows start from defaults
    }
  }
}

TEST_F(Parameters, IdsOutsideTheTableAndNullPointersAreRefused) {
  for (int id : {-1, 33, 1000}) {
    SCOPED_TRACE(id);
    int value = 55, min = 55, max = 55;
    EXPECT_EQ(Get(id, &value), -3);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(Range(id, &min, &max), -3);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 0);
    EXPECT_EQ(Set(id, 1), -3);
  }
  int value = 0;
  EXPECT_EQ(Get(ZVC_EXPOSURE, nullptr), -1);
  EXPECT_EQ(Range(ZVC_RED, nullptr, &value), -1);
  EXPECT_EQ(Range(ZVC_RED, &value, nullptr), -1);
}

TEST_F(Parameters, ExposureReadsBackRoundedToWholeMilliseconds) {
  for (float ms : {10.4f, 10.6f, 20.0f}) {
    SCOPED_TRACE(ms);
    ASSERT_EQ(ZVC_ExposureTimeSet(0, ms), 1);
    float exact = 0.0f;
    ASSERT_EQ(ZVC_ExposureTimeGet(0, &exact), 1);
    EXPECT_NEAR(exact, ms, 0.05f);  // one sensor line is 0.02 ms
    int rounded = -1;
    EXPECT_EQ(Get(ZVC_EXPOSURE, &rounded), 1);
    EXPECT_EQ(rounded, static_cast<int>(std::lround(ms)));
  }
}

TEST_F(Parameters, WindowStartsMoveOneRecordWithinTheRoomItLeaves) {
  ASSERT_EQ(ZVC_CaptureSetFieldOfView(0, 0, 0, 1000, 800, 0, 0), 1);
  ASSERT_EQ(ZVC_PreviewSetFieldOfView(0, 0, 0, 1280, 720, 0, 0), 1);
  struct Case {
    int id, max, value;
  };
  const Case cases[] = {
      {ZVC_CAPTURE_COLUMNSTART, 1936 - 1000, 16},
      {ZVC_CAPTURE_ROWSTART, 1216 - 800, 8},
      {ZVC_PREVIEW_COLUMNSTART, 1936 - 1280, 32},
      {ZVC_PREVIEW_ROWSTART, 1216 - 720, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    int min = -1, max = -1, value = -1;
    EXPECT_EQ(Range(c.id, &min, &max), 1);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, c.max);
    EXPECT_EQ(Set(c.id, c.value), 1);
    EXPECT_EQ(Get(c.id, &value), 1);
    EXPECT_EQ(value, c.value);
  }
  // Only the starts moved: sizes and modes are the ones set above.
  int v[6];
  ASSERT_EQ(ZVC_CaptureGetFieldOfView(0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 1);
  EXPECT_EQ(std::vector<int>(v, v + 6), (std::vector<int>{16, 8, 1000, 800, 0, 0}));
  ASSERT_EQ(ZVC_PreviewGetFieldOfView(0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 1);
  EXPECT_EQ(std::vector<int>(v, v + 6), (std::vector<int>{32, 24, 1280, 720, 0, 0}));
}

// Requests outside a sensor's range where its group has an answer of its own:
// the IMX174 takes its gain as an unsigned count (a negative one is the
// largest), and the CMOS2592 its exposure lines as a signed one (a
// negative count the longest); elsewhere a negative count is refused.
TEST_F(Parameters, OutOfRangeRequestsGetTheSensorsOwnAnswer) {
  constexpr int kCmos2592 = 8;
  const struct {
    int type, id, value;
    int ret, readBack;
  } cases[] = {
      {kImx174Colour, ZVC_RED, -1, 1, 480},
      {kImx174Colour, ZVC_BLUE, -1000, 1, 480},  // one gain for every colour
      {kImx174Colour, ZVC_GREEN, 481, 1, 480},
      {kImx174Colour, ZVC_EXPOSURE_LINES, 0, 1, 1},
      {kImx174Colour, ZVC_EXPOSURE_LINES, 0x7FFFFFFF, 1, 1254 * 65536},  // VMAX of the full window
      {kImx174Colour, ZVC_EXPOSURE_LINES, -1, -1, 505},                  // refused: the lines stay
      {kCmos2592, ZVC_EXPOSURE_LINES, -1, 1, 0x7FFFFFFF},
      {kCmos2592, ZVC_EXPOSURE_LINES, 0, 1, 1},
      {kCmos2592, ZVC_EXPOSURE_LINES, 0x12345, 1, 0x12345},
      {kCmos2592, ZVC_RED, 41, 1, 41},
      {kCmos2592, ZVC_RED, 200, 1, 153},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " id " << c.id << " value " << c.value);
    ZVC_UnInit();
    ZVCSim_Reset();
    ASSERT_EQ(ZVCSim_PlugCamera(0, c.type, 10, 0x1418, 0x1803), 1);
    ASSERT_EQ(ZVC_Init(), 1);
    EXPECT_EQ(Set(c.id, c.value), c.ret);
    int value = -1;
    EXPECT_EQ(Get(c.id, &value), 1);
    EXPECT_EQ(value, c.readBack);
  }
}

}  // namespace
