// The parameter block on one device: the layout of a collected block, which
// fields each version applies, the older trigger word, values the apply
// leaves alone, and the block kept in EEPROMs of every type.
#include <cstring>
#include <vector>

#include "ZVCApi.h"
#include "device/device_fixture.h"

namespace {

using zvc::CapField;
using zvc::CDevice;
using zvc::ParamBlock;

constexpr int kType = 86;
constexpr int kFirmware = 0x1418;
constexpr int kFpga = 0x1803;

class ParamBlockTest : public DeviceTest {
 protected:
  CDevice* BuildCamera(int eepromType = 1) {
    EXPECT_EQ(ZVCSim_PlugCamera(0, kType, 17, kFirmware, kFpga), 1);
    EXPECT_EQ(ZVCSim_SetEepromType(0, eepromType), 1);
    bool ok = false;
    m_manager = std::make_unique<zvc::CDeviceManager>(&ok);
    CDevice* d = m_manager->GetDevice(0);
    EXPECT_NE(d, nullptr);
    if (d != nullptr) {
      d->m_Cap.Set(CapField::bmSensitivityMode, 1);
      d->m_Cap.Set(CapField::bmE2PRomType, static_cast<uint32_t>(eepromType));
    }
    ZVCSim_JournalClear();
    return d;
  }

  // What a block of each stage changes, read back from the device.
  struct Seen {
    int32_t exposureLines = 0;
    int triggerMode = 0, triggerMethod = 0;
    int timeOut = 0;
    int filterMode = 0;
    int sensitivity = 0;
    uint8_t gpioDirection = 0;
    uint16_t ioFilter = 0;
  };
  static Seen Look(CDevice& d) {
    Seen s;
    d.ExposureLinesGet(&s.exposureLines);
    d.Trigger().TriggerModeGet(&s.triggerMode);
    d.Trigger().TriggerMethodGet(&s.triggerMethod);
    s.timeOut = d.m_nCaptureTimeOut;
    s.filterMode = d.Capture().m_nFilterMode;
    d.Luts().SensitivityGetMode(&s.sensitivity);
    d.Trigger().GpioGetDirection(&s.gpioDirection);
    s.ioFilter = d.m_FpgaReg.wIoFilter;
    return s;
  }
};

TEST_F(ParamBlockTest, ACollectedBlockHasItsFieldsAtTheirOffsets) {
  CDevice* d = BuildCamera();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->Trigger().TriggerDelaySet(0x1234), 1);
  d->m_nCaptureTimeOut = 0x0A0B0C0D;
  d->m_bCaptureRecover = false;
  ParamBlock block{};
  ASSERT_EQ(d->CollectParam(&block), 1);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&block);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{0x50, 0x53, 0x0B, 0x01}));
  EXPECT_EQ(bytes[156], 0x34);  // trigger delay, little-endian
  EXPECT_EQ(bytes[157], 0x12);
  EXPECT_EQ(std::vector<uint8_t>(bytes + 162, bytes + 167), (std::vector<uint8_t>{0x0D, 0x0C, 0x0B, 0x0A, 0x00}));
  EXPECT_EQ(bytes[60] & 0xE0, 0);  // reserved flag bits
  EXPECT_EQ(d->CollectParam(nullptr), -1);
}

