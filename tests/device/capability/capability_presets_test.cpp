// Capability presets: the words a camera gets from its device type,
// firmware version and FPGA version, without a camera.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "device/capability/capability_model_names.h"
#include "device/capability/capability_presets.h"

namespace {

using zvc::CapField;
using zvc::DeviceCapability;

// Checks the capability presets directly on records, with no camera or device object. V packs a
// major and a minor number into a 16-bit version with the major in the high byte. Preset applies
// the base preset, then the FPGA preset, then DeriveClocks. The tests compare the four capability
// words and the clocks against tables, check types that have no preset, and show that the FPGA
// stage leaves base settings alone apart from the Bayer phase and the version clocks. A last test
// requires each device type to have its own model name that is fit for a section name.
constexpr uint16_t V(int major, int minor) { return static_cast<uint16_t>(major << 8 | minor); }

// The order matters: the FPGA stage may replace the base clock, and DeriveClocks then works from
// the final pixel clock.
DeviceCapability Preset(int type, uint16_t firmware, uint16_t fpga) {
  DeviceCapability cap;
  zvc::ApplyBasePreset(cap, type, firmware);
  zvc::ApplyFpgaPreset(cap, type, firmware, fpga);
  zvc::DeriveClocks(cap, fpga);
  return cap;
}

TEST(CapabilityPresets, KeyCamerasGetAllFourWordsAndTheClockByVersion) {
  struct Row {
    int type;
    uint16_t firmware, fpga;
    uint64_t f;
    uint32_t w, h, s;
    float mhz;
  };
  // Within one type, changes of version move single words: for type 114 the pixel clock goes from
  // 99 at FPGA 24.39 to 148.5 at 24.40, and from 99 at 28.39 to 158.4 at 28.40. For type 86 the
  // FPGA word becomes zero at FPGA 9.0.
  const Row rows[] = {
      {0, V(1, 0), V(0, 0), 0, 0x1C000, 0, 0x9B4, 48.0f},
      {0, V(9, 9), V(24, 1), 0, 0x1C000, 0, 0x9B4, 48.0f},  // any version
      {86, V(8, 0), V(8, 3), 0x00000BB1FDFFF7FF, 0xC4F7, 0x9000, 0x0308281C, 99.0f},
      {86, V(20, 1), V(8, 3), 0x00000BB1FDFFF7FF, 0xCCF7, 0x9000, 0x0308281C, 99.0f},
      {86, V(8, 0), V(24, 0), 0x000889B1FDFFE7FF, 0xC4F7, 0x9000, 0x0308281C, 99.0f},
      {86, V(8, 0), V(9, 0), 0, 0xC4F7, 0x9000, 0x0308281C, 99.0f},
      {114, V(8, 0), V(24, 39), 0x000889B1FDFFE7FF, 0xC2F7, 0x9000, 0x033E281D, 99.0f},
      {114, V(20, 0), V(24, 40), 0x000889B1FDFFE7FF, 0xCCF7, 0x9000, 0x033E281D, 148.5f},
      {114, V(8, 0), V(26, 41), 0x000989B1FDFFE7FF, 0xC2F7, 0x9000, 0x033E281D, 148.5f},
      {114, V(8, 0), V(27, 255), 0x000B89B1FDFFE7FF, 0xC2F7, 0x9000, 0x033E281D, 148.5f},
      {114, V(8, 0), V(28, 39), 0x000F89B1FDFFE7FF, 0xC2F7, 0x9000, 0x033E281D, 99.0f},
      {114, V(8, 0), V(28, 40), 0x000F89B1FDFFE7FF, 0xC2F7, 0x9000, 0x033E281D, 158.4f},
      {114, V(8, 0), V(25, 50), 0x00000B80000FF7FF, 0xC2F7, 0x9000, 0x033E281D, 99.0f},
      {46, V(2, 3), V(0, 0), 0x837F2, 0xD001, 0x1081, 0x03080802, 15.0f},
      {46, V(3, 2), V(0, 7), 0x837F6, 0xD081, 0x11081, 0x03080802, 15.0f},
      {46, V(3, 22), V(0, 7), 0x837F6, 0xD097, 0x11081, 0x03080802, 15.0f},
      {46, V(4, 0), V(0, 7), 0x837F2, 0xD0B7, 0x11081, 0x03080802, 15.0f},
      {46, V(3, 2), V(1, 0), 0x83FF6, 0xD081, 0x11081, 0x03080802, 15.0f},
      {46, V(4, 0), V(5, 3), 0x83FF6, 0xD0B7, 0x11081, 0x03080802, 17.0f},
  };
  for (const Row& r : rows) {
    // The trace is attached to every failure inside this iteration, so a failing row is named by
    // its type and versions.
    SCOPED_TRACE(testing::Message() << "type " << r.type << " firmware 0x" << std::hex << r.firmware << " FPGA 0x"
                                    << r.fpga);
    const DeviceCapability cap = Preset(r.type, r.firmware, r.fpga);
    EXPECT_EQ(cap.m_FpgaCap, r.f);
    EXPECT_EQ(cap.m_FirmwareCap, r.w);
    EXPECT_EQ(cap.m_HardwareCap, r.h);
    EXPECT_EQ(cap.m_SensorCap, r.s);
    EXPECT_FLOAT_EQ(cap.m_fPixClkMHz, r.mhz);
  }
}

TEST(CapabilityPresets, WordsByFpgaMajorFromTheTables) {
  struct Row {
    int type;
    uint16_t fpga;
    uint64_t f;
  };
  // The rows sit on the boundaries between FPGA majors, e.g. type 17 has a full word at 9.1 and
  // none at 8.1.
  const Row rows[] = {
      {17, V(9, 1), 0x49B1FDFFFFFF},
      {17, V(8, 1), 0},
      {41, V(5, 0), 0x49B1FDFFFFFF},
      {32, V(0, 0), 0x67FF},
      {56, V(1, 9), 0x27E6},
      {57, V(2, 0), 0x8B7F6},
      {91, V(7, 0), 0x1B80000E7FFF},
      {91, V(8, 0), 0},
      {104, V(23, 2), 0x199B1FDFE67FF},
      {104, V(27, 0), 0xB89B1FDFFE7FF},
      {109, V(3, 0), 0xB80000FE7FF},
      {118, V(15, 4), 0xB800007FFFF},
      {122, V(0, 0), 0x100000000000},
      {122, V(24, 0), 0x899B1FDFFE7FF},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Preset(r.type, V(1, 0), r.fpga).m_FpgaCap, r.f) << "type " << r.type << " FPGA 0x" << std::hex << r.fpga;
  }
  // The words of FPGA major 24 and later carry the high/low fixed-frame-rate
  // trigger (bit 47), which has a key but is not dumped.
  EXPECT_TRUE(Preset(86, V(8, 0), V(24, 0)).Has(CapField::bmTriggerModeHighLowFixFramerate));
  EXPECT_FALSE(Preset(86, V(8, 0), V(8, 0)).Has(CapField::bmTriggerModeHighLowFixFramerate));
}

