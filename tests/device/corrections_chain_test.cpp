// The software corrections at their places in the chains of a simulated
// camera: on raw frames bad pixels, then the look-up tables, then the flat
// field, then the calibration map; on colour images colour correction,
// saturation, hue and saturation and the calibration map; on the RGB image
// formats saturation and hue in the formats' byte order. Also what needs
// the camera: the FPGA's bad-pixel switch, the making of dark and flat
// frames, the calibration map from the stored lens calibration, and the
// 12-to-8 table of 16-bit frames. The steps' own arithmetic is tested in
// tests/pipeline.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ZVCApi.h"
#include "common/device_peer.h"
#include "device/device_fixture.h"
#include "pipeline/corrections/correction_kernels.h"
#include "pipeline/capture/demosaic_dispatch.h"

namespace {

using Bytes = std::vector<uint8_t>;
using zvc::CDevice;
constexpr int kWidth = 128, kHeight = 64;
constexpr size_t kPixels = size_t(kWidth) * kHeight;

class CorrectionsChain : public DeviceTest {
 protected:
  // An IMX174 colour camera (FPGA 24.3: bad pixels in software) with a
  // 128 x 64 capture window.
  CDevice* BuildCamera(int fpga = 0x1803) {
    CDevice* d = Build(0, 86, 17, 0x1418, fpga);
    EXPECT_EQ(d->CaptureSetFieldOfView(0, 0, kWidth, kHeight, 0, 0, 1), 1);
    return d;
  }
  // A new device object of the plugged camera, as a new ZVC_Init makes.
  CDevice* Rebuild() {
    m_manager.reset();
    bool ok = false;
    m_manager = std::make_unique<zvc::CDeviceManager>(&ok);
    EXPECT_TRUE(ok);
    return m_manager->GetDevice(0);
  }
  static void Scene(uint32_t rgb) { ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_UNIFORM, rgb), 1); }
  static Bytes Raw(CDevice* d) {
    Bytes frame(kPixels);
    EXPECT_EQ(d->Capture().CaptureRawData(frame.data()), 1);
    return frame;
  }
  static Bytes Colour(CDevice* d) {
    Bytes image(kPixels * d->Capture().GetBitCount() / 8);
    EXPECT_EQ(d->Capture().CaptureRgbData(image.data()), 1);
    return image;
  }
  // The camera's k-th frame of the counting pattern.
  static Bytes Pattern(int k) {
    Bytes frame(kPixels);
    for (size_t i = 0; i < kPixels; ++i) frame[i] = static_cast<uint8_t>(i + static_cast<size_t>(k));
    return frame;
  }
  // Pixels of an image as (first, second, third) bytes, all alike.
  static void ExpectEveryPixel(const Bytes& image, int bytes, int first, int second, int third,
                               const std::string& what) {
    for (size_t i = 0; i < image.size(); i += bytes) {
      ASSERT_EQ(image[i], first) << what << " pixel " << i / bytes;
      ASSERT_EQ(image[i + 1], second) << what << " pixel " << i / bytes;
      ASSERT_EQ(image[i + 2], third) << what << " pixel " << i / bytes;
    }
  }
};

TEST_F(CorrectionsChain, RawFramesTakeBadPixelsThenTheTables) {
  CDevice* d = BuildCamera();
  // The counting pattern's 254 and 255 stand out against the 0 and 1 after
  // them: with thresholds of 0 they are corrected, and the tables then map
  // every byte.
  d->BadPixelCorrectionSet(true, 1);
  ASSERT_EQ(d->Corrections().BadPixelCorrectionSetThreshold(0, 0), 1);
  // Where the wrap falls moves one column a frame; a few frames bring it
  // inside the columns the correction tests.
  Bytes expected;
  for (int tries = 0; tries < 10; ++tries) {
    const int k = ZVCSim_FramesDelivered(0);
    expected = Pattern(k);
    zvc::CorrectHotPixels(expected.data(), kWidth, kHeight, 0, 0);
    if (expected != Pattern(k)) break;
    Raw(d);
  }
  ASSERT_NE(expected, Pattern(ZVCSim_FramesDelivered(0)));
  EXPECT_EQ(Raw(d), expected);

  d->Corrections().ProcessContrastSet(-128);  // everything 128 ...
  d->Corrections().ProcessBrightnessSet(64);  // ... then 192
  EXPECT_EQ(Raw(d), Bytes(kPixels, 192));
}

