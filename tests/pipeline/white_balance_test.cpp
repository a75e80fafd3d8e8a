// White balance and colour matrix as a part over a fake camera: the mode
// rules with their FPGA answers, what each mode does per frame, the preset
// indexes, the readers on a monochrome camera, the gain loop's steps and
// ends, and the modes taken from the FPGA at construction.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pipeline/auto_control_fake_host.h"
#include "pipeline/corrections/colour_correction.h"
#include "pipeline/auto/colour_matrix.h"
#include "pipeline/auto/white_balance.h"

namespace {

using Bytes = std::vector<uint8_t>;
using zvc::CapField;
using zvc::WhiteBalance;

Bytes Bgr(int pixels, uint8_t b, uint8_t g, uint8_t r) {
  Bytes image(size_t(pixels) * 3);
  for (size_t i = 0; i < image.size(); i += 3) image[i] = b, image[i + 1] = g, image[i + 2] = r;
  return image;
}

struct Reports {
  int count = 0;
  float last[3] = {};
};

class WhiteBalanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cap.Set(CapField::bmSetColorMode, 1);
    wb.AWBInit();
    wb.WhiteBalanceInit();
    wb.WhiteBalanceAutoSetCallBackEx(
        [](float r, float g, float b, void* c) {
          auto* rep = static_cast<Reports*>(c);
          ++rep->count;
          rep->last[0] = r, rep->last[1] = g, rep->last[2] = b;
        },
        &reports);
  }
  Bytes Frame(Bytes image) {
    wb.RgbData8_Do_WhiteBalance(image.data(), 4, 4, 24);
    return image;
  }

  static constexpr int kPixels = 16;  // 4 x 4
  FakeAutoControlHost host;
  zvc::DeviceCapability cap{};
  zvc::FpgaRelateReg shadow{};
  zvc::CameraLog log;
  zvc::ColourCorrection colourCorrection;
  WhiteBalance wb{host, cap, shadow, log, colourCorrection};
  Reports reports;
};

TEST_F(WhiteBalanceTest, ModeRulesAndTheirFpgaAnswers) {
  EXPECT_EQ(wb.WhiteBalanceSet(9), -1);
  EXPECT_EQ(wb.WhiteBalanceSet(-1), -1);
  const float gains[3] = {2, 1, 1};
  ASSERT_EQ(wb.WhiteBalanceSet(1), 1);
  EXPECT_EQ(wb.WhiteBalanceMatrixSet(gains), -6);
  EXPECT_EQ(wb.WhiteBalanceMatrixSet(nullptr), -1);
  // Mode 6 needs the FPGA's disable to answer exactly 1; modes 2-4 take -3 too.
  host.awbDisable = -3;
  EXPECT_EQ(wb.WhiteBalanceSet(4), 1);
  EXPECT_EQ(wb.WhiteBalanceSet(6), -3);
  host.awbDisable = 1;
  EXPECT_EQ(wb.WhiteBalanceSet(6), -3);  // no auto-once capability
  cap.Set(CapField::bmAwbAutoOnce, 1);
  EXPECT_EQ(wb.WhiteBalanceSet(6), 1);
  EXPECT_EQ(host.colorModeWrites.back() & 0x7, 0x3);
  // A refused FPGA write keeps the mode; mode 8 keeps the gains it copied.
  ASSERT_EQ(wb.WhiteBalanceSet(4), 1);
  host.awbPreset = -8;
  EXPECT_EQ(wb.WhiteBalanceSet(5), -8);
  int mode = -1;
  wb.WhiteBalanceGet(&mode);
  EXPECT_EQ(mode, 4);
  ASSERT_EQ(wb.WhiteBalanceSet(8), 1);
  host.awbMatrixSet = -8;
  EXPECT_EQ(wb.WhiteBalanceMatrixSet(gains), -8);
  float stored[3];
  wb.WhiteBalanceMatrixGet(stored);
  EXPECT_EQ(stored[0], 2.0f);
  host.colorModeAnswer = -8;
  EXPECT_EQ(wb.WhiteBalanceSet(0), -8);
}

