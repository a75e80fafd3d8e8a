// The 32-bit debug library's device manager: no USB device-tree check,
// device objects built by the first call that needs them, and (as in the
// 64-bit library) none that takes a camera another one holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include "ZVCSim.h"
#include "support/library_state.h"
#include "device/device.h"
#include "manager/device_manager.h"
#include "platform/ownership_lock.h"
#include "usb_tree_fixture.h"
#include "temporary_folders.h"

namespace {

// This process's lock folder, and two IMX174 colour cameras (serials 17
// and 18) on paths 0 and 1.
void PlugTwoCameras() {
  zvc_test::UseOwnLockFolder();
  ZVCSim_Reset();
  ASSERT_EQ(ZVCSim_PlugCamera(0, 86, 17, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVCSim_PlugCamera(1, 86, 18, 0x1418, 0x1803), 1);
}

TEST(ManagerProfile, The32BitManagerBuildsSlotsOnFirstUseAndChecksNoUsbTree) {
  zvc_test::UseOwnLockFolder();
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
    EXPECT_EQ(manager.PeekDevice(0)->DriverPathNumber(), 3);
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

TEST(ManagerProfile, The32BitDeviceObjectsOpenOnlyCamerasNoProcessOwns) {
  ASSERT_NO_FATAL_FAILURE(PlugTwoCameras());
  bool ownedElsewhere = false;
  auto other = zvc::platform::OwnershipLock::Acquire("ZVCAPI::qvCamera0", &ownedElsewhere,
                                                     zvc::platform::DriverOwnershipScope());
  ASSERT_NE(other, nullptr);  // another owner of the camera on path 0

  bool ok = false;
  {
    zvc::CDeviceManager manager(&ok, zvc::kProfile32);
    ASSERT_EQ(manager.DeviceNum(), 2);
    zvc::CDevice* first = manager.GetDevice(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->DriverPathNumber(), 1);
    EXPECT_TRUE(first->OwnsCamera());
    EXPECT_EQ(manager.GetDevice(1), nullptr);  // no camera left that nobody owns
  }
  {
    // The 64-bit library observes the owned camera instead.
    zvc::CDeviceManager manager(&ok, zvc::kProfile64);
    ASSERT_NE(manager.PeekDevice(0), nullptr);
    EXPECT_EQ(manager.PeekDevice(0)->DriverPathNumber(), 0);
    EXPECT_FALSE(manager.PeekDevice(0)->OwnsCamera());
  }
  ZVCSim_Reset();
}

TEST(ManagerProfile, DeviceObjectsOfEitherLibrarySkipACameraAnotherOneHolds) {
  ASSERT_NO_FATAL_FAILURE(PlugTwoCameras());
  for (const zvc::BuildProfile* profile : {&zvc::kProfile32, &zvc::kProfile64}) {
    SCOPED_TRACE(profile->debug32 ? "32-bit" : "64-bit");
    bool ok = false;
    zvc::CDeviceManager manager(&ok, *profile);
    ASSERT_EQ(manager.DeviceNum(), 2);
    zvc::CDevice* first = manager.GetDevice(0);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->DriverPathNumber(), 0);
    // The mark goes, the handle stays: path 0 is still this process's.
    ASSERT_EQ(manager.MDeviceClose(0), 1);
    ASSERT_FALSE(first->OwnsCamera());
    zvc::CDevice* second = manager.GetDevice(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->DriverPathNumber(), 1);
    EXPECT_EQ(second->Serial(), 18u);
    EXPECT_TRUE(second->OwnsCamera());
  }
  ZVCSim_Reset();
}

}  // namespace