TEST_F(CorrectionsChain, FlatFieldMadeFromCapturesCorrectsItsWindow) {
  CDevice* d = BuildCamera();
  ASSERT_EQ(d->CaptureSetFieldOfView(8, 0, kWidth, kHeight, 0, 0, 1), 1);
  ASSERT_EQ(d->SetFlatFieldCorrectionFieldOfView(0, 0, kWidth, kHeight, 0, 0, 1), 1);
  Scene(0x323232);  // a grey of 50: the dark frame
  ASSERT_EQ(d->MakeDarkFrame(3), 1);
  Scene(0xC8C8C8);  // 200: the flat frame; gains of 1
  ASSERT_EQ(d->MakeFlatFieldFrame(3), 1);
  EXPECT_EQ(d->MakeFlatFieldFrame(0), -1);
  // The making leaves the capture window where it was; frames of it are
  // not the flat field's.
  EXPECT_EQ(d->FieldsOfView()[zvc::kCaptureFov].nColStart, 8);
  ASSERT_EQ(d->Corrections().FlatFieldCorrection().SetCapture(true), 1);
  Scene(0x7D7D7D);  // 125
  EXPECT_EQ(Raw(d), Bytes(kPixels, 125));
  ASSERT_EQ(d->CaptureSetFieldOfView(0, 0, kWidth, kHeight, 0, 0, 1), 1);
  EXPECT_EQ(Raw(d), Bytes(kPixels, 75));
  ASSERT_EQ(d->Corrections().FlatFieldCorrection().SetCapture(false), 1);
  EXPECT_EQ(Raw(d), Bytes(kPixels, 125));
  ASSERT_EQ(d->Corrections().FlatFieldCorrection().SetPreview(true), 1);
  EXPECT_EQ(d->MakeDarkFrame(1), -6);
}

TEST_F(CorrectionsChain, AFailedCaptureMakesNoFrame) {
  CDevice* d = BuildCamera();
  ASSERT_EQ(d->SetFlatFieldCorrectionFieldOfView(0, 0, kWidth, kHeight, 0, 0, 1), 1);
  ASSERT_EQ(ZVCSim_SetReadFault(0, ZVCSIM_READ_ZERO, 1, 0), 1);
  EXPECT_EQ(d->MakeDarkFrame(2), -14);
  EXPECT_FALSE(d->Corrections().FlatFieldCorrection().HasDarkFrame());
  EXPECT_EQ(d->FieldsOfView()[zvc::kCaptureFov].nWidth, kWidth);
}

// The making reads on the flat field's own window: a window in use that
// the camera refuses to take again afterwards (its count) is left to the
// next capture, which programs it and reads frames of its own window.
TEST_F(CorrectionsChain, AWindowInUseNotTakenBackAfterAMakingIsProgrammedByTheNextCapture) {
  CDevice* d = BuildCamera();
  ASSERT_EQ(d->SetFlatFieldCorrectionFieldOfView(0, 0, kWidth, kHeight, 0, 0, 2), 1);  // two frames a read
  ASSERT_EQ(ZVCSim_FailRequestEx(0, 0x2B, 1, 1), 1);                                   // the count going back to one
  EXPECT_EQ(d->MakeDarkFrame(2), -8);
  EXPECT_EQ(d->FieldsOfView()[zvc::kCaptureFov].usMultiFrameNum, 1);
  Raw(d);
  uint16_t framesPerRead = 0;
  ASSERT_EQ(ZVCSim_GetFpgaRegister(0, 8, &framesPerRead), 1);
  EXPECT_EQ(framesPerRead, 1);
}

