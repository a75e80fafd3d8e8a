// The parameter block end to end: a camera's settings kept in its EEPROM and
// taken up by another camera, kept in a file and loaded again, and the
// blocks and files that are refused with nothing changed.
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api/library_fixture.h"
#include "pipeline/image_file_test_support.h"

namespace {

constexpr int kImx174Colour = 86;
constexpr int kFirmware = 0x1418;
constexpr int kFpga = 0x1803;
constexpr uint32_t kBlockAddress = 0x3F080;  // 256 KiB EEPROM
// Length of a block in the EEPROM and in a saved file; a good saved file is asserted to be exactly
// this long.
constexpr int kBlockSize = 202;

// What the exports report of the settings a block carries.
struct Settings {
  int exposureLines = 0, red = 0, green = 0, blue = 0;
  int capture[6] = {}, preview[6] = {};
  int flip = 0, mirror = 0;
  enum ZVC_TRIGGER_MODE mode = ZVC_TRIGGER_INTERNAL;
  enum ZVC_TRIGGER_METHOD method = ZVC_TRIGGER_FALLINGEDGE;
  uint16_t triggerDelay = 0;
  bool data16 = false;
  int sensitivity = 0;
  uint32_t timeOut = 0;
  bool recover = false;
  uint8_t gpioDirection = 0;
  uint16_t gpioFilter = 0;
  // The software corrections and auto controls.
  int contrast = 0, brightness = 0, gamma = 0, saturation = 0;
  bool badPixel = false;
  int badPixelLevel = 0;
  bool calibrationPreview = false, calibrationCapture = false;
  bool aeStarted = false;
  int aeMaxCount = 0, aeTarget = 0;
  std::array<int, 4> aeRegion = {};
  std::array<float, 2> aeRangeMs = {};
  int wbMode = 0, wbAuto = 0, wbPreset = 0;
  std::array<float, 3> wbGains = {};
  int ccmMode = 0, ccmPreset = 0;
  std::array<float, 9> ccm = {};

  // Return codes are ignored: only what each getter leaves in its field is compared.
  static Settings Read(int index) {
    Settings s;
    ZVC_GetParam(index, ZVC_EXPOSURE_LINES, &s.exposureLines);
    ZVC_GetParam(index, ZVC_RED, &s.red);
    ZVC_GetParam(index, ZVC_GREEN, &s.green);
    ZVC_GetParam(index, ZVC_BLUE, &s.blue);
    int* c = s.capture;
    int* p = s.preview;
    ZVC_CaptureGetFieldOfView(index, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]);
    ZVC_PreviewGetFieldOfView(index, &p[0], &p[1], &p[2], &p[3], &p[4], &p[5]);
    ZVC_GetParam(index, ZVC_FLIP, &s.flip);
    ZVC_GetParam(index, ZVC_MIRROR, &s.mirror);
    ZVC_TriggerModeGet(index, &s.mode);
    ZVC_TriggerMethodGet(index, &s.method);
    ZVC_TriggerDelayGet(index, &s.triggerDelay);
    ZVC_GetData16Bits(index, &s.data16);
    ZVC_SensitivityGetMode(index, &s.sensitivity);
    ZVC_CaptureGetTimeOutEx(index, &s.timeOut, &s.recover);
    ZVC_GpioGetDirection(index, &s.gpioDirection);
    ZVC_GpioFilterGet(index, &s.gpioFilter);
    ZVC_ProcessContrastGet(index, &s.contrast);
    ZVC_ProcessBrightnessGet(index, &s.brightness);
    ZVC_GammaGetValue(index, &s.gamma);
    ZVC_ProcessSaturationGet(index, &s.saturation);
    ZVC_BadPixelCorrectionGet(index, &s.badPixel, &s.badPixelLevel);  // -3: the software switch
    ZVC_PreviewGetCalibration(index, &s.calibrationPreview);
    ZVC_CaptureGetCalibration(index, &s.calibrationCapture);
    ZVC_AEGetStatusEx(index, &s.aeStarted, &s.aeMaxCount, &s.aeTarget);
    int* r = s.aeRegion.data();
    // The fifth out-value is passed as null and not compared.
    ZVC_AEGetRegion(index, &r[0], &r[1], &r[2], &r[3], nullptr);
    ZVC_AEGetExposureTimeRange(index, &s.aeRangeMs[0], &s.aeRangeMs[1]);
    ZVC_WhiteBalanceGet(index, &s.wbMode);
    ZVC_WhiteBalanceAutoGet(index, &s.wbAuto);
    ZVC_WhiteBalancePresettingGet(index, &s.wbPreset);
    ZVC_WhiteBalanceMatrixGet(index, s.wbGains.data());
    ZVC_ColorCorrectionGet(index, &s.ccmMode);
    ZVC_ColorCorrectionPresettingGet(index, &s.ccmPreset);
    ZVC_ColorCorrectionMatrixGet(index, s.ccm.data());
    return s;
  }

