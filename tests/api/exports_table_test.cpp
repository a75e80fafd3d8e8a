// Every export of the device, parameter, exposure, field-of-view, capture,
// stream and AVI recording families against one table: -5 before ZVC_Init
// and for indexes outside the camera table, one main path on an IMX174
// camera, and the entry and exit lines at the level of the export's kind
// (checked on copies of the library whose log threshold sits just at and
// just above each level).
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "api/export_table.h"

namespace {

using export_table::Api;
using export_table::ExportTable;
using export_table::kImx174Colour;
using export_table::kNoLines;
using export_table::Linked;
using export_table::Row;

// Out-values of the calls land here; the tests read only results and lines.
int p[8];
// Receives the float milliseconds of ZVC_ExposureTimeGet and ZVC_PreExposureTimeGet; every row
// shares it, so calls overwrite one another's values.
float f;
// The bool out-value of the getters; the poisoning test fills it with 0x7F before each row so a
// library that loads it unwritten is caught.
bool b;
// Two words so the Ex information call can write its second 16-bit out-value at w + 1.
uint16_t w[2];

// Room for the largest frame of the camera (full window, 32 bits).
uint8_t* FrameBuffer() {
  // A function-local static: allocated once, on the first call, with 1936 * 1216 * 4 = 9,416,704
  // bytes, then shared by every capture, stream-read and record row.
  static std::vector<uint8_t> buffer(1936 * 1216 * 4);
  return buffer.data();
}

// Each row holds the export's name, the level its lines are expected at, the start of its entry
// line, the result of its main path on camera 0, the call taken with the loaded library and a
// camera index, and optionally an exact exit line and a flag.
const std::vector<Row>& Rows() {
  // An immediately invoked lambda fills the static once, so the table tests and the poisoning test
  // all walk the same rows.
  static const std::vector<Row> rows = [] {
    // kNoLines rows carry an empty entry line, and their lines are not checked.
    std::vector<Row> r = {
        // Devices and image format.
        {"ZVC_DeviceGetCount", 8, "ZVCAPI:: ++ ZVC_DeviceGetCount()", 1,
         [](const Api& api, int) { return CALL(ZVC_DeviceGetCount)(); }, "ZVCAPI:: -- ZVC_DeviceGetCount() Count=1",
         false},
        {"ZVC_DeviceGetInformation", 8, "ZVCAPI:: ++ ZVC_DeviceGetInformation(0, 0x", 1,
         [](const Api& api, int i) { return CALL(ZVC_DeviceGetInformation)(i, p, p + 1, w); }},
        {"ZVC_DeviceGetInformationEx", 8, "ZVCAPI:: ++ ZVC_DeviceGetInformationEx(0, 0x", 1,
         [](const Api& api, int i) { return CALL(ZVC_DeviceGetInformationEx)(i, p, p + 1, w, w + 1); }},
        {"ZVC_SetImageFormat", 8, "ZVCAPI:: ++ ZVC_SetImageFormat(0, 2)", 1,
         [](const Api& api, int i) { return CALL(ZVC_SetImageFormat)(i, 2); }},
        {"ZVC_GetImageFormat", 8, "ZVCAPI:: ++ ZVC_GetImageFormat(0", 1,
         [](const Api& api, int i) { return CALL(ZVC_GetImageFormat)(i, p); }},
        {"ZVC_SetData16Bits", kNoLines, "", -3, [](const Api& api, int i) { return CALL(ZVC_SetData16Bits)(i, true); }},
        {"ZVC_GetData16Bits", kNoLines, "", -3, [](const Api& api, int i) { return CALL(ZVC_GetData16Bits)(i, &b); }},
        {"ZVC_GetADCResolution", kNoLines, "", 1,
         [](const Api& api, int i) { return CALL(ZVC_GetADCResolution)(i, p); }},
        {"ZVC_CaptureGetSizeExEx", kNoLines, "", 1,
         [](const Api& api, int i) { return CALL(ZVC_CaptureGetSizeExEx)(i, p, p + 1, p + 2, p + 3); }},
        // Parameters and exposure.
        {"ZVC_GetParamRange", 1, "ZVCAPI:: ++ ZVC_GetParamRange(0, ZVC_RED, 0x", 1,
         [](const Api& api, int i) { return CALL(ZVC_GetParamRange)(i, ZVC_RED, p, p + 1); }},
        {"ZVC_SetParam", 7, "ZVCAPI:: ++ ZVC_SetParam(0, ZVC_RED, 100)", 1,
         [](const Api& api, int i) { return CALL(ZVC_SetParam)(i, ZVC_RED, 100); }},
        {"ZVC_GetParam", 1, "ZVCAPI:: ++ ZVC_GetParam(0, ZVC_RED, 0x", 1,
         [](const Api& api, int i) { return CALL(ZVC_GetParam)(i, ZVC_RED, p); }},
        {"ZVC_ExposureTimeSet", 7, "ZVCAPI:: ++ ZVC_ExposureTimeSet(0, 12.500000)", 1,
         [](const Api& api, int i) { return CALL(ZVC_ExposureTimeSet)(i, 12.5f); }},
        {"ZVC_ExposureTimeGet", 1, "ZVCAPI:: ++ ZVC_ExposureTimeGet(0, 0x", 1,
         [](const Api& api, int i) { return CALL(ZVC_ExposureTimeGet)(i, &f); }},
        // The IMX174 has neither a global-reset shutter nor pre-exposure.
        {"ZVC_GlobalResetShutterSet", 7, "ZVCAPI:: ++ ZVC_GlobalResetShutterSet(0, 1)", -3,
         [](const Api& api, int i) { return CALL(ZVC_GlobalResetShutterSet)(i, true); }},
        {"ZVC_GlobalResetShutterGet", 1, "ZVCAPI:: ++ ZVC_GlobalResetShutterGet(0, 0x", -3,
         [](const Api& api, int i) { return CALL(ZVC_GlobalResetShutterGet)(i, &b); }},
        {"ZVC_PreExposureRangeGet", 1, "ZVCAPI:: ++ ZVC_PreExposureRangeGet(0, 0x", -3,
         [](const Api& api, int i) { return CALL(ZVC_PreExposureRangeGet)(i, p, p + 1); }},
        {"ZVC_PreExposureTimeSet", 7, "ZVCAPI:: ++ ZVC_PreExposureTimeSet(0, 1.000000)", -3,
         [](const Api& api, int i) { return CALL(ZVC_PreExposureTimeSet)(i, 1.0f); }},
        {"ZVC_PreExposureTimeGet", 1, "ZVCAPI:: ++ ZVC_PreExposureTimeGet(0, 0x", -3,
         [](const Api& api, int i) { return CALL(ZVC_PreExposureTimeGet)(i, &f); }},
        {"ZVC_PreExposureLinesSet", 7, "ZVCAPI:: ++ ZVC_PreExposureLinesSet(0, 3)", -3,
         [](const Api& api, int i) { return CALL(ZVC_PreExposureLinesSet)(i, 3); }},
        {"ZVC_PreExposureLinesGet", 1, "ZVCAPI:: ++ ZVC_PreExposureLinesGet(0, 0x", -3,
         [](const Api& api, int i) { return CALL(ZVC_PreExposureLinesGet)(i, p); }},
        // Fields of view.
        {"ZVC_CheckFieldOfView", 1, "ZVCAPI:: ++ ZVC_CheckFieldOfView(0, 0, 0, 1936, 1216, 0, 0)", 1,
         [](const Api& api, int i) { return CALL(ZVC_CheckFieldOfView)(i, 0, 0, 1936, 1216, 0, 0); }},
        {"ZVC_CaptureGetDefaultFieldOfView", 1, "ZVCAPI:: ++ ZVC_CaptureGetDefaultFieldOfView(0, 0x", 1,
         [](const Api& api, int i) {
           // The six field-of-view out-values go to p[0] through p[5], which fit inside the eight
           // slots of p.
           return CALL(ZVC_CaptureGetDefaultFieldOfView)(i, p, p + 1, p + 2, p + 3, p + 4, p + 5);
         }},
        {"ZVC_PreviewGetDefaultFieldOfView", 1, "ZVCAPI:: ++ ZVC_PreviewGetDefaultFieldOfView(0, 0x", 1,
         [](const Api& api, int i) {
           return CALL(ZVC_PreviewGetDefaultFieldOfView)(i, p, p + 1, p + 2, p + 3, p + 4, p + 5);
         }},
        {"ZVC_CaptureSetFieldOfView", 7, "ZVCAPI::++ZVC_CaptureSetFieldOfView(0, 0, 0, 1936, 1216, 0, 0).", 1,
         [](const Api& api, int i) { return CALL(ZVC_CaptureSetFieldOfView)(i, 0, 0, 1936, 1216, 0, 0); },
         "ZVCAPI::--ZVC_CaptureSetFieldOfView.Ret(0, 1)"},
        {"ZVC_CaptureGetFieldOfView", 1, "ZVCAPI:: ++ ZVC_CaptureGetFieldOfView(0, 0x", 1,
         [](const Api& api, int i) {
           return CALL(ZVC_CaptureGetFieldOfView)(i, p, p + 1, p + 2, p + 3, p + 4, p + 5);
         }},
        {"ZVC_PreviewSetFieldOfView", 7, "ZVCAPI:: ++ ZVC_PreviewSetFieldOfView(0, 0, 0, 1936, 1216, 0, 0)", 1,
         [](const Api& api, int i) { return CALL(ZVC_PreviewSetFieldOfView)(i, 0, 0, 1936, 1216, 0, 0); }},
        {"ZVC_PreviewGetFieldOfView", 1, "ZVCAPI:: ++ ZVC_PreviewGetFieldOfView(0, 0x", 1,
         [](const Api& api, int i) {
           return CALL(ZVC_PreviewGetFieldOfView)(i, p, p + 1, p + 2, p + 3, p + 4, p + 5);
         }},
        {"ZVC_CaptureGetSize", 1, "ZVCAPI:: ++ ZVC_CaptureGetSize(0, 0x", 1,
         [](const Api& api, int i) { return CALL(ZVC_CaptureGetSize)(i, p, p + 1); }},
        {"ZVC_CaptureGetSizeEx", 1, "ZVCAPI:: ++ ZVC_CaptureGetSizeEx(0, 0x", 1,
         [](const Api& api, int i) { return CALL(ZVC_CaptureGetSizeEx)(i, p, p + 1, p + 2); }},
        {"ZVC_PreviewGetSize", 1, "ZVCAPI:: ++ ZVC_PreviewGetSize(0, 0x", 1,
         [](const Api& api, int i) { return CALL(ZVC_PreviewGetSize)(i, p, p + 1); }},
        {"ZVC_PreviewGetSizeEx", 1, "ZVCAPI:: ++ ZVC_PreviewGetSizeEx(0, 0x", 1,
         [](const Api& api, int i) { return CALL(ZVC_PreviewGetSizeEx)(i, p, p + 1, p + 2); }},
        // Capture and streams.
        {"ZVC_CaptureRawData", 5, "ZVCAPI:: ++ ZVC_CaptureRawData(0, 0x", 1,
         [](const Api& api, int i) { return CALL(ZVC_CaptureRawData)(i, FrameBuffer()); }},
        {"ZVC_CaptureRgbData", 5, "ZVCAPI:: ++ ZVC_CaptureRgbData(0, 0x", 1,
         [](const Api& api, int i) { return CALL(ZVC_CaptureRgbData)(i, FrameBuffer()); }},
        {"ZVC_CaptureRgbDataEx", 5, "ZVCAPI:: ++ ZVC_CaptureRgbDataEx(0, 0x", 1,
         [](const Api& api, int i) { return CALL(ZVC_CaptureRgbDataEx)(i, FrameBuffer(), p, p + 1, p + 2); }},
        // No IMX174 FPGA has stream mode: the stream commands answer -3.
        {"ZVC_StreamStart", 7, "ZVCAPI:: ++ ZVC_StreamStart(0)", -3,
         [](const Api& api, int i) { return CALL(ZVC_StreamStart)(i); }},
        {"ZVC_StreamIsStart", 1, "ZVCAPI:: ++ ZVC_StreamIsStart(0, 0x", 1,
         [](const Api& api, int i) { return CALL(ZVC_StreamIsStart)(i, &b); }},
        {"ZVC_StreamReadRawData", 5, "ZVCAPI:: ++ ZVC_StreamReadRawData(0, 0x", 1,
         [](const Api& api, int i) { return CALL(ZVC_StreamReadRawData)(i, FrameBuffer()); }},
        {"ZVC_StreamReadRgbData", 5, "ZVCAPI:: ++ ZVC_StreamReadRgbData(0, 0x", 1,
         [](const Api& api, int i) { return CALL(ZVC_StreamReadRgbData)(i, FrameBuffer()); }},
        {"ZVC_StreamReadRawDataEx", 5, "ZVCAPI:: ++ ZVC_StreamReadRawDataEx(0, 0x", 1,
         [](const Api& api, int i) { return CALL(ZVC_StreamReadRawDataEx)(i, FrameBuffer(), p); }},
        {"ZVC_StreamStop", 7, "ZVCAPI:: ++ ZVC_StreamStop(0)", -3,
         [](const Api& api, int i) { return CALL(ZVC_StreamStop)(i); }},
        {"ZVC_IsSupportStreamMode", 1, "ZVCAPI:: ++ ZVC_IsSupportStreamMode(0, 0x", 1,
         [](const Api& api, int i) { return CALL(ZVC_IsSupportStreamMode)(i, &b); }},
        // AVI recording: stops while not recording, an add without a recording.
        // The file's name is printed as its pointer.
        {"ZVC_RecordStart", 7, "ZVCAPI:: ++ ZVC_RecordStart(0, 0, 25.000000, 0x", 1,
         [](const Api& api, int i) { return CALL(ZVC_RecordStart)(i, false, 25.0f, "none.avi"); }},
        {"ZVC_RecordStartEx", 7, "ZVCAPI:: ++ ZVC_RecordStartEx(0, 0, 25.000000, 0x", 1,
         [](const Api& api, int i) { return CALL(ZVC_RecordStartEx)(i, false, 25.0f, "none.avi", true); }},
        {"ZVC_RecordStartExEx", 7, "ZVCAPI:: ++ ZVC_RecordStartExEx(0, 0, 25.000000, 8, 4, 24, 0x", 1,
         [](const Api& api, int i) { return CALL(ZVC_RecordStartExEx)(i, false, 25.0f, 8, 4, 24, "none.avi", false); }},
        {"ZVC_RecordAddOneFrame", 7, "ZVCAPI:: ++ ZVC_RecordAddOneFrame(0, ...)", -3,
         [](const Api& api, int i) { return CALL(ZVC_RecordAddOneFrame)(i, FrameBuffer(), 0, 8, 4, 24); }},
        {"ZVC_RecordStatusGet", 1, "ZVCAPI:: ++ ZVC_RecordStatusGet(0, 0x", 1,
         [](const Api& api, int i) { return CALL(ZVC_RecordStatusGet)(i, &b); }},
        // Not supported: -3 whatever the state, lines written all the same.
        {"ZVC_StreamReadRgbDataEx", 5, "ZVCAPI:: ++ ZVC_StreamReadRgbDataEx(0, (nil), (nil))", -3,
         [](const Api& api, int i) { return CALL(ZVC_StreamReadRgbDataEx)(i, nullptr, nullptr); }, "", false},
    };
    // Returning the local lets the lambda's result initialise the static; later calls to Rows
    // return the same vector.
    return r;
  }();
  return rows;
}

// Runs every row before ZVC_Init and with indexes outside the camera table, and expects -5 each
// time.
TEST_F(ExportTable, NoCameraBeforeInitAndOutsideTheTable) { export_table::ExpectNoCameraOutsideTheTable(Rows()); }

// Checks each row's entry and exit lines on library copies whose threshold sits at and just above
// the row's level.
TEST_F(ExportTable, EntryAndExitLinesAtTheLevelOfTheirKind) { export_table::ExpectLinesAtTheirLevels(Rows()); }

// A null bit-count pointer of the extended size getters is still an
// argument and an out-value (-1) of their lines; the raw EEPROM byte reads
// show the address they read.
TEST_F(ExportTable, NullBitCountAndEepromAddressInTheLines) {
  // A static local, so the captureless lambdas below can take its address without capturing it.
  static uint8_t byte;
  // The entry prefixes are left empty; instead the lines are looked up whole in the messages
  // below.
  const std::vector<Row> rows = {
      {"ZVC_CaptureGetSizeEx", 1, "", 1,
       [](const Api& api, int i) { return CALL(ZVC_CaptureGetSizeEx)(i, p, p + 1, nullptr); }},
      {"ZVC_PreviewGetSizeEx", 1, "", 1,
       [](const Api& api, int i) { return CALL(ZVC_PreviewGetSizeEx)(i, p, p + 1, nullptr); }},
      {"ZVC_RdEEPROMEx", 1, "", 1, [](const Api& api, int i) { return CALL(ZVC_RdEEPROMEx)(i, 0x3FF00, &byte); }},
      {"ZVC_RdEEPROM", 1, "", -8, [](const Api& api, int i) { return CALL(ZVC_RdEEPROM)(i, 0x1234, &byte); }},
  };
  // The rows run on camera 0, and the lines they log come back as a list searched by exact match.
  const std::vector<std::string> messages = export_table::MainPathMessages(rows, ExportTable::PlugCamera, 1);
  auto logged = [&](const std::string& line) {
    return std::find(messages.begin(), messages.end(), line) != messages.end();
  };
  char text[96];
  // Pointers are formatted with %p, as the library prints them, so the expected text matches on
  // this platform; the third, null pointer still shows as an argument.
  std::snprintf(text, sizeof text, "(0, %p, %p, %p)", static_cast<void*>(p), static_cast<void*>(p + 1), nullptr);
  for (const std::string name : {"ZVC_CaptureGetSizeEx", "ZVC_PreviewGetSizeEx"}) {
    EXPECT_TRUE(logged("ZVCAPI:: ++ " + name + text)) << name;
    // A null bit-count pointer shows as pnBitCount=-1, while width and height still show the full
    // 1936 x 1216 window.
    EXPECT_TRUE(logged("ZVCAPI:: -- " + name + "(0) pnWidth=1936 pnHeight=1216 pnBitCount=-1 nRet=1")) << name;
  }
  // The address is logged in decimal: 0x3FF00 is 261888 and 0x1234 is 4660.
  std::snprintf(text, sizeof text, "ZVCAPI:: ++ ZVC_RdEEPROMEx(0, 261888, %p)", static_cast<void*>(&byte));
  EXPECT_TRUE(logged(text)) << text;
  // ZVC_RdEEPROM answers -8 at this address, yet its entry line still shows the address it was
  // asked for.
  std::snprintf(text, sizeof text, "ZVCAPI:: ++ ZVC_RdEEPROM(0, 4660, %p)", static_cast<void*>(&byte));
  EXPECT_TRUE(logged(text)) << text;
}

TEST_F(ExportTable, ParameterNamesInEntryLinesStayInsideTheNameTable) {
  // This copy of the library logs with a threshold of 0, below every level used in the table, so
  // each of the calls below writes its lines.
  LibraryCopy copy("[Manage]\nLogEnable=1\nLogLevel=0\n");
  // RTLD_LOCAL loads the copy from its own path, so its state and log are kept apart from the
  // library linked into the other tests.
  const Api api{dlopen((copy.Dir() + "/libZVCApi64.so").c_str(), RTLD_NOW | RTLD_LOCAL)};
  ASSERT_NE(api.handle, nullptr) << dlerror();
  PlugCamera();
  ASSERT_EQ(CALL(ZVC_Init)(), 1);
  int value = 0, min = 0, max = 0;
  // -7, 1 << 30 and 37 all lie outside the 33 parameter ids, so each answers -3 and its entry line
  // must name it Unknow rather than read past the name table.
  EXPECT_EQ(CALL(ZVC_SetParam)(0, static_cast<ZVC_PARAM>(-7), 1), -3);
  EXPECT_EQ(CALL(ZVC_GetParam)(0, static_cast<ZVC_PARAM>(1 << 30), &value), -3);
  EXPECT_EQ(CALL(ZVC_GetParamRange)(0, static_cast<ZVC_PARAM>(37), &min, &max), -3);
  // Null out-pointers answer -1, and their exit lines print -1 as the value instead of
  // dereferencing the pointer.
  EXPECT_EQ(CALL(ZVC_GetParam)(0, ZVC_EXPOSURE, nullptr), -1);
  EXPECT_EQ(CALL(ZVC_ExposureTimeGet)(0, nullptr), -1);
  CALL(ZVC_UnInit)();
  // The log is read after ZVC_UnInit, and every ZVCLOG_USERCALL_ file is joined into one string,
  // so a line may sit in any of them.
  const std::string log = [&] {
    std::string all;
    for (const std::string& name : LibraryCopy::Files(copy.Dir() + "/ZVCApiLog", "ZVCLOG_USERCALL_")) {
      all += LibraryCopy::ReadFile(copy.Dir() + "/ZVCApiLog/" + name);
    }
    return all;
  }();
  for (const char* line :
       {"ZVCAPI:: ++ ZVC_SetParam(0, Unknow, 1)", "ZVCAPI:: ++ ZVC_GetParam(0, Unknow, 0x",
        "ZVCAPI:: ++ ZVC_GetParamRange(0, Unknow, 0x", "ZVCAPI:: -- ZVC_GetParam(0) nValue=0 nRet=-3",
        "ZVCAPI:: -- ZVC_GetParam(0) nValue=-1 nRet=-1", "ZVCAPI:: -- ZVC_ExposureTimeGet(0) pfExpTimeMs=-1",
        "ZVCAPI:: ++ ZVC_GetParam(0, ZVC_EXPOSURE, (nil))"}) {
    // A substring search, so prefixes that end in 0x match whatever pointer value follows.
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
}

// Out-values a failing export never wrote: a bool holding 0x7F is no bool,
// and the exit lines must not load it as one (the sanitizer build aborts).
TEST_F(ExportTable, FailingGettersNeverLoadTheCallersUnwrittenValues) {
  LibraryCopy copy("[Manage]\nLogEnable=1\nLogLevel=0\n");
  const Api api{dlopen((copy.Dir() + "/libZVCApi64.so").c_str(), RTLD_NOW | RTLD_LOCAL)};
  ASSERT_NE(api.handle, nullptr) << dlerror();
  PlugCamera();
  // The first pass runs before ZVC_Init, where everything answers -5; the second runs after it,
  // where index 5 is still outside the camera table.
  for (int initialised : {0, 1}) {
    if (initialised) {
      ASSERT_EQ(CALL(ZVC_Init)(), 1);
    }
    for (const Row& row : Rows()) {
      // b and p are filled with 0x7F again before every row, since an earlier row could have
      // written them.
      std::memset(&b, 0x7F, sizeof b);
      std::memset(p, 0x7F, sizeof p);
      // The result is not checked here; only reading unwritten out-values inside the library would
      // fail this test.
      row.call(api, 5);  // no such camera
    }
    bool poisoned;
    std::memset(&poisoned, 0x7F, sizeof poisoned);
    EXPECT_EQ(CALL(ZVC_StreamIsStart)(5, &poisoned), -5);
    EXPECT_EQ(CALL(ZVC_FlashEnableGet)(5, &poisoned), -5);
    // Once initialised, camera 0 exists but the IMX174 has no global-reset shutter, so the call
    // answers -3 and must still leave poisoned unread.
    EXPECT_EQ(CALL(ZVC_GlobalResetShutterGet)(initialised ? 0 : 5, &poisoned), initialised ? -3 : -5);
    // The same check for an enum out-value, whose bytes are all 0x7F, a value no enumerator of the
    // mode need hold.
    enum ZVC_TRIGGER_MODE mode;
    std::memset(&mode, 0x7F, sizeof mode);
    EXPECT_EQ(CALL(ZVC_TriggerModeGet)(5, &mode), -5);
  }
  // Only the second pass initialised the library, so one ZVC_UnInit balances it.
  CALL(ZVC_UnInit)();
}

// Extreme values answer their codes, or the sensor's clamp, with no
// arithmetic overflow on the way (the sanitizer build checks that).
TEST_F(ExportTable, ExtremeValuesAnswerTheirCodeOrTheSensorsClamp) {
  PlugCamera();
  ASSERT_EQ(ZVC_Init(), 1);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  float longest = 0, shortest = 0, ms = 0;
  // The sensor's own ends: its longest exposure and one line.
  ASSERT_EQ(ZVC_ExposureTimeSet(0, 1e6f), 1);
  ASSERT_EQ(ZVC_ExposureTimeGet(0, &longest), 1);
  // 0 ms is clamped to a single line, which is the shortest exposure.
  ASSERT_EQ(ZVC_ExposureTimeSet(0, 0.0f), 1);
  ASSERT_EQ(ZVC_ExposureTimeGet(0, &shortest), 1);
  ASSERT_LT(shortest, 1.0f);
  ASSERT_GT(longest, 1000.0f);
  ASSERT_EQ(ZVC_ExposureTimeSet(0, 20.0f), 1);
  ASSERT_EQ(ZVC_ExposureTimeGet(0, &ms), 1);
  // The value is read back rather than taken as 20.0, because the time is programmed in whole
  // lines and so comes back quantised.
  const float asked = ms;
  // NaN answers -1, and the read-back must still equal the 20 ms setting.
  EXPECT_EQ(ZVC_ExposureTimeSet(0, nan), -1);
  EXPECT_EQ(ZVC_ExposureTimeGet(0, &ms), 1);
  EXPECT_FLOAT_EQ(ms, asked);  // NaN programs nothing
  struct ExposureRow {
    float asked, expected;
  };
  // Infinities and out-of-range finite values answer 1 and clamp to the two ends measured above;
  // the tolerance is 0.1 % of the expected time.
  for (const ExposureRow& r : {ExposureRow{inf, longest}, ExposureRow{1e30f, longest}, ExposureRow{-inf, shortest},
                               ExposureRow{-1.0f, shortest}}) {
    EXPECT_EQ(ZVC_ExposureTimeSet(0, r.asked), 1) << r.asked;
    EXPECT_EQ(ZVC_ExposureTimeGet(0, &ms), 1);
    EXPECT_NEAR(ms, r.expected, r.expected * 1e-3) << r.asked;
  }

  struct GainRow {
    int asked, ret, expected;
  };
  // Starting from 100 makes the first row's 480 come from the clamp, not from a value left over.
  ASSERT_EQ(ZVC_SetParam(0, ZVC_RED, 100), 1);
  int gain = 0;
  // Every negative or oversized gain reads back as the maximum 480, while 0 stays 0, which shows
  // the last row is not clamped.
  for (const GainRow& r : {GainRow{-1, 1, 480}, GainRow{INT_MIN, 1, 480}, GainRow{65543, 1, 480},
                           GainRow{INT_MAX, 1, 480}, GainRow{480, 1, 480}, GainRow{0, 1, 0}}) {
    EXPECT_EQ(ZVC_SetParam(0, ZVC_RED, r.asked), r.ret) << r.asked;
    EXPECT_EQ(ZVC_GetParam(0, ZVC_RED, &gain), 1);
    EXPECT_EQ(gain, r.expected) << r.asked;
  }
  // Out-of-range blanks answer -1 here, whereas a value of 10 gets -3 in the parameter test.
  EXPECT_EQ(ZVC_SetParam(0, ZVC_HORIZONTALBLANK, 65536), -1);
  EXPECT_EQ(ZVC_SetParam(0, ZVC_VERTICALBLANK, INT_MIN), -1);

  // Windows: starts and sizes at the ends of the int range.
  const int extremes[] = {INT_MIN, -1, 0, INT_MAX};
  // Four extremes at each of the four places of a 640 x 480 window at the origin make 16 cases.
  for (int v : extremes) {
    for (int which = 0; which < 4; ++which) {
      int a[4] = {0, 0, 640, 480};
      a[which] = v;
      // window is true when both starts are non-negative and both sizes positive. Example: INT_MAX
      // as the column start gives window true, so the setters answer 1 while ZVC_CheckFieldOfView
      // answers -8.
      const bool window = a[0] >= 0 && a[1] >= 0 && a[2] > 0 && a[3] > 0;
      SCOPED_TRACE(testing::Message() << "value " << v << " at " << which);
      // Only the untouched window (a start of 0) needs no fitting.
      EXPECT_EQ(ZVC_CheckFieldOfView(0, a[0], a[1], a[2], a[3], 0, 0), v == 0 && which < 2 ? 1 : -8);
      // Both setters run even when the check fails, so a window the check refuses can still be
      // fitted and set.
      const int set = ZVC_CaptureSetFieldOfView(0, a[0], a[1], a[2], a[3], 0, 0);
      const int preview = ZVC_PreviewSetFieldOfView(0, a[0], a[1], a[2], a[3], 0, 0);
      EXPECT_EQ(set, window ? 1 : -1);
      EXPECT_EQ(preview, window ? 1 : -1);
    }
  }
  // The last case set INT_MAX as the height, which was accepted, so the capture size must still be
  // positive after all the extremes.
  int width = 0, height = 0;
  ASSERT_EQ(ZVC_CaptureGetSize(0, &width, &height), 1);
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
}

}  // namespace