// A map file of the capture window: every pixel its own, except pixels 11
// and 12 of the first row, which swap.
Bytes SwapMap() {
  Bytes b(24);
  const uint32_t fields[] = {kWidth, kHeight, 10, kWidth * kHeight * 2, kWidth * kHeight * 2};
  b[0] = 0x43, b[1] = 0x4D, b[3] = 0x01;
  std::memcpy(b.data() + 4, fields, sizeof fields);
  for (int table = 0; table < 4; ++table) {
    for (size_t k = 0; k < kPixels; ++k) {
      uint16_t v = 0;
      if (table == 0) v = static_cast<uint16_t>(k == 11 || k == 12 ? 23 - k : k % kWidth);
      if (table == 2) v = static_cast<uint16_t>(k / kWidth);
      b.push_back(static_cast<uint8_t>(v));
      b.push_back(static_cast<uint8_t>(v >> 8));
    }
  }
  return b;
}

TEST_F(CorrectionsChain, CalibrationMapRemapsRawOrColourFramesByPreviewMode) {
  CDevice* d = BuildCamera();
  zvc::CalibrationMap& map = d->Corrections().Calibration();
  const Bytes file = SwapMap();
  ASSERT_EQ(map.LoadBytes(file.data(), file.size()), 1);
  map.SetCapture(true);
  // Colour preview mode (this camera's default): colour images are
  // remapped, raw frames are not.
  int k = ZVCSim_FramesDelivered(0);
  EXPECT_EQ(Raw(d), Pattern(k));
  ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_GRADIENT, 0), 1);  // red grows to the right
  Bytes before = Colour(d);
  map.SetCapture(false);
  const Bytes plain = Colour(d);
  ASSERT_NE(plain, before);
  std::swap_ranges(before.begin() + 33, before.begin() + 36, before.begin() + 36);
  EXPECT_EQ(before, plain);

  map.SetCapture(true);
  d->Capture().SetPreviewMode(0);
  ZVCSim_SetScene(0, ZVCSIM_SCENE_PATTERN, 0);
  k = ZVCSim_FramesDelivered(0);
  Bytes expected = Pattern(k);
  std::swap(expected[11], expected[12]);
  EXPECT_EQ(Raw(d), expected);
}

