// The image-processing exports against the export table: -5 before
// ZVC_Init and outside the camera table, one main path each on an IMX174
// camera (which corrects bad pixels in software), and their entry and exit
// lines with the wording of their own.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api/export_table.h"
#include "temporary_folders.h"

namespace {

using export_table::Api;
using export_table::ExportTable;
using export_table::Linked;
using export_table::Row;

// These are the output targets shared by the getter rows. The row lambdas capture nothing, so they
// can reach only globals. Each getter overwrites what an earlier getter left here.
int p[8];
bool b;
// These receive the low and the high bad-pixel thresholds, in that order.
uint8_t by[2];
uint16_t w;

// The path is built once on first use, so every row and every test name the same file; the
// fixture's TearDown removes it.
const std::string& FlatFieldFile() {
  // Only a successful save creates the file at this path.
  static const std::string path = zvc_test::ProcessFile("flat-field.ff");
  return path;
}

// Each row holds the export name and a number that differs by kind: 7 for the calls that set or
// make, 1 for the getters and 0 for the flat-field save. It also holds the entry line, the result
// on camera 0 and the call, plus an exit line for some getters. Entry lines end at 0x because the
// pointer after that point changes from run to run. File arguments are logged as ..., never as
// names. The expected readings assume the rows run in this order on one camera; for example,
// ContrastSet(300) reads back as 127, the top of the range -128..127.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      // Flat field over a 128 x 64 window: a dark and a flat frame of the
      // same scene give gains of 1.
      {"ZVC_SetFlatFieldCorrectionFieldOfView", 7,
       "ZVCAPI:: ++ ZVC_SetFlatFieldCorrectionFieldOfView(0, 16, 8, 128, 64, 0, 0, 1)", 1,
       [](const Api& api, int i) { return CALL(ZVC_SetFlatFieldCorrectionFieldOfView)(i, 16, 8, 128, 64, 0, 0, 1); }},
      {"ZVC_GetFlatFieldCorrectionFieldOfView", 1, "ZVCAPI:: ++ ZVC_GetFlatFieldCorrectionFieldOfView(0, 0x", 1,
       [](const Api& api, int i) {
         // The call has seven outputs: p[0..5] take the window and the address modes, and w takes
         // the last one, which the exit line does not print.
         return CALL(ZVC_GetFlatFieldCorrectionFieldOfView)(i, p, p + 1, p + 2, p + 3, p + 4, p + 5, &w);
       },
       "ZVCAPI:: -- ZVC_GetFlatFieldCorrectionFieldOfView(0) pnColStart=16 pnRowStart=8 pnColSize=128 pnRowSize=64 "
       "pColAddressMode=0 pRowAddressMode=0 nRet=1"},
      {"ZVC_PreviewSetFlatFieldCorrection", 7, "ZVCAPI:: ++ ZVC_PreviewSetFlatFieldCorrection(0, 1)", -6,
       [](const Api& api, int i) { return CALL(ZVC_PreviewSetFlatFieldCorrection)(i, true); }},
      {"ZVC_MakeDarkFrame", 7, "ZVCAPI:: ++ ZVC_MakeDarkFrame(0, 2)", 1,
       [](const Api& api, int i) { return CALL(ZVC_MakeDarkFrame)(i, 2); }},
      {"ZVC_MakeFlatFieldFrame", 7, "ZVCAPI:: ++ ZVC_MakeFlatFieldFrame(0, 0)", -1,
       [](const Api& api, int i) { return CALL(ZVC_MakeFlatFieldFrame)(i, 0); }},
      {"ZVC_CaptureSetFlatFieldCorrection", 7, "ZVCAPI:: ++ ZVC_CaptureSetFlatFieldCorrection(0, 0)", -6,
       [](const Api& api, int i) { return CALL(ZVC_CaptureSetFlatFieldCorrection)(i, false); }},
      {"ZVC_SaveFlatFieldCorrection", 0, "ZVCAPI:: ++ ZVC_SaveFlatFieldCorrection(0, ...)", -8,
       [](const Api& api, int i) { return CALL(ZVC_SaveFlatFieldCorrection)(i, FlatFieldFile().c_str()); }},
      {"ZVC_LoadFlatFieldCorrection", 7, "ZVCAPI:: ++ ZVC_LoadFlatFieldCorrection(0, ...)", -8,
       [](const Api& api, int i) { return CALL(ZVC_LoadFlatFieldCorrection)(i, FlatFieldFile().c_str()); }},
      {"ZVC_PreviewGetFlatFieldCorrection", 1, "ZVCAPI:: ++ ZVC_PreviewGetFlatFieldCorrection(0, 0x", 1,
       [](const Api& api, int i) { return CALL(ZVC_PreviewGetFlatFieldCorrection)(i, &b); },
       "ZVCAPI:: -- ZVC_PreviewGetFlatFieldCorrection(0) pbEnable=0 nRet=1"},
      {"ZVC_CaptureGetFlatFieldCorrection", 1, "ZVCAPI:: ++ ZVC_CaptureGetFlatFieldCorrection(0, 0x", 1,
       [](const Api& api, int i) { return CALL(ZVC_CaptureGetFlatFieldCorrection)(i, &b); }},
      // Calibration map: the IMX174 camera keeps no lens calibration.
      {"ZVC_PreviewSetCalibration", 7, "ZVCAPI:: ++ ZVC_PreviewSetCalibration(0, 1)", 1,
       [](const Api& api, int i) { return CALL(ZVC_PreviewSetCalibration)(i, true); }},
      {"ZVC_PreviewGetCalibration", 1, "ZVCAPI:: ++ ZVC_PreviewGetCalibration(0, 0x", 1,
       [](const Api& api, int i) { return CALL(ZVC_PreviewGetCalibration)(i, &b); },
       "ZVCAPI:: -- ZVC_PreviewGetCalibration(0) pbEnable=1 nRet=1"},
      {"ZVC_CaptureSetCalibration", 7, "ZVCAPI:: ++ ZVC_CaptureSetCalibration(0, 0)", 1,
       [](const Api& api, int i) { return CALL(ZVC_CaptureSetCalibration)(i, false); }},
      {"ZVC_CaptureGetCalibration", 1, "ZVCAPI:: ++ ZVC_CaptureGetCalibration(0, 0x", 1,
       [](const Api& api, int i) { return CALL(ZVC_CaptureGetCalibration)(i, &b); }},
      {"ZVC_LoadCalibrationMapFile", 7, "ZVCAPI:: ++ ZVC_LoadCalibrationMapFile(0, ...)", 1,
       [](const Api& api, int i) { return CALL(ZVC_LoadCalibrationMapFile)(i, nullptr); }},
      {"ZVC_SetCalibrationMapMode", 7, "ZVCAPI:: ++ ZVC_SetCalibrationMapMode(0, 7)", 1,
       [](const Api& api, int i) { return CALL(ZVC_SetCalibrationMapMode)(i, 7); }},
      {"ZVC_GetCalibrationMapMode", 1, "ZVCAPI:: ++ ZVC_GetCalibrationMapMode(0, 0x", 1,
       [](const Api& api, int i) { return CALL(ZVC_GetCalibrationMapMode)(i, p); },
       "ZVCAPI:: -- ZVC_GetCalibrationMapMode(0) pMapMode=7 nRet=1"},
      // Bad pixels, in software on this camera.
      {"ZVC_BadPixelCorrectionSet", 7, "ZVCAPI:: ++ ZVC_BadPixelCorrectionSet(0, 1, 1)", 1,
       [](const Api& api, int i) { return CALL(ZVC_BadPixelCorrectionSet)(i, true, 1); }},
      {"ZVC_BadPixelCorrectionGet", 1, "ZVCAPI:: ++ ZVC_BadPixelCorrectionGet(0, 0x", -3,
       [](const Api& api, int i) { return CALL(ZVC_BadPixelCorrectionGet)(i, &b, p); },
       "ZVCAPI:: -- ZVC_BadPixelCorrectionGet(0) pbEnable=1 pThreshold=1 nRet=-3"},
      {"ZVC_BadPixelCorrectionSetThreshold", 7, "ZVCAPI:: ++ ZVC_BadPixelCorrectionSetThreshold(0, 5, 50)", 1,
       [](const Api& api, int i) { return CALL(ZVC_BadPixelCorrectionSetThreshold)(i, 5, 50); }},
      {"ZVC_BadPixelCorrectionGetThreshold", 1, "ZVCAPI:: ++ ZVC_BadPixelCorrectionGetThreshold(0, 0x", 1,
       [](const Api& api, int i) { return CALL(ZVC_BadPixelCorrectionGetThreshold)(i, by, by + 1); },
       "ZVCAPI:: -- ZVC_BadPixelCorrectionGetThreshold(0) pbtLow=5 pbtHigh=50 nRet=1"},
      // Contrast, brightness, saturation, gamma.
      {"ZVC_ProcessContrastGetRange", 1, "ZVCAPI:: ++ ZVC_ProcessContrastGetRange(0, 0x", 1,
       [](const Api& api, int i) { return CALL(ZVC_ProcessContrastGetRange)(i, p, p + 1); },
       "ZVCAPI:: -- ZVC_ProcessContrastGetRange(0) pnMinContrast=-128 pnMaxContrast=127 nRet=1"},
      {"ZVC_ProcessContrastSet", 7, "ZVCAPI:: ++ ZVC_ProcessContrastSet(0, 300)", 1,
       [](const Api& api, int i) { return CALL(ZVC_ProcessContrastSet)(i, 300); }},
      {"ZVC_ProcessContrastGet", 1, "ZVCAPI:: ++ ZVC_ProcessContrastGet(0, 0x", 1,
       [](const Api& api, int i) { return CALL(ZVC_ProcessContrastGet)(i, p); },
       "ZVCAPI:: -- ZVC_ProcessContrastGet(0) pnContrast=127 nRet=1"},
      {"ZVC_ProcessBrightnessGetRange", 1, "ZVCAPI:: ++ ZVC_ProcessBrightnessGetRange(0, 0x", 1,
       [](const Api& api, int i) { return CALL(ZVC_ProcessBrightnessGetRange)(i, p, p + 1); }},
      {"ZVC_ProcessBrightnessSet", 7, "ZVCAPI:: ++ ZVC_ProcessBrightnessSet(0, -3)", 1,
       [](const Api& api, int i) { return CALL(ZVC_ProcessBrightnessSet)(i, -3); }},
      {"ZVC_ProcessBrightnessGet", 1, "ZVCAPI:: ++ ZVC_ProcessBrightnessGet(0, 0x", 1,
       [](const Api& api, int i) { return CALL(ZVC_ProcessBrightnessGet)(i, p); },
       "ZVCAPI:: -- ZVC_ProcessBrightnessGet(0) pnBrightness=-3 nRet=1"},
      {"ZVC_ProcessSaturationGetRange", 1, "ZVCAPI:: ++ ZVC_ProcessSaturationGetRange(0, 0x", 1,
       [](const Api& api, int i) { return CALL(ZVC_ProcessSaturationGetRange)(i, p, p + 1); },
       "ZVCAPI:: -- ZVC_ProcessSaturationGetRange(0) pnMinSaturation=-128 pnMaxSaturation=127 nRet=1"},
      {"ZVC_ProcessSaturationSet", 7, "ZVCAPI:: ++ ZVC_ProcessSaturationSet(0, 5)", 1,
       [](const Api& api, int i) { return CALL(ZVC_ProcessSaturationSet)(i, 5); }},
      {"ZVC_ProcessSaturationGet", 1, "ZVCAPI:: ++ ZVC_ProcessSaturationGet(0, 0x", 1,
       [](const Api& api, int i) { return CALL(ZVC_ProcessSaturationGet)(i, p); },
       "ZVCAPI:: -- ZVC_ProcessSaturationGet(0) pnStaturation=5 nRet=1"},
      {"ZVC_GammaGetRange", 1, "ZVCAPI:: ++ ZVC_GammaGetRange(0, 0x", 1,
       [](const Api& api, int i) { return CALL(ZVC_GammaGetRange)(i, p, p + 1); },
       "ZVCAPI:: -- ZVC_GammaGetRange(0) pnMinGamma=-9 pnMaxGamma=9 nRet=1"},
      {"ZVC_GammaSetValue", 7, "ZVCAPI:: ++ ZVC_GammaSetValue(0, 3)", 1,
       [](const Api& api, int i) { return CALL(ZVC_GammaSetValue)(i, 3); }},
      {"ZVC_GammaGetValue", 1, "ZVCAPI:: ++ ZVC_GammaGetValue(0, 0x", 1,
       [](const Api& api, int i) { return CALL(ZVC_GammaGetValue)(i, p); },
       "ZVCAPI:: -- ZVC_GammaGetValue(0) pnValue=0x3 nRet=1"},
      // Hue and saturation: the setter's entry line leaves out the range.
      {"ZVC_HueSaturationSet", 7, "ZVCAPI:: ++ ZVC_HueSaturationSet(0, 10, 20, 30)", 1,
       [](const Api& api, int i) { return CALL(ZVC_HueSaturationSet)(i, 2, 10, 20, 30); }},
      {"ZVC_HueSaturationGet", 1, "ZVCAPI:: ++ ZVC_HueSaturationGet(0, 0x", 1,
       [](const Api& api, int i) { return CALL(ZVC_HueSaturationGet)(i, 2, p, p + 1, p + 2); },
       "ZVCAPI:: -- ZVC_HueSaturationGet(0) pnHue=10 pnSaturation=20 pnLightness=30 nRet=1"},
      {"ZVC_HueSaturationSetEnable", 7, "ZVCAPI:: ++ ZVC_HueSaturationSetEnable(0, 1)", 1,
       [](const Api& api, int i) { return CALL(ZVC_HueSaturationSetEnable)(i, true); }},
      {"ZVC_HueSaturationGetEnable", 1, "ZVCAPI:: ++ ZVC_HueSaturationGetEnable(0, 0x", 1,
       [](const Api& api, int i) { return CALL(ZVC_HueSaturationGetEnable)(i, &b); },
       "ZVCAPI:: -- ZVC_HueSaturationGetEnable(0) pbEnable=0x1 nRet=1"},
  };
  // Returned by reference, so every test gets the same rows and lambdas, built once for the whole
  // process.
  return rows;
}

