// What the sensor keeps by itself (its readout mode, flip and mirror) and
// what the library's record says of it: the same after the library takes
// the camera over again and after it changes which side applies a setting.
#include <vector>

#include "api/library_fixture.h"

namespace {

// A colour camera whose sensor flips and mirrors by itself (IMX174), looking
// at the colour bars through a small window.
constexpr int kColourCamera = 86;
constexpr int kWidth = 128, kHeight = 64;
// The bars from left to right as B, G, R: white, yellow, cyan, green,
// magenta, red, blue, black.
constexpr uint8_t kBars[8][3] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
                                 {255, 0, 255},   {0, 0, 255},   {255, 0, 0},   {0, 0, 0}};

// What a session delivers: a capture in the chosen format, a raw capture, a
// frame of the colour preview, and what the getter says.
struct Views {
  std::vector<uint8_t> format, raw, preview;
  int getter = -1;
};

enum class Order { kNever, kBeforeFormat, kAfterFormat, kBeforeFormatThenOff };

class SensorState : public LibraryTest {
 protected:
  static void PlugColourCamera() {
    ASSERT_EQ(ZVCSim_PlugCamera(0, kColourCamera, 5, 0x1418, 0x1803), 1);
    ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_BARS, 0), 1);
  }
  static void Open() {
    ASSERT_EQ(ZVC_Init(), 1);
    ASSERT_EQ(ZVC_CaptureSetFieldOfView(0, 0, 0, kWidth, kHeight, 0, 0), 1);
    ASSERT_EQ(ZVC_PreviewSetFieldOfView(0, 0, 0, kWidth, kHeight, 0, 0), 1);
  }
  // A raw capture, or a capture in the current format, of the whole window.
  static std::vector<uint8_t> Capture(bool raw) {
    int bits = 0;
    EXPECT_EQ(ZVC_CaptureGetSizeEx(0, nullptr, nullptr, &bits), 1);
    std::vector<uint8_t> image(static_cast<size_t>(kWidth) * kHeight * static_cast<size_t>(raw ? 8 : bits) / 8);
    EXPECT_EQ(raw ? ZVC_CaptureRawData(0, image.data()) : ZVC_CaptureRgbData(0, image.data()), 1);
    return image;
  }
  // A frame the colour preview showed.
  static std::vector<uint8_t> PreviewFrame() {
    std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * kHeight * 4);
    EXPECT_EQ(ZVC_PreviewStart(0, true), 1);
    EXPECT_TRUE(WaitUntil([] {
      int read = 0, shown = 0;
      return ZVC_GetPreviewFrameCount(0, &read, &shown) == 1 && shown > 0;
    }));
    EXPECT_EQ(ZVC_PreviewPause(0, true), 1);
    int width = 0, height = 0, bits = 0;
    EXPECT_EQ(ZVC_PreviewGetPausedDataEx(0, frame.data(), &width, &height, &bits), 1);
    EXPECT_EQ(bits, 24);
    EXPECT_EQ(ZVC_PreviewStart(0, false), 1);
    frame.resize(static_cast<size_t>(kWidth) * kHeight * 3);
    return frame;
  }
  // A session that sets `param` (flip or mirror) in `order` around the
  // choice of `format`.
  static Views Session(int param, int format, Order order) {
    ZVC_UnInit();
    ZVCSim_Reset();
    PlugColourCamera();
    Open();
    const auto set = [param](int value) { EXPECT_EQ(ZVC_SetParam(0, static_cast<ZVC_PARAM>(param), value), 1); };
    if (order == Order::kBeforeFormat || order == Order::kBeforeFormatThenOff) set(1);
    EXPECT_EQ(ZVC_SetImageFormat(0, format), 1);
    if (order == Order::kAfterFormat) set(1);
    if (order == Order::kBeforeFormatThenOff) set(0);
    Views v;
    EXPECT_EQ(ZVC_GetParam(0, static_cast<ZVC_PARAM>(param), &v.getter), 1);
    v.format = Capture(false);
    v.raw = Capture(true);
    v.preview = PreviewFrame();
    return v;
  }
  // The bars of a 24-bit image from left to right (reversed when mirrored),
  // each in its own colour.
  static void ExpectBars(const std::vector<uint8_t>& image, bool mirrored, const char* what) {
    ASSERT_EQ(image.size(), static_cast<size_t>(kWidth) * kHeight * 3) << what;
    for (int bar = 0; bar < 8; ++bar) {
      const int x = bar * kWidth / 8 + kWidth / 16;
      const uint8_t* p = &image[(static_cast<size_t>(kHeight / 2) * kWidth + x) * 3];
      const uint8_t* expected = kBars[mirrored ? 7 - bar : bar];
      EXPECT_TRUE(p[0] == expected[0] && p[1] == expected[1] && p[2] == expected[2])
          << what << ": bar " << bar << " is " << int{p[0]} << "," << int{p[1]} << "," << int{p[2]};
    }
  }

  // A raw capture into a buffer of exactly the size the library reports.
  static int CaptureAtReportedSize(int* width, int* height) {
    if (ZVC_CaptureGetSize(0, width, height) != 1) return 0;
    std::vector<uint8_t> frame(static_cast<size_t>(*width) * static_cast<size_t>(*height));
    return ZVC_CaptureRawData(0, frame.data());
  }
};

