// The capability sections of the settings file: overrides, pixel-clock
// values and the write-back, on a settings file of the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ini.h"
#include "device/capability/capability_presets.h"
#include "device/capability/capability_settings.h"
#include "temporary_folders.h"

namespace {

using zvc::CapField;
using zvc::CapSection;
using zvc::DeviceCapability;

// Each test writes into a new temporary folder, and TearDown removes the folder with everything in
// it.
class CapabilitySettings : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = zvc_test::MakeTemporaryFolder("zvc-capini-");
    m_path = m_dir + "/ZVCApi.ini";
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }

  zvc::CIni Ini(const std::string& text) {
    // Written in binary mode, so the text's \r\n line ends reach the file unchanged. Each call
    // replaces the file before it is opened.
    std::ofstream(m_path, std::ios::binary) << text;
    return zvc::CIni(m_path);
  }
  // The whole file's bytes, line ends included, for checking what a write-back produced.
  std::string FileText() const {
    std::ifstream in(m_path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string m_dir, m_path;
};

DeviceCapability Preset114() {
  DeviceCapability cap;
  // The base preset comes before the FPGA preset, which also takes the FPGA version 0x1B03.
  zvc::ApplyBasePreset(cap, 114, 0x0800);  // mono, Bayer 2, 12 bits, 99 MHz
  zvc::ApplyFpgaPreset(cap, 114, 0x0800, 0x1B03);
  return cap;
}

TEST(CapabilitySectionNames, CarryModelAndVersion) {
  // The version's high byte and low byte become the two decimal parts: 0x1402 gives 20.2, and
  // 0x1B28 gives 27.40.
  EXPECT_EQ(zvc::CapabilitySectionName(114, 0x1402, CapSection::Base), "ZVC114-IMX287M_20.2_CAP_BASE");
  EXPECT_EQ(zvc::CapabilitySectionName(114, 0x1B28, CapSection::Fpga), "ZVC114-IMX287M_27.40_CAP_FPGA");
}

TEST_F(CapabilitySettings, KeysFollowTheValueRulesAndTheirOwnSection) {
  const zvc::CIni ini =
      Ini("[S_CAP_BASE]\r\n"
          "bmMono=0\r\n"
          "bmFlip=2\r\n"         // one bit: any non-zero value sets it
          "bmBayerMode=5\r\n"    // two bits: the low bits of 5
          "bmE2PRomType=-1\r\n"  // three bits of -1
          "bmSkip2=yes\r\n"      // not a number: 0
          "bmProgramLut=1\r\n"
          "bmResolution=8\r\n"  // belongs to the FPGA section: ignored here
          "bm16BitsTransfer=1\r\n"
          "[S_CAP_FPGA]\r\n"
          "bmResolution=26\r\n"  // four bits of 26
          "bm16BitsTransfer=7\r\n"
          "bmAwbPresettingsNum=12\r\n"
          "bmTriggerModeHighLowFixFramerate=0\r\n"
          "bmMono=1\r\n");  // belongs to the base section: ignored here
  DeviceCapability cap = Preset114();
  // Kept for comparison: every key absent from a section must leave the preset's value.
  const DeviceCapability before = cap;
  // No rejection string is asked for, and no clock key is present, so the call succeeds.
  ASSERT_TRUE(zvc::ApplyCapabilityOverrides(ini.Snapshot(), "S_CAP_BASE", CapSection::Base, cap, nullptr));
  EXPECT_EQ(cap.Get(CapField::bmMono), 0u);
  EXPECT_EQ(cap.Get(CapField::bmFlip), 1u);
  // 5 is binary 101, and its two low bits 01 give 1.
  EXPECT_EQ(cap.Get(CapField::bmBayerMode), 1u);
  // -1 has all bits set, so three bits give 7.
  EXPECT_EQ(cap.Get(CapField::bmE2PRomType), 7u);
  EXPECT_EQ(cap.Get(CapField::bmSkip2), 0u);
  EXPECT_EQ(cap.Get(CapField::bmProgramLut), 1u);
  // This is still the preset's 12, because the base section's bmResolution=8 was skipped.
  EXPECT_EQ(cap.Get(CapField::bmResolution), 12u);
  EXPECT_EQ(cap.m_FpgaCap, before.m_FpgaCap);
  // Keys that are absent keep the preset.
  EXPECT_EQ(cap.Get(CapField::bmMirror), before.Get(CapField::bmMirror));
  // Only the hardware word's low 15 bits are compared with the preset.
  EXPECT_EQ(cap.m_HardwareCap & 0x7FFF, before.m_HardwareCap & 0x7FFF);
  EXPECT_FLOAT_EQ(cap.m_fPixClkMHz, 99.0f);

  ASSERT_TRUE(zvc::ApplyCapabilityOverrides(ini.Snapshot(), "S_CAP_FPGA", CapSection::Fpga, cap, nullptr));
  // 26 is binary 11010; its four low bits 1010 give 10.
  EXPECT_EQ(cap.Get(CapField::bmResolution), 10u);
  EXPECT_EQ(cap.Get(CapField::bm16BitsTransfer), 1u);
  // Three low bits of 12 (binary 1100) give 4.
  EXPECT_EQ(cap.Get(CapField::bmAwbPresettingsNum), 4u);
  EXPECT_EQ(cap.Get(CapField::bmTriggerModeHighLowFixFramerate), 0u);
  // Still 0 from the base section, since the FPGA section's bmMono=1 is not its key.
  EXPECT_EQ(cap.Get(CapField::bmMono), 0u);
  // The keyless bits 48 and 49 of the FPGA word stay as the preset made them.
  EXPECT_EQ(cap.m_FpgaCap >> 48, before.m_FpgaCap >> 48);

  DeviceCapability untouched = Preset114();
  // A section that is not in the file is no error and changes no word and no clock.
  ASSERT_TRUE(zvc::ApplyCapabilityOverrides(ini.Snapshot(), "No_Such_Section", CapSection::Base, untouched, nullptr));
  EXPECT_EQ(untouched.m_SensorCap, before.m_SensorCap);
  EXPECT_EQ(untouched.m_HardwareCap, before.m_HardwareCap);
  EXPECT_EQ(untouched.m_FirmwareCap, before.m_FirmwareCap);
  EXPECT_EQ(untouched.m_FpgaCap, before.m_FpgaCap);
  EXPECT_EQ(untouched.m_fPixClkMHz, before.m_fPixClkMHz);
}

TEST(CapabilityPixelClock, OnlyNumbersGivingAUsableClockAreTaken) {
  struct Case {
    const char* text;
    float mhz;  // 0: refused
  };
  // Accepted: a leading sign, trailing text after the number, and exponents, down to 0.001.
  // Refused: non-numbers, zero, negatives, 0.0004, infinities, NaN, values beyond float range,
  // 200000 and a lone dot.
  const Case cases[] = {
      {"72.5", 72.5f}, {"+48", 48.0f}, {"99.000MHz", 99.0f}, {"1e2", 100.0f}, {"0.001", 0.001f},
      {"abc", 0},      {"0", 0},       {"0.0", 0},           {"-5", 0},       {"0.0004", 0},
      {"inf", 0},      {"nan", 0},     {"1e40", 0},          {"200000", 0},   {".", 0},
  };
  for (const Case& c : cases) {
    const std::optional<float> mhz = zvc::ParsePixelClock(c.text);
    if (c.mhz == 0) {
      EXPECT_FALSE(mhz.has_value()) << c.text;
    } else {
      ASSERT_TRUE(mhz.has_value()) << c.text;
      EXPECT_FLOAT_EQ(*mhz, c.mhz) << c.text;
    }
  }
  // Three decimals are always written, so 50.6f is stored as 50.600.
  EXPECT_EQ(zvc::FormatPixelClock(50.6f), "50.600");
  EXPECT_EQ(zvc::FormatPixelClock(74.25f), "74.250");
  EXPECT_EQ(zvc::FormatPixelClock(158.4f), "158.400");
}

TEST_F(CapabilitySettings, ARefusedClockKeepsThePresetAndIsReported) {
  for (const char* value : {"abc", "0", "-3"}) {
    const zvc::CIni ini = Ini(std::string("[S]\r\nfPixClkMHz=") + value + "\r\nbmMono=0\r\n");
    DeviceCapability cap = Preset114();
    std::string rejected;
    // A refused clock makes the call return false and hands back the raw text. The preset clock
    // stays, and every other key is still applied.
    EXPECT_FALSE(zvc::ApplyCapabilityOverrides(ini.Snapshot(), "S", CapSection::Base, cap, &rejected)) << value;
    EXPECT_EQ(rejected, value);
    EXPECT_FLOAT_EQ(cap.m_fPixClkMHz, 99.0f) << value;
    EXPECT_EQ(cap.Get(CapField::bmMono), 0u) << "the other keys still apply";
    zvc::DeriveClocks(cap, 0);
    // With the kept 99 MHz, the derived clock period stays finite and positive, so a refused value
    // cannot reach the derivation.
    EXPECT_TRUE(std::isfinite(cap.m_fClkPeriodMs) && cap.m_fClkPeriodMs > 0.0f);
  }
  // An empty value counts as absent.
  const zvc::CIni ini = Ini("[S]\r\nfPixClkMHz=\r\n");
  DeviceCapability cap = Preset114();
  EXPECT_TRUE(zvc::ApplyCapabilityOverrides(ini.Snapshot(), "S", CapSection::Base, cap, nullptr));
  EXPECT_FLOAT_EQ(cap.m_fPixClkMHz, 99.0f);
}

TEST_F(CapabilitySettings, WriteBackGivesEveryKeyInOrderAndReadsBackTheSameRecord) {
  const zvc::CIni ini = Ini("");
  DeviceCapability cap = Preset114();
  // A clock that needs rounding to three decimals, to check the written form and the read-back.
  cap.m_fPixClkMHz = 50.6f;
  // Sections are appended in call order, so the FPGA section comes first in the file.
  ASSERT_TRUE(zvc::WriteCapabilitySection(ini, "F", CapSection::Fpga, cap));
  ASSERT_TRUE(zvc::WriteCapabilitySection(ini, "B", CapSection::Base, cap));

  // Key order: the base section opens with the clock; in the FPGA section
  // the high/low trigger follows the fixed-frame-rate trigger and the ADC
  // resolution comes last.
  std::vector<std::string> lines;
  std::istringstream text(FileText());
  for (std::string line; std::getline(text, line);) {
    // Every line, section headers included, ends in \r\n, and no blank line separates the
    // sections.
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\r');
    lines.push_back(line.substr(0, line.size() - 1));
  }
  // One header with 45 FPGA keys, then one header, the clock, and the base keys in runs of 21, 16
  // and 20 (starting at bmMono, bmIo and bmWorkingMode).
  ASSERT_EQ(lines.size(), 1u + 45u + 1u + 1u + 21u + 16u + 20u);
  EXPECT_EQ(lines[0], "[F]");
  EXPECT_EQ(lines[1], "bmGetWorkingMode=1");
  EXPECT_EQ(lines[4], "bmTriggerModeFixedFrameRate=1");
  EXPECT_EQ(lines[5], "bmTriggerModeHighLowFixFramerate=1");
  EXPECT_EQ(lines[6], "bmLutEnable=1");
  EXPECT_EQ(lines[25], "bmAwbPresettingsNum=3");
  EXPECT_EQ(lines[45], "bmResolution=12");
  EXPECT_EQ(lines[46], "[B]");
  EXPECT_EQ(lines[47], "fPixClkMHz=50.600");
  EXPECT_EQ(lines[48], "bmMono=1");
  EXPECT_EQ(lines[49], "bmBayerMode=2");
  EXPECT_EQ(lines[69], "bmIo=0");
  EXPECT_EQ(lines[84], "bmE2PRomType=1");
  EXPECT_EQ(lines[85], "bmWorkingMode=1");
  EXPECT_EQ(lines.back(), "bmFixLast2Row=0");

  // Read into an empty record, the sections give back the record.
  DeviceCapability back;
  // Not the value written, so reading 50.6 back proves the clock key was read.
  back.m_fPixClkMHz = 1.0f;
  EXPECT_TRUE(zvc::ApplyCapabilityOverrides(ini.Snapshot(), "B", CapSection::Base, back, nullptr));
  EXPECT_TRUE(zvc::ApplyCapabilityOverrides(ini.Snapshot(), "F", CapSection::Fpga, back, nullptr));
  EXPECT_EQ(back.m_SensorCap, cap.m_SensorCap);
  EXPECT_EQ(back.m_HardwareCap, cap.m_HardwareCap);
  EXPECT_EQ(back.m_FirmwareCap, cap.m_FirmwareCap & 0xFFFFF);  // bits above 19 have no key
  EXPECT_EQ(back.m_FpgaCap, cap.m_FpgaCap & 0xFFFFFFFFFFFF);   // nor do bits above 47
  EXPECT_FLOAT_EQ(back.m_fPixClkMHz, 50.6f);
}

}  // namespace