// Each version applies the fields it had and stops; 1.2 and older, and a
// major version 0, are refused with nothing applied; a major version above
// 1 is applied whole.
TEST_F(ParamBlockTest, EachVersionAppliesTheFieldsItHad) {
  enum Stage { kNone, kImage, kTrigger, kCapture, kProcessing, kSensitivity, kGpio, kAll };
  struct Case {
    uint8_t major, minor;
    int ret;
    Stage stage;
  };
  const Case cases[] = {
      {1, 2, -9, kNone},      {0, 11, -9, kNone},        {1, 3, 1, kImage},        {1, 4, 1, kTrigger},
      {1, 5, 1, kCapture},    {1, 6, 1, kProcessing},    {1, 7, 1, kProcessing},   {1, 8, 1, kSensitivity},
      {1, 9, 1, kGpio},       {1, 10, 1, kAll},          {1, 11, 1, kAll},         {2, 0, 1, kAll},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.major) << "." << int(c.minor));
    TearDown();
    CDevice* d = BuildCamera();
    ASSERT_NE(d, nullptr);
    const Seen before = Look(*d);
    ParamBlock block{};
    ASSERT_EQ(d->CollectParam(&block), 1);
    block.byMajorVersion = c.major;
    block.byMinorVersion = c.minor;
    block.nExposureLines = before.exposureLines + 100;
    // Mode 1 in either layout of the trigger word, sensitivity 2 in its bits.
    block.wTriggerBits = 0x0001 | (2 << 10);
    block.nCaptureTimeOut = 4321;
    block.byFilterMode = 3;
    block.nSensitivity = 6;
    block.byGpioDirection = 1;
    block.wIoFilter = 77;
    EXPECT_EQ(d->ApplyParam(block), c.ret);
    const Seen after = Look(*d);
    EXPECT_EQ(after.exposureLines, c.stage >= kImage ? before.exposureLines + 100 : before.exposureLines);
    EXPECT_EQ(after.triggerMode, c.stage >= kTrigger ? 1 : before.triggerMode);
    EXPECT_EQ(after.timeOut, c.stage >= kCapture ? 4321 : before.timeOut);
    EXPECT_EQ(after.filterMode, c.stage >= kProcessing ? 3 : before.filterMode);
    EXPECT_EQ(after.sensitivity, c.stage >= kSensitivity ? 6 : c.stage >= kTrigger ? 2 : before.sensitivity);
    EXPECT_EQ(after.gpioDirection, c.stage >= kGpio ? 1 : before.gpioDirection);
    EXPECT_EQ(after.ioFilter, c.stage >= kAll ? 77 : before.ioFilter);
  }
}

// Blocks of 1.4 to 1.6 kept the trigger method in bits 2-3.
TEST_F(ParamBlockTest, OlderBlocksKeepTheTriggerMethodElsewhere) {
  struct Case {
    uint8_t minor;
    uint16_t word;
    int mode, method;
  };
  const Case cases[] = {{5, 0x000D, 1, 3}, {6, 0x0006, 2, 1}, {7, 0x0019, 1, 3}, {11, 0x000D, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.minor));
    TearDown();
    CDevice* d = BuildCamera();
    ASSERT_NE(d, nullptr);
    ParamBlock block{};
    ASSERT_EQ(d->CollectParam(&block), 1);
    block.byMinorVersion = c.minor;
    block.wTriggerBits = c.word;
    ASSERT_EQ(d->ApplyParam(block), 1);
    const Seen seen = Look(*d);
    // 0x000D read in the current layout is mode 5, which means free run.
    EXPECT_EQ(seen.triggerMode, c.mode);
    EXPECT_EQ(seen.triggerMethod, c.method);
  }
}

TEST_F(ParamBlockTest, ValuesOutOfRangeKeepTheCurrentOnes) {
  CDevice* d = BuildCamera();
  ASSERT_NE(d, nullptr);
  const int bayer = d->m_nBayerMode;
  const int filter = d->Capture().m_nFilterMode;
  ParamBlock block{};
  ASSERT_EQ(d->CollectParam(&block), 1);
  block.byBayerMode = 30;
  block.byFilterMode = 9;
  block.nExposureLines = -5;
  block.wStartEndMode = 0x8003;  // bit 15 starts a capture: a command, not a setting
  ASSERT_EQ(d->ApplyParam(block), 1);
  EXPECT_EQ(d->m_nBayerMode, bayer);
  EXPECT_EQ(d->Capture().m_nFilterMode, filter);
  int32_t lines = 0;
  ASSERT_EQ(d->ExposureLinesGet(&lines), 1);
  EXPECT_GT(lines, 0);
  EXPECT_EQ(d->m_FpgaReg.wStartEndMode & 0x8000, 0);
}