// The camera is not power-cycled between two sessions: a CMOS3096 left
// reading 2 x 2 keeps sending the halved frame, and the next session's
// window says so.
TEST_F(SensorState, Cmos3096ReadoutModeSurvivesAReopen) {
  constexpr int kFullWidth = 1000, kFullHeight = 800;
  // Types 88 and 89 read full or 2 x 2 (the others of the group read full only).
  for (int type : {88, 89}) {
    for (int mode : {0, 1}) {
      SCOPED_TRACE(::testing::Message() << "type " << type << " mode " << mode);
      ZVC_UnInit();
      ZVCSim_Reset();
      ASSERT_EQ(ZVCSim_PlugCamera(0, type, 5, 0x0818, 0x1803), 1);
      ASSERT_EQ(ZVC_Init(), 1);
      ASSERT_EQ(ZVC_CaptureSetFieldOfView(0, 0, 0, kFullWidth, kFullHeight, mode, mode), 1);
      int width = 0, height = 0;
      ASSERT_EQ(CaptureAtReportedSize(&width, &height), 1);
      ASSERT_EQ(width, kFullWidth / (mode + 1));

      ASSERT_EQ(ZVC_UnInit(), 1);
      uint16_t pattern = 0;
      ASSERT_EQ(ZVCSim_GetSensorRegister(0, 0x20E, &pattern), 1);
      EXPECT_EQ(pattern & 0x3F, mode == 1 ? 0x23 : 0);  // the camera kept its registers
      ASSERT_EQ(ZVC_Init(), 1);
      int window[6] = {};
      ASSERT_EQ(ZVC_CaptureGetFieldOfView(0, &window[0], &window[1], &window[2], &window[3], &window[4], &window[5]),
                1);
      EXPECT_EQ(window[2], kFullWidth);
      EXPECT_EQ(window[3], kFullHeight);
      EXPECT_EQ(window[4], mode);
      EXPECT_EQ(window[5], mode);
      EXPECT_EQ(CaptureAtReportedSize(&width, &height), 1);
      EXPECT_EQ(width, kFullWidth / (mode + 1));
      EXPECT_EQ(height, kFullHeight / (mode + 1));
    }
  }
}

