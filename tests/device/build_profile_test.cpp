// The rules that differ between the 64-bit library and the 32-bit debug
// library, each exercised with both build profiles.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ZVCApi.h"
#include "api/export_lines_own_wording.h"
#include "support/ini.h"
#include "support/library_state.h"
#include "support/log.h"
#include "device/capability/capability_presets.h"
#include "device/storage/param_block.h"
#include "device/transport/transport_rules.h"
#include "platform/debug_channel.h"
#include "support/build_profile.h"
#include "temporary_folders.h"

namespace {

using zvc::AfterFailedRead;
using zvc::kProfile32;
using zvc::kProfile64;

// Checks each rule on which the two build profiles differ, mostly by making the same call once
// with kProfile64 and once with kProfile32 and comparing the answers. The areas covered are
// settings reading, log and debug-channel thresholds, export-line wording, capability presets,
// request waits, failed-read codes and decisions, the LUT answer, the AE divisor and the
// parameter-block version. Settings reach the code through small ini files that TempFile writes
// into the process's test folder. Two tests change process-wide state (the library's log level and
// the debug sink) and set it back before they assert.
std::string TempFile(const char* name, const std::string& text) {
  const std::string path = zvc_test::ProcessFile(name);
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before CIni opens the returned path.
  std::ofstream(path) << text;
  return path;
}

TEST(BuildProfile, The32BitLibraryReadsOnlyLogEnableAndIniOutput) {
  // One file holds all four keys, so any difference between the two records below comes only from
  // the profile.
  const zvc::CIni ini(TempFile("profile.ini", "[Manage]\nLogEnable=1\nLogLevel=9\nIniOutput=1\nAutoCheckDevice=1\n"));
  zvc::LibraryState full, debug;
  // Separate local records keep the two reads apart and leave the global library state untouched.
  zvc::ReadManageSettings(kProfile64, ini, full);
  zvc::ReadManageSettings(kProfile32, ini, debug);
  EXPECT_TRUE(full.bLogEnable && full.bIniOutput && full.bAutoCheckDevice);
  EXPECT_EQ(full.nLogLevel, 9);
  EXPECT_TRUE(debug.bLogEnable && debug.bIniOutput);
  EXPECT_FALSE(debug.bAutoCheckDevice);
  // The 32-bit read does not take LogLevel=9, so the record keeps its initial 0.
  EXPECT_EQ(debug.nLogLevel, 0);  // no threshold
}

TEST(BuildProfile, The32BitLogsWriteEveryLevelDespiteLogLevel) {
  const zvc::CIni ini(TempFile("profile9.ini", "[Manage]\nLogLevel=9\n"));
  // The log created below takes its threshold from the real global state, so the 32-bit read must
  // go there rather than into a local record.
  zvc::LibraryState& lib = zvc::Library();
  const int saved = lib.nLogLevel;
  zvc::ReadManageSettings(kProfile32, ini, lib);
  auto log = zvc::CreateLogInFolder(zvc_test::ProcessFile("profile-logs"), "threshold.log", nullptr);
  // The saved level is restored only after the log exists; the checks below show that the log
  // keeps the threshold it saw when it was created.
  lib.nLogLevel = saved;
  ASSERT_NE(log, nullptr);
  zvc::ZVCLOG_Print(log.get(), 0, "level zero line");
  // Level 0 must appear and -1 must not, so the 32-bit threshold admits 0 and above even though
  // the settings file asked for 9.
  zvc::ZVCLOG_Print(log.get(), -1, "negative line");
  std::ifstream file(log->Path());
  // Reads the whole log file into one string so that each line can be found by substring.
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("level zero line"), std::string::npos);
  EXPECT_EQ(text.find("negative line"), std::string::npos);
}

TEST(BuildProfile, TheDebugChannelPassesEveryLevelIn32Bits) {
  std::vector<std::string> seen;
  // The lambda captures nothing and receives the vector through the context pointer, which is how
  // the callback reaches this test's local storage.
  zvc::platform::SetDebugSink(
      [](const char* text, bool, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(text); },
      &seen);
  // The expectation below shows where each threshold sits: 64-bit passes 10 but not 9, and 32-bit
  // passes 0 but not -1.
  zvc::ZVCDBG_OutputAs(kProfile64, false, 9, "64 at 9");
  zvc::ZVCDBG_OutputAs(kProfile64, false, 10, "64 at 10");
  zvc::ZVCDBG_OutputAs(kProfile32, false, 0, "32 at 0");
  zvc::ZVCDBG_OutputAs(kProfile32, false, -1, "32 at -1");
  // Clearing the sink before the checks keeps it from pointing at `seen` after the test returns.
  zvc::platform::SetDebugSink(nullptr, nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"64 at 10", "32 at 0"}));
}

