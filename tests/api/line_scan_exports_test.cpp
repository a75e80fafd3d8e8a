// The line-scan exports and the CCD front end's raw write against one
// table: -5 before ZVC_Init and for indexes outside the camera table, the
// main path on a DR4K camera of two segments and the answers of an
// area-scan camera, and the entry and exit lines with their out-values at
// the level of each export's kind.
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "api/export_table.h"

namespace {

using export_table::Api;

constexpr int kLineScan = 101;  // DR4K, one row, two segments
constexpr int kAreaScan = 86;   // IMX174 colour

int lo, hi, value;
bool flag;

struct Row {
  const char* name;
  int level;
  std::string entry;  // for index 0
  std::string exit;   // for index 0 on the line-scan camera, nRet included
  int lineScanRet, areaScanRet;
  std::function<int(const Api& api, int index)> call;
};

// In this order the getters see what the setters before them set.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"ZVC_AWAIBA_IsUsed", 1, "ZVCAPI:: ++ ZVC_AWAIBA_IsUsed(0, 0x", "ZVCAPI:: -- ZVC_AWAIBA_IsUsed(0) bUsed=1 nRet=1",
       1, 1, [](const Api& api, int i) { return CALL(ZVC_AWAIBA_IsUsed)(i, &flag); }},
      {"ZVC_AWAIBA_GetSegmentNum", 1, "ZVCAPI:: ++ ZVC_AWAIBA_GetSegmentNum(0, 0x",
       "ZVCAPI:: -- ZVC_AWAIBA_GetSegmentNum(0) pnSegNum=2 nRet=1", 1, 1,
       [](const Api& api, int i) { return CALL(ZVC_AWAIBA_GetSegmentNum)(i, &value); }},
      {"ZVC_AWAIBA_GetGainRange", 1, "ZVCAPI:: ++ ZVC_AWAIBA_GetGainRange(0, 9, 0x",
       "ZVCAPI:: -- ZVC_AWAIBA_GetGainRange(0) pnMin=0 pnMax=255 nRet=1", 1, -3,
       [](const Api& api, int i) { return CALL(ZVC_AWAIBA_GetGainRange)(i, 9, &lo, &hi); }},
      // Segment 257 is segment 1.
      {"ZVC_AWAIBA_SetGain", 7, "ZVCAPI:: ++ ZVC_AWAIBA_SetGain(0, 257, 40)",
       "ZVCAPI:: -- ZVC_AWAIBA_SetGain(0) nRet=1", 1, -3,
       [](const Api& api, int i) { return CALL(ZVC_AWAIBA_SetGain)(i, 257, 40); }},
      {"ZVC_AWAIBA_GetGain", 1, "ZVCAPI:: ++ ZVC_AWAIBA_GetGain(0, 1, 0x",
       "ZVCAPI:: -- ZVC_AWAIBA_GetGain(0) pnGain=40 nRet=1", 1, -3,
       [](const Api& api, int i) { return CALL(ZVC_AWAIBA_GetGain)(i, 1, &value); }},
      {"ZVC_AWAIBA_GetBlackLevelRange", 1, "ZVCAPI:: ++ ZVC_AWAIBA_GetBlackLevelRange(0, 0, 0x",
       "ZVCAPI:: -- ZVC_AWAIBA_GetBlackLevelRange(0) pnMin=0 pnMax=255 nRet=1", 1, -3,
       [](const Api& api, int i) { return CALL(ZVC_AWAIBA_GetBlackLevelRange)(i, 0, &lo, &hi); }},
      {"ZVC_AWAIBA_SetBlackLevel", 7, "ZVCAPI:: ++ ZVC_AWAIBA_SetBlackLevel(0, 1, 300)",
       "ZVCAPI:: -- ZVC_AWAIBA_SetBlackLevel(0) nRet=1", 1, -3,
       [](const Api& api, int i) { return CALL(ZVC_AWAIBA_SetBlackLevel)(i, 1, 300); }},
      {"ZVC_AWAIBA_GetBlackLevel", 1, "ZVCAPI:: ++ ZVC_AWAIBA_GetBlackLevel(0, 1, 0x",
       "ZVCAPI:: -- ZVC_AWAIBA_GetBlackLevel(0) pnBlackLevel=255 nRet=1", 1, -3,
       [](const Api& api, int i) { return CALL(ZVC_AWAIBA_GetBlackLevel)(i, 1, &value); }},
      {"ZVC_AWAIBA_AutoBlackLevel", 7, "ZVCAPI:: ++ ZVC_AWAIBA_AutoBlackLevel(0, 0)",
       "ZVCAPI:: -- ZVC_AWAIBA_AutoBlackLevel(0) nRet=1", 1, -3,
       [](const Api& api, int i) { return CALL(ZVC_AWAIBA_AutoBlackLevel)(i, 0); }},
      {"ZVC_AWAIBA_SetSplitSegment", 7, "ZVCAPI:: ++ ZVC_AWAIBA_SetSplitSegment(0, 1)",
       "ZVCAPI:: -- ZVC_AWAIBA_SetSplitSegment(0) nRet=1", 1, 1,
       [](const Api& api, int i) { return CALL(ZVC_AWAIBA_SetSplitSegment)(i, true); }},
      {"ZVC_AWAIBA_GetSplitSegment", 1, "ZVCAPI:: ++ ZVC_AWAIBA_GetSplitSegment(0, 0x",
       "ZVCAPI:: -- ZVC_AWAIBA_GetSplitSegment(0) pbSplit=1 nRet=1", 1, 1,
       [](const Api& api, int i) { return CALL(ZVC_AWAIBA_GetSplitSegment)(i, &flag); }},
      // The CCD front end's raw write goes out to any camera.
      {"ZVC_WrAD9923A", 7, "ZVCAPI:: ++ ZVC_WrAD9923A(0, 5, 77)", "ZVCAPI:: -- ZVC_WrAD9923A(0) nRet=1", 1, 1,
       [](const Api& api, int i) { return CALL(ZVC_WrAD9923A)(i, 5, 77); }},
  };
  return rows;
}