TEST(CapabilityPresets, TypesWithoutPresetKeepZeroWordsAndADefaultClock) {
  // The list includes -1 and 255, the ends of the range of types that DeviceModelName is asked
  // for.
  for (int type : {2, 6, 12, 24, 38, 45, 71, 85, 110, 124, 130, 132, 134, 200, 255, -1}) {
    const DeviceCapability cap = Preset(type, V(3, 2), V(24, 40));
    EXPECT_EQ(cap.m_FpgaCap | cap.m_FirmwareCap | cap.m_HardwareCap | cap.m_SensorCap, 0u) << type;
    // Never a zero clock: the clock period is derived from it.
    EXPECT_FLOAT_EQ(cap.m_fPixClkMHz, zvc::kDefaultPixelClockMHz) << type;
    // The period in milliseconds is the reciprocal of the clock in kHz, which is why the clock
    // must not be zero.
    EXPECT_FLOAT_EQ(cap.m_fClkPeriodMs, 1.0f / (zvc::kDefaultPixelClockMHz * 1000.0f)) << type;
  }
}

TEST(CapabilityPresets, FpgaStageAdjustsOnlyTheBayerPhaseAndVersionClocks) {
  // Settings of the base stage (here: mono and a clock of 50 MHz) stay,
  // except the Bayer phase and the clocks that an FPGA version dictates.
  struct Row {
    int type;
    uint16_t firmware, fpga;
    int bayer;
    float mhz;
  };
  const Row rows[] = {
      {3, V(1, 0), V(0, 0), 1, 50.0f},    {3, V(1, 0), V(1, 0), 2, 50.0f},   {25, V(1, 0), V(1, 5), 1, 50.0f},
      {25, V(1, 0), V(5, 0), 2, 96.0f},   {27, V(1, 5), V(5, 1), 2, 160.0f}, {46, V(3, 2), V(5, 0), 1, 17.0f},
      {56, V(2, 0), V(6, 1), 1, 66.0f},   {56, V(2, 0), V(6, 2), 1, 64.0f},  {111, V(2, 0), V(20, 0), 3, 460.0f},
      {114, V(8, 0), V(24, 3), 2, 50.0f},
  };
  for (const Row& r : rows) {
    DeviceCapability cap;
    zvc::ApplyBasePreset(cap, r.type, r.firmware);
    // Mask 0x6 leaves out bits 1 and 2, the only sensor bits the FPGA stage may change; XOR with 1
    // predicts the bmMono flip made on the next line in bit 0.
    const uint32_t otherSensorBits = (cap.m_SensorCap & ~0x6u) ^ 1u;
    cap.Set(CapField::bmMono, cap.Get(CapField::bmMono) ^ 1u);
    // 50 MHz stands in the base record, so rows that still expect 50 show an FPGA version that
    // sets no clock.
    cap.m_fPixClkMHz = 50.0f;
    zvc::ApplyFpgaPreset(cap, r.type, r.firmware, r.fpga);
    EXPECT_EQ(static_cast<int>(cap.Get(CapField::bmBayerMode)), r.bayer) << r.type << " 0x" << std::hex << r.fpga;
    EXPECT_EQ(cap.m_SensorCap & ~0x6u, otherSensorBits) << r.type;
    EXPECT_FLOAT_EQ(cap.m_fPixClkMHz, r.mhz) << r.type << " 0x" << std::hex << r.fpga;
  }
}