TEST(BuildProfile, The32BitExportLinesUseTheirOwnWording) {
  EXPECT_EQ(zvc::OwnWordingExportCount(), 120u);
  struct Row {
    const char* name;
    bool logs;
  } rows[] = {{"ZVC_AESetMaxCount", true},
              {"ZVC_Init", true},
              {"ZVC3D_UnInitial", true},
              {"ZVC_WhiteBalanceSet", true},
              {"ZVC_GetVersion", false},
              {"ZVC_LogSet", false},
              {"ZVC_CaptureRawDataAfterEmptyFrameBuffer", false}};
  // Rows marked false are exports that have no own-wording lines even though the 32-bit library
  // exports them.
  for (const Row& r : rows) EXPECT_EQ(zvc::HasOwnWordingLines(r.name), r.logs) << r.name;
  EXPECT_EQ(zvc::OwnWordingEntry("ZVC_AESetMaxCount", "0, 5"), "ZVCAPI::++ZVC_AESetMaxCount(0, 5)");
  // With true the exit line joins ".Ret(-3)" straight onto the name; with false it puts a space
  // after the dot, as ". Ret(1)" below shows.
  EXPECT_EQ(zvc::OwnWordingExit("ZVC_AESetMaxCount", true, -3), "ZVCAPI::--ZVC_AESetMaxCount.Ret(-3)");
  // A null argument text gives an entry line that ends in "." instead of a parenthesised list.
  EXPECT_EQ(zvc::OwnWordingEntry("ZVC_Init", nullptr), "ZVCAPI::++ZVC_Init.");
  EXPECT_EQ(zvc::OwnWordingExit("ZVC_Init", false, 1), "ZVCAPI::--ZVC_Init. Ret(1)");
}

TEST(BuildProfile, The32BitLibraryHasNoPresetForType131) {
  zvc::DeviceCapability full, debug;
  zvc::ApplyBasePreset(full, 131, 0x1418, kProfile64);
  zvc::ApplyFpgaPreset(full, 131, 0x1418, 0x1803, kProfile64);
  // Both records start empty; under the 32-bit profile neither stage writes anything for type 131.
  zvc::ApplyBasePreset(debug, 131, 0x1418, kProfile32);
  zvc::ApplyFpgaPreset(debug, 131, 0x1418, 0x1803, kProfile32);
  EXPECT_NE(full.m_SensorCap, 0u);
  EXPECT_NE(full.m_FpgaCap, 0u);
  EXPECT_EQ(debug.m_SensorCap | debug.m_HardwareCap | debug.m_FirmwareCap, 0u);
  EXPECT_EQ(debug.m_FpgaCap, 0u);
  // Other types keep theirs.
  zvc::ApplyBasePreset(debug, 86, 0x1418, kProfile32);
  EXPECT_NE(debug.m_SensorCap, 0u);
}

TEST(BuildProfile, RequestsWaitAndObserverRules) {
  struct Row {
    uint8_t request;
    uint32_t wait64, wait32;
  } rows[] = {{0xCE, 2000, 5000}, {0xDB, 1000, 5000}, {0xC1, 200, 5000}};
  // The 32-bit profile waits 5000 ms for every request in the table, while the 64-bit waits depend
  // on the request.
  for (const Row& r : rows) {
    EXPECT_EQ(zvc::RequestWaitMs(kProfile64, r.request), r.wait64);
    EXPECT_EQ(zvc::RequestWaitMs(kProfile32, r.request), r.wait32);
  }
  EXPECT_TRUE(zvc::MaySendRequest(kProfile64, false, 0xC9));
  // Under 64 bits, 0xC1 is refused when the flag is false and allowed when it is true; 0xC9 is
  // allowed either way.
  EXPECT_FALSE(zvc::MaySendRequest(kProfile64, false, 0xC1));
  EXPECT_TRUE(zvc::MaySendRequest(kProfile64, true, 0xC1));
  // The 32-bit profile sends 0xC1 even with the flag false.
  EXPECT_TRUE(zvc::MaySendRequest(kProfile32, false, 0xC1));
}

TEST(BuildProfile, AFailedReadAnswersByTheSystemError) {
  struct Row {
    uint32_t error;
    int code64, code32;
  } rows[] = {{2, -8, -25}, {31, -8, -25}, {995, -8, -25}, {1167, -8, -25}, {5, -8, -8}, {87, -8, -8}};
  // The 64-bit code is -8 for every listed error; the 32-bit code is -25 for the first four errors
  // and -8 for the last two.
  for (const Row& r : rows) {
    EXPECT_EQ(zvc::FailedReadCode(kProfile64, r.error), r.code64) << r.error;
    EXPECT_EQ(zvc::FailedReadCode(kProfile32, r.error), r.code32) << r.error;
  }
}