class LineScanExports : public LibraryTest {
 protected:
  // Index 0 the line-scan camera (FPGA 8.5, as these cameras have), index 1
  // an area-scan camera.
  static void PlugCameras() {
    ASSERT_EQ(ZVCSim_PlugCamera(0, kLineScan, 10, 0x0818, 0x0805), 1);
    ASSERT_EQ(ZVCSim_PlugCamera(1, kAreaScan, 11, 0x1418, 0x1803), 1);
  }
};

TEST_F(LineScanExports, EveryExportAnswersByTheStateAndTheKindOfCamera) {
  const Api api{dlopen(ZVC_LIBRARY_FILE, RTLD_NOW | RTLD_NOLOAD)};
  ASSERT_NE(api.handle, nullptr);
  PlugCameras();
  for (const Row& row : Rows()) EXPECT_EQ(row.call(api, 0), -5) << row.name << " before ZVC_Init";
  ASSERT_EQ(ZVC_Init(), 1);
  for (const Row& row : Rows()) {
    EXPECT_EQ(row.call(api, 2), -5) << row.name << " index 2";
    EXPECT_EQ(row.call(api, -1), -5) << row.name << " index -1";
  }
  for (const Row& row : Rows()) EXPECT_EQ(row.call(api, 0), row.lineScanRet) << row.name << " line scan";
  for (const Row& row : Rows()) EXPECT_EQ(row.call(api, 1), row.areaScanRet) << row.name << " area scan";
  dlclose(api.handle);
}

