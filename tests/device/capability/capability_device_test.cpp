// The capability model inside a device object built in this process on a
// simulated camera, with a settings file of the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "ZVCApi.h"
#include "ZVCSim.h"
#include "support/ini.h"
#include "support/library_state.h"
#include "device/device.h"
#include "manager/device_manager.h"
#include "temporary_folders.h"

namespace {

// Builds a device manager in this process over a simulated camera whose settings file lives in a
// fresh temporary folder. SetUp points the library's ini at that file and turns ini output on;
// TearDown destroys the manager, restores both globals, resets the simulator and deletes the
// folder. A test writes its settings first, then calls Build, which plugs a camera into simulator
// slot 0 and constructs the manager that finds it. Resetting m_manager triggers the write-back,
// after which SettingsText shows what was saved.
class CapabilityDevice : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { zvc_test::UseOwnLockFolder(); }
  void SetUp() override {
    // Clears any camera left in the simulator by an earlier test before this one plugs its own.
    ZVCSim_Reset();
    m_dir = zvc_test::MakeTemporaryFolder("zvc-capdev-");
    m_ini = std::make_unique<zvc::CIni>(m_dir + "/ZVCApi.ini");
    // The global ini pointer and output flag are saved so that TearDown can put them back.
    m_savedIni = zvc::Library().pIni;
    m_savedIniOutput = zvc::Library().bIniOutput;
    zvc::Library().pIni = m_ini.get();
    zvc::Library().bIniOutput = true;
  }
  void TearDown() override {
    // The manager goes first, while pIni still points at this test's CIni, so any write-back lands
    // in the temporary file and not in the restored one.
    m_manager.reset();
    zvc::Library().pIni = m_savedIni;
    zvc::Library().bIniOutput = m_savedIniOutput;
    ZVCSim_Reset();
    std::filesystem::remove_all(m_dir);
  }

  zvc::CDevice* Build(int deviceType, int firmware, int fpga, bool unprogrammed = false) {
    EXPECT_EQ(ZVCSim_PlugCamera(0, deviceType, 7, firmware, fpga), 1);
    if (unprogrammed) {
      // Replacing the camera's USB ids before the manager is built makes it find the camera as a
      // missing device.
      EXPECT_EQ(ZVCSim_SetUsbIds(0, 0x04B4, 0x8613), 1);
    }
    bool ok = false;
    // The flag filled in by the constructor is not checked; the device lookup below is the check.
    m_manager = std::make_unique<zvc::CDeviceManager>(&ok);
    zvc::CDevice* device = m_manager->GetDevice(0);
    EXPECT_NE(device, nullptr);
    return device;
  }
  // Binary mode keeps the "\r\n" endings byte for byte and truncates any earlier content.
  void WriteSettings(const std::string& text) { std::ofstream(m_ini->Path(), std::ios::binary) << text; }
  std::string SettingsText() const {
    std::ifstream in(m_ini->Path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string m_dir;
  std::unique_ptr<zvc::CIni> m_ini;
  zvc::CIni* m_savedIni = nullptr;
  bool m_savedIniOutput = false;
  std::unique_ptr<zvc::CDeviceManager> m_manager;
};

TEST_F(CapabilityDevice, FpgaSectionFollowsTheFpgaVersionAndItsPresetClockWins) {
  WriteSettings(
      "[ZVC114-IMX287M_20.0_CAP_BASE]\r\nfPixClkMHz=50\r\nbmMono=0\r\n"
      "[ZVC114-IMX287M_27.40_CAP_FPGA]\r\nbmResolution=8\r\nbmGpioNormal=0\r\n");
  // Firmware 0x1400 reads as 20.0 and FPGA 0x1B28 as 27.40 (0x1B is 27, 0x28 is 40), which selects
  // the two sections written above.
  zvc::CDevice* device = Build(114, 0x1400, 0x1B28);
  ASSERT_NE(device, nullptr);
  device->CapabilityBuildFpga(0x1B28);
  const zvc::DeviceCapability& cap = device->Capability();
  EXPECT_EQ(cap.Get(zvc::CapField::bmMono), 0u);        // from the base section
  EXPECT_EQ(cap.Get(zvc::CapField::bmResolution), 8u);  // from the FPGA section of version 27.40
  EXPECT_EQ(cap.Get(zvc::CapField::bmGpioNormal), 0u);
  EXPECT_EQ(cap.m_FpgaCap >> 48, 0xBu);       // the preset of FPGA major 27
  // The base section's fPixClkMHz=50 is overridden by the value FPGA 27.40 dictates.
  EXPECT_FLOAT_EQ(cap.m_fPixClkMHz, 148.5f);  // FPGA 27.40 sets the clock over the settings file
  EXPECT_FLOAT_EQ(cap.m_fFpgaClkMHz, 148.5f);
  // The period in milliseconds is 1 / (148.5 MHz × 1000).
  EXPECT_FLOAT_EQ(cap.m_fClkPeriodMs, 1.0f / 148500.0f);

  // The query answers from the same record.
  int info = -1;
  EXPECT_EQ(device->QueryFunction(ZVC_FN_RESOLUTION, &info), 1);
  EXPECT_EQ(info, 8);
  EXPECT_EQ(device->QueryFunction(ZVC_FN_CAPTURE_CONTROL, &info), 1);
  EXPECT_EQ(info, 1);

  // The write-back keeps the sections the record was read from.
  m_manager.reset();
  const std::string text = SettingsText();
  EXPECT_NE(text.find("[ZVC114-IMX287M_27.40_CAP_FPGA]\r\nbmResolution=8\r\nbmGpioNormal=0\r\n"), std::string::npos);
  EXPECT_NE(text.find("[ZVC114-IMX287M_20.0_CAP_BASE]\r\nfPixClkMHz=148.500\r\nbmMono=0\r\n"), std::string::npos);
}

TEST_F(CapabilityDevice, MissingDeviceHasAnEmptyRecordAndWritesNothingBack) {
  WriteSettings("[Other]\r\nkey=1\r\n");
  zvc::CDevice* device = Build(114, 0x1400, 0x1B28, /*unprogrammed=*/true);
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->IsMissingDevice());
  const zvc::DeviceCapability& cap = device->Capability();
  EXPECT_EQ(cap.m_FpgaCap | cap.m_FirmwareCap | cap.m_HardwareCap | cap.m_SensorCap, 0u);
  EXPECT_EQ(cap.m_fPixClkMHz, 0.0f);
  // Every function id from 0 to 57 succeeds on a missing device and reports 0.
  for (int id = 0; id <= 57; ++id) {
    int info = -1;
    EXPECT_EQ(device->QueryFunction(id, &info), 1) << id;
    EXPECT_EQ(info, 0) << id;
  }
  m_manager.reset();
  // The file must come back byte for byte unchanged.
  EXPECT_EQ(SettingsText(), "[Other]\r\nkey=1\r\n");
}

}  // namespace
