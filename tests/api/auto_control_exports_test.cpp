// The software AE, AWB and AF exports and the white-balance and colour-
// matrix exports against the export table: -5 before ZVC_Init and outside
// the camera table, one main path each on an IMX174 colour camera (one
// global gain, FPGA colour registers, no sensor AE), their entry and exit
// lines; and the region overlays in the preview window's pixels.
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "ZVCDraw.h"
#include "api/export_table.h"

namespace {

using export_table::Api;
using export_table::ExportTable;
using export_table::Row;

// Shared out-buffers for the getter rows: eight ints hold four region values, nine floats hold a
// colour matrix, and two 16-bit words hold a range.
int p[8];
// Receives each getter's show or enable flag.
bool b;
float f[9];
uint16_t w[2];
// The gains the white-balance matrix setter row passes; its entry line prints them to two
// decimals.
const float kGains[3] = {1.25f, 1.0f, 1.5f};
// The setter's entry line prints only the first three of these nine values.
const float kMatrix[9] = {0.5f, 0.5f, 0, 0, 1, 0, -0.25f, 0, 1.5f};

// Each row holds, in order: the export's name; a number that is 7 on every setter or action row
// and 1 on every getter row; the expected start of the entry line; the result expected on the main
// path; the call on camera i; and, for some getters, the whole exit line. The static vector is
// built on the first call and shared by every test.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      // ---- auto exposure
      {"ZVC_AESetRegion", 7, "ZVCAPI:: ++ ZVC_AESetRegion(0, 1, 2, 30, 40)", 1,
       [](const Api& api, int i) { return CALL(ZVC_AESetRegion)(i, 1, 2, 30, 40); }},
      {"ZVC_AEGetRegion", 1, "ZVCAPI:: ++ ZVC_AEGetRegion(0, 0x", 1,
       [](const Api& api, int i) { return CALL(ZVC_AEGetRegion)(i, p, p + 1, p + 2, p + 3, &b); },
       "ZVCAPI:: -- ZVC_AEGetRegion(0) pnX=1 pnY=2 pnW=30 pnH=40 pbShow=0 nRet=1"},
      {"ZVC_AEShowRegion", 7, "ZVCAPI:: ++ ZVC_AEShowRegion(0)", 1,
       [](const Api& api, int i) { return CALL(ZVC_AEShowRegion)(i, false); }},
      {"ZVC_AESetPeakAveRatio", 7, "ZVCAPI:: ++ ZVC_AESetPeakAveRatio(0, 1.500000)", 1,
       [](const Api& api, int i) { return CALL(ZVC_AESetPeakAveRatio)(i, 1.5f); }},
      {"ZVC_AEGetPeakAveRatio", 1, "ZVCAPI:: ++ ZVC_AEGetPeakAveRatio(0, 0x", 1,
       [](const Api& api, int i) { return CALL(ZVC_AEGetPeakAveRatio)(i, f); },
       "ZVCAPI:: -- ZVC_AEGetPeakAveRatio(0) pfRatio=1.000000 nRet=1"},
      {"ZVC_AESetExposureTimeRange", 7, "ZVCAPI:: ++ ZVC_AESetExposureTimeRange(0, 1.000000, 100.000000)", 1,
       [](const Api& api, int i) { return CALL(ZVC_AESetExposureTimeRange)(i, 1.0f, 100.0f); }},
      {"ZVC_AEGetExposureTimeRange", 1, "ZVCAPI:: ++ ZVC_AEGetExposureTimeRange(0, 0x", 1,
       [](const Api& api, int i) { return CALL(ZVC_AEGetExposureTimeRange)(i, f, f + 1); },
       "ZVCAPI:: -- ZVC_AEGetExposureTimeRange(0) pfMinExpMs=1.000000 pfMaxExpMs=100.000000 nRet=1"},
      {"ZVC_AESetMaxCount", 7, "ZVCAPI:: ++ ZVC_AESetMaxCount(0, 7)", 1,
       [](const Api& api, int i) { return CALL(ZVC_AESetMaxCount)(i, 7); }},
      {"ZVC_AESetTarget", 7, "ZVCAPI:: ++ ZVC_AESetTarget(0, 300)", 1,
       [](const Api& api, int i) { return CALL(ZVC_AESetTarget)(i, 300); }},
      {"ZVC_AEStart", 7, "ZVCAPI:: ++ ZVC_AEStart(0, 0, 3, 100)", 1,
       [](const Api& api, int i) { return CALL(ZVC_AEStart)(i, false, 3, 100); }},
      {"ZVC_AEStartEx", 7, "ZVCAPI:: ++ ZVC_AEStartEx(0, 0)", 1,
       [](const Api& api, int i) { return CALL(ZVC_AEStartEx)(i, false); }},
      {"ZVC_AEGetStatusEx", 1, "ZVCAPI:: ++ ZVC_AEGetStatusEx(0, 0x", 1,
       [](const Api& api, int i) { return CALL(ZVC_AEGetStatusEx)(i, &b, p, p + 1); },
       "ZVCAPI:: -- ZVC_AEGetStatusEx(0) pbStart=0 pnMaxCount=15 pnTarget=100 nRet=1"},
      {"ZVC_AESetCallback", 7, "ZVCAPI:: ++ ZVC_AESetCallback(0, ", 1,
       [](const Api& api, int i) { return CALL(ZVC_AESetCallback)(i, nullptr, nullptr); }},
      {"ZVC_AESetCallbackEx", 7, "ZVCAPI:: ++ ZVC_AESetCallbackEx(0, ", 1,
       [](const Api& api, int i) { return CALL(ZVC_AESetCallbackEx)(i, nullptr, nullptr); }},
      // ---- automatic white-balance gain loop: one global gain answers -3
      {"ZVC_AWBSetRegion", 7, "ZVCAPI:: ++ ZVC_AWBSetRegion(0, 3, 4, 50, 60)", 1,
       [](const Api& api, int i) { return CALL(ZVC_AWBSetRegion)(i, 3, 4, 50, 60); }},
      {"ZVC_AWBGetRegion", 1, "ZVCAPI:: ++ ZVC_AWBGetRegion(0, 0x", 1,
       [](const Api& api, int i) { return CALL(ZVC_AWBGetRegion)(i, p, p + 1, p + 2, p + 3, &b); },
       "ZVCAPI:: -- ZVC_AWBGetRegion(0) pnX=3 pnY=4 pnW=50 pnW=60 pbShow=0 nRet=1"},
      {"ZVC_AWBShowRegion", 7, "ZVCAPI:: ++ ZVC_AWBShowRegion(0, 0)", 1,
       [](const Api& api, int i) { return CALL(ZVC_AWBShowRegion)(i, false); }},
      {"ZVC_AWBSetCallback", 7, "ZVCAPI:: ++ ZVC_AWBSetCallback(0, ", -3,
       [](const Api& api, int i) { return CALL(ZVC_AWBSetCallback)(i, nullptr, nullptr); }},
      {"ZVC_AWBStart", 7, "ZVCAPI:: ++ ZVC_AWBStart(0, 1, 10, 180, 180, 180)", -3,
       [](const Api& api, int i) { return CALL(ZVC_AWBStart)(i, true, 10, 180, 180, 180); }},
      // ---- focus measure
      {"ZVC_AFSetRegion", 7, "ZVCAPI:: ++ ZVC_AFSetRegion(0, 5, 6, 70, 80)", 1,
       [](const Api& api, int i) { return CALL(ZVC_AFSetRegion)(i, 5, 6, 70, 80); }},
      {"ZVC_AFGetRegion", 1, "ZVCAPI:: ++ ZVC_AFGetRegion(0, 0x", 1,
       [](const Api& api, int i) { return CALL(ZVC_AFGetRegion)(i, p, p + 1, p + 2, p + 3, &b); },
       "ZVCAPI:: -- ZVC_AFGetRegion(0) pnX=5 pnY=6 pnW=70 pnW=80 pbShow=0 nRet=1"},
      {"ZVC_AFShowRegion", 7, "ZVCAPI:: ++ ZVC_AFShowRegion(0, 0)", 1,
       [](const Api& api, int i) { return CALL(ZVC_AFShowRegion)(i, false); }},
      {"ZVC_AFSetCallback", 7, "ZVCAPI:: ++ ZVC_AFSetCallback(0, ", 1,
       [](const Api& api, int i) { return CALL(ZVC_AFSetCallback)(i, nullptr, nullptr); }},
      {"ZVC_AFStart", 7, "ZVCAPI:: ++ ZVC_AFStart(0, 0)", 1,
       [](const Api& api, int i) { return CALL(ZVC_AFStart)(i, false); }},
      // ---- the sensor's own exposure control: the IMX174 has none
      {"ZVC_AECSetEnable", 7, "ZVCAPI:: ++ ZVC_AECSetEnable(0, 1)", -3,
       [](const Api& api, int i) { return CALL(ZVC_AECSetEnable)(i, true); }},
      {"ZVC_AECGetEnable", 1, "ZVCAPI:: ++ ZVC_AECGetEnable(0, 0x", -3,
       [](const Api& api, int i) { return CALL(ZVC_AECGetEnable)(i, &b); }},
      {"ZVC_AECSetRange", 7, "ZVCAPI:: ++ ZVC_AECSetRange(0, 2, 300)", -3,
       [](const Api& api, int i) { return CALL(ZVC_AECSetRange)(i, 2, 300); }},
      {"ZVC_AECGetRange", 1, "ZVCAPI:: ++ ZVC_AECGetRange(0, 0x", -3,
       [](const Api& api, int i) { return CALL(ZVC_AECGetRange)(i, w, w + 1); }},
      {"ZVC_AECGetCur", 1, "ZVCAPI:: ++ ZVC_AECGetCur(0, 0x", -3,
       [](const Api& api, int i) { return CALL(ZVC_AECGetCur)(i, w); }},
      {"ZVC_AGCSetEnable", 7, "ZVCAPI:: ++ ZVC_AGCSetEnable(0, 1)", -3,
       [](const Api& api, int i) { return CALL(ZVC_AGCSetEnable)(i, true); }},
      {"ZVC_AGCGetEnable", 1, "ZVCAPI:: ++ ZVC_AGCGetEnable(0, 0x", -3,
       [](const Api& api, int i) { return CALL(ZVC_AGCGetEnable)(i, &b); },
       "ZVCAPI:: -- ZVC_AGCGetEnable(0) bEnable=0 nRet=-3"},
      {"ZVC_AGCSetRange", 7, "ZVCAPI:: ++ ZVC_AGCSetRange(0, 5, 100)", -3,
       [](const Api& api, int i) { return CALL(ZVC_AGCSetRange)(i, 5, 100); }},
      {"ZVC_AGCGetRange", 1, "ZVCAPI:: ++ ZVC_AGCGetRange(0, 0x", -3,
       [](const Api& api, int i) { return CALL(ZVC_AGCGetRange)(i, w, w + 1); }},
      {"ZVC_AGCGetCur", 1, "ZVCAPI:: ++ ZVC_AGCGetCur(0, 0x", -3,
       [](const Api& api, int i) { return CALL(ZVC_AGCGetCur)(i, w); }},
      // ---- white balance
      {"ZVC_WhiteBalanceSet", 7, "ZVCAPI:: ++ ZVC_WhiteBalanceSet(0, 4)", 1,
       [](const Api& api, int i) { return CALL(ZVC_WhiteBalanceSet)(i, 4); }},
      {"ZVC_WhiteBalanceGet", 1, "ZVCAPI:: ++ ZVC_WhiteBalanceGet(0, 0x", 1,
       [](const Api& api, int i) { return CALL(ZVC_WhiteBalanceGet)(i, p); },
       "ZVCAPI:: -- ZVC_WhiteBalanceGet(0) pWbMode=4 nRet=1"},
      {"ZVC_WhiteBalanceAutoSet", 7, "ZVCAPI:: ++ ZVC_WhiteBalanceAutoSet(0, 5)", 1,
       [](const Api& api, int i) { return CALL(ZVC_WhiteBalanceAutoSet)(i, 5); }},
      {"ZVC_WhiteBalanceAutoGet", 1, "ZVCAPI:: ++ ZVC_WhiteBalanceAutoGet(0, 0x", 1,
       [](const Api& api, int i) { return CALL(ZVC_WhiteBalanceAutoGet)(i, p); },
       "ZVCAPI:: -- ZVC_WhiteBalanceAutoGet(0) pnPhi=5 nRet=1"},
      {"ZVC_WhiteBalanceMatrixSet", 7, "ZVCAPI:: ++ ZVC_WhiteBalanceMatrixSet(0, 1.25, 1.00, 1.50)", 1,
       [](const Api& api, int i) { return CALL(ZVC_WhiteBalanceMatrixSet)(i, kGains); }},
      {"ZVC_WhiteBalanceMatrixGet", 1, "ZVCAPI:: ++ ZVC_WhiteBalanceMatrixGet(0, ...)", 1,
       [](const Api& api, int i) { return CALL(ZVC_WhiteBalanceMatrixGet)(i, f); },
       "ZVCAPI:: -- ZVC_WhiteBalanceMatrixGet(0, 1.25, 1.00, 1.50) nRet=1"},
      {"ZVC_WhiteBalanceAutoSetCallBack", 7, "ZVCAPI:: ++ ZVC_WhiteBalanceAutoSetCallBack(0, ", 1,
       [](const Api& api, int i) { return CALL(ZVC_WhiteBalanceAutoSetCallBack)(i, nullptr, nullptr); }},
      {"ZVC_WhiteBalanceAutoSetCallBackEx", 7, "ZVCAPI:: ++ ZVC_WhiteBalanceAutoSetCallBackEx(0, ", 1,
       [](const Api& api, int i) { return CALL(ZVC_WhiteBalanceAutoSetCallBackEx)(i, nullptr, nullptr); }},
      {"ZVC_WhiteBalancePresettingSet", 7, "ZVCAPI:: ++ ZVC_WhiteBalancePresettingSet(0, 1)", 1,
       [](const Api& api, int i) { return CALL(ZVC_WhiteBalancePresettingSet)(i, 1); }},
      {"ZVC_WhiteBalancePresettingGet", 1, "ZVCAPI:: ++ ZVC_WhiteBalancePresettingGet(0, 0x", 1,
       [](const Api& api, int i) { return CALL(ZVC_WhiteBalancePresettingGet)(i, p); },
       "ZVCAPI:: -- ZVC_WhiteBalancePresettingGet(0) pWbPresetting=1 nRet=1"},
      // ---- colour matrix
      {"ZVC_ColorCorrectionSet", 7, "ZVCAPI:: ++ ZVC_ColorCorrectionSet(0, 2)", 1,
       [](const Api& api, int i) { return CALL(ZVC_ColorCorrectionSet)(i, 2); }},
      {"ZVC_ColorCorrectionGet", 1, "ZVCAPI:: ++ ZVC_ColorCorrectionGet(0, 0x", 1,
       [](const Api& api, int i) { return CALL(ZVC_ColorCorrectionGet)(i, p); },
       "ZVCAPI:: -- ZVC_ColorCorrectionGet(0) pCcmMode=2 nRet=1"},
      {"ZVC_ColorCorrectionMatrixSet", 7, "ZVCAPI:: ++ ZVC_ColorCorrectionMatrixSet(0, 0.50, 0.50, 0.00)", 1,
       [](const Api& api, int i) { return CALL(ZVC_ColorCorrectionMatrixSet)(i, kMatrix); }},
      {"ZVC_ColorCorrectionMatrixGet", 1, "ZVCAPI:: ++ ZVC_ColorCorrectionMatrixGet(0, ...)", 1,
       [](const Api& api, int i) { return CALL(ZVC_ColorCorrectionMatrixGet)(i, f); }},
      {"ZVC_ColorCorrectionPresettingSet", 7, "ZVCAPI:: ++ ZVC_ColorCorrectionPresettingSet(0, 0)", -6,
       [](const Api& api, int i) { return CALL(ZVC_ColorCorrectionPresettingSet)(i, 0); }},
      {"ZVC_ColorCorrectionPresettingGet", 1, "ZVCAPI:: ++ ZVC_ColorCorrectionPresettingGet(0, 0x", 1,
       [](const Api& api, int i) { return CALL(ZVC_ColorCorrectionPresettingGet)(i, p); },
       "ZVCAPI:: -- ZVC_ColorCorrectionPresettingGet(0) pCcmPresettings=0 nRet=1"},
  };
  // Rows expecting -3 are the features the IMX174 lacks: the AWB gain loop and the sensor's own
  // exposure and gain control.
  return rows;
}