TEST_F(LineScanExports, OutValuesOfLineScanAndAreaScanCameras) {
  PlugCameras();
  ASSERT_EQ(ZVC_Init(), 1);
  bool used = true;
  int segments = -1, min = -1, max = -1, gain = -1;
  EXPECT_EQ(ZVC_AWAIBA_IsUsed(1, &used), 1);
  EXPECT_FALSE(used);
  EXPECT_EQ(ZVC_AWAIBA_GetSegmentNum(1, &segments), 1);
  EXPECT_EQ(segments, 0);
  EXPECT_EQ(ZVC_AWAIBA_GetGainRange(1, 0, &min, &max), -3);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 0);
  min = max = 7;
  EXPECT_EQ(ZVC_AWAIBA_GetBlackLevelRange(1, 0, &min, &max), -3);
  EXPECT_EQ(min, 7);  // untouched
  EXPECT_EQ(ZVC_AWAIBA_GetGain(1, 0, &gain), -3);
  EXPECT_EQ(gain, 0);
  // The flag is kept for any camera; it changes nothing there.
  bool split = false;
  EXPECT_EQ(ZVC_AWAIBA_SetSplitSegment(1, true), 1);
  EXPECT_EQ(ZVC_AWAIBA_GetSplitSegment(1, &split), 1);
  EXPECT_TRUE(split);

  const struct {
    int segment, asked, readBack;
  } gains[] = {{0, 0, 0}, {0, 300, 255}, {1, 65536 + 7, 7}, {-255, 9, 9}};  // -255 is segment 1
  for (const auto& g : gains) {
    SCOPED_TRACE(g.asked);
    EXPECT_EQ(ZVC_AWAIBA_SetGain(0, g.segment, g.asked), 1);
    EXPECT_EQ(ZVC_AWAIBA_GetGain(0, g.segment, &gain), 1);
    EXPECT_EQ(gain, g.readBack);
  }
  EXPECT_EQ(ZVC_AWAIBA_SetGain(0, 2, 5), -3);   // two segments
  EXPECT_EQ(ZVC_AWAIBA_SetGain(0, -1, 5), -3);  // segment 255
  EXPECT_EQ(ZVC_AWAIBA_AutoBlackLevel(0, 2), -3);
  EXPECT_EQ(ZVC_AWAIBA_IsUsed(0, nullptr), 1);
}

// The library log's messages in a copy whose threshold is `threshold`,
// after every row ran before ZVC_Init and on the line-scan camera.
std::vector<std::string> MessagesAfterRows(int threshold) {
  LibraryCopy copy("[Manage]\nLogEnable=1\nLogLevel=" + std::to_string(threshold) + "\n");
  // The copy stays loaded: the library keeps process-wide state until exit.
  const Api api{dlopen((copy.Dir() + "/libZVCApi64.so").c_str(), RTLD_NOW | RTLD_LOCAL)};
  if (api.handle == nullptr) {
    ADD_FAILURE() << dlerror();
    return {};
  }
  ZVCSim_Reset();
  EXPECT_EQ(ZVCSim_PlugCamera(0, kLineScan, 10, 0x0818, 0x0805), 1);
  for (const Row& row : Rows()) row.call(api, 0);
  EXPECT_EQ(CALL(ZVC_Init)(), 1);
  for (const Row& row : Rows()) EXPECT_EQ(row.call(api, 0), row.lineScanRet) << row.name;
  CALL(ZVC_UnInit)();
  std::vector<std::string> messages;
  for (const std::string& name : LibraryCopy::Files(copy.Dir() + "/ZVCApiLog", "ZVCLOG_USERCALL_")) {
    std::istringstream text(LibraryCopy::ReadFile(copy.Dir() + "/ZVCApiLog/" + name));
    for (std::string line; std::getline(text, line);) {
      const size_t message = line.find(": ");  // after the stamp
      if (message == std::string::npos) continue;
      line = line.substr(message + 2);
      while (!line.empty() && line.back() == '\r') line.pop_back();
      messages.push_back(line);
    }
  }
  return messages;
}

bool Has(const std::vector<std::string>& messages, const std::string& start, const std::string& end = "") {
  for (const std::string& m : messages) {
    if (m.rfind(start, 0) == 0 && m.size() >= end.size() && m.compare(m.size() - end.size(), end.size(), end) == 0) {
      return true;
    }
  }
  return false;
}

TEST_F(LineScanExports, EntryAndExitLinesAtTheLevelOfTheirKind) {
  for (int threshold : {1, 2, 7, 8}) {
    SCOPED_TRACE(threshold);
    const std::vector<std::string> messages = MessagesAfterRows(threshold);
    for (const Row& row : Rows()) {
      SCOPED_TRACE(row.name);
      const bool written = row.level >= threshold;
      EXPECT_EQ(Has(messages, row.entry), written);
      EXPECT_EQ(Has(messages, row.exit), written);
      // The calls before ZVC_Init write their lines too.
      EXPECT_EQ(Has(messages, "ZVCAPI:: -- " + std::string(row.name) + "(0)", " nRet=-5"), written);
    }
  }
}

}  // namespace