  // Settings other than a fresh camera's, each accepted by the camera.
  static Settings Changed(int index) {
    EXPECT_EQ(ZVC_CaptureSetFieldOfView(index, 16, 8, 640, 480, 0, 0), 1);
    EXPECT_EQ(ZVC_PreviewSetFieldOfView(index, 32, 16, 800, 600, 0, 0), 1);
    EXPECT_EQ(ZVC_SetParam(index, ZVC_EXPOSURE_LINES, 600), 1);
    EXPECT_EQ(ZVC_SetParam(index, ZVC_RED, 100), 1);
    EXPECT_EQ(ZVC_SetParam(index, ZVC_GREEN, 120), 1);
    EXPECT_EQ(ZVC_SetParam(index, ZVC_BLUE, 140), 1);
    EXPECT_EQ(ZVC_SetParam(index, ZVC_FLIP, 1), 1);
    EXPECT_EQ(ZVC_SetParam(index, ZVC_MIRROR, 1), 1);
    EXPECT_EQ(ZVC_TriggerModeSet(index, ZVC_TRIGGER_EXTERNAL), 1);
    EXPECT_EQ(ZVC_TriggerMethodSet(index, ZVC_TRIGGER_LOWLEVEL), 1);
    EXPECT_EQ(ZVC_TriggerDelaySet(index, 1234), 1);
    EXPECT_EQ(ZVC_SensitivitySetMode(index, 5), 1);
    EXPECT_EQ(ZVC_CaptureSetTimeOutEx(index, 3456, true), 1);
    EXPECT_EQ(ZVC_GpioSetDirection(index, 1), 1);
    EXPECT_EQ(ZVC_GpioFilterSet(index, 50), 1);
    EXPECT_EQ(ZVC_ProcessContrastSet(index, 30), 1);
    EXPECT_EQ(ZVC_ProcessBrightnessSet(index, -20), 1);
    EXPECT_EQ(ZVC_GammaSetValue(index, 3), 1);
    EXPECT_EQ(ZVC_ProcessSaturationSet(index, 40), 1);
    EXPECT_EQ(ZVC_BadPixelCorrectionSet(index, true, 1), 1);
    EXPECT_EQ(ZVC_PreviewSetCalibration(index, true), 1);
    EXPECT_EQ(ZVC_AESetRegion(index, 8, 4, 200, 100), 1);
    EXPECT_EQ(ZVC_AESetExposureTimeRange(index, 1.5f, 40.0f), 1);
    EXPECT_EQ(ZVC_AESetMaxCount(index, 7), 1);
    EXPECT_EQ(ZVC_AESetTarget(index, 90), 1);
    EXPECT_EQ(ZVC_AEStartEx(index, true), 1);
    // Manual white balance keeps the preset index it was given; the matrix
    // comes from a preset.
    EXPECT_EQ(ZVC_WhiteBalanceSet(index, 4), 1);
    EXPECT_EQ(ZVC_WhiteBalancePresettingSet(index, 2), 1);
    const float gains[3] = {1.25f, 1.0f, 0.75f};
    EXPECT_EQ(ZVC_WhiteBalanceMatrixSet(index, gains), 1);
    EXPECT_EQ(ZVC_WhiteBalanceAutoSet(index, 12), 1);
    EXPECT_EQ(ZVC_ColorCorrectionSet(index, 1), 1);
    EXPECT_EQ(ZVC_ColorCorrectionPresettingSet(index, 3), 1);
    // Returns what the camera reports after the changes, not the numbers asked for, so a value the
    // camera adjusts still compares equal later.
    return Read(index);
  }
};

