// The 32-bit debug library's device manager: no USB device-tree check, and
// device objects built by the first call that needs them.
#include <gtest/gtest.h>
#include <unistd.h>

#include "ZVCSim.h"
#include "api/library_state.h"
#include "device/device.h"
#include "manager/device_manager.h"
#include "usb_tree_fixture.h"

namespace {

TEST(ManagerProfile, The32BitManagerBuildsSlotsOnFirstUseAndChecksNoUsbTree) {
  const std::string locks = "/tmp/zvc-manager-profile-locks-" + std::to_string(getpid());
  setenv("ZVCAPI_LOCK_DIR", locks.c_str(), 1);
  UsbTreeFixture tree;
  const std::string rootHub = tree.AddController("0000:00:14.0", 1, 1);
  const std::string camera = tree.AddDevice(rootHub, "1-1", UsbTreeFixture::Camera(2, ""));
  setenv("ZVCAPI_USB_DEVICES_DIR", tree.DevicesFolder().c_str(), 1);
  zvc::Library().bAutoCheckDevice = true;
  ZVCSim_Reset();
  ASSERT_EQ(ZVCSim_PlugCamera(3, 86, 17, 0x1418, 0x1803), 1);

  bool ok = false;
  {
    zvc::CDeviceManager manager(&ok, zvc::kProfile32);
    EXPECT_TRUE(ok);
    EXPECT_EQ(manager.DeviceNum(), 1);
    EXPECT_EQ(manager.PeekDevice(0), nullptr);
    ASSERT_NE(manager.GetDevice(0), nullptr);
    EXPECT_EQ(manager.PeekDevice(0)->m_nCamDeviceIndex, 3);
    EXPECT_TRUE(manager.UsbDevices().empty());
    EXPECT_EQ(tree.Read(camera, "authorized"), UsbTreeFixture::kUntouched);
  }
  {
    zvc::CDeviceManager manager(&ok, zvc::kProfile64);
    EXPECT_NE(manager.PeekDevice(0), nullptr);
    EXPECT_EQ(manager.UsbDevices().size(), 1u);
  }
  zvc::Library().bAutoCheckDevice = false;
  unsetenv("ZVCAPI_USB_DEVICES_DIR");
  ZVCSim_Reset();
}

}  // namespace