TEST(BuildProfile, The32BitCaptureCoreAfterAFailedRead) {
  struct Row {
    int code;
    bool failedOnce, recoveryOn;
    AfterFailedRead action;
    bool reinitLineScan;
  } rows[] = {
      {RET_FAIL, false, true, AfterFailedRead::kRecover, true},
      {RET_FAIL, true, false, AfterFailedRead::kRecover, true},  // before the recovery switch
      {RET_IOERROR, false, true, AfterFailedRead::kAnswerAndMarkFailed, false},
      {RET_IOERROR, true, true, AfterFailedRead::kRebootAndRecover, false},
      {RET_TIMEOUT, true, true, AfterFailedRead::kRebootAndRecover, false},
      {RET_TIMEOUT, false, true, AfterFailedRead::kResetSequence, false},  // does not mark the flag
      {RET_INVALIDFRAME, false, true, AfterFailedRead::kResetSequence, false},
      {RET_ZEROFRAME, true, true, AfterFailedRead::kResetSequence, false},
      {RET_BADFRAME, false, false, AfterFailedRead::kResetSequence, false},
      {RET_BADFRAME, false, true, AfterFailedRead::kRecover, false},
  };
  // The table shows that only RET_FAIL asks for a line-scan reinit, and RET_FAIL recovers even
  // with recovery switched off. RET_IOERROR answers and marks the failure the first time, then
  // reboots once it has already failed. A first RET_TIMEOUT only resets the sequence, and
  // RET_BADFRAME recovers only when recovery is on.
  for (const Row& r : rows) {
    const zvc::FailedReadStep step = zvc::DecideAfterFailedRead32(r.code, r.failedOnce, r.recoveryOn);
    EXPECT_EQ(step.action, r.action) << r.code << " " << r.failedOnce << " " << r.recoveryOn;
    EXPECT_EQ(step.reinitLineScan, r.reinitLineScan) << r.code;
  }
}

TEST(BuildProfile, TheLutReadTellsAMissingManagerOnlyIn32Bits) {
  // The 64-bit profile answers RET_NOTSUPPORT whatever the flag; only the 32-bit profile turns a
  // false flag into RET_DEVICENOTINIT.
  EXPECT_EQ(kProfile64.ReadLutAnswer(false), RET_NOTSUPPORT);
  EXPECT_EQ(kProfile64.ReadLutAnswer(true), RET_NOTSUPPORT);
  EXPECT_EQ(kProfile32.ReadLutAnswer(false), RET_DEVICENOTINIT);
  EXPECT_EQ(kProfile32.ReadLutAnswer(true), RET_NOTSUPPORT);
}

TEST(BuildProfile, TheAEGivesUpByItsCounterOverFiveOrTwoOrIn32BitsThree) {
  const int divisors64[] = {5, 5, 2, 5, 5};  // by trigger mode 0..4
  for (int mode = 0; mode < 5; ++mode) {
    // The 64-bit divisor is 2 only for trigger mode 2 and 5 for the other modes; the 32-bit
    // divisor is 3 for every mode.
    EXPECT_EQ(kProfile64.AEGiveUpDivisor(mode), divisors64[mode]) << mode;
    EXPECT_EQ(kProfile32.AEGiveUpDivisor(mode), 3) << mode;
  }
}

TEST(BuildProfile, EachLibraryWritesAParameterBlockVersionThatIsTakenWhole) {
  struct Row {
    const zvc::BuildProfile& profile;
    int major, minor;
  } rows[] = {{kProfile64, 1, 11}, {kProfile32, 1, 10}};
  for (const Row& r : rows) {
    EXPECT_EQ(r.profile.paramBlockVersion[0], r.major);
    EXPECT_EQ(r.profile.paramBlockVersion[1], r.minor);
    // The block is value-initialised, so only the signature and the two version bytes differ from
    // zero when StageOf reads it.
    zvc::ParamBlock block{};
    block.wSignature = zvc::kParamSignature;
    block.byMajorVersion = r.profile.paramBlockVersion[0];
    block.byMinorVersion = r.profile.paramBlockVersion[1];
    // Both 1.11 and 1.10 are placed in the capture-control stage, so neither profile's block is
    // read only in part.
    EXPECT_EQ(zvc::StageOf(block), zvc::ParamStage::kCaptureControl) << r.major << "." << r.minor;
  }
}

}  // namespace
