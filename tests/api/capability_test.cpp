// Capabilities through the library: the query on simulated cameras, the
// capability sections of the settings file and the dump in the camera log.
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "api/library_fixture.h"
#include "api/probe_runner.h"

namespace {

std::vector<int> Numbers(const char* text) {
  // Reads whitespace-separated integers until the first token that is not one, so "1 12 0" gives
  // {1, 12, 0} and an empty string gives an empty vector.
  std::vector<int> numbers;
  std::istringstream in(text);
  for (int n; in >> n;) numbers.push_back(n);
  return numbers;
}

// Cameras with FPGA version 0 (their FPGA words hold for any version), and
// the 58 answers their preset words give, id 0 first.
struct QueryCamera {
  // type and firmware go to ZVCSim_PlugCamera as its second and fourth arguments; answers is the
  // string Numbers turns into the expected infos, one per query id.
  int type, firmware;
  const char* answers;
};
// Entry i is plugged at path i, and the query test then reads it as camera index i, so the array
// order is also the library's camera order.
const QueryCamera kQueryCameras[] = {
    // mono, 12 bits, general-purpose I/O (layout 2), FPGA word 0xB80000FF7FF
    {114, 0x1400,
     "1 12 1 1 0 0 0 0 0 0 0 1 1 1 0 1 1 1 1 1 1 1 1 0 1 1 0 0 0 "
     "0 0 0 0 0 1 1 0 0 1 1 1 0 1 1 0 1 1 1 1 0 0 0 0 0 2 0 0 0"},
    // colour, FPGA word 0x1B80000E7FFF (16-bit transfer), no port
    {90, 0x0101,
     "0 12 0 0 0 0 0 0 0 0 0 1 1 1 0 1 1 1 1 1 1 1 1 1 1 1 0 0 0 "
     "0 0 0 0 0 1 0 0 0 1 1 1 0 1 1 0 1 1 0 1 0 0 0 0 0 2 0 0 0"},
    // port PD2_3 with snapshot line IO0: layout 1, snapshot input
    {76, 0x0100,
     "1 10 0 1 1 0 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "
     "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 1 0 0 0"},
    // port PE0_3 without IO0: layout 4; snapshot line PC2
    {5, 0x0200,
     "1 10 0 1 1 0 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "
     "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 4 0 0 0"},
    // colour with colour-mode and colour-matrix programming, no FPGA features
    {86, 0x1400,
     "0 12 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "
     "0 0 0 0 0 0 0 0 0 0 0 0 0 1 1 0 1 1 1 1 0 0 1 1 0 0 0 0 0"},
};

class CapabilityQueryTest : public LibraryTest {};

// Plugs every camera before the single ZVC_Init, so the library sees all five at once; then each
// id 0..57 must answer 1 with the info at that id's position.
TEST_F(CapabilityQueryTest, EveryIdAnswersFromTheCameraPreset) {
  const int count = static_cast<int>(std::size(kQueryCameras));
  for (int i = 0; i < count; ++i) {
    ASSERT_EQ(ZVCSim_PlugCamera(i, kQueryCameras[i].type, 10 + i, kQueryCameras[i].firmware, 0), 1);
  }
  ASSERT_EQ(ZVC_Init(), 1);
  for (int i = 0; i < count; ++i) {
    const std::vector<int> answers = Numbers(kQueryCameras[i].answers);
    // A string with fewer than 58 numbers would make answers[id] read past the end, so this is
    // asserted before any value is compared.
    ASSERT_EQ(answers.size(), 58u);
    for (int id = 0; id < 58; ++id) {
      // info starts at -1, which no table entry holds, so a query that answers 1 without writing
      // info still fails the value check.
      int info = -1;
      // Type and id are streamed into the messages because the loops make 290 checks, and a
      // failure must name its camera and id.
      EXPECT_EQ(ZVC_QueryFunction(i, id, &info), 1) << "type " << kQueryCameras[i].type << " id " << id;
      EXPECT_EQ(info, answers[static_cast<size_t>(id)]) << "type " << kQueryCameras[i].type << " id " << id;
    }
  }
}

TEST_F(CapabilityQueryTest, BadArgumentsAndCameraIndexes) {
  // 77 is a marker: the checks below show which failures leave info untouched and which overwrite
  // it.
  int info = 77;
  // No ZVC_Init has run yet, so no camera index is valid and the answer is the same -5 as for an
  // index out of range.
  EXPECT_EQ(ZVC_QueryFunction(0, ZVC_FN_MONO, &info), -5);  // before ZVC_Init
  EXPECT_EQ(info, 77);
  ASSERT_EQ(ZVCSim_PlugCamera(0, 114, 1, 0x1400, 0), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  // With one camera plugged, index 1 is one past the last and -1 below the first; both answer -5
  // and leave info at 77.
  EXPECT_EQ(ZVC_QueryFunction(1, ZVC_FN_MONO, &info), -5);
  EXPECT_EQ(ZVC_QueryFunction(-1, ZVC_FN_MONO, &info), -5);
  EXPECT_EQ(info, 77);
  // A null info pointer on a valid camera and id answers -1.
  EXPECT_EQ(ZVC_QueryFunction(0, ZVC_FN_MONO, nullptr), -1);
  // 58 is one past the last id, 1 << 20 far past it and -1 negative; each pass resets info to 77
  // so the check for 0 proves this call wrote it.
  for (int id : {58, 1 << 20, -1}) {
    info = 77;
    EXPECT_EQ(ZVC_QueryFunction(0, id, &info), -1) << id;
    EXPECT_EQ(info, 0) << id;
  }
}

TEST_F(CapabilityQueryTest, SnapInputOfAGpioCameraFollowsItsInputMode) {
  // Two cameras with general-purpose I/O and no snapshot line; their input
  // modes (IO_MODE bits 0-1) as the camera reports them at start.
  for (int path : {0, 1}) ASSERT_EQ(ZVCSim_PlugCamera(path, 114, path, 0x1400, 0), 1);
  // The registers are set before ZVC_Init so the library reads these input modes at start: path 0
  // gets mode 1, path 1 mode 2.
  ASSERT_EQ(ZVCSim_SetFpgaRegister(0, 29, 0x0001), 1);
  ASSERT_EQ(ZVCSim_SetFpgaRegister(1, 29, 0x0002), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  int info = -1;
  // Mode 1 yields a snapshot input (info 1), mode 2 none (info 0), on two cameras of the same type
  // and firmware.
  EXPECT_EQ(ZVC_QueryFunction(0, ZVC_FN_SNAP_INPUT, &info), 1);
  EXPECT_EQ(info, 1);
  EXPECT_EQ(ZVC_QueryFunction(1, ZVC_FN_SNAP_INPUT, &info), 1);
  EXPECT_EQ(info, 0);
}

TEST_F(CapabilityQueryTest, FpgaVersionDecidesFpgaPresenceAndStreamBits) {
  // Same type and firmware as the first table entry, but with a nonzero FPGA version where the
  // table uses 0.
  ASSERT_EQ(ZVCSim_PlugCamera(0, 114, 1, 0x1400, 0x1B28), 1);  // FPGA 27.40: stream and capture control
  ASSERT_EQ(ZVC_Init(), 1);
  int info = -1;
  EXPECT_EQ(ZVC_QueryFunction(0, ZVC_FN_FPGA, &info), 1);
  EXPECT_EQ(info, 1);
  EXPECT_EQ(ZVC_QueryFunction(0, ZVC_FN_FPGA_BIT48, &info), 1);
  EXPECT_EQ(info, 1);
  EXPECT_EQ(ZVC_QueryFunction(0, ZVC_FN_CAPTURE_CONTROL, &info), 1);
  EXPECT_EQ(info, 1);
}

// ---- settings file and logs, each case in a process of its own

const char* const kCamera114 = "plug 0 114 5 5120 0 ";  // firmware 20.0, FPGA 0.0
// Each section name carries the version of kCamera114 it belongs to: the base section the firmware
// 20.0, the FPGA section the FPGA 0.0.
const std::string kBaseSection = "ZVC114-IMX287M_20.0_CAP_BASE";
const std::string kFpgaSection = "ZVC114-IMX287M_0.0_CAP_FPGA";

// Sections and "key=value" lines of a settings file written by the library.
std::vector<std::string> Lines(const std::string& text) {
  // Splits only on CR LF: "a\r\nb\r\n" gives {"a", "b"}, and a lone LF stays inside its line.
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  // Text after the last CR LF is left out of the result; this expectation reports it instead of
  // losing it silently. Empty text passes with start 0.
  EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
  return lines;
}

// Cuts each of up to count lines from first at its first '='; a line without '=' is kept whole.
// The bound on lines.size() makes a short file give a shorter vector, failing the comparison
// instead of reading out of range.
std::vector<std::string> KeysOf(const std::vector<std::string>& lines, size_t first, size_t count) {
  std::vector<std::string> keys;
  for (size_t i = first; i < first + count && i < lines.size(); ++i) {
    keys.push_back(lines[i].substr(0, lines[i].find('=')));
  }
  return keys;
}

// The 45 keys of the FPGA section, in the order the library writes them; the last, bmResolution,
// carries a number rather than a flag.
const std::vector<std::string> kFpgaKeys = {"bmGetWorkingMode",
                                            "bmTriggerModeExternal",
                                            "bmTriggerModeSoftware",
                                            "bmTriggerModeFixedFrameRate",
                                            "bmTriggerModeHighLowFixFramerate",
                                            "bmLutEnable",
                                            "bmTriggerMethodNegedge",
                                            "bmTriggerMethodPosedge",
                                            "bmTriggerMethodHig",
                                            "bmTriggerMethodLow",
                                            "bmEmptyFrameBuffer",
                                            "bmSensitivityMode",
                                            "bm16BitsTransfer",
                                            "bmBadPixelCorrection",
                                            "bmSetTriggerDelay",
                                            "bmGetTriggerDelay",
                                            "bmSetMultiFramesNum",
                                            "bmGetMultiFramesNum",
                                            "bmSetTriggerFixFrameRate",
                                            "bmGetTriggerFixFrameRate",
                                            "bmLutDownload",
                                            "bmSetColorMode",
                                            "bmGetColorMode",
                                            "bmAwbPresettings",
                                            "bmAwbPresettingsNum",
                                            "bmAwbAutoOnce",
                                            "bmAwbAutoContinuous",
                                            "bmSetAwbMatrix",
                                            "bmGetAwbMatrix",
                                            "bmCcmPresettings",
                                            "bmCcmPresettingsNum",
                                            "bmCcmAutoOnce",
                                            "bmCcmAutoContinuous",
                                            "bmSetCcmMatrix",
                                            "bmGetCcmMatrix",
                                            "bmStrobeDelay",
                                            "bmGpioNormal",
                                            "bmIoFilter",
                                            "bmWorkingModeEx",
                                            "bmGammaLutEnable",
                                            "bmWaterMarkMode",
                                            "bmExposureLine",
                                            "bmFixeFrameRateStep1uS",
                                            "bmGammaLutDownload",
                                            "bmResolution"};
// The 58 keys of the base section in written order; index 0 is the clock, and indexes 37 and 48
// are the bmE2PRomType and bmProgramColorMode lines checked below.
const std::vector<std::string> kBaseKeys = {"fPixClkMHz",
                                            "bmMono",
                                            "bmBayerMode",
                                            "bmMirror",
                                            "bmFlip",
                                            "bmSkip2",
                                            "bmSkip3",
                                            "bmSkip4",
                                            "bmSkip8",
                                            "bmBinning",
                                            "bmGlobalReset",
                                            "bmFovSizeFormat",
                                            "bmFovEndFormat",
                                            "bmEven",
                                            "bmAGC",
                                            "bmAEC",
                                            "bmFrameRestart",
                                            "bmFlashEnable",
                                            "bmFlashInvert",
                                            "bmGlobalGain",
                                            "bmNoNeedChangeBayerWhenFlip",
                                            "bmNoNeedChangeBayerWhenMirror",
                                            "bmIo",
                                            "bmPD0_7",
                                            "bmPD2_3",
                                            "bmPD0_3",
                                            "bmPE0_3",
                                            "bmPD2_5",
                                            "bmPD2_7",
                                            "bmPD6",
                                            "bmSnapIo0",
                                            "bmSnapPC2",
                                            "bmSnapPA1",
                                            "bmOPT2",
                                            "bmHasFpga",
                                            "bmHasFifo",
                                            "bmHasTmp101",
                                            "bmE2PRomType",
                                            "bmWorkingMode",
                                            "bmResetDevice",
                                            "bmSendPktEnd",
                                            "bmReconnect",
                                            "bmFastUpdate",
                                            "bmProgramWorkingMode",
                                            "bmProgramSerialsDesc",
                                            "bmProgramLut",
                                            "bmProgramGammaLut",
                                            "bmProgramWorkingModeEx",
                                            "bmProgramColorMode",
                                            "bmProgramColorMatrix",
                                            "bmSubCkNumInvert",
                                            "bmReadFpgaDead",
                                            "bmGetVersionStatus",
                                            "bmGetVersionStatusEx",
                                            "bmFixLast1Col",
                                            "bmFixLast2Col",
                                            "bmFixLast1Row",
                                            "bmFixLast2Row"};

TEST(CapabilitySettingsFile, WriteBackAddsFpgaThenBaseSectionWithEveryKeyInUse) {
  // The given file uses LF, but Lines reads it back through CR LF, so the library rewrites the
  // whole file, the [Manage] lines included.
  LibraryCopy copy("[Manage]\nIniOutput=1\n");
  const std::string out = copy.Run(std::string(kCamera114) + "init uninit");
  // init=1 in Run's output shows ZVC_Init answered 1, so a failed start is reported here and not
  // as a missing section.
  ASSERT_NE(out.find("init=1"), std::string::npos) << out;
  const std::vector<std::string> lines = Lines(LibraryCopy::ReadFile(copy.Dir() + "/ZVCApi.ini"));
  const size_t fpgaAt = 2, baseAt = fpgaAt + 1 + kFpgaKeys.size();
  ASSERT_EQ(lines.size(), baseAt + 1 + kBaseKeys.size());
  EXPECT_EQ(lines[0], "[Manage]");
  EXPECT_EQ(lines[1], "IniOutput=1");
  EXPECT_EQ(lines[fpgaAt], "[" + kFpgaSection + "]");
  EXPECT_EQ(KeysOf(lines, fpgaAt + 1, kFpgaKeys.size()), kFpgaKeys);
  EXPECT_EQ(lines[baseAt], "[" + kBaseSection + "]");
  EXPECT_EQ(KeysOf(lines, baseAt + 1, kBaseKeys.size()), kBaseKeys);
  // The values in use: FPGA word 0xB80000FF7FF, sensor word 0x033E281D,
  // hardware 0x9000, firmware 0xCCF7 and 99 MHz.
  auto value = [&](size_t at) { return lines[at].substr(lines[at].find('=') + 1); };
  // Joins the 45 FPGA values each followed by a space, so the expected row ends in a space and a
  // mismatch shows where it sits in the row.
  const std::string fpgaValues = [&] {
    std::string v;
    for (size_t i = 0; i < kFpgaKeys.size(); ++i) v += value(fpgaAt + 1 + i) + " ";
    return v;
  }();
  EXPECT_EQ(fpgaValues, "1 1 1 1 0 1 1 1 1 1 1 1 0 1 1 1 1 1 1 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 1 1 0 1 0 0 0 12 ");
  // The clock is written with three decimals.
  EXPECT_EQ(lines[baseAt + 1], "fPixClkMHz=99.000");
  EXPECT_EQ(lines[baseAt + 3], "bmBayerMode=2");
  EXPECT_EQ(lines[baseAt + 38], "bmE2PRomType=1");
  EXPECT_EQ(lines[baseAt + 49], "bmProgramColorMode=1");
}

TEST(CapabilitySettingsFile, OverridesAreUsedAndTheWriteBackReadsBackUnchanged) {
  // Overrides in both sections: 72.5 MHz, mono 0, Bayer mode 5, resolution 26, 16-bit transfer 3
  // and general-purpose I/O 0.
  LibraryCopy copy("[Manage]\nIniOutput=1\n[" + kBaseSection + "]\nfPixClkMHz=72.5\nbmMono=0\nbmBayerMode=5\n[" +
                   kFpgaSection + "]\nbmResolution=26\nbm16BitsTransfer=3\nbmGpioNormal=0\n");
  const std::string script =
      std::string(kCamera114) + "init query 0 0 query 0 1 query 0 23 query 0 54 query 0 51 query 0 2 uninit";
  const std::string first = copy.Run(script);
  // Id 0 answers 0 as bmMono=0 sets, and id 1 answers 10, the value written back for bmResolution
  // rather than the 26 asked for.
  EXPECT_NE(first.find("query=1 info=0\nquery=1 info=10\nquery=1 info=1\nquery=1 info=0\nquery=1 info=1\n"
                       "query=1 info=1\n"),
            std::string::npos)
      << first;
  const std::string written = LibraryCopy::ReadFile(copy.Dir() + "/ZVCApi.ini");
  // The overridden keys stay first in their section in the order given, then the remaining keys
  // follow. Mono keeps 0, the clock is reformatted to 72.500, and Bayer mode 5 is written back as
  // 1.
  EXPECT_NE(written.find("[" + kBaseSection + "]\r\nfPixClkMHz=72.500\r\nbmMono=0\r\nbmBayerMode=1\r\nbmMirror=1\r\n"),
            std::string::npos)
      << written;
  // Resolution 26 is written back as 10, transfer 3 as 1, while bmGpioNormal keeps 0;
  // bmGetWorkingMode, the first FPGA key not given, follows them.
  EXPECT_NE(written.find("[" + kFpgaSection +
                         "]\r\nbmResolution=10\r\nbm16BitsTransfer=1\r\nbmGpioNormal=0\r\n"
                         "bmGetWorkingMode=1\r\n"),
            std::string::npos)
      << written;

  // What was written is what the next start reads: same answers, same file.
  EXPECT_EQ(copy.Run(script), first);
  // The second run reads the written file and writes it again byte for byte, so every value
  // written reads back as itself.
  EXPECT_EQ(LibraryCopy::ReadFile(copy.Dir() + "/ZVCApi.ini"), written);
}

TEST(CapabilitySettingsFile, ARefusedPixelClockIsLoggedAndThePresetClockKept) {
  // Log level 9 still lets the error line through; "fast" is not a number, so the clock override
  // is refused.
  LibraryCopy copy("[Manage]\nIniOutput=1\nLogEnable=1\nLogLevel=9\n[" + kBaseSection + "]\nfPixClkMHz=fast\n");
  copy.Run(std::string(kCamera114) + "init uninit");
  const std::string folder = copy.Dir() + "/ZVCApiLog";
  const auto logs = LibraryCopy::Files(folder, "ZVCLOG_114_");
  // The one plugged camera of type 114 has exactly one log with the ZVCLOG_114_ prefix.
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(LibraryCopy::ReadFile(folder + "/" + logs[0])
                .find(" ===== ERROR:  CDevice::CDevice [" + kBaseSection +
                      "] fPixClkMHz=fast is not a pixel clock, 99.000 MHz kept"),
            std::string::npos);
  // The refused value is not written back; the file holds the preset 99.000.
  EXPECT_NE(LibraryCopy::ReadFile(copy.Dir() + "/ZVCApi.ini").find("fPixClkMHz=99.000\r\n"), std::string::npos);
}

TEST(CapabilitySettingsFile, WithoutIniOutputNothingIsWritten) {
  const std::string ini = "[Manage]\nIniOutput=0\n[" + kBaseSection + "]\nbmMono=0\n";
  LibraryCopy copy(ini);
  copy.Run(std::string(kCamera114) + "init uninit");
  // With IniOutput=0 the file stays byte for byte as given, with its LF endings and the bmMono
  // override line.
  EXPECT_EQ(LibraryCopy::ReadFile(copy.Dir() + "/ZVCApi.ini"), ini);
}

TEST(CapabilityLogs, DumpInTheCameraLogAtLevelFourAndQueryLinesAtLevelZero) {
  LibraryCopy copy("[Manage]\nLogEnable=1\nLogLevel=0\n");
  // Id 1 is valid and id 58 one past the last; the library log must show both the success and the
  // -1.
  copy.Run(std::string(kCamera114) + "init query 0 1 query 0 58 uninit");
  const std::string folder = copy.Dir() + "/ZVCApiLog";
  const auto cameraLogs = LibraryCopy::Files(folder, "ZVCLOG_114_");
  ASSERT_EQ(cameraLogs.size(), 1u);
  const std::string cameraLog = LibraryCopy::ReadFile(folder + "/" + cameraLogs[0]);

  // The dump's lines in order, with the key of each value line.
  std::vector<std::string> dump;
  // Group 1 captures either a section marker such as "++++Sensor Capability++++." or a key
  // starting with bm, without the colon the lookahead requires. Keys lacking the bm prefix, such
  // as fPixClkMHz, are not collected.
  const std::regex dumpLine(R"(: ZVCAPI::((?:\+\+\+\+|----)\w+ Capability(?:\+\+\+\+|----)\.|bm\w+(?=:)))");
  for (std::sregex_iterator it(cameraLog.begin(), cameraLog.end(), dumpLine), end; it != end; ++it) {
    // Matches come in log order, so dump lists the markers and keys exactly as the camera log
    // orders them.
    dump.push_back((*it)[1]);
  }
  std::vector<std::string> expected = {"++++Sensor Capability++++."};
  // Indexes 1..21 are bmMono through bmNoNeedChangeBayerWhenMirror; index 0, the clock, is skipped
  // because the pattern only collects bm keys.
  for (size_t i = 1; i <= 21; ++i) expected.push_back(kBaseKeys[i]);
  // The hardware part lists bmOPT2 before the three snapshot keys, while the settings file writes
  // it after bmSnapPA1.
  expected.insert(expected.end(), {"bmResolution",
                                   "----Sensor Capability----.",
                                   "++++Hardware Capability++++.",
                                   "bmIo",
                                   "bmPD0_7",
                                   "bmPD2_3",
                                   "bmPD0_3",
                                   "bmPE0_3",
                                   "bmPD2_5",
                                   "bmPD2_7",
                                   "bmPD6",
                                   "bmOPT2",
                                   "bmSnapIo0",
                                   "bmSnapPC2",
                                   "bmSnapPA1",
                                   "bmHasFpga",
                                   "bmHasFifo",
                                   "bmHasTmp101",
                                   "bmE2PRomType",
                                   "----Hardware Capability----.",
                                   "++++Fpga Capability++++."});
  // The FPGA part lists the file's FPGA keys in order less two, bmTriggerModeHighLowFixFramerate
  // and bmResolution, which the sensor part already showed: 43 keys.
  for (const std::string& key : kFpgaKeys) {
    if (key != "bmTriggerModeHighLowFixFramerate" && key != "bmResolution") expected.push_back(key);
  }
  expected.push_back("----Fpga Capability----.");
  EXPECT_EQ(dump, expected);
  // Values are padded into a column; bmResolution shows 12, the same value the settings file gets
  // for this camera.
  EXPECT_NE(cameraLog.find(": ZVCAPI::bmResolution:                  12\r\n"), std::string::npos);
  EXPECT_NE(cameraLog.find(": ZVCAPI::bmAwbPresettingsNum:         0\r\n"), std::string::npos);

  const auto libraryLogs = LibraryCopy::Files(folder, "ZVCLOG_USERCALL_");
  ASSERT_EQ(libraryLogs.size(), 1u);
  const std::string libraryLog = LibraryCopy::ReadFile(folder + "/" + libraryLogs[0]);
  // Entry lines start with "++" and show camera, id and the info pointer in hex; the pointer
  // varies per run, hence the pattern.
  EXPECT_TRUE(std::regex_search(libraryLog, std::regex(R"(: ZVCAPI:: \+\+ ZVC_QueryFunction\(0, 1, 0x[0-9a-f]+\)\r)")));
  // Exit lines start with "--" and show the info written and the answer: 12 and 1 for id 1.
  EXPECT_NE(libraryLog.find(": ZVCAPI:: -- ZVC_QueryFunction(0) pInfo=12 nRet=1\r"), std::string::npos);
  // For id 58 info is written as 0 and the answer is -1, as BadArgumentsAndCameraIndexes expects.
  EXPECT_NE(libraryLog.find(": ZVCAPI:: -- ZVC_QueryFunction(0) pInfo=0 nRet=-1\r"), std::string::npos);
}

TEST(CapabilityLogs, DumpAndQueryLinesFollowTheLogLevel) {
  LibraryCopy copy("[Manage]\nLogEnable=1\nLogLevel=5\n");
  copy.Run(std::string(kCamera114) + "init query 0 1 uninit");
  const std::string folder = copy.Dir() + "/ZVCApiLog";
  // Every file in the log folder is scanned: at LogLevel 5 neither the level-four dump nor the
  // level-zero query lines appear in any of them.
  for (const std::string& name : LibraryCopy::Files(folder)) {
    const std::string text = LibraryCopy::ReadFile(folder + "/" + name);
    EXPECT_EQ(text.find("Capability++++."), std::string::npos) << name;
    EXPECT_EQ(text.find("ZVC_QueryFunction"), std::string::npos) << name;
  }
}

}  // namespace