// EV76C560 cameras of 1600 x 1200 whose firmware holds a sub-sampled size
// 4 short of the window it sends: a window set, re-opened and read back is
// the one that was set, and it captures before and after.
TEST_F(SensorState, Ev76c560SubsampledWindowSurvivesAReopen) {
  constexpr int kType = 64, kWindowWidth = 800, kWindowHeight = 600;
  constexpr uint16_t kWidthRegister = 0x15, kHeightRegister = 0x13;
  struct Case {
    int firmware, colMode, rowMode;
    uint16_t heldWidth, heldHeight;  // what the size registers hold
  };
  const Case cases[] = {
      {0x0703, 1, 1, 796, 596}, {0x0720, 1, 1, 796, 596}, {0x0802, 1, 1, 796, 596}, {0x0803, 1, 1, 796, 596},
      {0x0803, 1, 0, 796, 600}, {0x0803, 0, 1, 800, 596}, {0x0802, 3, 3, 796, 596}, {0x0703, 3, 0, 796, 600},
      {0x0818, 1, 1, 800, 600},  // firmware that holds the sizes whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "firmware 0x" << std::hex << c.firmware << std::dec << " modes " << c.colMode
                                      << "," << c.rowMode);
    ZVC_UnInit();
    ZVCSim_Reset();
    ASSERT_EQ(ZVCSim_PlugCamera(0, kType, 5, c.firmware, 0x0100), 1);
    ASSERT_EQ(ZVC_Init(), 1);
    ASSERT_EQ(ZVC_CaptureSetFieldOfView(0, 0, 0, kWindowWidth, kWindowHeight, c.colMode, c.rowMode), 1);
    int width = 0, height = 0;
    EXPECT_EQ(CaptureAtReportedSize(&width, &height), 1);
    uint16_t held[2] = {};
    ASSERT_EQ(ZVCSim_GetSensorRegister(0, kWidthRegister, &held[0]), 1);
    ASSERT_EQ(ZVCSim_GetSensorRegister(0, kHeightRegister, &held[1]), 1);
    EXPECT_EQ(held[0], c.heldWidth);
    EXPECT_EQ(held[1], c.heldHeight);

    ASSERT_EQ(ZVC_UnInit(), 1);
    ASSERT_EQ(ZVC_Init(), 1);
    int window[6] = {};
    ASSERT_EQ(ZVC_CaptureGetFieldOfView(0, &window[0], &window[1], &window[2], &window[3], &window[4], &window[5]), 1);
    EXPECT_EQ((std::vector<int>(window, window + 6)),
              (std::vector<int>{0, 0, kWindowWidth, kWindowHeight, c.colMode, c.rowMode}));
    EXPECT_EQ(CaptureAtReportedSize(&width, &height), 1);
    EXPECT_EQ(width, kWindowWidth / (c.colMode + 1));
    EXPECT_EQ(height, kWindowHeight / (c.rowMode + 1));
  }
}

// A flip or mirror asked for before the first image format goes on as the
// same one asked for after it: the format's captures, raw captures and the
// preview show the bars alike, and the setting can be turned off again.
TEST_F(SensorState, FlipAndMirrorAskedBeforeTheFormatActAsAfterIt) {
  for (int param : {ZVC_FLIP, ZVC_MIRROR}) {
    for (int format : {0, 2}) {
      SCOPED_TRACE(::testing::Message() << (param == ZVC_FLIP ? "flip" : "mirror") << ", format " << format);
      const Views off = Session(param, format, Order::kNever);
      const Views on = Session(param, format, Order::kAfterFormat);
      const bool mirror = param == ZVC_MIRROR;
      ExpectBars(off.preview, false, "preview");
      ExpectBars(on.preview, mirror && format == 0, "preview");  // only the raw format turns the raw frame
      if (format == 2) {
        ExpectBars(off.format, false, "format capture");
        ExpectBars(on.format, mirror, "format capture");
      }
      EXPECT_EQ(on.getter, 1);
      EXPECT_EQ(off.getter, 0);
      for (const auto& [order, expected] :
           {std::make_pair(Order::kBeforeFormat, &on), std::make_pair(Order::kBeforeFormatThenOff, &off)}) {
        SCOPED_TRACE(order == Order::kBeforeFormat ? "before the format" : "before the format, then off");
        const Views v = Session(param, format, order);
        EXPECT_EQ(v.getter, expected->getter);
        EXPECT_TRUE(v.format == expected->format) << "format capture";
        EXPECT_TRUE(v.raw == expected->raw) << "raw capture";
        EXPECT_TRUE(v.preview == expected->preview) << "preview";
      }
    }
  }
}

