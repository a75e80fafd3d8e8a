// Line-scan cameras end to end: a raw capture of a known scene comes back in
// image order once the split-segment flag is set, for every segment count;
// a segment's gain and black level change its own pixels only; the
// black-level search settles each segment on the camera's offset, which
// shows in a dark frame, and ends cleanly when a step is refused, also
// while a preview runs.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "api/library_fixture.h"

namespace {

// What the simulated camera promises (ZVCSim.h, "Line scan"): a segment's
// pixel is light x (64 + gain) / 128 + 160 + offset - black level.
int Output(int light, int gain, int offset, int blackLevel) {
  return std::clamp((light * (64 + gain) + 64) / 128 + 160 + offset - blackLevel, 0, 255);
}

// The light of the gradient scene at (x, y), seen through the GRBG filter
// of the two-row types or as brightness on the one-row types.
int GradientLight(int x, int y, int width, int rows, bool colour) {
  const int r = x * 255 / (width - 1), g = rows > 1 ? y * 255 / (rows - 1) : 0, b = 128;
  if (!colour) return (r * 299 + g * 587 + b * 114 + 500) / 1000;
  const bool evenColumn = x % 2 == 0;
  if (y % 2 == 0) return evenColumn ? g : r;
  return evenColumn ? b : g;
}

class LineScanCapture : public LibraryTest {
 protected:
  // FPGA 8.5, as these cameras have; offsets before the construction's search.
  static void Start(int type, int scene, uint32_t rgb = 0) {
    ASSERT_EQ(ZVCSim_PlugCamera(0, type, 5, 0x0818, 0x0805), 1);
    ASSERT_EQ(ZVCSim_SetScene(0, scene, rgb), 1);
    ASSERT_EQ(ZVC_Init(), 1);
  }
  static std::vector<uint8_t> Capture() {
    int width = 0, height = 0;
    EXPECT_EQ(ZVC_CaptureGetSize(0, &width, &height), 1);
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height);
    EXPECT_EQ(ZVC_CaptureRawData(0, frame.data()), 1);
    return frame;
  }
};