// Uses the export table fixture as it stands and adds no members.
class AutoControlExports : public ExportTable {};

// Runs every row of the table through the shared helper, so a new row is covered without further
// code.
TEST_F(AutoControlExports, NoCameraBeforeInitAndOutsideTheTable) {
  export_table::ExpectNoCameraOutsideTheTable(Rows());
}

// Each row's entry line, and its exit line where one is given, is checked against the row's
// number.
TEST_F(AutoControlExports, EntryAndExitLinesAtTheLevelOfTheirKind) { export_table::ExpectLinesAtTheirLevels(Rows()); }

TEST_F(AutoControlExports, FailingGettersNeverLoadTheCallersUnwrittenValues) {
  // Runs before the checks and fills only the int buffer and the flag; the float and word buffers
  // are left as they are.
  export_table::ExpectFailuresLoadNoUnwrittenValues(Rows(), [] {
    // Byte 0x7F gives the flag and each int a known pattern, so any store by a failing getter
    // shows up.
    std::memset(&b, 0x7F, sizeof b);
    std::memset(p, 0x7F, sizeof p);
  });
}

TEST_F(AutoControlExports, NullPointersWhereTheValuesAreNeeded) {
  PlugCamera();
  ASSERT_EQ(ZVC_Init(), 1);
  // White-balance mode 4 is set first, as in the table's row, before the null matrix calls.
  ASSERT_EQ(ZVC_WhiteBalanceSet(0, 4), 1);
  // A null gains array is refused with -1 and is never read.
  EXPECT_EQ(ZVC_WhiteBalanceMatrixSet(0, nullptr), -1);
  EXPECT_EQ(ZVC_WhiteBalanceMatrixGet(0, nullptr), -1);
  EXPECT_EQ(ZVC_WhiteBalanceAutoGet(0, nullptr), -1);
  // Colour-correction mode 2 is set first, as in the table's row, before the null matrix calls.
  ASSERT_EQ(ZVC_ColorCorrectionSet(0, 2), 1);
  EXPECT_EQ(ZVC_ColorCorrectionMatrixSet(0, nullptr), -1);
  EXPECT_EQ(ZVC_ColorCorrectionMatrixGet(0, nullptr), -1);
  EXPECT_EQ(ZVC_WhiteBalanceGet(0, nullptr), 1);  // getters skip a null out-pointer
}

