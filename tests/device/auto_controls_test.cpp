// The auto controls on simulated cameras: the auto exposure converging on a
// lit scene whose brightness follows the exposure, or stopping at its bound;
// the white-balance measurement and the gain loop ending neutral on a
// tinted grey; software and FPGA white balance and colour matrix giving the
// same image; the matrix at exact numbers in both byte orders; gains and a
// matrix kept in the camera across a replug.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "ZVCApi.h"
#include "device/device_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using zvc::CDevice;
constexpr int kWidth = 128, kHeight = 64;
constexpr size_t kPixels = size_t(kWidth) * kHeight;

class AutoControls : public DeviceTest {
 protected:
  CDevice* BuildCamera(int type = 86, int fpga = 0x1803) {
    CDevice* d = Build(0, type, 17, 0x1418, fpga);
    EXPECT_EQ(d->CaptureSetFieldOfView(0, 0, kWidth, kHeight, 0, 0, 1), 1);
    return d;
  }
  static int32_t Lines(CDevice* d) {
    int32_t lines = 0;
    EXPECT_EQ(d->GetParam(ZVC_EXPOSURE_LINES, &lines), 1);
    return lines;
  }
  static double RawMean(CDevice* d) {
    Bytes frame(kPixels);
    EXPECT_EQ(d->Capture().CaptureRawData(frame.data()), 1);
    double sum = 0;
    for (uint8_t v : frame) sum += v;
    return sum / kPixels;
  }
  static Bytes Colour(CDevice* d) {
    Bytes image(kPixels * d->Capture().GetBitCount() / 8);
    EXPECT_EQ(d->Capture().CaptureRgbData(image.data()), 1);
    return image;
  }
  // The first pixel of an image whose pixels are all alike (bytes as stored).
  static std::vector<int> Uniform(const Bytes& image, int bytes = 3) {
    for (size_t i = 0; i < image.size(); i += bytes) {
      for (int c = 0; c < 3; ++c) {
        if (image[i + c] != image[c]) {
          ADD_FAILURE() << "not uniform at " << i;
          return {};
        }
      }
    }
    return {image[0], image[1], image[2]};
  }
  // Captures raw frames until the AE run ends; the statuses it reported.
  static std::vector<int> RunAE(CDevice* d, int maxFrames = 400) {
    static std::vector<int> statuses;
    statuses.clear();
    d->Auto().Exposure().AESetCallbackEx([](int s, int, void*) { statuses.push_back(s); }, nullptr);
    for (int i = 0; i < maxFrames; ++i) {
      RawMean(d);
      bool running = true;
      d->Auto().Exposure().AEGetStatusEx(&running, nullptr, nullptr);
      if (!running) break;
    }
    return statuses;
  }
};

TEST_F(AutoControls, AutoExposureReachesItsTargetFromTooDarkAndFromTooBright) {
  struct Row {
    uint32_t grey;
    double referenceShare;  // the scene shows `grey` at this share of the present exposure
  } rows[] = {{0x141414, 1.0}, {0xC8C8C8, 0.25}};
  for (const Row& row : rows) {
    CDevice* d = BuildCamera();
    const int32_t start = Lines(d);
    ASSERT_EQ(ZVCSim_SetLitScene(0, row.grey, static_cast<uint32_t>(start * row.referenceShare)), 1);
    ASSERT_EQ(d->Auto().Exposure().AEStart(true, 20, 128), 1);
    const std::vector<int> statuses = RunAE(d);
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), 0) << std::hex << row.grey;
    EXPECT_LE(int(statuses.size()), 21);
    EXPECT_NEAR(RawMean(d), 128.0, 10.0);
    EXPECT_NE(Lines(d), start);
    m_manager.reset();
    ZVCSim_Reset();
  }
}