TEST_F(CorrectionsChain, CalibrationMapFromTheStoredLensCalibration) {
  ASSERT_EQ(ZVCSim_PlugCamera(0, 86, 17, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVCSim_SetEepromType(0, 1), 1);
  CDevice* d = Rebuild();
  EXPECT_FALSE(d->Corrections().Calibration().HasMap());
  const float lens[14] = {1000, 0, 968, 0, 1000, 608, 0, 0, 1, -0.1f, 0.01f, 0, 0, 0};
  uint8_t values[56];
  std::memcpy(values, lens, sizeof values);
  ASSERT_EQ(d->Eeprom().CalibrationProgram(values, 1936, 1216), 1);
  d = Rebuild();
  const zvc::CalibrationMapHeader h = d->Corrections().Calibration().Header();
  EXPECT_EQ(h.nWidth, 1936u);
  EXPECT_EQ(h.nHeight, 1216u);
  EXPECT_EQ(h.nFractionBits, 10u);
}

TEST_F(CorrectionsChain, ColourStepsOnColourImagesAndImageFormats) {
  CDevice* d = BuildCamera();
  Scene(0xC81E14);  // red 200, green 30, blue 20
  d->Capture().SetFilterMode(0);
  // Colour correction in a mode without a measurement applies its shift tables.
  zvc::ColourCorrection& cc = d->Corrections().ColourCorrect();
  cc.SetShift(zvc::ColourCorrection::kBlue, 10);
  ASSERT_EQ(cc.ColorCorrectSet(9, 180, 180, 180), 1);
  ExpectEveryPixel(Colour(d), 3, 30, 30, 200, "colour correction");
  cc.ColorCorrectSet(0, 180, 180, 180);
  // Saturation -128: grey of the lightness, (200 + 20) / 2.
  d->Corrections().ProcessSaturationSet(-128);
  ExpectEveryPixel(Colour(d), 3, 110, 110, 110, "saturation");
  d->Corrections().ProcessSaturationSet(0);
  // Hue +180 on every colour, in B, G, R and in R, G, B order: red 200
  // turns to a cyan of the same lightness and saturation.
  ASSERT_EQ(d->Corrections().HueSaturationSetEnable(true), 1);
  d->Corrections().HueSaturationSet(0, 180, 0, 0);
  ExpectEveryPixel(Colour(d), 3, 200, 190, 20, "hue");
  zvc::DevicePeer::ImageFormatChosen(d->Capture()) = true;
  for (int format : {2, 3, 4, 5}) {
    zvc::DevicePeer::ImageFormat(d->Capture()) = format;
    const int bytes = format == 3 || format == 5 ? 4 : 3;
    if (format >= 4) {
      ExpectEveryPixel(Colour(d), bytes, 20, 190, 200, "hue, format " + std::to_string(format));
    } else {
      ExpectEveryPixel(Colour(d), bytes, 200, 190, 20, "hue, format " + std::to_string(format));
    }
  }
  zvc::DevicePeer::ImageFormat(d->Capture()) = 1;  // grey: no colour steps
  const Bytes grey = Colour(d);
  EXPECT_EQ(grey.size(), kPixels);
}

void CountReport(float, float, float, void* reports) { ++*static_cast<int*>(reports); }
void CountShifts(bool, int, int, int, void* reports) { ++*static_cast<int*>(reports); }

// The one-shot colour measurement measures, and darkens by 10, only the
// white balance's region as clamped to the frame, on the rows as set (the
// colour image of the camera's Bayer mode keeps the raw frame's row order);
// in mode 4 the white-balance measurement it asks for reports its gains,
// once.
TEST_F(CorrectionsChain, ColourMeasurementTakesTheWhiteBalanceRegion) {
  CDevice* d = BuildCamera();
  ASSERT_TRUE(zvc::BayerModeKeepsRowOrder(d->Sensor().BayerModeEffective()));
  Scene(0x80A060);
  constexpr int kX = 10, kY = 8, kW = 40, kH = 20;
  ASSERT_EQ(d->Auto().Balance().AWBSetRegion(kX, kY, kW, kH), 1);
  zvc::ColourCorrection& cc = d->Corrections().ColourCorrect();
  int shiftReports = 0;
  ASSERT_EQ(cc.ColorCorrectSetCallback(CountShifts, &shiftReports), 1);
  const Bytes plain = Raw(d);
  for (int mode : {1, 2, 3}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(cc.ColorCorrectSet(mode, 180, 180, 180), 1);
    const Bytes measured = Raw(d);
    size_t inside = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const size_t i = static_cast<size_t>(y) * kWidth + x;
        if (measured[i] == plain[i]) continue;
        const bool inRegion = x >= kX && x < kX + kW && y >= kY && y < kY + kH;
        const bool darkened = measured[i] == static_cast<uint8_t>(plain[i] - 10);
        ++(inRegion && darkened ? inside : outside);
      }
    }
    EXPECT_EQ(inside, size_t(kW) * kH);
    EXPECT_EQ(outside, 0u);
    EXPECT_EQ(Raw(d), plain) << "one measurement only";
  }
  EXPECT_EQ(shiftReports, 1) << "mode 1 reports its shifts";

  int gainReports = 0;
  ASSERT_EQ(d->Auto().Balance().WhiteBalanceAutoSetCallBackEx(CountReport, &gainReports), 1);
  ASSERT_EQ(cc.ColorCorrectSet(4, 180, 180, 180), 1);
  Colour(d);
  Colour(d);
  EXPECT_EQ(gainReports, 1);

  // Asked for in a grey Bayer mode, whose 8-bit images have no colours to
  // measure, it waits for the first colour image.
  const int colourMode = d->Sensor().BayerModeEffective();
  ASSERT_EQ(m_manager->MBayerSetMode(0, 16 + (colourMode & 7)), 1);
  ASSERT_EQ(cc.ColorCorrectSet(4, 180, 180, 180), 1);
  Colour(d);
  EXPECT_EQ(gainReports, 1);
  ASSERT_EQ(m_manager->MBayerSetMode(0, colourMode), 1);
  Colour(d);
  Colour(d);
  EXPECT_EQ(gainReports, 2);
}