// Field by field, so a failure names the setting that did not travel.
void ExpectSame(const Settings& got, const Settings& want) {
  EXPECT_EQ(got.exposureLines, want.exposureLines);
  EXPECT_EQ(got.red, want.red);
  EXPECT_EQ(got.green, want.green);
  EXPECT_EQ(got.blue, want.blue);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(got.capture[i], want.capture[i]) << "capture " << i;
    EXPECT_EQ(got.preview[i], want.preview[i]) << "preview " << i;
  }
  EXPECT_EQ(got.flip, want.flip);
  EXPECT_EQ(got.mirror, want.mirror);
  EXPECT_EQ(got.mode, want.mode);
  EXPECT_EQ(got.method, want.method);
  EXPECT_EQ(got.triggerDelay, want.triggerDelay);
  EXPECT_EQ(got.data16, want.data16);
  EXPECT_EQ(got.sensitivity, want.sensitivity);
  EXPECT_EQ(got.timeOut, want.timeOut);
  EXPECT_EQ(got.recover, want.recover);
  EXPECT_EQ(got.gpioDirection, want.gpioDirection);
  EXPECT_EQ(got.gpioFilter, want.gpioFilter);
  EXPECT_EQ(got.contrast, want.contrast);
  EXPECT_EQ(got.brightness, want.brightness);
  EXPECT_EQ(got.gamma, want.gamma);
  EXPECT_EQ(got.saturation, want.saturation);
  EXPECT_EQ(got.badPixel, want.badPixel);
  EXPECT_EQ(got.badPixelLevel, want.badPixelLevel);
  EXPECT_EQ(got.calibrationPreview, want.calibrationPreview);
  EXPECT_EQ(got.calibrationCapture, want.calibrationCapture);
  EXPECT_EQ(got.aeStarted, want.aeStarted);
  EXPECT_EQ(got.aeMaxCount, want.aeMaxCount);
  EXPECT_EQ(got.aeTarget, want.aeTarget);
  EXPECT_EQ(got.aeRegion, want.aeRegion);
  EXPECT_EQ(got.aeRangeMs, want.aeRangeMs);
  EXPECT_EQ(got.wbMode, want.wbMode);
  EXPECT_EQ(got.wbAuto, want.wbAuto);
  EXPECT_EQ(got.wbPreset, want.wbPreset);
  EXPECT_EQ(got.wbGains, want.wbGains);
  EXPECT_EQ(got.ccmMode, want.ccmMode);
  EXPECT_EQ(got.ccmPreset, want.ccmPreset);
  EXPECT_EQ(got.ccm, want.ccm);
}

// Every test starts with camera 0 (serial 10) plugged; ZVC_Init is left to each test.
class ParamBlocks : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    Plug(0, 10);
  }
  // Every camera here is the same model with the same firmware and FPGA; only path and serial
  // differ.
  static void Plug(int path, int serial) {
    ASSERT_EQ(ZVCSim_PlugCamera(path, kImx174Colour, serial, kFirmware, kFpga), 1);
    ASSERT_EQ(ZVCSim_SetEepromType(path, 1), 1);
  }
  // The simulator's copy of the block, read straight from the EEPROM without going through the
  // library.
  static std::vector<uint8_t> StoredBlock(int path) {
    std::vector<uint8_t> block(kBlockSize);
    EXPECT_EQ(ZVCSim_EepromRead(path, kBlockAddress, block.data(), kBlockSize), 1);
    return block;
  }
  // Mode "wb" truncates, so an empty vector leaves an empty file; fwrite is skipped then.
  static void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // Requests that reached the camera since the journal was cleared.
  static int Requests() {
    int n = 0;
    // Only IOCTL entries count; other kinds of journal entry are not counted.
    for (int i = 0; i < ZVCSim_JournalCount(); ++i) {
      ZVCSimJournalEntry e{};
      ZVCSim_JournalGet(i, &e);
      n += e.call == ZVCSIM_CALL_IOCTL;
    }
    return n;
  }

  zvc_test::TempFolder m_folder;
};

