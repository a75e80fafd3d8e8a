// What a device object takes from the camera's EEPROM while it is built:
// the kept LUT and gamma LUT, and the stored working mode's order to start
// in free run with 8-bit transfer and sensitivity 0.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ZVCApi.h"
#include "support/ini.h"
#include "support/library_state.h"
#include "device/capability/capability_settings.h"
#include "device/device_fixture.h"
#include "temporary_folders.h"

namespace {

using zvc::CDevice;

constexpr int kType = 64;
constexpr int kFirmware = 0x0818;
constexpr int kFpga = 0x1803;

// Device objects built on a settings file of the test's own, so the
// capabilities the constructor sees are chosen per case.
class EepromStartup : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    m_dir = zvc_test::MakeTemporaryFolder("zvc-eeprom-startup-");
    m_ini = std::make_unique<zvc::CIni>(m_dir + "/ZVCApi.ini");
    m_savedIni = zvc::Library().pIni;
    zvc::Library().pIni = m_ini.get();
  }
  void TearDown() override {
    DeviceTest::TearDown();
    zvc::Library().pIni = m_savedIni;
    std::filesystem::remove_all(m_dir);
  }

  // The chip type and every capability the stored items need, with the
  // overrides given as "key=value" lines of the base and FPGA sections.
  void Settings(int deviceType, const std::string& base, const std::string& fpga = "", int fpgaVersion = kFpga) {
    std::ofstream(m_ini->Path(), std::ios::binary)
        << "[" << zvc::CapabilitySectionName(deviceType, kFirmware, zvc::CapSection::Base) << "]\r\n"
        << base  // the first occurrence of a key wins
        << "bmE2PRomType=1\r\nbmProgramWorkingMode=1\r\nbmProgramLut=1\r\nbmProgramGammaLut=1\r\nbmReadFpgaDead=0\r\n"
        << "[" << zvc::CapabilitySectionName(deviceType, static_cast<uint16_t>(fpgaVersion), zvc::CapSection::Fpga)
        << "]\r\n"
        << fpga << "bmResolution=12\r\nbmGetWorkingMode=1\r\nbm16BitsTransfer=1\r\nbmSensitivityMode=1\r\n";
  }
  void Plug(int deviceType = kType, int fpgaVersion = kFpga) {
    ASSERT_EQ(ZVCSim_PlugCamera(0, deviceType, 17, kFirmware, fpgaVersion), 1);
    ASSERT_EQ(ZVCSim_SetEepromType(0, 1), 1);
  }
  void Store(uint32_t address, const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(ZVCSim_EepromWrite(0, address, bytes.data(), static_cast<int>(bytes.size())), 1);
  }
  CDevice* Construct() {
    ZVCSim_JournalClear();
    bool ok = false;
    m_manager = std::make_unique<zvc::CDeviceManager>(&ok);
    CDevice* d = m_manager->GetDevice(0);
    EXPECT_NE(d, nullptr);
    return d;
  }
  static uint16_t CameraWorkingMode() {
    uint16_t value = 0;
    EXPECT_EQ(ZVCSim_GetFpgaRegister(0, 0, &value), 1);
    return value;
  }
  // Requests of the construction with this bRequest.
  static std::vector<ZVCSimJournalEntry> Sent(uint8_t request) {
    std::vector<ZVCSimJournalEntry> found;
    for (const auto& e : Requests()) {
      if (e.request == request) found.push_back(e);
    }
    return found;
  }

  // Block reads of the stored LUT or gamma-LUT data (0x30000 to 0x32FFF).
  static bool ReadsStoredTables() {
    for (const auto& e : Sent(0xD4)) {
      if (e.value == 3 && e.index < 0x3000) return true;
    }
    return false;
  }

  std::string m_dir;
  std::unique_ptr<zvc::CIni> m_ini;
  zvc::CIni* m_savedIni = nullptr;
};