// Whether the pixels of `after` that differ from `before` are those of the
// region (x, y, w, h) of the picture, rows counted from its top (image rows
// run bottom-up in the buffers): every pixel two steps inside the region
// differs and none two steps outside it (demosaicing spreads a raw pixel
// over its neighbours).
testing::AssertionResult ChangedInRegionOnly(const Bytes& before, const Bytes& after, int bytes, int x, int y, int w,
                                             int h) {
  constexpr int kSpread = 2;
  for (int row = 0; row < kHeight; ++row) {
    for (int column = 0; column < kWidth; ++column) {
      const size_t i = (static_cast<size_t>(kHeight - 1 - row) * kWidth + column) * bytes;
      const bool changed = std::memcmp(&before[i], &after[i], bytes) != 0;
      const bool core =
          column >= x + kSpread && column < x + w - kSpread && row >= y + kSpread && row < y + h - kSpread;
      const bool near =
          column >= x - kSpread && column < x + w + kSpread && row >= y - kSpread && row < y + h + kSpread;
      if (core && !changed) return testing::AssertionFailure() << "unchanged at " << column << "," << row;
      if (!near && changed) return testing::AssertionFailure() << "changed at " << column << "," << row;
    }
  }
  return testing::AssertionSuccess();
}

// The measured and darkened pixels are the region's as set, in the image
// the capture delivers: in every Bayer mode (those whose member turns the
// raw frame upside down too), flipped and mirrored, and in raw preview mode.
TEST_F(CorrectionsChain, ColourMeasurementDarkensTheRegionOfTheDeliveredImage) {
  CDevice* d = BuildCamera();
  Scene(0x646464);  // grey: the shifts measured are 0, the tables identities
  zvc::ColourCorrection& cc = d->Corrections().ColourCorrect();
  struct Region {
    int x, y, w, h;
  };
  const Region regions[] = {{10, 8, 40, 20}, {70, 30, 36, 26}};
  for (int previewMode : {1, 0}) {
    d->Capture().SetPreviewMode(previewMode);
    for (int bayer = 0; bayer <= (previewMode == 1 ? 23 : 0); ++bayer) {
      ASSERT_EQ(m_manager->MBayerSetMode(0, bayer), 1);
      for (int orientation = 0; orientation < 4; ++orientation) {
        ASSERT_EQ(d->FlipSet(orientation & 1), 1);
        ASSERT_EQ(d->MirrorSet(orientation & 2), 1);
        for (const Region& r : regions) {
          SCOPED_TRACE(testing::Message()
                       << "preview mode " << previewMode << ", Bayer mode " << bayer << ", flip " << (orientation & 1)
                       << ", mirror " << (orientation >> 1) << ", region " << r.x << "," << r.y);
          ASSERT_EQ(d->Auto().Balance().AWBSetRegion(r.x, r.y, r.w, r.h), 1);
          const Bytes plain = Colour(d);
          ASSERT_EQ(cc.ColorCorrectSet(1, 180, 180, 180), 1);
          const Bytes measured = Colour(d);
          EXPECT_TRUE(ChangedInRegionOnly(plain, measured, d->Capture().GetBitCount() / 8, r.x, r.y, r.w, r.h));
        }
      }
    }
  }
}

