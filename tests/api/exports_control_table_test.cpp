// Every export of the preview, Bayer and filter, low-level access and
// mixed control families (extended fields of view, ownership, fixed frame
// rate, strobe delay, sensor mode, colour-correct tables, LUT access)
// against one table on an IMX174 camera: -5 before ZVC_Init and for indexes
// outside the camera table, one main path each, and the entry and exit
// lines at the level of the export's kind.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "api/export_table.h"
#include "temporary_folders.h"

namespace {

using namespace export_table;

// The exports with C++ linkage, found by their symbols.
#define CALL_CPP(fn, symbol) api.Get<decltype(fn)>(symbol)

// Out-values of the calls land here; the tests read only results and lines.
int p[8];
// Runs one table of the ZVC_ control exports on a simulated IMX174 camera through ExportTable's
// checks. Each row gives the export's name, the log level of its entry line, the start of that
// line, the expected result, and a lambda that makes the call for a camera index. Row order
// matters where one call's effect shows in a later row's line: the preview starts before it is
// paused and its data read, the colour-correct mode is set before it is read, saved and loaded,
// and FPGA registers are written before they are read back. Separate tests call exports directly
// to cover null out-pointers, refused values, a fresh FPGA version read, and the reset log line.
float f[2];
bool b[2];
uint16_t w[8];
uint8_t bt[4];

// Built on the first call and kept until exit: 1936 × 1216 pixels at up to 4 bytes each, more than
// the 24-bit frame the paused-data row reports.
uint8_t* FrameBuffer() {
  static std::vector<uint8_t> buffer(1936 * 1216 * 4);
  return buffer.data();
}

// The colour-correct table file the rows save and load.
const char* TableFile() {
  // The path is built once, and the static string keeps the returned pointer valid; TearDown
  // removes the file after each test.
  static const std::string path = zvc_test::ProcessFile("colour-correct.zvcc");
  return path.c_str();
}

// Only a prefix of the entry line, so the arguments may stop mid-list: Entry("ZVC_PreviewGetPos",
// "0, 0x") gives "ZVCAPI:: ++ ZVC_PreviewGetPos(0, 0x".
std::string Entry(const char* name, const char* arguments) {
  return std::string("ZVCAPI:: ++ ") + name + "(" + arguments;
}
// Stringizes the export's name for the row and wraps the call in a lambda of api and index; the
// call is taken as __VA_ARGS__ so the commas in its arguments survive the macro.
#define ROW(fn, level, arguments, ret, ...)                                                   \
  Row {                                                                                       \
#fn, level, Entry(#fn, arguments), ret, [](const Api& api, int i) { return __VA_ARGS__; } \
  }

const std::vector<Row>& Rows() {
  // Built once by a lambda that is invoked on the spot, on the first call.
  static const std::vector<Row> rows = [] {
    // Rows written in braces add the start of the exit line that the call must write, or spell out
    // an entry line that Entry cannot form, as for ZVC_PreviewPause. The kNoLines rows pass an
    // empty line and false.
    std::vector<Row> r = {
        // Preview window, mode, ring size and callbacks.
        ROW(ZVC_PreviewSetPos, 3, "0, 0, 0, 640, 480)", 1, CALL(ZVC_PreviewSetPos)(i, nullptr, 0, 0, 640, 480)),
        ROW(ZVC_PreviewGetPos, 1, "0, 0x", 1, CALL(ZVC_PreviewGetPos)(i, p, p + 1, p + 2, p + 3)),
        ROW(ZVC_PreviewSetMode, 3, "0, 1)", 1, CALL(ZVC_PreviewSetMode)(i, 1)),
        ROW(ZVC_PreviewGetMode, 1, "0, 0x", 1, CALL(ZVC_PreviewGetMode)(i, p)),
        ROW(ZVC_PreviewGetDefaultMode, 1, "0, 0x", 1, CALL(ZVC_PreviewGetDefaultMode)(i, p)),
        ROW(ZVC_SetBufferCount, 7, "0, 3)", 1, CALL(ZVC_SetBufferCount)(i, 3)),
        ROW(ZVC_GetBufferCount, 1, "0, 0x", 1, CALL(ZVC_GetBufferCount)(i, p)),
        ROW(ZVC_PreviewSetCallback, 7, "0, ", 1, CALL(ZVC_PreviewSetCallback)(i, nullptr, nullptr)),
        ROW(ZVC_PreviewSetCallbackEx, 7, "0, ", 1, CALL(ZVC_PreviewSetCallbackEx)(i, nullptr, nullptr)),
        // A parallel preview: running, paused, stopped.
        ROW(ZVC_PreviewStartEx, 7, "0, 1, 1)", 1, CALL(ZVC_PreviewStartEx)(i, true, true)),
        ROW(ZVC_PreviewGetStatus, 1, "0, 0x", 1, CALL(ZVC_PreviewGetStatus)(i, p)),
        ROW(ZVC_PreviewGetStatusEx, 1, "0, 0x", 1, CALL(ZVC_PreviewGetStatusEx)(i, p, b)),
        ROW(ZVC_PreviewGetFrameRate, 1, "0, 0x", 1, CALL(ZVC_PreviewGetFrameRate)(i, f)),
        ROW(ZVC_PreviewGetFrameRateEx, 1, "0, 0x", 1, CALL(ZVC_PreviewGetFrameRateEx)(i, f, f + 1)),
        ROW(ZVC_GetPreviewFrameCount, 1, "0, 0x", 1, CALL(ZVC_GetPreviewFrameCount)(i, p, p + 1)),
        {"ZVC_PreviewPause", 7, "ZVCAPI::++ZVC_PreviewPause(0, 1).", 1,
         [](const Api& api, int i) { return CALL(ZVC_PreviewPause)(i, true); }},
        ROW(ZVC_PreviewGetPausedData, 5, "0, 0x", 1, CALL(ZVC_PreviewGetPausedData)(i, FrameBuffer())),
        {"ZVC_PreviewGetPausedDataEx", 1, Entry("ZVC_PreviewGetPausedDataEx", "0, 0x"), 1,
         [](const Api& api, int i) { return CALL(ZVC_PreviewGetPausedDataEx)(i, FrameBuffer(), p, p + 1, p + 2); },
         "ZVCAPI:: -- ZVC_PreviewGetPausedDataEx(0) pnWidth=1936, pnHeight=1216 pnBitCount=24 nRet=1"},
        {"ZVC_PreviewStart", 7, "ZVCAPI::++ZVC_PreviewStart(0, 0).", 1,
         [](const Api& api, int i) { return CALL(ZVC_PreviewStart)(i, false); }},
        // Bayer and filter modes, USB state.
        ROW(ZVC_BayerGetDefaultMode, 1, "0, 0x", 1, CALL(ZVC_BayerGetDefaultMode)(i, p)),
        ROW(ZVC_BayerSetMode, 7, "0, 3)", 1, CALL(ZVC_BayerSetMode)(i, 3)),
        ROW(ZVC_BayerGetMode, 1, "0, 0x", 1, CALL(ZVC_BayerGetMode)(i, p)),
        ROW(ZVC_FilterSetMode, 7, "0, 1)", 1, CALL(ZVC_FilterSetMode)(i, 1)),
        ROW(ZVC_FilterGetMode, 1, "0, 0x", 1, CALL(ZVC_FilterGetMode)(i, p)),
        ROW(ZVC_GetUsbState, 1, "0, 0x", 1, CALL(ZVC_GetUsbState)(i, p)),
        // Extended fields of view, fixed frame rate, strobe delay (this
        // camera has none), sensor mode.
        ROW(ZVC_PreviewSetFieldOfViewEx, 7, "0, 0, 0, 1936, 1216, 0, 0, 1)", 1,
            CALL(ZVC_PreviewSetFieldOfViewEx)(i, 0, 0, 1936, 1216, 0, 0, 1)),
        {"ZVC_PreviewGetFieldOfViewEx", 1, Entry("ZVC_PreviewGetFieldOfViewEx", "0, 0x"), 1,
         [](const Api& api, int i) {
           return CALL(ZVC_PreviewGetFieldOfViewEx)(i, p, p + 1, p + 2, p + 3, p + 4, p + 5, w);
         },
         "ZVCAPI:: -- ZVC_PreviewGetFieldOfViewEx(0) pnColStart=0 pnRowStart=0 pnColSize=1936 pnRowSize=1216 "
         "pColAddressMode=0 pRowAddressMode=0 pwMultiFrameNum=1 nRet=1"},
        ROW(ZVC_CaptureSetFieldOfViewEx, 1, "0, 0, 0, 1936, 1216, 0, 0, 1).", 1,
            CALL(ZVC_CaptureSetFieldOfViewEx)(i, 0, 0, 1936, 1216, 0, 0, 1)),
        ROW(ZVC_CaptureGetFieldOfViewEx, 1, "0, 0x", 1,
            CALL(ZVC_CaptureGetFieldOfViewEx)(i, p, p + 1, p + 2, p + 3, p + 4, p + 5, w)),
        ROW(ZVC_GammaOn, 7, "0, 1)", -3, CALL(ZVC_GammaOn)(i, true)),
        ROW(ZVC_SetFixedFrameRate, 7, "0, 1, 10.000000)", 1, CALL(ZVC_SetFixedFrameRate)(i, true, 10.0f)),
        ROW(ZVC_GetFixedFrameRate, 1, "0, 0x", 1, CALL(ZVC_GetFixedFrameRate)(i, b, f)),
        ROW(ZVC_StrobeDelaySet, 7, "0, 100)", -3, CALL(ZVC_StrobeDelaySet)(i, 100)),
        {"ZVC_StrobeDelayGet", 1, Entry("ZVC_StrobeDelayGet", "0 0x"), 1,
         [](const Api& api, int i) { return CALL(ZVC_StrobeDelayGet)(i, w); },
         "ZVCAPI:: -- ZVC_StrobeDelayGet(0) pwDelay=0 nRet=1"},
        {"ZVC_StrobeDelayGetRange", 1, Entry("ZVC_StrobeDelayGetRange", "0, 0x"), -3,
         [](const Api& api, int i) { return CALL(ZVC_StrobeDelayGetRange)(i, w, w + 1); },
         "ZVCAPI:: -- ZVC_StrobeDelayGetRange(0) wMin="},
        ROW(ZVC_SensorModeSet, 7, "0, 0)", -3, CALL(ZVC_SensorModeSet)(i, 0)),
        ROW(ZVC_SensorModeGet, 1, "0, 0x", -3, CALL(ZVC_SensorModeGet)(i, p)),
        // The hardware LUT, and the stubs that write no lines.
        ROW(ZVC_IsSupportLUT, 1, "0)", 1, CALL_CPP(ZVC_IsSupportLUT, "_Z16ZVC_IsSupportLUTi")(i)),
        ROW(ZVC_EnableLUT, 7, "0, 1)", 1, CALL_CPP(ZVC_EnableLUT, "_Z13ZVC_EnableLUTib")(i, true)),
        {"ZVC_IsEnableLUT", 1, Entry("ZVC_IsEnableLUT", "0, 0x"), 1,
         [](const Api& api, int i) { return CALL_CPP(ZVC_IsEnableLUT, "_Z15ZVC_IsEnableLUTiPb")(i, b); },
         "ZVCAPI:: -- ZVC_IsEnableLUT(0) pbEnable=1 nRet=1"},
        ROW(ZVC_WriteLUT, 7, "0, ...)", 1, CALL_CPP(ZVC_WriteLUT, "_Z12ZVC_WriteLUTitPhi")(i, 0, bt, 4)),
        {"ZVC_ReadLUT", kNoLines, "", -3,
         [](const Api& api, int i) { return CALL_CPP(ZVC_ReadLUT, "_Z11ZVC_ReadLUTitiPh")(i, 0, 4, bt); }, "", false},
        {"ZVC_LedSetStatus", kNoLines, "", -3, [](const Api& api, int i) { return CALL(ZVC_LedSetStatus)(i, 0, 1); },
         "", false},
        {"ZVC_LedGetStatus", kNoLines, "", -3, [](const Api& api, int i) { return CALL(ZVC_LedGetStatus)(i, 0, p); },
         "", false},
        // Colour-correct tables: a mode, its file saved and loaded back.
        ROW(ZVC_ColorCorrectSetCallback, 7, "0, ", 1, CALL(ZVC_ColorCorrectSetCallback)(i, nullptr, nullptr)),
        ROW(ZVC_ColorCorrectSet, 7, "0, 2, 170, 180, 190)", 1, CALL(ZVC_ColorCorrectSet)(i, 2, 170, 180, 190)),
        {"ZVC_ColorCorrectGet", 1, Entry("ZVC_ColorCorrectGet", "0, 0x"), 1,
         [](const Api& api, int i) { return CALL(ZVC_ColorCorrectGet)(i, p); },
         "ZVCAPI:: -- ZVC_ColorCorrectGet(0) pColorCorrect=2 nRet=1"},
        {"ZVC_ColorCorrectGetEx", 1, Entry("ZVC_ColorCorrectGetEx", "0, 0x"), 1,
         [](const Api& api, int i) { return CALL(ZVC_ColorCorrectGetEx)(i, p, p + 1, p + 2, p + 3); },
         "ZVCAPI:: -- ZVC_ColorCorrectGetEx(0) pColorCorrect=2 pnRTarget=170 pnGTarget=180 pnBTarget=190 nRet=1"},
        ROW(ZVC_ColorCorrectTableSave, 0, "0, ...)", 1, CALL(ZVC_ColorCorrectTableSave)(i, TableFile())),
        ROW(ZVC_ColorCorrectTableLoad, 0, "0, ...)", 1, CALL(ZVC_ColorCorrectTableLoad)(i, TableFile())),
        {"ZVC_IsColorCorrectTableLoad", 1, Entry("ZVC_IsColorCorrectTableLoad", "0, 0x"), 1,
         [](const Api& api, int i) { return CALL(ZVC_IsColorCorrectTableLoad)(i, b); },
         "ZVCAPI:: -- ZVC_IsColorCorrectTableLoad(0) bLoad=1 nRet=1"},
        ROW(ZVC_LoadMapTableFile, 7, "0, ...)", -8,
            CALL_CPP(ZVC_LoadMapTableFile, "_Z20ZVC_LoadMapTableFileibPKc")(i, true, "/nonexistent/map.lut")),
        // Registers and raw requests.
        ROW(ZVC_VendorCmd, 7, "0, 0x", 1, CALL(ZVC_VendorCmd)(i, [] {
              // Static so that the pointer the inner lambda returns stays valid for the call that
              // uses it.
              static const ZVC_SETUP_PACKET packet = {0xC0, 0xC0, 0x80, 0, 2};
              return &packet;
            }(), bt)),
        ROW(ZVC_VendorCmdEx, 7, "0, 192, 128, 0, 2, 0x", 1,
            CALL_CPP(ZVC_VendorCmdEx, "_Z15ZVC_VendorCmdExihtttPh")(i, 0xC0, 0x80, 0, 2, bt)),
        ROW(ZVC_WrSensorReg, 7, "0, 9, 100)", 1, CALL(ZVC_WrSensorReg)(i, 9, 100)),
        ROW(ZVC_RdSensorReg, 1, "0, 9, 0x", 1, CALL(ZVC_RdSensorReg)(i, 9, w)),
        ROW(ZVC_WrSensorRegX, 7, "0, 12288, 0)", 1, CALL(ZVC_WrSensorRegX)(i, 0x3000, 0)),
        ROW(ZVC_RdSensorRegX, 1, "0, 12288, 0x", 1, CALL(ZVC_RdSensorRegX)(i, 0x3000, w)),
        ROW(ZVC_FrameRestart, 7, "0)", -3, CALL(ZVC_FrameRestart)(i)),
        ROW(ZVC_WrFpgaReg, 7, "0, 5, 50)", 1, CALL(ZVC_WrFpgaReg)(i, 5, 50)),
        {"ZVC_RdFpgaReg", 1, Entry("ZVC_RdFpgaReg", "0, 5, 0x"), 1,
         [](const Api& api, int i) { return CALL(ZVC_RdFpgaReg)(i, 5, w); },
         "ZVCAPI:: -- ZVC_RdFpgaReg(0) pwValue=50 nRet=1"},
        ROW(ZVC_WrFpgaRegEx, 7, "0, 4, 60)", 1, CALL_CPP(ZVC_WrFpgaRegEx, "_Z15ZVC_WrFpgaRegExiht")(i, 4, 60)),
        {"ZVC_RdFpgaRegEx", 1, Entry("ZVC_RdFpgaRegEx", "0, 4, 0x"), 1,
         [](const Api& api, int i) { return CALL_CPP(ZVC_RdFpgaRegEx, "_Z15ZVC_RdFpgaRegExihPt")(i, 4, w); },
         "ZVCAPI:: -- ZVC_RdFpgaRegEx(0) pwValue=60 nRet=1"},
        ROW(ZVC_ResetFpga, 7, "0, 0)", 1, CALL(ZVC_ResetFpga)(i, 0)),
        ROW(ZVC_WrFx2Sfr, 7, "0, 128, 1)", 1, CALL(ZVC_WrFx2Sfr)(i, 0x80, 1)),
        ROW(ZVC_RdFx2Sfr, 1, "0, 128, 0x", 1, CALL(ZVC_RdFx2Sfr)(i, 0x80, bt)),
        ROW(ZVC_WrFx2Reg, 7, "0, 58880, 1)", 1, CALL(ZVC_WrFx2Reg)(i, 0xE600, 1)),
        ROW(ZVC_RdFx2Reg, 1, "0, 58880, 0x", 1, CALL(ZVC_RdFx2Reg)(i, 0xE600, bt)),
        ROW(ZVC_ResetFx2, 7, "0, 0)", 1, CALL(ZVC_ResetFx2)(i, 0)),
        ROW(ZVC_WrTMP101, 7, "0, 1, 2)", -3, CALL(ZVC_WrTMP101)(i, 1, 2)),
        {"ZVC_RdTMP101", 1, Entry("ZVC_RdTMP101", "0, 1, 0x"), -3,
         [](const Api& api, int i) { return CALL(ZVC_RdTMP101)(i, 1, w); },
         "ZVCAPI:: -- ZVC_RdTMP101(0) pwValue="},
        // Resets, the driver handle and ownership.
        ROW(ZVC_ResetDevice, 8, "0)", 1, CALL(ZVC_ResetDevice)(i)),
        ROW(ZVC_ResetHost, 8, "0)", 1, CALL(ZVC_ResetHost)(i)),
        ROW(ZVC_ClearFeature, 8, "0)", 1, CALL(ZVC_ClearFeature)(i)),
        ROW(ZVC_ResetPipe, 8, "0)", 1, CALL(ZVC_ResetPipe)(i)),
        ROW(ZVC_UsbHostResetDevice, 8, "0)", 1, CALL(ZVC_UsbHostResetDevice)(i)),
        ROW(ZVC_SendPktEnd, 8, "0)", 1, CALL(ZVC_SendPktEnd)(i)),
        ROW(ZVC_CancelIo, 8, "0)", 1, CALL(ZVC_CancelIo)(i)),
        ROW(ZVC_DeviceClose, 8, "0)", 1, CALL(ZVC_DeviceClose)(i)),
        {"ZVC_DeviceGetStatus", 1, Entry("ZVC_DeviceGetStatus", "0, 0x"), 1,
         [](const Api& api, int i) { return CALL(ZVC_DeviceGetStatus)(i, p); },
         "ZVCAPI:: -- ZVC_DeviceGetStatus(0) pDs=0 nRet=1"},
        ROW(ZVC_DeviceOpen, 8, "0)", 1, CALL(ZVC_DeviceOpen)(i)),
        ROW(ZVC_Close, 8, "0)", 1, CALL(ZVC_Close)(i)),
        ROW(ZVC_Open, 8, "0)", 1, CALL(ZVC_Open)(i)),
        ROW(ZVC_ReconnectDevice, 8, "0)", -3, CALL(ZVC_ReconnectDevice)(i)),
        ROW(ZVC_RebootDevice, 7, "0)", 1, CALL(ZVC_RebootDevice)(i)),
    };
    return r;
  }();
  return rows;
}

// Removes the table file after every test, so no test finds one that an earlier test saved.
class ControlExportTable : public ExportTable {
 protected:
  void TearDown() override {
    std::remove(TableFile());
    ExportTable::TearDown();
  }
};

// PlugCamera is passed so the checks can plug the camera for each run they make.
TEST_F(ControlExportTable, NoCameraBeforeInitAndOutsideTheTable) { CheckIndexRulesAndMainPaths(Rows(), PlugCamera); }

TEST_F(ControlExportTable, EntryAndExitLinesAtTheLevelOfTheirKind) {
  // The lines are checked at each log level from 0 through 9.
  CheckLinesAtTheirLevels(Rows(), PlugCamera, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
}

// Getters skip a null out-pointer and answer as usual; the inputs an export
// needs (the preview modes, the raw register reads) are refused with -1.
TEST_F(ControlExportTable, GettersSkipANullOutPointerUnlessTheyNeedIt) {
  // Getters that answer 1 with every out-pointer null skip it. The preview-mode getters and the
  // raw controller and FPGA reads answer -1 instead, while the frame-rate getters answer -3 with
  // the preview stopped.
  PlugCamera();
  ASSERT_EQ(ZVC_Init(), 1);
  // The linked library, through which CALL_CPP finds the exports with C++ linkage by their mangled
  // names.
  const Api api = Linked();
  const struct {
    const char* name;
    std::function<int()> call;
    int expected;
  } cases[] = {
      {"preview status", [] { return ZVC_PreviewGetStatus(0, nullptr); }, 1},
      {"preview status ex", [] { return ZVC_PreviewGetStatusEx(0, nullptr, nullptr); }, 1},
      {"frame rate (stopped)", [] { return ZVC_PreviewGetFrameRate(0, nullptr); }, -3},
      {"frame rates (stopped)", [] { return ZVC_PreviewGetFrameRateEx(0, nullptr, nullptr); }, -3},
      {"frame counts", [] { return ZVC_GetPreviewFrameCount(0, nullptr, nullptr); }, 1},
      {"buffer count", [] { return ZVC_GetBufferCount(0, nullptr); }, 1},
      {"default Bayer mode", [] { return ZVC_BayerGetDefaultMode(0, nullptr); }, 1},
      {"Bayer mode", [] { return ZVC_BayerGetMode(0, nullptr); }, 1},
      {"filter mode", [] { return ZVC_FilterGetMode(0, nullptr); }, 1},
      {"USB state", [] { return ZVC_GetUsbState(0, nullptr); }, 1},
      {"fixed frame rate",
       [] {
         // A fixed rate is set first, so the getter has one to report with nowhere to write it.
         EXPECT_EQ(ZVC_SetFixedFrameRate(0, true, 10.0f), 1);
         return ZVC_GetFixedFrameRate(0, nullptr, nullptr);
       },
       1},
      {"preview window ex",
       [] { return ZVC_PreviewGetFieldOfViewEx(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }, 1},
      {"LUT switch", [&] { return CALL_CPP(ZVC_IsEnableLUT, "_Z15ZVC_IsEnableLUTiPb")(0, nullptr); }, 1},
      {"preview mode", [] { return ZVC_PreviewGetMode(0, nullptr); }, -1},
      {"default preview mode", [] { return ZVC_PreviewGetDefaultMode(0, nullptr); }, -1},
      {"controller register", [] { return ZVC_RdFx2Reg(0, 0xE600, nullptr); }, -1},
      {"controller SFR", [] { return ZVC_RdFx2Sfr(0, 0x80, nullptr); }, -1},
      {"raw FPGA register", [&] { return CALL_CPP(ZVC_RdFpgaRegEx, "_Z15ZVC_RdFpgaRegExihPt")(0, 4, nullptr); }, -1},
  };
  // Each case runs in turn, with its name in any failure message.
  for (const auto& c : cases) EXPECT_EQ(c.call(), c.expected) << c.name;
}

// Bad values: modes outside their tables change nothing, LUT blocks and
// raw requests need their data.
TEST_F(ControlExportTable, BadValuesAreRefused) {
  PlugCamera();
  ASSERT_EQ(ZVC_Init(), 1);
  int mode = -1;
  ASSERT_EQ(ZVC_BayerGetDefaultMode(0, &mode), 1);
  EXPECT_EQ(mode, 2);  // RGGB
  // Bayer 24 and filter 6 lie just past the largest modes this test sees accepted: Bayer 23 below
  // and filter 5 as the current mode. The negatives and INT32_MIN are tried on both setters.
  for (int bad : {24, -1, INT32_MIN}) {
    EXPECT_EQ(ZVC_BayerSetMode(0, bad), -1) << bad;
    EXPECT_EQ(ZVC_FilterSetMode(0, bad < 0 ? bad : 6), -1) << bad;
  }
  // The refusals changed nothing: Bayer is still 2 and filter still 5.
  EXPECT_EQ(ZVC_BayerGetMode(0, &mode), 1);
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(ZVC_FilterGetMode(0, &mode), 1);
  EXPECT_EQ(mode, 5);
  EXPECT_EQ(ZVC_BayerSetMode(0, 23), 1);
  EXPECT_EQ(ZVC_FilterSetMode(0, 0), 1);
  // LUT blocks of 0..64 bytes from a buffer; raw requests need their packet.
  const Api api = Linked();
  // A LUT block must come from a buffer and be 0 to 64 bytes long; the last 64-byte block below
  // address 4096 is taken.
  auto writeLut = CALL_CPP(ZVC_WriteLUT, "_Z12ZVC_WriteLUTitPhi");
  uint8_t block[65] = {};
  EXPECT_EQ(writeLut(0, 0, nullptr, 4), -1);
  EXPECT_EQ(writeLut(0, 0, block, 65), -1);
  EXPECT_EQ(writeLut(0, 0, block, -1), -1);
  EXPECT_EQ(writeLut(0, 4096 - 64, block, 64), 1);
  // A raw request without its packet is refused.
  EXPECT_EQ(ZVC_VendorCmd(0, nullptr, block), -1);
  // The camera's -3 comes back even with a null out-pointer.
  EXPECT_EQ(ZVC_RdTMP101(0, 0, nullptr), -3);
}

// The extended information reads the FPGA version from the camera each
// time (0 when that read fails), not the one read at start-up.
TEST_F(ControlExportTable, ExtendedInformationReadsTheFpgaVersionAgain) {
  PlugCamera();
  ASSERT_EQ(ZVC_Init(), 1);
  int type = 0, serial = 0;
  uint16_t firmware = 0, fpga = 0;
  // The first read gives the camera's FPGA version.
  ASSERT_EQ(ZVC_DeviceGetInformationEx(0, &type, &serial, &firmware, &fpga), 1);
  EXPECT_EQ(fpga, 0x1803);
  // Makes a single request fail, so the next read reports version 0 while the call still answers
  // 1; the read after that gets the version again.
  ASSERT_EQ(ZVCSim_FailRequest(0, 0x2A, 1), 1);
  EXPECT_EQ(ZVC_DeviceGetInformationEx(0, &type, &serial, &firmware, &fpga), 1);
  EXPECT_EQ(fpga, 0);
  EXPECT_EQ(ZVC_DeviceGetInformationEx(0, &type, &serial, &firmware, &fpga), 1);
  EXPECT_EQ(fpga, 0x1803);
}

// "Reset Device" is logged only for a reset request the driver took.
TEST_F(ControlExportTable, TheResetLineTellsOfAResetTheDriverTook) {
  // Uses a private copy of the library with logging on at level 0, so its log files contain only
  // this test's lines.
  LibraryCopy copy("[Manage]\nLogEnable=1\nLogLevel=0\n");
  const Api api{dlopen((copy.Dir() + "/libZVCApi64.so").c_str(), RTLD_NOW | RTLD_LOCAL)};
  ASSERT_NE(api.handle, nullptr) << dlerror();
  PlugCamera();
  ASSERT_EQ(CALL(ZVC_Init)(), 1);
  // Joins every log file of the camera whose name starts with the prefix.
  const auto cameraLog = [&] {
    std::string all;
    for (const std::string& name : LibraryCopy::Files(copy.Dir() + "/ZVCApiLog", "ZVCLOG_86_")) {
      all += LibraryCopy::ReadFile(copy.Dir() + "/ZVCApiLog/" + name);
    }
    return all;
  };
  // Counts every occurrence of the reset line; searching from one past each match finds the next.
  const auto resetLines = [&] {
    const std::string log = cameraLog();
    int n = 0;
    for (size_t at = log.find("Reset Device, wait"); at != std::string::npos;
         at = log.find("Reset Device, wait", at + 1))
      ++n;
    return n;
  };
  // Counted after ZVC_Init, so only the lines from the resets below are compared.
  const int atStart = resetLines();
  // The driver refuses the next reset request: the export answers -8 and no reset line is added.
  ASSERT_EQ(ZVCSim_FailRequest(0, 0xDB, 1), 1);
  EXPECT_EQ(CALL(ZVC_ResetDevice)(0), -8);
  EXPECT_EQ(resetLines(), atStart);
  // A reset the driver takes adds exactly one line.
  EXPECT_EQ(CALL(ZVC_ResetDevice)(0), 1);
  EXPECT_EQ(resetLines(), atStart + 1);
  // Closes the manager in the same copy of the library that opened it.
  CALL(ZVC_UnInit)();
}

}  // namespace
