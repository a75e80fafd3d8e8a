// The software look-up tables of one camera: how their settings are kept,
// and what the raw and colour steps do to frames, neutral settings included.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "ZVCApi.h"
#include "pipeline/corrections/correction_tables.h"
#include "pipeline/corrections/image_corrections.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes AllBytes() {
  Bytes b(256);
  for (int i = 0; i < 256; ++i) b[i] = static_cast<uint8_t>(i);
  return b;
}

TEST(ImageCorrectionSettings, ClampedNeverRefused) {
  zvc::ImageCorrections c;
  // Each setter clamps and still returns success: contrast 300 becomes 127, brightness -300
  // becomes -128 and gamma 20 becomes 9.
  EXPECT_EQ(c.ProcessContrastSet(300), RET_SUCCESS);
  EXPECT_EQ(c.Contrast(), 127);
  EXPECT_EQ(c.ProcessBrightnessSet(-300), RET_SUCCESS);
  EXPECT_EQ(c.Brightness(), -128);
  EXPECT_EQ(c.GammaSetValue(20), RET_SUCCESS);
  EXPECT_EQ(c.Gamma(), 9);
  EXPECT_EQ(c.ProcessSaturationSet(1000), RET_SUCCESS);
  EXPECT_EQ(c.Saturation(), 127);
  // Range 3 is accepted; hue 500 is held at 180, saturation -500 at -100 and lightness 101 at 100.
  EXPECT_EQ(c.HueSaturationSet(3, 500, -500, 101), RET_SUCCESS);
  int hue = 0, saturation = 0, lightness = 0;
  EXPECT_EQ(c.HueSaturationGet(3, &hue, &saturation, &lightness), RET_SUCCESS);
  EXPECT_EQ((std::array<int, 3>{hue, saturation, lightness}), (std::array<int, 3>{180, -100, 100}));
}

TEST(ImageCorrectionSettings, HueRangesOutsideZeroToSixAreRefused) {
  zvc::ImageCorrections c;
  int v = 5;
  for (int range : {-1, 7, 1000}) {
    // Only ranges 0 to 6 are accepted, and a refused get leaves its outputs untouched, as v
    // staying 5 shows.
    EXPECT_EQ(c.HueSaturationSet(range, 10, 10, 10), RET_PARAMERROR);
    EXPECT_EQ(c.HueSaturationGet(range, &v, &v, &v), RET_PARAMERROR);
  }
  EXPECT_EQ(v, 5);
}

TEST(ImageCorrectionSettings, BadPixelThresholdsAndLevel) {
  zvc::ImageCorrections c;
  uint8_t low = 0, high = 0;
  EXPECT_EQ(c.BadPixelCorrectionSetThreshold(5, 50), RET_SUCCESS);
  c.BadPixelCorrectionStore(true, 1);  // a level other than 0 keeps the thresholds
  c.BadPixelCorrectionGetThreshold(&low, &high);
  EXPECT_EQ(low, 5);
  EXPECT_EQ(high, 50);
  c.BadPixelCorrectionStore(true, 0);
  c.BadPixelCorrectionGetThreshold(&low, &high);
  EXPECT_EQ(low, 12);
  EXPECT_EQ(high, 24);

  zvc::ImageCorrections fpga;
  // The second trait marks the FPGA camera, for which thresholds cannot be set.
  fpga.SetCameraTraits({false, true});
  EXPECT_EQ(fpga.BadPixelCorrectionSetThreshold(5, 50), RET_NOTSUPPORT);
  // The FPGA corrects: the software step never touches a frame.
  fpga.BadPixelCorrectionStore(true, 1);
  Bytes frame = {10, 10, 10, 10, 100, 10, 10, 10, 10};
  fpga.RawData8_BadPixel(frame.data(), 9, 1);
  EXPECT_EQ(frame[4], 100);
  // The same frame through the software object gets its centre 100 replaced by 10, the value of
  // the other eight bytes.
  c.RawData8_BadPixel(frame.data(), 9, 1);
  EXPECT_EQ(frame[4], 10);
}

TEST(ImageCorrectionSettings, SaturationRangeOnMonochromeCameras) {
  zvc::ImageCorrections mono;
  mono.SetCameraTraits({true, false});
  int min = 1, max = 1;
  // A monochrome camera refuses the range and writes 0 to both outputs; a colour one gives -128 to
  // 127.
  EXPECT_EQ(mono.ProcessSaturationGetRange(&min, &max), RET_NOTSUPPORT);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 0);
  zvc::ImageCorrections colour;
  EXPECT_EQ(colour.ProcessSaturationGetRange(&min, &max), RET_SUCCESS);
  EXPECT_EQ(min, -128);
  EXPECT_EQ(max, 127);
}