// Gains, a matrix or AE times that are no numbers are refused and the
// settings stay; an endless time takes the sensor's limit.
TEST_F(AutoControlExports, ValuesThatAreNoNumbersAreRefused) {
  PlugCamera();
  ASSERT_EQ(ZVC_Init(), 1);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  ASSERT_EQ(ZVC_WhiteBalanceSet(0, 4), 1);
  const float gains[3] = {1.25f, 1.0f, 1.5f};
  // These values must come back unchanged after every refused call below.
  ASSERT_EQ(ZVC_WhiteBalanceMatrixSet(0, gains), 1);
  ASSERT_EQ(ZVC_ColorCorrectionSet(0, 2), 1);
  const float matrix[9] = {0.5f, 0.5f, 0, 0, 1, 0, 0, 0, 1};
  ASSERT_EQ(ZVC_ColorCorrectionMatrixSet(0, matrix), 1);
  ASSERT_EQ(ZVC_AESetExposureTimeRange(0, 1.0f, 100.0f), 1);
  // Each non-finite value is tried once in a gain and once in a matrix cell.
  for (float bad : {nan, inf, -inf}) {
    SCOPED_TRACE(bad);
    // The bad value sits in the middle gain and in the last matrix cell, so a check of only the
    // first elements would miss it.
    float badGains[3] = {1.0f, bad, 1.0f}, badMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, bad};
    EXPECT_EQ(ZVC_WhiteBalanceMatrixSet(0, badGains), -1);
    EXPECT_EQ(ZVC_ColorCorrectionMatrixSet(0, badMatrix), -1);
  }
  // A NaN at either end of the AE range is refused.
  EXPECT_EQ(ZVC_AESetExposureTimeRange(0, nan, 100.0f), -1);
  EXPECT_EQ(ZVC_AESetExposureTimeRange(0, 1.0f, nan), -1);
  // Zero-filled, so a getter that wrote nothing could not match the stored values.
  float gainsAfter[3] = {}, matrixAfter[9] = {}, minMs = 0, maxMs = 0;
  ASSERT_EQ(ZVC_WhiteBalanceMatrixGet(0, gainsAfter), 1);
  ASSERT_EQ(ZVC_ColorCorrectionMatrixGet(0, matrixAfter), 1);
  ASSERT_EQ(ZVC_AEGetExposureTimeRange(0, &minMs, &maxMs), 1);
  // Compared byte for byte: the refused calls must leave the earlier settings exact.
  EXPECT_EQ(std::memcmp(gainsAfter, gains, sizeof gains), 0);
  EXPECT_EQ(std::memcmp(matrixAfter, matrix, sizeof matrix), 0);
  EXPECT_EQ(minMs, 1.0f);
  EXPECT_EQ(maxMs, 100.0f);
  // Endless bounds are accepted and clamped. The minimum must land between 0 and 1 ms and the
  // maximum at 100 ms or more, and both must be finite.
  ASSERT_EQ(ZVC_AESetExposureTimeRange(0, -inf, inf), 1);
  ASSERT_EQ(ZVC_AEGetExposureTimeRange(0, &minMs, &maxMs), 1);
  EXPECT_TRUE(std::isfinite(minMs) && std::isfinite(maxMs));
  EXPECT_GE(minMs, 0.0f);
  EXPECT_LE(minMs, 1.0f);
  EXPECT_GE(maxMs, 100.0f);
}