// The block programmed into one camera, copied into the EEPROM of another:
// that camera comes up with the first one's settings, and loads them again
// on request.
TEST_F(ParamBlocks, SettingsTravelThroughTheEepromToASecondCamera) {
  Plug(1, 11);
  ASSERT_EQ(ZVC_Init(), 1);
  // Camera 1 is untouched at this point, so these are a fresh camera's values.
  const Settings fresh = Settings::Read(1);
  const Settings want = Settings::Changed(0);
  // Each differs from the defaults, so the comparisons below cannot pass on defaults alone.
  ASSERT_NE(want.exposureLines, fresh.exposureLines);
  ASSERT_NE(want.contrast, fresh.contrast);
  ASSERT_NE(want.aeStarted, fresh.aeStarted);
  ASSERT_NE(want.aeRegion, fresh.aeRegion);
  ASSERT_NE(want.wbGains, fresh.wbGains);
  ASSERT_NE(want.ccm, fresh.ccm);
  ASSERT_EQ(ZVC_ParamProgram(0), 1);
  const std::vector<uint8_t> block = StoredBlock(0);
  // The block opens with its signature and version; the "version 1.2" case below writes {2, 1}
  // from byte 2, so byte 2 is the minor and byte 3 the major number, and 11, 1 reads as version
  // 1.11.
  EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 4), (std::vector<uint8_t>{0x50, 0x53, 11, 1}));

  // The block is written into camera 1's EEPROM between UnInit and Init, so camera 1 takes it up
  // when it is opened.
  ASSERT_EQ(ZVC_UnInit(), 1);
  ASSERT_EQ(ZVCSim_EepromWrite(1, kBlockAddress, block.data(), kBlockSize), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  {
    SCOPED_TRACE("opened with the block");
    ExpectSame(Settings::Read(1), want);
  }
  // Settings changed afterwards come back from the camera's block.
  ASSERT_EQ(ZVC_TriggerModeSet(1, ZVC_TRIGGER_INTERNAL), 1);
  ASSERT_EQ(ZVC_SetParam(1, ZVC_EXPOSURE_LINES, 300), 1);
  ASSERT_EQ(ZVC_CaptureSetFieldOfView(1, 0, 0, 1024, 768, 0, 0), 1);
  ASSERT_EQ(ZVC_ProcessContrastSet(1, 0), 1);
  ASSERT_EQ(ZVC_AEStartEx(1, false), 1);
  ASSERT_EQ(ZVC_WhiteBalanceSet(1, 0), 1);
  ASSERT_EQ(ZVC_ColorCorrectionSet(1, 2), 1);
  ASSERT_EQ(ZVC_LoadParamFromCamera(1), 1);
  {
    SCOPED_TRACE("loaded from the camera");
    ExpectSame(Settings::Read(1), want);
  }
}

TEST_F(ParamBlocks, SettingsTravelThroughAFile) {
  ASSERT_EQ(ZVC_Init(), 1);
  const Settings fresh = Settings::Read(0);
  const Settings want = Settings::Changed(0);
  const std::string file = m_folder.File("camera.par");
  ASSERT_EQ(ZVC_SaveParamToFile(0, file.c_str()), 1);
  // The file holds the block the camera would keep.
  ASSERT_EQ(ZVC_ParamProgram(0), 1);
  EXPECT_EQ(zvc_test::ReadBytes(file), StoredBlock(0));

  // Erasing before the power cycle leaves no usable block in the EEPROM, so the next Init keeps
  // the defaults.
  ASSERT_EQ(ZVC_ParamErase(0), 1);
  ASSERT_EQ(ZVC_UnInit(), 1);
  ASSERT_EQ(ZVCSim_UnplugCamera(0), 1);  // powered off and on: the EEPROM stays
  Plug(0, 10);
  ASSERT_EQ(ZVC_Init(), 1);
  {
    SCOPED_TRACE("an erased block leaves the defaults");
    ExpectSame(Settings::Read(0), fresh);
  }
  // -9: the erased EEPROM holds no block to load.
  EXPECT_EQ(ZVC_LoadParamFromCamera(0), -9);
  ASSERT_EQ(ZVC_LoadParamFromFile(0, file.c_str()), 1);
  ExpectSame(Settings::Read(0), want);

  // A file with more after its block is loaded as the block: the rest is
  // not read.
  std::vector<uint8_t> trailed = zvc_test::ReadBytes(file);
  // 300 bytes of 0xA5 after a whole block.
  trailed.insert(trailed.end(), 300, 0xA5);
  const std::string longer = m_folder.File("longer.par");
  WriteFile(longer, trailed);
  ASSERT_EQ(ZVC_UnInit(), 1);
  ASSERT_EQ(ZVCSim_UnplugCamera(0), 1);
  Plug(0, 10);
  ASSERT_EQ(ZVC_Init(), 1);
  // The EEPROM is still erased, so the camera starts with defaults again before the longer file is
  // loaded.
  ExpectSame(Settings::Read(0), fresh);
  ASSERT_EQ(ZVC_LoadParamFromFile(0, longer.c_str()), 1);
  ExpectSame(Settings::Read(0), want);
}