// The same with an image format chosen: the format's demosaic flips and
// mirrors (the raw copy of format 0 is flipped and mirrored before it), its
// row order depends on the filter mode too, and the measured region is
// still the one set, in the image delivered.
TEST_F(CorrectionsChain, ColourMeasurementDarkensTheRegionOfTheImageFormatsImage) {
  CDevice* d = BuildCamera();
  Scene(0x646464);
  zvc::ColourCorrection& cc = d->Corrections().ColourCorrect();
  d->Capture().SetPreviewMode(1);  // the previews' choice plays no part here
  constexpr int kX = 10, kY = 8, kW = 40, kH = 20;
  ASSERT_EQ(d->Auto().Balance().AWBSetRegion(kX, kY, kW, kH), 1);
  for (int format = 0; format <= 5; ++format) {
    ASSERT_EQ(d->Capture().SetImageFormat(format), 1);
    for (int filter : {0, 1, 5}) {  // nearest, a family, the family read the other way round
      d->Capture().SetFilterMode(filter);
      for (int orientation = 0; orientation < 4; ++orientation) {
        SCOPED_TRACE(testing::Message() << "format " << format << ", filter mode " << filter << ", flip "
                                        << (orientation & 1) << ", mirror " << (orientation >> 1));
        ASSERT_EQ(d->FlipSet(orientation & 1), 1);
        ASSERT_EQ(d->MirrorSet(orientation & 2), 1);
        const Bytes plain = Colour(d);
        ASSERT_EQ(cc.ColorCorrectSet(1, 180, 180, 180), 1);
        const Bytes measured = Colour(d);
        EXPECT_TRUE(ChangedInRegionOnly(plain, measured, d->Capture().GetBitCount() / 8, kX, kY, kW, kH));
      }
    }
  }
}

// The white balance's gains stay through a colour correction of mode 4 and
// act once: before it, while it is on (also when the white balance is set
// again meanwhile), and after it. Mode 4 measures the white-balanced image,
// so its tables turn that image neutral and nothing more.
TEST_F(CorrectionsChain, ColourCorrectionOfMode4KeepsTheWhiteBalanceGains) {
  CDevice* d = BuildCamera();
  Scene(0x405030);  // red 64, green 80, blue 48
  d->Capture().SetFilterMode(0);
  zvc::WhiteBalance& wb = d->Auto().Balance();
  zvc::ColourCorrection& cc = d->Corrections().ColourCorrect();
  const float manual[3] = {1.25f, 1.0f, 80.0f / 48.0f};
  const auto expectNeutral = [](const Bytes& image, const char* when) {
    for (size_t i = 0; i < image.size(); i += 3) {
      ASSERT_LE(std::abs(image[i] - image[i + 1]), 2) << when << ", pixel " << i / 3;
      ASSERT_LE(std::abs(image[i + 2] - image[i + 1]), 2) << when << ", pixel " << i / 3;
    }
  };
  const auto expectGains = [&wb](const float(&expected)[3], const char* when) {
    float gains[3] = {};
    ASSERT_EQ(wb.WhiteBalanceMatrixGet(gains), 1);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(gains[k], expected[k]) << when << ", gain " << k;
  };
  struct Case {
    const char* what;
    int mode;
  };
  for (const Case c : {Case{"manual", 4}, Case{"auto once", 2}, Case{"preset", 1}, Case{"continuous", 3}}) {
    SCOPED_TRACE(c.what);
    const auto setWhiteBalance = [&] {
      ASSERT_EQ(wb.WhiteBalanceSet(c.mode), 1);
      if (c.mode == 4) {
        ASSERT_EQ(wb.WhiteBalanceMatrixSet(manual), 1);
      }
    };
    ASSERT_EQ(cc.ColorCorrectSet(0, 180, 180, 180), 1);
    setWhiteBalance();
    const Bytes balanced = Colour(d);
    float gains[3];
    ASSERT_EQ(wb.WhiteBalanceMatrixGet(gains), 1);
    if (c.mode != 1) expectNeutral(balanced, "before");

    ASSERT_EQ(cc.ColorCorrectSet(4, 180, 180, 180), 1);
    for (int frame = 0; frame < 3; ++frame) expectNeutral(Colour(d), "during");
    expectGains(gains, "during");
    setWhiteBalance();
    for (int frame = 0; frame < 2; ++frame) expectNeutral(Colour(d), "during, set again");
    expectGains(gains, "during, set again");

    ASSERT_EQ(cc.ColorCorrectSet(0, 180, 180, 180), 1);
    EXPECT_EQ(Colour(d), balanced) << "after";
    expectGains(gains, "after");
  }
}