// The sensor's own gain control on an MT9V034 camera: register 175 bit 1,
// the largest gain in register 171 (plus 16), the chosen one in 186.
TEST_F(AutoControlExports, SensorGainControlOfTheMt9v034) {
  // Plugs its own camera 0 with these arguments instead of the IMX174 that PlugCamera adds.
  ASSERT_EQ(ZVCSim_PlugCamera(0, 28, 10, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  // Starts true, so a getter that left it unwritten would fail the next check.
  bool on = true;
  ASSERT_EQ(ZVC_AGCGetEnable(0, &on), 1);
  EXPECT_FALSE(on);  // the library starts the sensor with it off
  ASSERT_EQ(ZVC_AGCSetEnable(0, true), 1);
  ASSERT_EQ(ZVC_AGCGetEnable(0, &on), 1);
  EXPECT_TRUE(on);
  uint16_t reg = 0;
  ASSERT_EQ(ZVCSim_GetSensorRegister(0, 175, &reg), 1);
  // Enabling sets bit 1 of register 175, which is the value 2.
  EXPECT_EQ(reg & 2, 2);
  ASSERT_EQ(ZVC_AGCSetEnable(0, false), 1);
  ASSERT_EQ(ZVC_AGCGetEnable(0, &on), 1);
  EXPECT_FALSE(on);
  // This getter refuses a null out-pointer with -1, while ZVC_WhiteBalanceGet skips a null one and
  // returns 1.
  EXPECT_EQ(ZVC_AGCGetEnable(0, nullptr), -1);
  // The requested range of 5 to 100 comes back as 16 to 48: the minimum rises to 16 and the
  // maximum stops at 48.
  ASSERT_EQ(ZVC_AGCSetRange(0, 5, 100), 1);
  uint16_t min = 0, max = 0, current = 0;
  ASSERT_EQ(ZVC_AGCGetRange(0, &min, &max), 1);
  EXPECT_EQ(min, 16);
  EXPECT_EQ(max, 48);
  ASSERT_EQ(ZVCSim_GetSensorRegister(0, 171, &reg), 1);
  // 48 plus 16 gives the 64 stored in register 171.
  EXPECT_EQ(reg, 64);
  ASSERT_EQ(ZVC_AGCGetCur(0, &current), 1);
  EXPECT_EQ(current, 0);  // register 186 holds 16
}

// The AE, AF and AWB regions darken the preview's pixels where they are.
TEST_F(AutoControlExports, RegionOverlaysInThePreviewWindow) {
  PlugCamera();
  // Uniform grey 0x808080, so each colour byte of an uncovered pixel must read 128.
  ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_UNIFORM, 0x808080), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  // Only the resulting width of 256 is asserted; the height is taken as it comes.
  ASSERT_EQ(ZVC_PreviewSetFieldOfView(0, 0, 0, 256, 128, 0, 0), 1);
  int width = 0, height = 0;
  ASSERT_EQ(ZVC_PreviewGetSize(0, &width, &height), 1);
  ASSERT_EQ(width, 256);
  // The window gets the preview's own size, so the window's pixel coordinates are the ones the
  // regions below use.
  ZVC_HWND window = ZVCDraw_CreateWindow(width, height);
  ASSERT_NE(window, nullptr);
  // Region arguments are x, y, width and height, the same order the inside lambda reads.
  ASSERT_EQ(ZVC_AESetRegion(0, 10, 20, 30, 10), 1);
  ASSERT_EQ(ZVC_AEShowRegion(0, true), 1);
  // The AF region lies apart from the other two, so its pixels are covered once.
  ASSERT_EQ(ZVC_AFSetRegion(0, 100, 50, 20, 20), 1);
  ASSERT_EQ(ZVC_AFShowRegion(0, true), 1);
  ASSERT_EQ(ZVC_AWBSetRegion(0, 25, 25, 30, 10), 1);  // overlaps the AE region
  ASSERT_EQ(ZVC_AWBShowRegion(0, true), 1);
  ASSERT_EQ(ZVC_PreviewSetPos(0, window, 0, 0, width, height), 1);
  ASSERT_EQ(ZVC_PreviewStart(0, true), 1);
  uint32_t draws = 0;
  // Polls every 2 ms, up to 5000 times (about ten seconds), until the window reports at least two
  // draws.
  for (int i = 0; i < 5000 && draws < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ZVCDraw_GetWindowDrawCount(window, &draws);
  }
  ASSERT_GE(draws, 2u);
  // The preview is stopped before reading, so the pixels cannot change while they are checked.
  ASSERT_EQ(ZVC_PreviewStart(0, false), 1);
  // Four bytes per pixel, blue, green, red and one unused byte.
  std::vector<uint8_t> bgrx(size_t(width) * height * 4);
  ASSERT_EQ(ZVCDraw_GetWindowPixels(window, bgrx.data(), static_cast<uint32_t>(bgrx.size())), 1);
  auto inside = [](int x, int y, int rx, int ry, int rw, int rh) {
    return x >= rx && x < rx + rw && y >= ry && y < ry + rh;
  };
  int wrong = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Counts the regions covering the pixel. For example, (30, 25) lies in AE (x 10 to 39, y 20
      // to 29) and in AWB (x 25 to 54, y 25 to 34), so times is 2 and each colour must read 128 -
      // 20 = 108. A pixel in AF alone must read 118.
      const int times = inside(x, y, 10, 20, 30, 10) + inside(x, y, 100, 50, 20, 20) + inside(x, y, 25, 25, 30, 10);
      const uint8_t* px = &bgrx[(size_t(y) * width + x) * 4];
      // Only the three colour bytes are compared; the fourth byte is ignored. Each wrong byte adds
      // one to the count.
      for (int c = 0; c < 3; ++c) wrong += px[c] != 128 - 10 * times;
    }
  }
  // A single count covers the whole window, so one miscoloured byte anywhere fails the test.
  EXPECT_EQ(wrong, 0);
  // Destroyed only after the preview has stopped drawing into it.
  ZVCDraw_DestroyWindow(window);
}

}  // namespace