bool IsDefaultLut(const CDevice& d) {
  for (int i = 0; i < zvc::LutTables::kEntries; ++i) {
    if (d.Luts().KeptLut()[i] != (i >> 4)) return false;
  }
  return true;
}
bool IsIdentityGamma(const CDevice& d) {
  for (int i = 0; i < zvc::LutTables::kEntries; ++i) {
    if (d.Luts().KeptGammaLut()[i] != i) return false;
  }
  return true;
}

TEST_F(EepromStartup, WithoutTheCapabilitiesTheTablesAreTheDefaultsAndNothingIsRead) {
  Settings(kType, "bmProgramLut=0\r\nbmProgramGammaLut=0\r\n");
  Plug();
  Store(0x2FFF0, {0x00, 0x10, 0x00, 0x10});  // counts that would be taken
  CDevice* d = Construct();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Luts().KeptLut()[4095], 255);
  EXPECT_TRUE(IsDefaultLut(*d));
  EXPECT_TRUE(IsIdentityGamma(*d));
  EXPECT_TRUE(Sent(0xD2).empty());
  EXPECT_FALSE(ReadsStoredTables());
}

TEST_F(EepromStartup, StoredTablesAreKeptWhenTheirCountsFitTheSensor) {
  Settings(kType, "");
  Plug();
  std::vector<uint8_t> lut(4096), gamma(8192);
  for (size_t i = 0; i < lut.size(); ++i) lut[i] = static_cast<uint8_t>(255 - i / 16);
  for (size_t i = 0; i < 4096; ++i) {
    gamma[2 * i] = static_cast<uint8_t>(i * 3);
    gamma[2 * i + 1] = static_cast<uint8_t>(i >> 4);
  }
  Store(0x2FFF0, {0x00, 0x10, 0x00, 0x10});
  Store(0x30000, lut);
  Store(0x31000, gamma);
  CDevice* d = Construct();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(d->Luts().KeptLut(), d->Luts().KeptLut() + 4096), lut);
  for (int i = 0; i < 4096; ++i) {
    ASSERT_EQ(d->Luts().KeptGammaLut()[i], static_cast<uint16_t>((i >> 4) << 8 | ((i * 3) & 0xFF))) << i;
  }
}