// Files that are no parameter block, and paths that cannot be used: each
// answers its code with nothing sent to the camera and the settings kept.
TEST_F(ParamBlocks, UnusableFilesChangeNothing) {
  ASSERT_EQ(ZVC_Init(), 1);
  const std::string good = m_folder.File("good.par");
  ASSERT_EQ(ZVC_SaveParamToFile(0, good.c_str()), 1);
  const std::vector<uint8_t> block = zvc_test::ReadBytes(good);
  ASSERT_EQ(block.size(), static_cast<size_t>(kBlockSize));
  // A copy of the good block with `bytes` written over it from `offset`.
  auto with = [&](size_t offset, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> b = block;
    std::memcpy(&b[offset], bytes.data(), bytes.size());
    return b;
  };
  const std::string fifo = m_folder.File("fifo");
  // A named pipe with no writer; it is refused with -8 like a folder.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;  // written to the file unless `path` is given
    const char* path;
    int expected;
  };
  // Too little data or no regular file gives -8; a full-length block whose signature, version or
  // content is wrong gives -9.
  const Case cases[] = {
      {"empty", {}, nullptr, -8},
      {"header only", {0x50, 0x53, 11, 1}, nullptr, -8},
      {"one byte short", std::vector<uint8_t>(block.begin(), block.end() - 1), nullptr, -8},
      {"foreign signature", with(0, {0x50, 0x54}), nullptr, -9},
      {"version 1.2", with(2, {2, 1}), nullptr, -9},
      {"version 0.11", with(2, {11, 0}), nullptr, -9},
      {"zero block", std::vector<uint8_t>(kBlockSize, 0), nullptr, -9},
      {"missing file", {}, "missing.par", -8},
      {"a folder", {}, ".", -8},
      {"a FIFO", {}, "fifo", -8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Changed runs in each case, so the settings differ from the defaults and any partial load
    // would show in the comparison.
    const Settings before = Settings::Changed(0);
    std::string path = m_folder.File("bad.par");
    if (c.path != nullptr) {
      path = m_folder.File(c.path);
    } else {
      WriteFile(path, c.bytes);
    }
    // Cleared right before the load, so Requests counts only what the load sent.
    ZVCSim_JournalClear();
    EXPECT_EQ(ZVC_LoadParamFromFile(0, path.c_str()), c.expected);
    EXPECT_EQ(Requests(), 0);
    if (c.path == nullptr) {
      // Loading must also leave the file as it was written.
      EXPECT_EQ(zvc_test::ReadBytes(path), c.bytes);
    }
    ExpectSame(Settings::Read(0), before);
  }
  // A null path is -1 for both load and save.
  EXPECT_EQ(ZVC_LoadParamFromFile(0, nullptr), -1);
  EXPECT_EQ(ZVC_SaveParamToFile(0, nullptr), -1);
}

// A save that cannot finish leaves no file behind and an older one whole.
TEST_F(ParamBlocks, AFailedSaveKeepsWhatWasOnDisk) {
  ASSERT_EQ(ZVC_Init(), 1);
  const std::string old = m_folder.File("old.par");
  // 202 bytes of 0x5A: an older file that a failed save must leave whole.
  const std::vector<uint8_t> older(kBlockSize, 0x5A);
  WriteFile(old, older);
  EXPECT_EQ(ZVC_SaveParamToFile(0, m_folder.File("no/such/folder.par").c_str()), -8);
  EXPECT_EQ(ZVC_SaveParamToFile(0, m_folder.Path().c_str()), -8);  // a folder is no file
  // old.par itself stays writable, so a -8 here shows that saving needs to add an entry to the
  // folder, which read and execute rights alone refuse.
  ASSERT_EQ(chmod(m_folder.Path().c_str(), 0500), 0);
  const int ret = ZVC_SaveParamToFile(0, old.c_str());
  // Write access comes back straight after the call, before any check that could end the test.
  ASSERT_EQ(chmod(m_folder.Path().c_str(), 0700), 0);
  if (geteuid() != 0) {
    EXPECT_EQ(ret, -8);  // root writes anywhere
  }
  // Only a failed save must leave the old bytes; under root the save succeeds and replaces them.
  if (ret != 1) {
    EXPECT_EQ(zvc_test::ReadBytes(old), older);
  }
  // None of the three failed saves leaves a partial or temporary file beside old.par.
  std::vector<std::string> names = m_folder.Entries();
  EXPECT_EQ(names, std::vector<std::string>{"old.par"});
}

}  // namespace