TEST(CapabilityPresets, BaseClockVariantsByFirmware) {
  // The firmware alone picks the base clock for type 25: 162 at firmware 2.2 and 96 at 2.3.
  EXPECT_FLOAT_EQ(Preset(25, V(2, 2), V(4, 0)).m_fPixClkMHz, 162.0f);
  EXPECT_FLOAT_EQ(Preset(25, V(2, 3), V(4, 0)).m_fPixClkMHz, 96.0f);
  EXPECT_FLOAT_EQ(Preset(26, V(1, 8), V(0, 0)).m_fPixClkMHz, 162.0f);
  // For type 26 the same firmware gives 162 with FPGA 0.0 but 96 with FPGA 5.0.
  EXPECT_FLOAT_EQ(Preset(26, V(1, 8), V(5, 0)).m_fPixClkMHz, 96.0f);
  EXPECT_FLOAT_EQ(Preset(27, V(1, 5), V(0, 0)).m_fPixClkMHz, 162.0f);
}

TEST(CapabilityPresets, FpgaClockAndClockPeriod) {
  struct Row {
    uint16_t fpga;
    float fpgaMHz;
  };
  // Device type 86: pixel clock 99 MHz whatever its FPGA version.
  const Row rows[] = {{V(28, 39), 99.0f},  {V(28, 40), 132.0f},  {V(28, 43), 132.0f},
                      {V(28, 44), 118.8f}, {V(28, 255), 118.8f}, {V(27, 44), 99.0f}};
  for (const Row& r : rows) {
    const DeviceCapability cap = Preset(86, V(8, 0), r.fpga);
    EXPECT_FLOAT_EQ(cap.m_fFpgaClkMHz, r.fpgaMHz) << std::hex << r.fpga;
    // The period follows the pixel clock (99 MHz, hence 1/99000 ms), not the FPGA clock.
    EXPECT_FLOAT_EQ(cap.m_fClkPeriodMs, 1.0f / 99000.0f);
  }
}

TEST(CapabilityModelNames, EveryTypeHasItsOwnNameSafeInASectionName) {
  std::set<std::string> names;
  // From -1 to 255 there are 257 types, so 257 distinct names means no two types share one.
  for (int type = -1; type <= 255; ++type) {
    const std::string name = zvc::DeviceModelName(type);
    ASSERT_FALSE(name.empty()) << type;
    // The cast to unsigned char keeps isalnum defined for characters with the high bit set.
    for (char c : name) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-') << type << " " << name;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 257u);  // two device types never share settings sections
}

}  // namespace