// Removes the flat-field file after each test, before the base fixture tears down, so no test
// finds a file that an earlier test saved.
class ImageProcessingExports : public ExportTable {
 protected:
  void TearDown() override {
    std::remove(FlatFieldFile().c_str());
    ExportTable::TearDown();
  }
};

TEST_F(ImageProcessingExports, NoCameraBeforeInitAndOutsideTheTable) {
  export_table::ExpectNoCameraOutsideTheTable(Rows());
}

TEST_F(ImageProcessingExports, EntryAndExitLinesAtTheLevelOfTheirKind) {
  export_table::ExpectLinesAtTheirLevels(Rows());
}

TEST_F(ImageProcessingExports, FailingGettersNeverLoadTheCallersUnwrittenValues) {
  // Refills b and p with 0x7F bytes before the calls, so any value a failing getter left unwritten
  // can still be recognised; by and w are not refilled.
  export_table::ExpectFailuresLoadNoUnwrittenValues(Rows(), [] {
    std::memset(&b, 0x7F, sizeof b);
    std::memset(p, 0x7F, sizeof p);
  });
}

// In the rows, MakeFlatFieldFrame with a count of 0 answers -1, so with no flat frame made the
// save and load answer -8 and the switches answer -6. This test makes both frames with a count of
// 2, after which the same calls succeed.
TEST_F(ImageProcessingExports, FlatFieldFromMakingToFileAndBack) {
  PlugCamera();
  ASSERT_EQ(ZVC_Init(), 1);
  ASSERT_EQ(ZVC_SetFlatFieldCorrectionFieldOfView(0, 16, 8, 128, 64, 0, 0, 1), 1);
  EXPECT_EQ(ZVC_CaptureSetFlatFieldCorrection(0, true), -6);  // no data yet
  // Two frames are made for the dark frame, and two for the flat frame on the next line.
  ASSERT_EQ(ZVC_MakeDarkFrame(0, 2), 1);
  ASSERT_EQ(ZVC_MakeFlatFieldFrame(0, 2), 1);
  // The switch is accepted now that both the dark and the flat data exist, unlike the attempt
  // above.
  ASSERT_EQ(ZVC_CaptureSetFlatFieldCorrection(0, true), 1);
  EXPECT_EQ(ZVC_MakeDarkFrame(0, 1), -6);  // never while a switch is on
  ASSERT_EQ(ZVC_SaveFlatFieldCorrection(0, FlatFieldFile().c_str()), 1);
  EXPECT_EQ(ZVC_SaveFlatFieldCorrection(0, nullptr), -8);  // a file that cannot be created
  ASSERT_EQ(ZVC_LoadFlatFieldCorrection(0, FlatFieldFile().c_str()), 1);
  // The capture field of view is back where it was: the full sensor.
  int width = 0, height = 0;
  ASSERT_EQ(ZVC_CaptureGetSize(0, &width, &height), 1);
  // 1936 x 1216 is the full IMX174 sensor; the 128 x 64 window set at the start does not show in
  // the capture size.
  EXPECT_EQ(width, 1936);
  EXPECT_EQ(height, 1216);
  bool on = false;
  // The switch, on when the file was saved, is on again after the load.
  EXPECT_EQ(ZVC_CaptureGetFlatFieldCorrection(0, &on), 1);
  EXPECT_TRUE(on);
  // A missing file answers -8, just as an uncreatable file does on save.
  EXPECT_EQ(ZVC_LoadFlatFieldCorrection(0, "/no/such/file"), -8);
  // Index 7 is refused with -1, the parameter error, while index 2 was accepted in the rows.
  EXPECT_EQ(ZVC_HueSaturationSet(0, 7, 1, 1, 1), -1);
}

}  // namespace