TEST_F(WhiteBalanceTest, ManualGainsTakeEffectOnTheNextFrame) {
  ASSERT_EQ(wb.WhiteBalanceSet(4), 1);
  const float gains[3] = {2.0f, 1.0f, 0.5f};
  ASSERT_EQ(wb.WhiteBalanceMatrixSet(gains), 1);
  EXPECT_EQ(Frame(Bgr(kPixels, 100, 100, 100)), Bgr(kPixels, 50, 100, 200));
  EXPECT_EQ(reports.count, 0);  // manual gains are not reported
  // The colour correction keeps its own tables: were they the gains', a
  // colour correction on would apply the gains a second time.
  zvc::ByteTable r, g, b;
  colourCorrection.GetTables(r, g, b);
  EXPECT_EQ(r[100], 100);
  EXPECT_EQ(b[100], 100);
}

TEST_F(WhiteBalanceTest, AutoOnceMeasuresOnceAfterEachSetAndContinuousEveryFrame) {
  ASSERT_EQ(wb.WhiteBalanceSet(2), 1);
  EXPECT_EQ(Frame(Bgr(kPixels, 100, 150, 120)), Bgr(kPixels, 150, 150, 150));
  // Later frames reuse the tables measured first.
  EXPECT_EQ(Frame(Bgr(kPixels, 100, 100, 100)), Bgr(kPixels, 150, 100, 125));
  EXPECT_EQ(reports.count, 1);
  EXPECT_NEAR(reports.last[0], 1.25f, 1e-3f);
  ASSERT_EQ(wb.WhiteBalanceSet(2), 1);
  EXPECT_EQ(Frame(Bgr(kPixels, 100, 100, 100)), Bgr(kPixels, 100, 100, 100));
  ASSERT_EQ(wb.WhiteBalanceSet(3), 1);
  Frame(Bgr(kPixels, 100, 150, 120));
  // A frame with nothing to measure keeps the gains and still reports them.
  EXPECT_EQ(Frame(Bgr(kPixels, 255, 100, 100)), Bgr(kPixels, 255, 100, 125));
  EXPECT_EQ(reports.count, 4);
}

TEST_F(WhiteBalanceTest, FpgaModesReportTheGainsReadBack) {
  cap.Set(CapField::bmAwbAutoContinuous, 1);
  ASSERT_EQ(wb.WhiteBalanceSet(5), 1);
  const Bytes image = Bgr(kPixels, 10, 20, 30);
  EXPECT_EQ(Frame(image), image);  // the FPGA did it
  Frame(image);
  EXPECT_EQ(reports.count, 1);
  EXPECT_EQ(reports.last[2], 2.0f);
  ASSERT_EQ(wb.WhiteBalanceSet(7), 1);
  Frame(image);
  Frame(image);
  EXPECT_EQ(reports.count, 3);
}

// A preset index that is refused changes nothing, the index read back
// included: in mode 1 one without a preset, in mode 5 one the FPGA refuses.
// The other modes keep any index for later; a switch to mode 1 then refuses
// an index without a preset.
TEST_F(WhiteBalanceTest, PresetIndexesWithoutAPresetLoadNothing) {
  struct Case {
    int mode;
    int fpgaAnswer;
    int preset;
    int answer;
  };
  const Case cases[] = {{1, 1, 5, -1}, {1, 1, 99, -1}, {1, 1, -1, -1}, {5, -8, 2, -8}, {0, 1, 5, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", index " << c.preset);
    host.awbPreset = 1;
    ASSERT_EQ(wb.WhiteBalanceSet(c.mode), 1);
    ASSERT_EQ(wb.WhiteBalancePresettingSet(1), 1);
    host.awbPreset = c.fpgaAnswer;
    float before[3], after[3];
    wb.WhiteBalanceMatrixGet(before);
    EXPECT_EQ(wb.WhiteBalancePresettingSet(c.preset), c.answer);
    wb.WhiteBalanceMatrixGet(after);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    int preset = -2;
    wb.WhiteBalancePresettingGet(&preset);
    EXPECT_EQ(preset, c.answer == 1 ? c.preset : 1);
  }
  // Mode 0 kept index 5, which has no preset.
  EXPECT_EQ(wb.WhiteBalanceSet(1), -1);
  ASSERT_EQ(wb.WhiteBalancePresettingSet(2), 1);
  ASSERT_EQ(wb.WhiteBalanceSet(1), 1);
  float after[3];
  wb.WhiteBalanceMatrixGet(after);
  EXPECT_EQ(after[2], 3.411f);  // type 86, preset 2
}

