// A uniform red, green or blue scene comes out as that colour whatever the
// filter mode, image format, flip and mirror.
#include <cstdlib>
#include <string>
#include <vector>

#include "ZVCApi.h"
#include "device/device_fixture.h"

namespace {

using zvc::CDevice;

struct Colour {
  const char* name;
  int r, g, b;
};
constexpr Colour kColours[] = {{"red", 200, 30, 20}, {"green", 30, 200, 20}, {"blue", 20, 30, 200}};
constexpr int kWidth = 128, kHeight = 64;

class ColourFidelity : public DeviceTest {
 protected:
  CDevice* BuildColourCamera() {
    CDevice* d = Build(0, 86, 17, 0x1418, 0x1803);
    EXPECT_EQ(d->CaptureSetFieldOfView(0, 0, kWidth, kHeight, 0, 0, 1), 1);
    int32_t width = 0, height = 0;
    d->CaptureGetSize(&width, &height, nullptr);
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    return d;
  }

  // Captures one frame and checks every interior pixel's colour.
  void ExpectColour(CDevice* d, const Colour& c, bool rgbOrder, const std::string& what) {
    const int bits = d->Capture().GetBitCount();
    ASSERT_TRUE(bits == 24 || bits == 32) << what;
    const int bytes = bits / 8;
    std::vector<uint8_t> image(static_cast<size_t>(kWidth) * kHeight * bytes);
    ASSERT_EQ(d->Capture().CaptureRgbData(image.data()), 1) << what;
    const int first = rgbOrder ? c.r : c.b, last = rgbOrder ? c.b : c.r;
    for (int y = 2; y < kHeight - 2; ++y) {
      for (int x = 2; x < kWidth - 2; ++x) {
        const uint8_t* p = &image[(static_cast<size_t>(y) * kWidth + x) * bytes];
        ASSERT_LE(std::abs(p[0] - first), 2) << what << " at " << x << "," << y;
        ASSERT_LE(std::abs(p[1] - c.g), 2) << what << " at " << x << "," << y;
        ASSERT_LE(std::abs(p[2] - last), 2) << what << " at " << x << "," << y;
      }
    }
  }
};

TEST_F(ColourFidelity, WithoutAnImageFormat) {
  CDevice* d = BuildColourCamera();
  for (const Colour& c : kColours) {
    ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_UNIFORM, static_cast<uint32_t>(c.r << 16 | c.g << 8 | c.b)), 1);
    for (int filter = 0; filter <= 5; ++filter) {
      for (int flags = 0; flags < 4; ++flags) {
        d->Capture().m_nFilterMode = filter;
        d->FlipSet(flags & 1);
        d->MirrorSet(flags & 2);
        ExpectColour(d, c, false,
                     std::string(c.name) + " filter " + std::to_string(filter) + " flags " + std::to_string(flags));
      }
    }
  }
}

TEST_F(ColourFidelity, WithEveryColourImageFormat) {
  CDevice* d = BuildColourCamera();
  d->Capture().m_bImageFormatSet = true;
  for (const Colour& c : kColours) {
    ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_UNIFORM, static_cast<uint32_t>(c.r << 16 | c.g << 8 | c.b)), 1);
    for (int format = 2; format <= 5; ++format) {
      d->Capture().m_nImageFormat = format;
      for (int filter = 0; filter <= 5; ++filter) {
        for (int flags = 0; flags < 4; ++flags) {
          d->Capture().m_nFilterMode = filter;
          d->FlipSet(flags & 1);
          d->MirrorSet(flags & 2);
          ExpectColour(d, c, format >= 4,
                       std::string(c.name) + " format " + std::to_string(format) + " filter " +
                           std::to_string(filter) + " flags " + std::to_string(flags));
        }
      }
    }
  }
}

TEST_F(ColourFidelity, MonochromeCameraSeesBrightness) {
  CDevice* d = Build(0, 87, 18, 0x1418, 0x1803);
  ASSERT_EQ(d->CaptureSetFieldOfView(0, 0, kWidth, kHeight, 0, 0, 1), 1);
  ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_UNIFORM, 0xC81E14), 1);  // 200, 30, 20
  std::vector<uint8_t> image(static_cast<size_t>(kWidth) * kHeight * 4);
  ASSERT_EQ(d->Capture().CaptureRgbData(image.data()), 1);
  const int luma = (200 * 299 + 30 * 587 + 20 * 114 + 500) / 1000;
  for (int i = 0; i < kWidth * kHeight; ++i) ASSERT_EQ(image[i], luma) << i;
}

}  // namespace
