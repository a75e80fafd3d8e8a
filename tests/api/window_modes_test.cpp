// Skip modes of the capture window on a camera of every sensor group: a
// mode the sensor cannot do is refused and changes nothing; a mode it
// takes delivers the whole window, judged by the gradient scene (red
// rising to 255 at the window's last column, green at its last row).
#include <algorithm>
#include <string>
#include <vector>

#include "api/library_fixture.h"

namespace {

// A colour camera of each area-scan group (the line-scan cameras and the
// test-pattern camera show no scene).
constexpr int kCameras[] = {
    0,    // MT9M001
    3,    // CMOS2048
    8,    // CMOS2592
    13,   // CMOS4608
    17,   // AR0130
    36,   // MT9V034
    46,   // CCD1628
    56,   // CMOS1280
    58,   // EV76C560
    62,   // MT9M031
    86,   // IMX174
    88,   // CMOS3096
    94,   // IMX250
    96,   // IMX226
    102,  // IMX183
    108,  // ISG4006
    111,  // ISG4006A
    113,  // IMX287
    115,  // IMX290
    117,  // ISG1307
    119,  // IMX265
};
constexpr int kWidth = 640, kHeight = 480;

struct Window {
  int v[6] = {};
  bool operator==(const Window& o) const { return std::equal(v, v + 6, o.v); }
};

Window CaptureWindow() {
  Window w;
  EXPECT_EQ(ZVC_CaptureGetFieldOfView(0, &w.v[0], &w.v[1], &w.v[2], &w.v[3], &w.v[4], &w.v[5]), 1);
  return w;
}

// The red (columns) or green (rows) of the gradient at both ends of the
// captured image's middle row or column; the image's rows run either way.
std::pair<int, int> Ends(const std::vector<uint8_t>& image, int width, int height, bool columns) {
  const auto at = [&](int x, int y, int channel) {
    return int{image[(static_cast<size_t>(y) * width + x) * 3 + channel]};
  };
  if (columns) return {at(0, height / 2, 2), at(width - 1, height / 2, 2)};
  return {at(width / 2, 0, 1), at(width / 2, height - 1, 1)};
}

class WindowModes : public LibraryTest {};

TEST_F(WindowModes, AModeIsRefusedOrDeliversTheWholeWindow) {
  for (int type : kCameras) {
    ZVC_UnInit();
    ZVCSim_Reset();
    ASSERT_EQ(ZVCSim_PlugCamera(0, type, 5, 0x0818, 0x1803), 1);
    ASSERT_EQ(ZVC_Init(), 1);
    ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_GRADIENT, 0), 1);
    for (bool columns : {false, true}) {
      for (int mode = 1; mode <= 5; ++mode) {
        SCOPED_TRACE(::testing::Message() << "type " << type << (columns ? ", column" : ", row") << " mode " << mode);
        const Window before = CaptureWindow();
        const int set = ZVC_CaptureSetFieldOfView(0, 0, 0, kWidth, kHeight, columns ? mode : 0, columns ? 0 : mode);
        if (set != 1) {
          EXPECT_TRUE(CaptureWindow() == before) << "a refused window changed the record (" << set << ")";
          continue;
        }
        int width = 0, height = 0, bits = 0;
        ASSERT_EQ(ZVC_CaptureGetSizeEx(0, &width, &height, &bits), 1);
        ASSERT_EQ(bits, 24);
        std::vector<uint8_t> image(static_cast<size_t>(width) * height * 3);
        ASSERT_EQ(ZVC_CaptureRgbData(0, image.data()), 1);
        // The window's first line shows 0 and its last one 255 (a neighbour's
        // interpolation may take a little off).
        const auto [first, last] = Ends(image, width, height, columns);
        EXPECT_LE(std::min(first, last), 8) << "the window's first " << (columns ? "column" : "row");
        EXPECT_GE(std::max(first, last), 247) << "the window's last " << (columns ? "column" : "row");
      }
    }
  }
}

}  // namespace
