// A device manager built in this process from the library's objects, on
// simulated cameras, and the journal of what reached them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ZVCSim.h"
#include "device/device.h"
#include "manager/device_manager.h"
#include "temporary_folders.h"

class DeviceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { zvc_test::UseOwnLockFolder(); }
  void SetUp() override { ZVCSim_Reset(); }
  void TearDown() override {
    m_manager.reset();
    ZVCSim_Reset();
  }

  // Plugs the cameras, builds the manager and answers the device of index 0.
  zvc::CDevice* Build(int path = 0, int deviceType = 64, int serial = 17, int firmware = 0x0818, int fpga = 0x1803) {
    EXPECT_EQ(ZVCSim_PlugCamera(path, deviceType, serial, firmware, fpga), 1);
    bool ok = false;
    m_manager = std::make_unique<zvc::CDeviceManager>(&ok);
    EXPECT_TRUE(ok);
    zvc::CDevice* device = m_manager->GetDevice(0);
    EXPECT_NE(device, nullptr);
    ZVCSim_JournalClear();
    return device;
  }

  // The control requests and driver calls since the last clear.
  static std::vector<ZVCSimJournalEntry> Journal() {
    std::vector<ZVCSimJournalEntry> entries(static_cast<size_t>(ZVCSim_JournalCount()));
    for (size_t i = 0; i < entries.size(); ++i) ZVCSim_JournalGet(static_cast<int>(i), &entries[i]);
    return entries;
  }
  // A frame read waits in the driver: a read in the journal whose result is
  // still "pending".
  static bool ReadPending() {
    for (const auto& e : Journal()) {
      if (e.call == ZVCSIM_CALL_READ && e.result == 997) return true;
    }
    return false;
  }
  static std::vector<ZVCSimJournalEntry> Requests() {
    std::vector<ZVCSimJournalEntry> requests;
    for (const auto& e : Journal()) {
      if (e.call == ZVCSIM_CALL_IOCTL && e.code == 0x222000) requests.push_back(e);
    }
    return requests;
  }

  std::unique_ptr<zvc::CDeviceManager> m_manager;
};