// Settings whose processing steps are not built yet go through an apply
// and the next collect byte for byte, so a block loses none of them.
TEST_F(ParamBlockTest, SettingsOfStepsNotBuiltYetAreCarriedUnchanged) {
  CDevice* d = BuildCamera();
  ASSERT_NE(d, nullptr);
  ASSERT_FALSE(d->m_Cap.Has(CapField::bmBadPixelCorrection));  // the software switch is the one kept
  ParamBlock block{};
  ASSERT_EQ(d->CollectParam(&block), 1);
  auto* bytes = reinterpret_cast<uint8_t*>(&block);
  struct Span {
    size_t first, last;  // inclusive
  };
  // White balance, colour correction and auto exposure; contrast,
  // brightness, gamma and saturation.
  const Span spans[] = {{61, 148}, {169, 184}};
  uint8_t value = 0x11;
  for (const Span& s : spans) {
    for (size_t i = s.first; i <= s.last; ++i) bytes[i] = value += 0x3B;
  }
  block.byFlags = static_cast<uint8_t>((block.byFlags & 0x03) | 0x1C);  // calibration maps and AE on
  block.wTriggerBits = static_cast<uint16_t>((block.wTriggerBits & 0x1FFF) | 0xA000);  // bad pixels on, level 1
  const ParamBlock applied = block;
  ASSERT_EQ(d->ApplyParam(block), 1);
  ParamBlock collected{};
  ASSERT_EQ(d->CollectParam(&collected), 1);
  const auto* got = reinterpret_cast<const uint8_t*>(&collected);
  const auto* want = reinterpret_cast<const uint8_t*>(&applied);
  for (const Span& s : spans) {
    for (size_t i = s.first; i <= s.last; ++i) EXPECT_EQ(got[i], want[i]) << "offset " << i;
  }
  EXPECT_EQ(collected.byFlags & 0x1C, 0x1C);
  EXPECT_EQ(collected.wTriggerBits & 0xE000, 0xA000);
}

// Programmed, read back and erased on each EEPROM type; a byte-wise chip
// keeps the block at 0x1D00.
TEST_F(ParamBlockTest, TheBlockIsKeptOnEveryEepromType) {
  struct Case {
    int type;
    uint32_t address;
  };
  for (const Case& c : {Case{0, 0x1D00}, Case{1, 0x3F080}, Case{2, 0x3A80}}) {
    SCOPED_TRACE(c.type);
    TearDown();
    CDevice* d = BuildCamera(c.type);
    ASSERT_NE(d, nullptr);
    ParamBlock collected{};
    ASSERT_EQ(d->CollectParam(&collected), 1);
    ASSERT_EQ(d->ParamProgram(), 1);
    std::vector<uint8_t> stored(sizeof(ParamBlock));
    ASSERT_EQ(ZVCSim_EepromRead(0, c.address, stored.data(), static_cast<int>(stored.size())), 1);
    EXPECT_EQ(std::memcmp(stored.data(), &collected, stored.size()), 0);
    EXPECT_EQ(d->LoadParamFromCamera(), 1);
    ASSERT_EQ(d->ParamErase(), 1);
    ASSERT_EQ(ZVCSim_EepromRead(0, c.address, stored.data(), static_cast<int>(stored.size())), 1);
    EXPECT_EQ(stored, std::vector<uint8_t>(stored.size(), 0));
    EXPECT_EQ(d->LoadParamFromCamera(), -9);
  }
}

// An EEPROM that fails part-way answers the failure; nothing is applied.
TEST_F(ParamBlockTest, AFailedEepromReadAppliesNothing) {
  CDevice* d = BuildCamera();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->ParamProgram(), 1);
  ASSERT_EQ(d->Trigger().TriggerDelaySet(99), 1);
  ASSERT_EQ(ZVCSim_FailRequest(0, 0xD4, 1), 1);
  EXPECT_EQ(d->LoadParamFromCamera(), -8);
  EXPECT_EQ(d->m_FpgaReg.wTriggerDelay, 99);
}

}  // namespace
