// The USB device-tree check on fixture trees: the records it builds, their
// order, and which cameras it restarts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "ZVCSim.h"
#include "support/library_state.h"
#include "support/log.h"
#include "manager/device_manager.h"
#include "usb_tree_fixture.h"
#include "temporary_folders.h"

namespace {

using zvc::CDeviceManager;
using zvc::CUsbDevice;

// Collects what is written to one "authorized" attribute, made a pipe, so
// the order of the writes shows.
class AuthorizedRecorder {
 public:
  explicit AuthorizedRecorder(const std::string& folder) : m_path(folder + "/authorized") {
    std::remove(m_path.c_str());
    EXPECT_EQ(mkfifo(m_path.c_str(), 0600), 0);
    m_fd = open(m_path.c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_GE(m_fd, 0);
  }
  ~AuthorizedRecorder() { close(m_fd); }
  // Everything written so far: the check writes on the thread that builds
  // the manager, so all of it is in the pipe once the manager is built.
  std::string Writes() {
    char buffer[64];
    ssize_t n;
    while ((n = read(m_fd, buffer, sizeof buffer)) > 0) m_text.append(buffer, static_cast<size_t>(n));
    return m_text;
  }

 private:
  std::string m_path;
  int m_fd = -1;
  std::string m_text;
};

class UsbTreeCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVCSim_Reset();
    setenv("ZVCAPI_USB_DEVICES_DIR", m_tree.DevicesFolder().c_str(), 1);
    m_logPath = m_tree.Root() + "/library.log";
    m_log = new zvc::CLog(m_logPath);
    m_log->SetThreshold(0);
    zvc::Library().pUserCallLog = m_log;
    zvc::Library().bAutoCheckDevice = true;
  }
  void TearDown() override {
    m_manager.reset();
    zvc::Library().pUserCallLog = nullptr;
    zvc::Library().bAutoCheckDevice = false;
    delete m_log;
    unsetenv("ZVCAPI_USB_DEVICES_DIR");
  }

  // A controller, its root hub, an external hub on port 1 with two cameras
  // (the one on port 3 unconfigured), a camera on root port 2 and another
  // maker's unconfigured device on root port 3.
  void BuildStandardTree() {
    m_rootHub = m_tree.AddController("0000:00:14.0", 1, 4);
    m_hub = m_tree.AddDevice(m_rootHub, "1-1", UsbTreeFixture::Hub(2, 4));
    m_cameraA = m_tree.AddDevice(m_hub, "1-1.2", UsbTreeFixture::Camera(4));
    m_cameraB = m_tree.AddDevice(m_hub, "1-1.3", UsbTreeFixture::Camera(5, ""));
    m_cameraC = m_tree.AddDevice(m_rootHub, "1-2", UsbTreeFixture::Camera(3));
    UsbTreeFixture::Node other = UsbTreeFixture::Camera(6, "");
    other.vendor = "046d";
    m_other = m_tree.AddDevice(m_rootHub, "1-3", other);
  }

  // Builds the manager, which runs the check; answers how long that took.
  std::chrono::milliseconds BuildManager() {
    const auto start = std::chrono::steady_clock::now();
    bool ok = false;
    m_manager = std::make_unique<CDeviceManager>(&ok);
    EXPECT_TRUE(ok);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  }