TEST_F(LineScanCapture, RawFrameOfAKnownSceneComesBackInImageOrderForEverySegmentCount) {
  const struct {
    int type, width, rows, segments;
  } cases[] = {{99, 2048, 1, 1}, {98, 2048, 2, 2}, {101, 4096, 1, 2}, {100, 4096, 2, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    TearDown();
    SetUp();
    Start(c.type, ZVCSIM_SCENE_GRADIENT);
    int segments = 0;
    ASSERT_EQ(ZVC_AWAIBA_GetSegmentNum(0, &segments), 1);
    ASSERT_EQ(segments, c.segments);
    std::vector<uint8_t> image(static_cast<size_t>(c.width) * c.rows);
    for (int y = 0; y < c.rows; ++y) {
      for (int x = 0; x < c.width; ++x) {
        // Unity gain; the construction's search left black level 101 everywhere.
        image[static_cast<size_t>(y) * c.width + x] =
            static_cast<uint8_t>(Output(GradientLight(x, y, c.width, c.rows, c.rows > 1), 64, 0, 101));
      }
    }
    // Without the flag a camera of more than one segment delivers its rows
    // interleaved.
    EXPECT_EQ(Capture() == image, c.segments == 1);
    ASSERT_EQ(ZVC_AWAIBA_SetSplitSegment(0, true), 1);
    EXPECT_TRUE(Capture() == image);
  }
}

TEST_F(LineScanCapture, SegmentGainAndBlackLevelChangeOnlyTheirOwnPixels) {
  Start(100, ZVCSIM_SCENE_UNIFORM, 0x404040);  // four segments of 1024 pixels, light 64
  ASSERT_EQ(ZVC_AWAIBA_SetSplitSegment(0, true), 1);
  ASSERT_EQ(ZVC_AWAIBA_SetGain(0, 1, 128), 1);
  ASSERT_EQ(ZVC_AWAIBA_SetBlackLevel(0, 2, 120), 1);
  for (const char* when : {"set", "after a search of segment 1"}) {
    SCOPED_TRACE(when);
    const std::vector<uint8_t> frame = Capture();
    ASSERT_EQ(frame.size(), 2u * 4096);
    for (size_t i = 0; i < frame.size(); ++i) {
      const int segment = static_cast<int>(i % 4096) / 1024;
      const int expected = Output(64, segment == 1 ? 128 : 64, 0, segment == 2 ? 120 : 101);
      ASSERT_EQ(frame[i], expected) << i;
    }
    // The search calibrates with settings of its own and finds 101 again
    // (offset 0); the segment keeps its gain.
    ASSERT_EQ(ZVC_AWAIBA_AutoBlackLevel(0, 1), 1);
  }
}

TEST_F(LineScanCapture, SearchSettlesEachSegmentOnTheCamerasOffsetAndADarkFrameShowsIt) {
  Start(101, ZVCSIM_SCENE_UNIFORM, 0);  // a capped camera: no light
  ASSERT_EQ(ZVC_AWAIBA_SetSplitSegment(0, true), 1);
  const int offsets[2] = {25, -20};
  const int levels[2] = {121, 101};  // the first level from 100 that gives 65 or less, + 1
  for (int s = 0; s < 2; ++s) {
    ASSERT_EQ(ZVCSim_SetSegmentOffset(0, s, offsets[s]), 1);
    EXPECT_EQ(ZVC_AWAIBA_AutoBlackLevel(0, s), 1);
    int level = -1;
    EXPECT_EQ(ZVC_AWAIBA_GetBlackLevel(0, s, &level), 1);
    EXPECT_EQ(level, levels[s]);
  }
  const std::vector<uint8_t> frame = Capture();
  for (size_t x = 0; x < frame.size(); ++x) {
    const int s = x < 2048 ? 0 : 1;
    ASSERT_EQ(frame[x], Output(0, 64, offsets[s], levels[s])) << x;
  }
}

TEST_F(LineScanCapture, SearchEndsCleanlyOnARefusedStepAlsoDuringAPreview) {
  Start(101, ZVCSIM_SCENE_UNIFORM, 0);
  ASSERT_EQ(ZVC_PreviewStart(0, true), 1);
  uint16_t mode = 0, frames = 0;
  ASSERT_EQ(ZVCSim_GetFpgaRegister(0, 0, &mode), 1);
  ASSERT_EQ(ZVCSim_GetFpgaRegister(0, 8, &frames), 1);
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xC3, 1, -1), 1);  // the sensor refuses every write
  EXPECT_EQ(ZVC_AWAIBA_AutoBlackLevel(0, 1), -8);
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xC3, 0, 0), 1);
  int status = -1;
  EXPECT_EQ(ZVC_PreviewGetStatus(0, &status), 1);
  EXPECT_EQ(status, 1);  // running again
  uint16_t after = 0;
  EXPECT_EQ(ZVCSim_GetFpgaRegister(0, 0, &after), 1);
  EXPECT_EQ(after, mode);
  EXPECT_EQ(ZVCSim_GetFpgaRegister(0, 8, &after), 1);
  EXPECT_EQ(after, frames);
  ASSERT_EQ(ZVCSim_SetSegmentOffset(0, 1, 30), 1);
  EXPECT_EQ(ZVC_AWAIBA_AutoBlackLevel(0, 1), 1);
  int level = -1;
  EXPECT_EQ(ZVC_AWAIBA_GetBlackLevel(0, 1, &level), 1);
  EXPECT_EQ(level, 126);
  EXPECT_EQ(ZVC_PreviewStart(0, false), 1);
}

TEST_F(LineScanCapture, SearchAskedFromThePreviewsCallbackRunsAndThePreviewGoesOn) {
  Start(101, ZVCSIM_SCENE_UNIFORM, 0);
  ASSERT_EQ(ZVCSim_SetSegmentOffset(0, 1, 30), 1);
  static std::atomic<int> searched, frames;
  searched = 0;
  frames = 0;
  ASSERT_EQ(ZVC_PreviewSetCallback(
                0,
                [](unsigned char*, int, int, int, void*) {
                  if (frames++ == 0) searched = ZVC_AWAIBA_AutoBlackLevel(0, 1);
                },
                nullptr),
            1);
  ASSERT_EQ(ZVC_PreviewStart(0, true), 1);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (frames < 3 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(ZVC_PreviewStart(0, false), 1);
  EXPECT_GE(frames, 3);  // frames went on after the search
  EXPECT_EQ(searched, 1);
  int level = -1;
  EXPECT_EQ(ZVC_AWAIBA_GetBlackLevel(0, 1, &level), 1);
  EXPECT_EQ(level, 126);
}

}  // namespace
