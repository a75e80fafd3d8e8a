// The parameter block on one device: the layout of a collected block, which
// fields each version applies, the older trigger word, values the apply
// leaves alone, and the block kept in EEPROMs of every type.
#include <cstring>
#include <limits>
#include <vector>

#include "ZVCApi.h"
#include "common/device_peer.h"
#include "device/device_fixture.h"

namespace {

using zvc::CapField;
using zvc::CDevice;
using zvc::ParamBlock;

constexpr int kType = 86;
constexpr int kFirmware = 0x1418;
constexpr int kFpga = 0x1803;
constexpr int kWidth = 128, kHeight = 64;
constexpr size_t kPixels = size_t(kWidth) * kHeight;

class ParamBlockTest : public DeviceTest {
 protected:
  CDevice* BuildCamera(int eepromType = 1, int fpga = kFpga) {
    EXPECT_EQ(ZVCSim_PlugCamera(0, kType, 17, kFirmware, fpga), 1);
    EXPECT_EQ(ZVCSim_SetEepromType(0, eepromType), 1);
    return Reopen(eepromType);
  }
  // A new device object of the plugged camera, as a new ZVC_Init makes.
  CDevice* Reopen(int eepromType = 1) {
    m_manager.reset();
    bool ok = false;
    m_manager = std::make_unique<zvc::CDeviceManager>(&ok);
    CDevice* d = m_manager->GetDevice(0);
    EXPECT_NE(d, nullptr);
    if (d != nullptr) {
      zvc::DevicePeer::Cap(*d).Set(CapField::bmSensitivityMode, 1);
      zvc::DevicePeer::Cap(*d).Set(CapField::bmE2PRomType, static_cast<uint32_t>(eepromType));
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
    int wbMode = 0, aeTarget = 0;
    bool badPixel = false;
    int contrast = 0;
  };
  static Seen Look(CDevice& d) {
    Seen s;
    d.ExposureLinesGet(&s.exposureLines);
    d.Trigger().TriggerModeGet(&s.triggerMode);
    d.Trigger().TriggerMethodGet(&s.triggerMethod);
    s.timeOut = d.CaptureTimeOutMs();
    s.filterMode = d.Capture().FilterMode();
    d.Luts().SensitivityGetMode(&s.sensitivity);
    d.Trigger().GpioGetDirection(&s.gpioDirection);
    s.ioFilter = d.FpgaShadow().wIoFilter;
    d.Auto().Balance().WhiteBalanceGet(&s.wbMode);
    d.Auto().Exposure().AEGetStatusEx(nullptr, nullptr, &s.aeTarget);
    d.BadPixelCorrectionGet(&s.badPixel, nullptr);
    s.contrast = d.Corrections().Contrast();
    return s;
  }
};

TEST_F(ParamBlockTest, ACollectedBlockHasItsFieldsAtTheirOffsets) {
  CDevice* d = BuildCamera();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->Trigger().TriggerDelaySet(0x1234), 1);
  d->SetCaptureTimeOutMs(0x0A0B0C0D);
  d->SetCaptureRecover(false);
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
      {1, 2, -9, kNone},   {0, 11, -9, kNone},     {1, 3, 1, kImage},      {1, 4, 1, kTrigger},
      {1, 5, 1, kCapture}, {1, 6, 1, kProcessing}, {1, 7, 1, kProcessing}, {1, 8, 1, kSensitivity},
      {1, 9, 1, kGpio},    {1, 10, 1, kAll},       {1, 11, 1, kAll},       {2, 0, 1, kAll},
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
    block.byWBMode = 4;
    block.nAETarget = 77;
    // Mode 1 in either layout of the trigger word, sensitivity 2 and bad
    // pixels on in its bits.
    block.wTriggerBits = 0x0001 | (2 << 10) | (1 << 13);
    block.nContrast = 50;
    block.nCaptureTimeOut = 4321;
    block.byFilterMode = 3;
    block.nSensitivity = 6;
    block.byGpioDirection = 1;
    block.wIoFilter = 77;
    EXPECT_EQ(d->ApplyParam(block), c.ret);
    const Seen after = Look(*d);
    EXPECT_EQ(after.exposureLines, c.stage >= kImage ? before.exposureLines + 100 : before.exposureLines);
    EXPECT_EQ(after.wbMode, c.stage >= kImage ? 4 : before.wbMode);
    EXPECT_EQ(after.aeTarget, c.stage >= kImage ? 77 : before.aeTarget);
    EXPECT_EQ(after.badPixel, c.stage >= kTrigger ? true : before.badPixel);
    EXPECT_EQ(after.contrast, c.stage >= kProcessing ? 50 : before.contrast);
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
  const int bayer = d->Sensor().BayerMode();
  const int filter = d->Capture().FilterMode();
  ParamBlock block{};
  ASSERT_EQ(d->CollectParam(&block), 1);
  block.byBayerMode = 30;
  block.byFilterMode = 9;
  block.nExposureLines = -5;
  block.wStartEndMode = 0x8003;  // bit 15 starts a capture: a command, not a setting
  // Manual gains and matrix, and AE times, that are no numbers.
  float gains[3], matrix[9], minMs = 0, maxMs = 0;
  d->Auto().Balance().WhiteBalanceMatrixGet(gains);
  d->Auto().Matrix().ColorCorrectionMatrixGet(matrix);
  d->Auto().Exposure().AEGetExposureTimeRange(&minMs, &maxMs);
  block.byWBMode = 4;
  block.fWBGains[1] = std::numeric_limits<float>::quiet_NaN();
  block.byCCMMode = 2;
  block.fCCMMatrix[4] = std::numeric_limits<float>::infinity();
  block.fAEMaxExpMs = std::numeric_limits<float>::quiet_NaN();
  ASSERT_EQ(d->ApplyParam(block), 1);
  float gainsAfter[3], matrixAfter[9], minAfter = 0, maxAfter = 0;
  d->Auto().Balance().WhiteBalanceMatrixGet(gainsAfter);
  d->Auto().Matrix().ColorCorrectionMatrixGet(matrixAfter);
  d->Auto().Exposure().AEGetExposureTimeRange(&minAfter, &maxAfter);
  EXPECT_EQ(std::memcmp(gains, gainsAfter, sizeof gains), 0);
  EXPECT_EQ(std::memcmp(matrix, matrixAfter, sizeof matrix), 0);
  EXPECT_EQ(minAfter, minMs);
  EXPECT_EQ(maxAfter, maxMs);
  EXPECT_EQ(d->Sensor().BayerMode(), bayer);
  EXPECT_EQ(d->Capture().FilterMode(), filter);
  int32_t lines = 0;
  ASSERT_EQ(d->ExposureLinesGet(&lines), 1);
  EXPECT_GT(lines, 0);
  EXPECT_EQ(d->FpgaShadow().wStartEndMode & 0x8000, 0);
}

// An applied block reaches the frames: the look-up tables on raw frames,
// the white-balance gains on colour images.
TEST_F(ParamBlockTest, AnAppliedBlockChangesTheFrames) {
  CDevice* d = BuildCamera();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->CaptureSetFieldOfView(0, 0, kWidth, kHeight, 0, 0, 1), 1);
  ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_UNIFORM, 0x3264C8), 1);  // R 50, G 100, B 200
  ParamBlock block{};
  ASSERT_EQ(d->CollectParam(&block), 1);
  block.nContrast = -128;  // everything 128 ...
  block.nBrightness = 64;  // ... then 192
  ASSERT_EQ(d->ApplyParam(block), 1);
  std::vector<uint8_t> raw(kPixels);
  ASSERT_EQ(d->Capture().CaptureRawData(raw.data()), 1);
  EXPECT_EQ(raw, std::vector<uint8_t>(kPixels, 192));

  block.nContrast = block.nBrightness = 0;
  block.byWBMode = 4;  // manual gains
  const float gains[3] = {2.0f, 1.0f, 0.5f};
  std::memcpy(block.fWBGains, gains, sizeof gains);
  ASSERT_EQ(d->ApplyParam(block), 1);
  std::vector<uint8_t> image(kPixels * 3);
  ASSERT_EQ(d->Capture().GetBitCount(), 24);
  ASSERT_EQ(d->Capture().CaptureRgbData(image.data()), 1);
  for (size_t i = 0; i < image.size(); ++i) ASSERT_EQ(image[i], 100) << "byte " << i;  // grey
}