TEST_F(WhiteBalanceTest, MonochromeReadersWriteAndAnswerMinus3) {
  cap.Set(CapField::bmMono, 1);
  EXPECT_EQ(wb.WhiteBalanceSet(1), -3);
  int mode = 7;
  EXPECT_EQ(wb.WhiteBalanceGet(&mode), -3);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(wb.WhiteBalanceAutoSet(12), -3);
  int phi = 0;
  EXPECT_EQ(wb.WhiteBalanceAutoGet(&phi), -3);
  EXPECT_EQ(phi, 12);
  int x = 99;
  EXPECT_EQ(wb.AWBGetRegion(&x, nullptr, nullptr, nullptr, nullptr), -3);
  EXPECT_EQ(x, 99);
  EXPECT_EQ(wb.AWBStart(true, 10, 180, 180, 180), -3);
}

struct LoopResult {
  int calls = 0;
  bool success = false;
  int gains[3] = {};
};

TEST_F(WhiteBalanceTest, GainLoopStepsEachChannelByOneUntilWithinItsDeadZone) {
  LoopResult result;
  ASSERT_EQ(wb.AWBSetCallback(
                [](bool ok, int r, int g, int b, void* c) {
                  auto* res = static_cast<LoopResult*>(c);
                  ++res->calls;
                  res->success = ok;
                  res->gains[0] = r, res->gains[1] = g, res->gains[2] = b;
                },
                &result),
            1);
  struct Row {
    uint8_t b, g, r;
    int dr, dg, db;
  } rows[] = {
      {180, 180, 178, 1, 0, 0},  // R: 178 < 178.5 steps up
      {180, 180, 179, 0, 0, 0},  // R dead zone 178.5 .. 182.5
      {180, 180, 182, 0, 0, 0},  {180, 180, 183, -1, 0, 0},
      {180, 179, 180, 0, 1, 0},  // G dead zone 179 .. 181 (exclusive)
      {180, 181, 180, 0, -1, 0}, {178, 180, 180, 0, 0, 1},
  };
  for (const auto& row : rows) {
    host.gains[0] = host.gains[1] = host.gains[2] = 20;
    result = {};
    ASSERT_EQ(wb.AWBStart(true, 10, 180, 180, 180), 1);
    Bytes image = Bgr(kPixels, row.b, row.g, row.r);
    wb.RgbData8_Do_AWB(image.data(), 4, 4, 24);
    const bool still = row.dr == 0 && row.dg == 0 && row.db == 0;
    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(result.success, still);
    EXPECT_EQ(wb.AWBRunning(), !still);
    EXPECT_EQ(host.gains[0], 20 + row.dr) << int(row.r);
    EXPECT_EQ(host.gains[1], 20 + row.dg) << int(row.g);
    EXPECT_EQ(host.gains[2], 20 + row.db) << int(row.b);
  }
  // A count of 0 fails at once; a saturated region moves no gain but counts.
  result = {};
  ASSERT_EQ(wb.AWBStart(true, 0, 180, 180, 180), 1);
  Bytes image = Bgr(kPixels, 255, 0, 0);
  wb.RgbData8_Do_AWB(image.data(), 4, 4, 24);
  EXPECT_EQ(result.calls, 1);
  EXPECT_FALSE(result.success);
  EXPECT_FALSE(wb.AWBRunning());
  ASSERT_EQ(wb.AWBStart(true, 2, 180, 180, 180), 1);
  for (int i = 0; i < 3; ++i) wb.RgbData8_Do_AWB(image.data(), 4, 4, 24);
  EXPECT_EQ(host.gains[0], 20);
  EXPECT_FALSE(wb.AWBRunning());
  // 8-bit frames are not measured.
  ASSERT_EQ(wb.AWBStart(true, 2, 180, 180, 180), 1);
  Bytes grey(kPixels, 10);
  wb.RgbData8_Do_AWB(grey.data(), 4, 4, 8);
  EXPECT_TRUE(wb.AWBRunning());
}