TEST(RawLookUpStep, GammaThenContrastThenBrightness) {
  zvc::ImageCorrections c;
  Bytes frame = AllBytes();
  c.RawData8_Lut(frame.data(), frame.size());
  EXPECT_EQ(frame, AllBytes());  // all neutral: the step does nothing

  // Contrast -128 flattens everything to 128 before brightness 64 scales it.
  c.ProcessContrastSet(-128);
  c.ProcessBrightnessSet(64);
  c.RawData8_Lut(frame.data(), frame.size());
  EXPECT_EQ(frame, Bytes(256, 192));

  c.ProcessContrastSet(64);
  c.ProcessBrightnessSet(-64);
  c.GammaSetValue(9);
  zvc::ByteTable g, k, b;
  // The three tables are built on their own, and the frame must equal them composed as gamma, then
  // contrast, then brightness.
  zvc::BuildGammaTable(9, g);
  zvc::BuildContrastTable(64, k);
  zvc::BuildBrightnessTable(-64, b);
  frame = AllBytes();
  c.RawData8_Lut(frame.data(), frame.size());
  for (int i = 0; i < 256; ++i) ASSERT_EQ(frame[i], b[k[g[i]]]) << i;

  c.ProcessContrastSet(0);
  c.ProcessBrightnessSet(0);
  // Gamma 0 counts as neutral along with contrast and brightness 0, so the frame comes back
  // unchanged.
  c.GammaSetValue(0);
  frame = AllBytes();
  c.RawData8_Lut(frame.data(), frame.size());
  EXPECT_EQ(frame, AllBytes());
}

TEST(SaturationStep, ColourPixelsOnlyAndTheFourthByteKept) {
  zvc::ImageCorrections c;
  Bytes bgr = {0, 0, 255, 50, 100, 200};
  c.RgbData8_Do_Saturation(bgr.data(), 2, 1, 24);
  EXPECT_EQ(bgr, Bytes({0, 0, 255, 50, 100, 200}));  // saturation 0: no step

  ASSERT_EQ(c.ProcessSaturationSet(-128), RET_SUCCESS);
  c.RgbData8_Do_Saturation(bgr.data(), 2, 1, 24);
  // Saturation -128 greys each pixel to a value consistent with (max + min) / 2: (255 + 0) / 2
  // gives 127 and (200 + 50) / 2 gives 125.
  EXPECT_EQ(bgr, Bytes({127, 127, 127, 125, 125, 125}));

  ASSERT_EQ(c.ProcessSaturationSet(-64), RET_SUCCESS);
  Bytes bgrx = {0, 0, 255, 9};
  c.RgbData8_Do_Saturation(bgrx.data(), 1, 1, 32);
  // At -64 the pixel moves about halfway to grey, 0 to 64 and 255 to 191, and the fourth byte 9 of
  // the 32-bit pixel is kept.
  EXPECT_EQ(bgrx, Bytes({64, 64, 191, 9}));

  Bytes grey8 = {0, 0, 255, 7};
  c.RgbData8_Do_Saturation(grey8.data(), 4, 1, 8);
  EXPECT_EQ(grey8, Bytes({0, 0, 255, 7}));
}

TEST(HueSaturationStep, NeutralSettingsGiveEveryColourBack) {
  zvc::ImageCorrections c;
  ASSERT_EQ(c.HueSaturationSetEnable(true), RET_SUCCESS);
  // One frame holding every colour once.
  Bytes frame(zvc::kRgbTableBytes);
  for (size_t e = 0; e < zvc::kRgbTableEntries; ++e) {
    // Entry e is written as the bytes e >> 16, e >> 8 and e, so the 4096 x 4096 frame holds each
    // 24-bit value once.
    frame[3 * e] = static_cast<uint8_t>(e >> 16);
    frame[3 * e + 1] = static_cast<uint8_t>(e >> 8);
    frame[3 * e + 2] = static_cast<uint8_t>(e);
  }
  const Bytes before = frame;
  c.RgbData8_Do_HueSaturation(frame.data(), 4096, 4096, 24);
  // ASSERT_TRUE on == rather than ASSERT_EQ keeps a failure from printing both large buffers.
  ASSERT_TRUE(frame == before);
}

TEST(HueSaturationStep, SettingsTakeEffectOnTheNextFrame) {
  zvc::ImageCorrections c;
  Bytes red = {0, 0, 255};
  c.HueSaturationSet(0, 180, 0, 0);
  c.RgbData8_Do_HueSaturation(red.data(), 1, 1, 24);
  EXPECT_EQ(red, Bytes({0, 0, 255}));  // not switched on

  ASSERT_EQ(c.HueSaturationSetEnable(true), RET_SUCCESS);
  c.RgbData8_Do_HueSaturation(red.data(), 1, 1, 24);
  // Once enabled, the stored hue 180 turns red (B, G, R = 0, 0, 255) into cyan (255, 255, 0).
  EXPECT_EQ(red, Bytes({255, 255, 0}));

  c.HueSaturationSet(0, 60, 0, 0);
  Bytes rgb = {255, 0, 0};  // red in R, G, B order turns to yellow in that order
  // The trailing true selects R, G, B order, and the new hue 60 applies to this frame without
  // enabling the step again.
  c.RgbData8_Do_HueSaturation(rgb.data(), 1, 1, 24, true);
  EXPECT_EQ(rgb, Bytes({255, 255, 0}));

  c.HueSaturationSetEnable(false);
  c.RgbData8_Do_HueSaturation(rgb.data(), 1, 1, 24, true);
  EXPECT_EQ(rgb, Bytes({255, 255, 0}));
}

}  // namespace