// At construction the stored block switches bad-pixel correction on in the
// FPGA where the FPGA has it, and in software elsewhere, with nothing
// written to a working mode that lacks it. A block saved with the auto
// exposure stopped leaves it stopped.
TEST_F(ParamBlockTest, TheStoredBlockIsAppliedWithinTheCamerasCapabilities) {
  struct Case {
    int fpga;
    bool fpgaBadPixel;
  };
  for (const Case& c : {Case{0x0803, true}, Case{kFpga, false}}) {
    SCOPED_TRACE(c.fpga);
    TearDown();
    CDevice* d = BuildCamera(1, c.fpga);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->Capability().Has(CapField::bmBadPixelCorrection), c.fpgaBadPixel);
    ParamBlock block{};
    ASSERT_EQ(d->CollectParam(&block), 1);
    ASSERT_EQ(block.byFlags & zvc::kParamFlagAutoExposure, 0);
    block.wTriggerBits = static_cast<uint16_t>(block.wTriggerBits | 0xE000);  // on, level 3
    ASSERT_EQ(ZVCSim_EepromWrite(0, 0x3F080, reinterpret_cast<const uint8_t*>(&block), sizeof block), 1);
    d = Reopen();
    ASSERT_NE(d, nullptr);
    bool on = false;
    int level = 0;
    EXPECT_EQ(d->BadPixelCorrectionGet(&on, &level), c.fpgaBadPixel ? 1 : -3);
    EXPECT_TRUE(on);
    EXPECT_EQ(level, c.fpgaBadPixel ? 1 : 3);
    uint16_t mode = 0;
    ASSERT_EQ(ZVCSim_GetFpgaRegister(0, 0, &mode), 1);
    EXPECT_EQ(mode & 0x000C, c.fpgaBadPixel ? 0x000C : 0);
    bool aeStarted = true;
    d->Auto().Exposure().AEGetStatusEx(&aeStarted, nullptr, nullptr);
    EXPECT_FALSE(aeStarted);
  }
}

// A sensor with an AE window of its own: the block's AE region is that
// window as the sensor holds it (even values), and an applied block
// programs it.
TEST_F(ParamBlockTest, TheAERegionIsTheSensorsOwnWindowWhereItHasOne) {
  CDevice* d = Build(0, 17, 17, 0x0818, kFpga);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->Auto().Exposure().AESetRegion(101, 51, 201, 151), 1);
  ParamBlock block{};
  ASSERT_EQ(d->CollectParam(&block), 1);
  EXPECT_EQ(std::vector<int32_t>(block.nAERegion, block.nAERegion + 4), (std::vector<int32_t>{100, 50, 200, 150}));
  block.nAERegion[0] = 20;
  block.nAERegion[3] = 64;
  ASSERT_EQ(d->ApplyParam(block), 1);
  int32_t window[4] = {};
  ASSERT_EQ(d->SensorAEGetRegion(&window[0], &window[1], &window[2], &window[3]), 1);
  EXPECT_EQ(std::vector<int32_t>(window, window + 4), (std::vector<int32_t>{20, 50, 200, 64}));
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
  EXPECT_EQ(d->FpgaShadow().wTriggerDelay, 99);
}

}  // namespace