TEST_F(AutoControls, AutoExposureStopsAtItsBoundOnASceneItCannotReach) {
  CDevice* d = BuildCamera();
  ASSERT_EQ(ZVCSim_SetLitScene(0, 0x010101, static_cast<uint32_t>(Lines(d))), 1);
  ASSERT_EQ(d->Auto().Exposure().AESetExposureTimeRange(0.0f, 200.0f), 1);
  ASSERT_EQ(d->Auto().Exposure().AEStart(true, 20, 128), 1);
  const std::vector<int> statuses = RunAE(d);
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.back(), 3);
  float maxMs = 0;
  d->Auto().Exposure().AEGetExposureTimeRange(nullptr, &maxMs);
  float ms = 0;
  d->ExposureTimeGet(&ms);
  EXPECT_NEAR(ms, maxMs, maxMs * 0.01);
}

TEST_F(AutoControls, WhiteBalanceMeasuredOnATintedGreyEndsNeutral) {
  CDevice* d = BuildCamera();
  ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_UNIFORM, 0x9C7860), 1);  // R 156, G 120, B 96
  ASSERT_EQ(d->Runs().PreviewSetMode(1), 1);
  for (int format : {-1, 2, 4}) {
    if (format >= 0) {
      ASSERT_EQ(d->Capture().SetImageFormat(format), 1);
    }
    ASSERT_EQ(d->Auto().Balance().WhiteBalanceSet(2), 1);
    const std::vector<int> p = Uniform(Colour(d));
    ASSERT_EQ(p.size(), 3u);
    EXPECT_LE(std::abs(p[0] - p[1]), 1) << format;
    EXPECT_LE(std::abs(p[2] - p[1]), 1) << format;
    EXPECT_NEAR(p[1], 156, 1);  // normalised to the largest channel
  }
}

TEST_F(AutoControls, GainLoopSteersTheSensorGainsUntilTheGreyIsNeutral) {
  // An MT9M001 colour camera: red, green and blue gains of n/8.
  CDevice* d = BuildCamera(0);
  ASSERT_EQ(ZVCSim_SetLitScene(0, 0x7890A0, static_cast<uint32_t>(Lines(d))), 1);  // R 120, G 144, B 160
  ASSERT_EQ(d->Runs().PreviewSetMode(1), 1);
  static struct {
    int calls = 0;
    bool success = false;
  } result;
  result = {};
  ASSERT_EQ(d->Auto().Balance().AWBSetCallback(
                [](bool ok, int, int, int, void*) {
                  ++result.calls;
                  result.success = ok;
                },
                nullptr),
            1);
  ASSERT_EQ(d->Auto().Balance().AWBStart(true, 10, 180, 180, 180), 1);
  for (int i = 0; i < 12 && d->Auto().Balance().AWBRunning(); ++i) Colour(d);
  EXPECT_TRUE(result.success);
  EXPECT_EQ(result.calls, 5);  // four steps of red (8 -> 12), then none needed
  const std::vector<int> p = Uniform(Colour(d));
  ASSERT_EQ(p.size(), 3u);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], 180, 2) << c;
}

TEST_F(AutoControls, SoftwareAndFpgaGiveTheSameImage) {
  CDevice* d = BuildCamera();
  ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_UNIFORM, 0x9C7860), 1);
  ASSERT_EQ(d->Runs().PreviewSetMode(1), 1);
  const float gains[3] = {1.25f, 1.0f, 1.5f};
  const float matrix[9] = {0.5f, 0.5f, 0, 0, 1, 0, -0.25f, 0, 1.5f};
  zvc::WhiteBalance& wb = d->Auto().Balance();
  zvc::ColourMatrix& ccm = d->Auto().Matrix();
  ASSERT_EQ(wb.WhiteBalanceSet(4), 1);
  ASSERT_EQ(wb.WhiteBalanceMatrixSet(gains), 1);
  ASSERT_EQ(ccm.ColorCorrectionSet(2), 1);
  ASSERT_EQ(ccm.ColorCorrectionMatrixSet(matrix), 1);
  const Bytes software = Colour(d);
  ASSERT_EQ(wb.WhiteBalanceSet(8), 1);
  ASSERT_EQ(wb.WhiteBalanceMatrixSet(gains), 1);
  ASSERT_EQ(ccm.ColorCorrectionSet(4), 1);
  ASSERT_EQ(ccm.ColorCorrectionMatrixSet(matrix), 1);
  const Bytes fpga = Colour(d);
  EXPECT_TRUE(software == fpga);
  // R 156 x 1.25 = 195, G 120, B 96 x 1.5 = 144; then the matrix:
  // R' = 97.5 + 60, G' = 120, B' = -48.75 + 216.
  EXPECT_EQ(Uniform(fpga), (std::vector<int>{167, 120, 157}));
}

