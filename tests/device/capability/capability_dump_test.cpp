// The capability dump: blocks, key order and the value column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/capability/capability_dump.h"
#include "device/capability/capability_presets.h"

namespace {

using zvc::CapField;

// Fills a capability record from the presets for type 114 and checks the text dump made from it.
// Each dump line must start with "ZVCAPI::". The key is what lies between that prefix and the next
// colon, or the rest of the line for block markers. The keys must match the full ordered list of
// sensor, hardware and FPGA blocks, each opened by a "++++" marker and closed by a "----" marker.
// A few chosen lines then pin the value column and values that take more than one bit.
TEST(CapabilityDump, BlocksKeysAndValueColumns) {
  zvc::DeviceCapability cap;
  zvc::ApplyBasePreset(cap, 114, 0x0800);
  zvc::ApplyFpgaPreset(cap, 114, 0x0800, 0x1B28);
  const std::vector<std::string> lines = zvc::CapabilityDumpLines(cap);

  std::vector<std::string> keys;
  for (const std::string& line : lines) {
    // rfind with start position 0 only matches at the beginning, so this is a prefix test.
    ASSERT_EQ(line.rfind("ZVCAPI::", 0), 0u) << line;
    // The search starts at 8, the length of "ZVCAPI::", so the key is the text right after the
    // prefix; marker lines have no colon and keep their whole text.
    const size_t colon = line.find(':', 8);
    keys.push_back(colon == std::string::npos ? line.substr(8) : line.substr(8, colon - 8));
  }
  const std::vector<std::string> expected = {
      "++++Sensor Capability++++.",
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
      "bmResolution",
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
      "++++Fpga Capability++++.",
      "bmGetWorkingMode",
      "bmTriggerModeExternal",
      "bmTriggerModeSoftware",
      "bmTriggerModeFixedFrameRate",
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
      "----Fpga Capability----.",
  };
  EXPECT_EQ(keys, expected);

  // In the sensor and hardware blocks the value starts 31 characters after the prefix, one past
  // "bmNoNeedChangeBayerWhenMirror: "; for example "bmMono:" is 7 characters followed by 24
  // spaces.
  EXPECT_EQ(lines[1], "ZVCAPI::bmMono:                        1");
  EXPECT_EQ(lines[2], "ZVCAPI::bmBayerMode:                   2");
  EXPECT_EQ(lines[21], "ZVCAPI::bmNoNeedChangeBayerWhenMirror: 1");
  EXPECT_EQ(lines[22], "ZVCAPI::bmResolution:                  12");
  EXPECT_EQ(lines[40], "ZVCAPI::bmE2PRomType:                  1");
  // FPGA lines put the value 29 characters after the prefix, one past
  // "bmTriggerModeFixedFrameRate: ", so "bmGetWorkingMode:" (17 characters) is followed by 12
  // spaces.
  EXPECT_EQ(lines[43], "ZVCAPI::bmGetWorkingMode:            1");
  EXPECT_EQ(lines[46], "ZVCAPI::bmTriggerModeFixedFrameRate: 1");
  EXPECT_EQ(lines[66], "ZVCAPI::bmAwbPresettingsNum:         3");
}

}  // namespace