TEST_F(CorrectionsChain, TheFpgaCorrectsBadPixelsWhereItCan) {
  CDevice* d = BuildCamera(0x0803);  // FPGA 8.3 corrects bad pixels
  ASSERT_TRUE(d->Capability().Has(zvc::CapField::bmBadPixelCorrection));
  ASSERT_EQ(d->BadPixelCorrectionSet(true, 3), 1);
  uint16_t mode = 0;
  ASSERT_EQ(ZVCSim_GetFpgaRegister(0, 0, &mode), 1);
  EXPECT_EQ(mode & 0x000C, 0x000C);
  bool on = false;
  int level = 0;
  EXPECT_EQ(d->BadPixelCorrectionGet(&on, &level), 1);
  EXPECT_TRUE(on);
  EXPECT_EQ(level, 1);
  EXPECT_EQ(d->Corrections().BadPixelCorrectionSetThreshold(0, 0), -3);
  ASSERT_EQ(d->BadPixelCorrectionSet(false, 0), 1);
  ASSERT_EQ(ZVCSim_GetFpgaRegister(0, 0, &mode), 1);
  EXPECT_EQ(mode & 0x000C, 0);
  // The software correction never runs on this camera.
  d->Corrections().BadPixelCorrectionStore(true, 1);
  const int k = ZVCSim_FramesDelivered(0);
  EXPECT_EQ(Raw(d), Pattern(k));

  m_manager.reset();
  ZVCSim_Reset();
  CDevice* software = BuildCamera();
  EXPECT_EQ(software->BadPixelCorrectionSet(true, 1), 1);
  EXPECT_EQ(software->BadPixelCorrectionGet(&on, &level), -3);
  EXPECT_TRUE(on);
  EXPECT_EQ(level, 1);
}

TEST_F(CorrectionsChain, SixteenBitFramesTakeTheTwelveToEightTable) {
  CDevice* d = BuildCamera();
  zvc::DevicePeer::Cap(*d).Set(zvc::CapField::bm16BitsTransfer, 1);
  ASSERT_EQ(d->SetData16Bits(true), 1);
  Scene(0xC81E14);
  // A table that inverts: each sample (12 bits) to 255 - its top 8 bits.
  Bytes table(4096);
  for (int i = 0; i < 4096; ++i) table[i] = static_cast<uint8_t>(255 - (i >> 4));
  zvc::DevicePeer::Cap(*d).Set(zvc::CapField::bmLutDownload, 1);
  ASSERT_EQ(d->Luts().LutDataDownload(table.data(), 4096), 1);
  zvc::DevicePeer::FpgaShadow(*d).WorkingMode |= 0x0800;  // the camera's LUT enabled
  Bytes buffer(kPixels * 2);
  ASSERT_EQ(d->Capture().CatchRawData(buffer.data(), true), 1);
  EXPECT_EQ(buffer[0], 255 - 200);  // red site
  EXPECT_EQ(buffer[1], 255 - 30);   // green site
}

}  // namespace