TEST_F(WhiteBalanceTest, ModesLeftOnInTheFpgaAreTakenAtConstruction) {
  struct Row {
    uint16_t colourMode;
    int wbMode, wbPreset, ccmMode, ccmPreset;
  } rows[] = {
      {0x0000, 0, 0, 0, 0}, {0x0001 | (7 << 3), 5, 7, 0, 0},  {0x0003, 6, 0, 0, 0}, {0x0005, 7, 0, 0, 0},
      {0x0007, 8, 0, 0, 0}, {0x0100 | (5 << 11), 0, 0, 3, 5}, {0x0700, 0, 0, 4, 0}, {0x0300, 0, 0, 0, 0},
  };
  for (const Row& row : rows) {
    shadow.ColorMode = row.colourMode;
    WhiteBalance balance(host, cap, shadow, log, colourCorrection);
    zvc::ColourMatrix matrix(host, cap, shadow);
    balance.WhiteBalanceInit();
    matrix.ColorCorrectionInit();
    int v = -1;
    balance.WhiteBalanceGet(&v);
    EXPECT_EQ(v, row.wbMode) << row.colourMode;
    balance.WhiteBalancePresettingGet(&v);
    EXPECT_EQ(v, row.wbPreset);
    matrix.ColorCorrectionGet(&v);
    EXPECT_EQ(v, row.ccmMode);
    matrix.ColorCorrectionPresettingGet(&v);
    EXPECT_EQ(v, row.ccmPreset);
    float m[9];
    matrix.ColorCorrectionMatrixGet(m);
    EXPECT_EQ(m[0], row.ccmMode >= 3 ? 2.0f : 1.2105f);  // read back, or preset 0 (M18) of type 86
    float g[3];
    balance.WhiteBalanceMatrixGet(g);
    EXPECT_EQ(g[2], row.wbMode >= 5 ? 2.0f : 2.051f);
  }
}

TEST_F(WhiteBalanceTest, ColourMatrixModes) {
  zvc::ColourMatrix ccm(host, cap, shadow);
  ccm.ColorCorrectionInit();
  const float half[9] = {0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f};
  EXPECT_EQ(ccm.ColorCorrectionPresettingSet(1), -6);  // mode 0
  EXPECT_EQ(ccm.ColorCorrectionSet(7), 1);
  int mode = -1;
  ccm.ColorCorrectionGet(&mode);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(ccm.ColorCorrectionMatrixSet(half), 1);  // ignored in mode 0
  Bytes image = Bgr(4, 100, 100, 100);
  ccm.RgbData8_Do_CCM(image.data(), 4, 1, 24);
  EXPECT_EQ(image, Bgr(4, 100, 100, 100));
  ASSERT_EQ(ccm.ColorCorrectionSet(2), 1);
  ASSERT_EQ(ccm.ColorCorrectionMatrixSet(half), 1);
  ccm.RgbData8_Do_CCM(image.data(), 4, 1, 24);
  EXPECT_EQ(image, Bgr(4, 50, 50, 50));
  ASSERT_EQ(ccm.ColorCorrectionSet(1), 1);
  EXPECT_EQ(ccm.ColorCorrectionPresettingSet(8), -1);
  ASSERT_EQ(ccm.ColorCorrectionPresettingSet(3), 1);  // type 86: the zero matrix
  ccm.RgbData8_Do_CCM(image.data(), 4, 1, 24);
  EXPECT_EQ(image, Bgr(4, 0, 0, 0));
  // FPGA modes: the preset's matrix is read back; a failed step keeps the mode.
  ASSERT_EQ(ccm.ColorCorrectionPresettingSet(0), 1);
  ASSERT_EQ(ccm.ColorCorrectionSet(3), 1);
  float m[9];
  ccm.ColorCorrectionMatrixGet(m);
  EXPECT_EQ(m[0], 2.0f);
  host.ccmMatrixSet = -8;
  EXPECT_EQ(ccm.ColorCorrectionSet(4), -8);
  ccm.ColorCorrectionGet(&mode);
  EXPECT_EQ(mode, 3);
}

}  // namespace