TEST_F(AutoControls, ColourMatrixExactAndClampedInBothByteOrders) {
  CDevice* d = BuildCamera();
  ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_UNIFORM, 0xC8150A), 1);  // R 200, G 21, B 10
  ASSERT_EQ(d->Runs().PreviewSetMode(1), 1);
  const float matrix[9] = {0.5f, 0.5f, 0, 0, 1, 0, -0.25f, 0, 1.5f};
  ASSERT_EQ(d->Auto().Matrix().ColorCorrectionSet(2), 1);
  ASSERT_EQ(d->Auto().Matrix().ColorCorrectionMatrixSet(matrix), 1);
  EXPECT_EQ(Uniform(Colour(d)), (std::vector<int>{0, 21, 110}));  // B, G, R
  ASSERT_EQ(d->Capture().SetImageFormat(3), 1);
  EXPECT_EQ(Uniform(Colour(d), 4), (std::vector<int>{0, 21, 110}));
  ASSERT_EQ(d->Capture().SetImageFormat(4), 1);
  EXPECT_EQ(Uniform(Colour(d)), (std::vector<int>{110, 21, 0}));  // R, G, B
}

TEST_F(AutoControls, GainsAndMatrixKeptInTheCameraAcrossAReplug) {
  ASSERT_EQ(ZVCSim_PlugCamera(0, 86, 17, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVCSim_SetEepromType(0, 1), 1);
  ASSERT_EQ(ZVCSim_UnplugCamera(0), 1);
  CDevice* d = BuildCamera();
  ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_UNIFORM, 0x9C7860), 1);
  ASSERT_EQ(d->Runs().PreviewSetMode(1), 1);
  ASSERT_EQ(d->Auto().Balance().WhiteBalanceSet(2), 1);
  const Bytes balanced = Colour(d);
  float gains[3], matrix[9];
  ASSERT_EQ(d->Auto().Balance().WhiteBalanceMatrixGet(gains), 1);
  ASSERT_EQ(d->Auto().Matrix().ColorCorrectionMatrixGet(matrix), 1);
  ASSERT_EQ(d->Eeprom().HWBMatrixProgram(gains), 1);
  ASSERT_EQ(d->Eeprom().HCCMMatrixProgram(matrix), 1);
  m_manager.reset();
  ASSERT_EQ(ZVCSim_UnplugCamera(0), 1);
  d = BuildCamera();
  float readGains[3], readMatrix[9];
  ASSERT_EQ(d->Eeprom().HWBMatrixReadout(readGains), 1);
  ASSERT_EQ(d->Eeprom().HCCMMatrixReadout(readMatrix), 1);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(readGains[i], gains[i], 1.0 / 4096) << i;
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(readMatrix[i], matrix[i], 1.0 / 4096) << i;
  // The stored gains balance the scene as the measured ones did.
  ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_UNIFORM, 0x9C7860), 1);
  ASSERT_EQ(d->Runs().PreviewSetMode(1), 1);
  ASSERT_EQ(d->Auto().Balance().WhiteBalanceSet(4), 1);
  ASSERT_EQ(d->Auto().Balance().WhiteBalanceMatrixSet(readGains), 1);
  const std::vector<int> restored = Uniform(Colour(d)), measured = Uniform(balanced);
  ASSERT_EQ(restored.size(), 3u);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(restored[c], measured[c], 1) << c;
}

}  // namespace