// A flip or mirror an earlier session left in the sensor is the library's
// from the start: the getter, the colours without a format, and a format
// chosen later all follow it.
TEST_F(SensorState, FlipAndMirrorLeftInTheSensorAreTakenOver) {
  for (int param : {ZVC_FLIP, ZVC_MIRROR}) {
    SCOPED_TRACE(param == ZVC_FLIP ? "flip" : "mirror");
    const Views reference = Session(param, 2, Order::kAfterFormat);
    ZVC_UnInit();
    ZVCSim_Reset();
    PlugColourCamera();
    Open();
    ASSERT_EQ(ZVC_SetParam(0, static_cast<ZVC_PARAM>(param), 1), 1);
    ASSERT_EQ(ZVC_UnInit(), 1);
    Open();
    int on = 0;
    EXPECT_EQ(ZVC_GetParam(0, static_cast<ZVC_PARAM>(param), &on), 1);
    EXPECT_EQ(on, 1);
    ExpectBars(Capture(false), param == ZVC_MIRROR, "capture without a format");
    ExpectBars(PreviewFrame(), param == ZVC_MIRROR, "preview without a format");
    ASSERT_EQ(ZVC_SetImageFormat(0, 2), 1);
    EXPECT_TRUE(Capture(false) == reference.format) << "format capture";
  }
}

// A hand-over of the sensor's flip or mirror that the sensor refuses is
// tried again: the format calls answer the refusal until one completes it,
// and from then on the captures are those of a session where the setting
// was made after the format (or, switched off meanwhile, never made).
TEST_F(SensorState, RefusedHandOverIsTriedAgainByTheNextFormatCall) {
  constexpr uint8_t kSensorWrite = 0xC3;
  struct Case {
    int refusals;
    bool offMeanwhile;  // the setting switched off between the refused call and the next
  };
  for (int param : {ZVC_FLIP, ZVC_MIRROR}) {
    const Views on = Session(param, 2, Order::kAfterFormat);
    const Views off = Session(param, 2, Order::kNever);
    for (const Case& c : {Case{1, false}, Case{2, false}, Case{1, true}}) {
      SCOPED_TRACE(::testing::Message() << (param == ZVC_FLIP ? "flip" : "mirror") << ", " << c.refusals << " refusals"
                                        << (c.offMeanwhile ? ", off meanwhile" : ""));
      ZVC_UnInit();
      ZVCSim_Reset();
      PlugColourCamera();
      Open();
      ASSERT_EQ(ZVC_SetParam(0, static_cast<ZVC_PARAM>(param), 1), 1);  // the sensor does it
      ASSERT_EQ(ZVCSim_SetRequestAck(0, kSensorWrite, 1, c.refusals), 1);
      for (int i = 0; i < c.refusals; ++i) {
        EXPECT_EQ(ZVC_SetImageFormat(0, 2), -8);
      }
      if (c.offMeanwhile) {
        EXPECT_EQ(ZVC_SetParam(0, static_cast<ZVC_PARAM>(param), 0), 1);
      }
      EXPECT_EQ(ZVC_SetImageFormat(0, 2), 1);
      const Views& expected = c.offMeanwhile ? off : on;
      int getter = -1;
      EXPECT_EQ(ZVC_GetParam(0, static_cast<ZVC_PARAM>(param), &getter), 1);
      EXPECT_EQ(getter, expected.getter);
      const std::vector<uint8_t> image = Capture(false);
      ExpectBars(image, param == ZVC_MIRROR && !c.offMeanwhile, "format capture");
      EXPECT_TRUE(image == expected.format) << "format capture";
      EXPECT_EQ(ZVC_SetImageFormat(0, 2), 1) << "nothing left to hand over";
    }
  }
}

}  // namespace