  std::string LogText() const {
    std::ifstream file(m_logPath);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  std::vector<std::string> KernelNames() const {
    std::vector<std::string> names;
    for (const CUsbDevice* device : m_manager->UsbDevices()) names.push_back(device->m_strDriverKeyName);
    return names;
  }

  UsbTreeFixture m_tree;
  std::string m_logPath;
  zvc::CLog* m_log = nullptr;
  std::unique_ptr<CDeviceManager> m_manager;
  std::string m_rootHub, m_hub, m_cameraA, m_cameraB, m_cameraC, m_other;
};

TEST_F(UsbTreeCheck, RecordsFollowTheTreeOrder) {
  BuildStandardTree();
  BuildManager();

  ASSERT_EQ(m_manager->UsbControlers().size(), 1u);
  const zvc::CUsbControler& controler = *m_manager->UsbControlers()[0];
  EXPECT_EQ(controler.m_nPciVendorId, 0x8086u);
  EXPECT_EQ(controler.m_nPciDeviceId, 0xa36du);
  EXPECT_EQ(controler.m_strDriverKeyName, "xhci_hcd");
  EXPECT_EQ(controler.m_strDescription, "xHCI Host Controller");

  ASSERT_NE(controler.m_pRootHub, nullptr);
  const zvc::CUsbHub& root = *controler.m_pRootHub;
  EXPECT_EQ(root.m_strDescription, "USB Root Hub");
  EXPECT_EQ(root.m_strPath, "/dev/bus/usb/001/001");
  EXPECT_EQ(root.m_nPortCount, 4);
  EXPECT_EQ(root.m_nVendorId, 0u);
  EXPECT_FALSE(root.m_bError);
  ASSERT_EQ(root.m_ChildHubs.size(), 1u);
  const zvc::CUsbHub& hub = *root.m_ChildHubs[0];
  EXPECT_EQ(hub.m_strName, "1-1");
  EXPECT_EQ(hub.m_nPortIndex, 0);
  EXPECT_EQ(hub.m_nVendorId, 0x05e3u);
  EXPECT_EQ(hub.m_strDescription, "USB2.0 Hub");
  EXPECT_EQ(hub.m_strPath, "/dev/bus/usb/001/002");

  // A hub's own devices come before the subtrees of its child hubs; the
  // other maker's device is not recorded.
  EXPECT_EQ(KernelNames(), (std::vector<std::string>{"1-2", "1-1.2", "1-1.3"}));
  const auto& devices = m_manager->UsbDevices();
  EXPECT_EQ(devices[0]->m_nPortIndex, 1);
  EXPECT_EQ(devices[0]->m_nAddress, 3u);
  EXPECT_EQ(devices[0]->m_pParentHub, &root);
  EXPECT_EQ(devices[1]->m_pParentHub, &hub);
  EXPECT_EQ(devices[2]->m_strDevicePath, "/dev/bus/usb/001/005");
  EXPECT_EQ(devices[2]->m_nProductId, 0x0001u);
  EXPECT_EQ((std::vector<bool>{devices[0]->m_bError, devices[1]->m_bError, devices[2]->m_bError}),
            (std::vector<bool>{false, false, true}));
}

TEST_F(UsbTreeCheck, RestartsOnlyTheUnconfiguredCamera) {
  BuildStandardTree();
  AuthorizedRecorder restarted(m_tree.Abs(m_cameraB));
  const auto elapsed = BuildManager();

  EXPECT_EQ(restarted.Writes(), "01");
  for (const std::string& folder : {m_cameraA, m_cameraC, m_other, m_hub}) {
    EXPECT_EQ(m_tree.Read(folder, "authorized"), UsbTreeFixture::kUntouched) << folder;
  }
  EXPECT_GE(elapsed.count(), 200);
  const std::string log = LogText();
  EXPECT_NE(log.find("ZVCAPI::++CDeviceManager::CheckingDevice()"), std::string::npos);
  EXPECT_NE(log.find("ZVCAPI::--CDeviceManager::CheckingDevice() m_nDeviceNumUsb=3 nErrorCount=1"), std::string::npos);
}

TEST_F(UsbTreeCheck, NothingHappensWhenTheSettingIsOff) {
  BuildStandardTree();
  zvc::Library().bAutoCheckDevice = false;
  BuildManager();
  EXPECT_TRUE(m_manager->UsbDevices().empty());
  EXPECT_EQ(m_tree.Read(m_cameraB, "authorized"), UsbTreeFixture::kUntouched);
  EXPECT_EQ(LogText().find("CheckingDevice"), std::string::npos);
}

TEST_F(UsbTreeCheck, AnUnreadableTreeIsAnEmptyTree) {
  setenv("ZVCAPI_USB_DEVICES_DIR", (m_tree.Root() + "/missing").c_str(), 1);
  BuildManager();
  EXPECT_TRUE(m_manager->UsbControlers().empty());
  EXPECT_EQ(m_manager->DeviceNum(), 0);
  // Nothing restarted (no error counted), so no settling time.
  EXPECT_NE(LogText().find("ZVCAPI::--CDeviceManager::CheckingDevice() m_nDeviceNumUsb=0 nErrorCount=0"),
            std::string::npos);
}

TEST_F(UsbTreeCheck, AFailedRestartIsLoggedAndTheCheckGoesOn) {
  BuildStandardTree();
  // An attribute that cannot be written (here a folder; on a machine, a
  // missing right), then a second unconfigured camera that can be restarted.
  m_tree.Remove(m_cameraA, "authorized");
  m_tree.MakeFolder(m_cameraA + "/authorized");
  m_tree.Write(m_cameraA, "bConfigurationValue", "");
  AuthorizedRecorder restarted(m_tree.Abs(m_cameraB));
  BuildManager();

  EXPECT_EQ(restarted.Writes(), "01");
  const std::string log = LogText();
  EXPECT_NE(log.find("ZVCAPI:: ** CDeviceManager::CheckingDevice() restart failed: " + m_tree.Abs(m_cameraA)),
            std::string::npos);
  EXPECT_NE(log.find("m_nDeviceNumUsb=3 nErrorCount=2"), std::string::npos);
}

TEST_F(UsbTreeCheck, ASecondCheckDoesNotWaitForTheFirst) {
  BuildStandardTree();
  zvc::Library().bAutoCheckDevice = false;
  BuildManager();
  zvc::Library().bAutoCheckDevice = true;
  std::atomic<bool> held{false}, checked{false};
  std::thread holder([&] {
    zvc::UsbTreeCheckScope first(*m_manager);
    EXPECT_TRUE(first.Owns());
    held = true;
    while (!checked) std::this_thread::yield();
  });
  while (!held) std::this_thread::yield();
  m_manager->CheckingDevice();  // returns while the other check holds the lock
  checked = true;
  holder.join();
  EXPECT_NE(LogText().find("ZVCAPI::--CDeviceManager::CheckingDevice() Is checking by other"), std::string::npos);
  EXPECT_TRUE(m_manager->UsbDevices().empty());
}

TEST_F(UsbTreeCheck, AHubWithoutANameEndsTheWalkOfItsParent) {
  m_rootHub = m_tree.AddController("0000:00:14.0", 1, 3);
  UsbTreeFixture::Node hub = UsbTreeFixture::Hub(2, 2);
  hub.deviceFile = false;
  m_hub = m_tree.AddDevice(m_rootHub, "1-2", hub);
  m_tree.AddDevice(m_hub, "1-2.1", UsbTreeFixture::Camera(4, ""));
  m_tree.AddDevice(m_rootHub, "1-1", UsbTreeFixture::Camera(3));
  const std::string afterHub = m_tree.AddDevice(m_rootHub, "1-3", UsbTreeFixture::Camera(5, ""));
  BuildManager();
  EXPECT_EQ(KernelNames(), std::vector<std::string>{"1-1"});
  EXPECT_TRUE(m_manager->UsbControlers()[0]->m_pRootHub->m_ChildHubs.empty());
  EXPECT_EQ(m_tree.Read(afterHub, "authorized"), UsbTreeFixture::kUntouched);
}

TEST_F(UsbTreeCheck, ControllersAreWalkedInBusOrderAndOnly32DevicesAreKept) {
  // Bus 10 sorts after bus 2. Bus 2 has 33 hubs with one camera each and
  // its own camera on the last port: the 33rd hub is not walked, and of the
  // 33 cameras left the first 32 in tree order are kept.
  const std::string bus10 = m_tree.AddController("0000:00:1a.0", 10, 1);
  m_tree.AddDevice(bus10, "10-1", UsbTreeFixture::Camera(2));
  const std::string bus2 = m_tree.AddController("0000:00:14.0", 2, 34);
  for (int port = 1; port <= 33; ++port) {
    const std::string name = "2-" + std::to_string(port);
    const std::string hub = m_tree.AddDevice(bus2, name, UsbTreeFixture::Hub(port + 1, 1));
    m_tree.AddDevice(hub, name + ".1", UsbTreeFixture::Camera(port + 40));
  }
  m_tree.AddDevice(bus2, "2-34", UsbTreeFixture::Camera(90));
  BuildManager();

  ASSERT_EQ(m_manager->UsbControlers().size(), 2u);
  EXPECT_EQ(m_manager->UsbControlers()[0]->m_pRootHub->m_ChildHubs.size(), 32u);
  const std::vector<std::string> names = KernelNames();
  ASSERT_EQ(names.size(), 32u);
  EXPECT_EQ(names[0], "2-34");
  EXPECT_EQ(names[1], "2-1.1");
  EXPECT_EQ(names[31], "2-31.1");
  EXPECT_NE(LogText().find("m_nDeviceNumUsb=32 nErrorCount=0"), std::string::npos);
}

TEST(UsbDeviceRestart, AnswersFalseForADeviceThatIsNotThere) {
  int error = 0;
  EXPECT_FALSE(CDeviceManager::RestartDevice(zvc_test::TemporaryRoot() + "/zvc-no-such-usb-device", true, &error));
  EXPECT_EQ(error, -1);
}

}  // namespace