// A count that does not fit the sensor, or a table that cannot be read
// whole, leaves the defaults; a count above the kept tables is never read.
TEST_F(EepromStartup, UnfitOrUnreadableStoredTablesLeaveTheDefaults) {
  struct Case {
    const char* what;
    std::vector<uint8_t> counts;  // LUT and gamma-LUT entry counts
    const char* fpga;
    int failedBlockReads;
  };
  const Case cases[] = {
      {"erased counts", {0xFF, 0xFF, 0xFF, 0xFF}, "", 0},
      {"counts of a 10-bit sensor", {0x00, 0x04, 0x00, 0x04}, "", 0},
      {"13-bit sensor, 8192 entries", {0x00, 0x20, 0x00, 0x20}, "bmResolution=13\r\n", 0},
      {"a block read refused", {0x00, 0x10, 0x00, 0x10}, "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Settings(kType, "", c.fpga);
    Plug();
    Store(0x2FFF0, c.counts);
    Store(0x30000, std::vector<uint8_t>(4096, 0x77));
    if (c.failedBlockReads != 0) {
      ASSERT_EQ(ZVCSim_FailRequest(0, 0xD4, c.failedBlockReads), 1);
    }
    CDevice* d = Construct();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(IsDefaultLut(*d));
    EXPECT_TRUE(IsIdentityGamma(*d));
    if (c.failedBlockReads == 0) {
      EXPECT_FALSE(ReadsStoredTables());
    }
    ZVCSim_FailRequest(0, 0xD4, 0);
  }
}

// Bit 8 of the stored working mode clears 16-bit transfer, then sensitivity,
// then the trigger mode, each through the register shadow.
TEST_F(EepromStartup, StoredWorkingModeClearsTransferSensitivityAndTrigger) {
  struct Case {
    const char* what;
    uint16_t stored;
    uint16_t before;
    const char* base;
    const char* fpga;
    std::vector<uint16_t> writes;  // working-mode writes after the stored word was read
  };
  const Case cases[] = {
      {"everything set", 0x0100, 0x10F3, "", "", {0x10E3, 0x1003, 0x0000}},
      {"bit 8 clear", 0xFEFF, 0x10F3, "", "", {}},
      {"not readable", 0x0100, 0x10F3, "bmProgramWorkingMode=0\r\n", "", {}},
      {"without the transfer and sensitivity bits",
       0x0100,
       0x00F1,
       "",
       "bm16BitsTransfer=0\r\nbmSensitivityMode=0\r\n",
       {0x00F0}},
      {"free run", 0x0100, 0x0010, "", "bmSensitivityMode=0\r\n", {0x0000}},
      {"software trigger only", 0x0100, 0x1000, "", "", {0x0000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Settings(kType, c.base, c.fpga);
    Plug();
    Store(0x3FFF0, {static_cast<uint8_t>(c.stored & 0xFF), static_cast<uint8_t>(c.stored >> 8)});
    ASSERT_EQ(ZVCSim_SetFpgaRegister(0, 0, c.before), 1);
    CDevice* d = Construct();
    ASSERT_NE(d, nullptr);
    std::vector<uint16_t> writes;
    bool storedModeRead = false;
    for (const auto& e : Requests()) {
      storedModeRead = storedModeRead || (e.request == 0xD4 && e.value == 3 && e.index == 0xFFF0);
      if (storedModeRead && e.request == 0xCE) writes.push_back(e.value);
    }
    EXPECT_EQ(writes, c.writes);
    const uint16_t after = c.writes.empty() ? c.before : c.writes.back();
    EXPECT_EQ(CameraWorkingMode(), after);
    EXPECT_EQ(d->FpgaShadow().WorkingMode, after);
  }
}

// Leaving a trigger mode stops and restarts a running stream around the
// write; device types that reprogram their sensor for it also reset.
TEST_F(EepromStartup, TriggerClearIsBracketedByTheStreamAndTheSensorReset) {
  struct Case {
    int deviceType;
    int fpgaVersion;
    bool streaming;
    const char* order;  // from the stored working-mode read on
  };
  const Case cases[] = {
      {kType, kFpga, false, "write "},
      {104, 0x1B00, true, "stop write start "},   // FPGA 27 streams
      {17, 0x0900, false, "write write reset "},  // the sensor restore resends the working mode
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deviceType);
    TearDown();
    SetUp();
    Settings(c.deviceType, "bmResetDevice=1\r\n", "", c.fpgaVersion);
    Plug(c.deviceType, c.fpgaVersion);
    if (c.streaming) {
      CDevice* first = Construct();  // starts the stream, then lets go of the camera
      ASSERT_NE(first, nullptr);
      ASSERT_NE(first->Capability().m_FpgaCap & zvc::kFpgaCapStreamMode, 0u);
      ASSERT_EQ(first->VendorCmd_StartStream(), 1);
      m_manager.reset();
    }
    Store(0x3FFF0, {0x00, 0x01});
    ASSERT_EQ(ZVCSim_SetFpgaRegister(0, 0, 0x0001), 1);
    CDevice* d = Construct();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->IsStreamStarted(), c.streaming);
    EXPECT_EQ(ZVCSim_IsStreaming(0), c.streaming ? 1 : 0);
    std::string order;
    bool reading = false;
    for (const auto& e : Requests()) {
      reading = reading || (e.request == 0xD4 && e.value == 3 && e.index == 0xFFF0);
      if (!reading) continue;
      if (e.request == 0xED) order += "stop ";
      if (e.request == 0xCE) order += "write ";
      if (e.request == 0xDB) order += "reset ";
      if (e.request == 0xEC) order += "start ";
    }
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(CameraWorkingMode(), 0);
  }
}

}  // namespace
