// A uniform red, green or blue scene comes out as that colour whatever the
// filter mode, image format, flip and mirror, also with every software
// correction on at its neutral setting.
#include <cstdlib>
#include <string>
#include <vector>

#include "ZVCApi.h"
#include "common/device_peer.h"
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

  // Every colour through every filter mode, flip and mirror: without an
  // image format (no formats given) or in each of the formats.
  void ExpectColoursKept(CDevice* d, const std::vector<int>& formats) {
    zvc::DevicePeer::ImageFormatChosen(d->Capture()) = !formats.empty();
    const std::vector<int> each = formats.empty() ? std::vector<int>{-1} : formats;
    for (const Colour& c : kColours) {
      ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_UNIFORM, static_cast<uint32_t>(c.r << 16 | c.g << 8 | c.b)), 1);
      for (int format : each) {
        if (format >= 0) zvc::DevicePeer::ImageFormat(d->Capture()) = format;
        for (int filter = 0; filter <= 5; ++filter) {
          for (int flags = 0; flags < 4; ++flags) {
            d->Capture().SetFilterMode(filter);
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
};

// Every software correction on at its neutral setting: bad pixels (a
// uniform mosaic has none), colour correction with identity tables, hue and
// saturation with no change, a flat field of gain 1 and dark 0, and a
// calibration map of an undistorted lens (the identity).
void SetNeutralCorrections(CDevice* d) {
  zvc::ImageCorrections& c = d->Corrections();
  d->BadPixelCorrectionSet(true, 0);
  ASSERT_EQ(c.ColourCorrect().ColorCorrectSet(9, 180, 180, 180), 1);
  ASSERT_EQ(c.HueSaturationSetEnable(true), 1);
  ASSERT_EQ(d->SetFlatFieldCorrectionFieldOfView(0, 0, kWidth, kHeight, 0, 0, 1), 1);
  const size_t pixels = static_cast<size_t>(kWidth) * kHeight;
  c.FlatFieldCorrection().SetDarkFrame(std::vector<uint8_t>(pixels, 0));
  c.FlatFieldCorrection().SetFlatFrame(std::vector<uint8_t>(pixels, 100));
  ASSERT_EQ(c.FlatFieldCorrection().SetCapture(true), 1);
  const uint8_t header[16] = {0x43, 0x4D, 0x00, 0x01, kWidth, 0, 0, 0, kHeight, 0, 0, 0, 14, 0, 0, 0};
  const float lens[14] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0};
  ASSERT_EQ(c.Calibration().InitCalibrationMap(header, lens), 1);
  ASSERT_TRUE(c.Calibration().HasMap());
  c.Calibration().SetCapture(true);
}

TEST_F(ColourFidelity, WithoutAnImageFormat) { ExpectColoursKept(BuildColourCamera(), {}); }

TEST_F(ColourFidelity, WithEveryColourImageFormat) { ExpectColoursKept(BuildColourCamera(), {2, 3, 4, 5}); }

TEST_F(ColourFidelity, NeutralCorrectionsWithoutAnImageFormat) {
  CDevice* d = BuildColourCamera();
  SetNeutralCorrections(d);
  ExpectColoursKept(d, {});
}

TEST_F(ColourFidelity, NeutralCorrectionsWithEveryColourImageFormat) {
  CDevice* d = BuildColourCamera();
  SetNeutralCorrections(d);
  ExpectColoursKept(d, {2, 3, 4, 5});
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

// The library's Bayer phase of a camera (from its presets, read with the
// versions the camera reports to it) against the phase the simulated camera
// samples its frames with, for every device type at versions across the
// presets' variants: firmware that does and does not report its FPGA
// version, FPGA majors 0, 1 and 2 and a recent one of each.
TEST_F(ColourFidelity, LibraryAndCameraAgreeOnTheBayerPhase) {
  constexpr uint16_t kFirmware[] = {0x0100, 0x0200, 0x0300, 0x1400};
  constexpr uint16_t kFpga[] = {0x0000, 0x0100, 0x0200, 0x1803};
  for (int type = 0; type <= 131; ++type) {
    for (uint16_t firmware : kFirmware) {
      for (uint16_t fpga : kFpga) {
        SCOPED_TRACE(::testing::Message()
                     << "type " << type << std::hex << ", firmware 0x" << firmware << ", FPGA 0x" << fpga);
        CDevice* d = Build(0, type, 18, firmware, fpga);
        int cameraPhase = -2;
        // A camera without a sensor model sends no frames of a sensor.
        if (d != nullptr && ZVCSim_GetBayerPhase(0, &cameraPhase) == 1) {
          EXPECT_EQ(d->Capability().Has(zvc::CapField::bmMono) ? -1 : d->Sensor().BayerModeDefault(), cameraPhase);
        }
        m_manager.reset();
        ZVCSim_Reset();
      }
    }
  }
}

// The camera of the kind: firmware 1.x, which reports no FPGA
// version, with an FPGA of the later generation. A uniform scene comes out
// as its colour.
TEST_F(ColourFidelity, CameraWhoseFirmwareHidesItsFpgaVersion) {
  CDevice* d = Build(0, 52, 18, 0x0105, 0x0100);
  ASSERT_EQ(d->CaptureSetFieldOfView(0, 0, kWidth, kHeight, 0, 0, 1), 1);
  for (const Colour& c : kColours) {
    ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_UNIFORM, static_cast<uint32_t>(c.r << 16 | c.g << 8 | c.b)), 1);
    ExpectColour(d, c, false, c.name);
  }
}

}  // namespace
