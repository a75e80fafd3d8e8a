// A USB device tree laid out as the kernel shows it in sysfs, in a temporary
// folder: controllers under a devices folder, root hubs and devices nested
// below them, and the links of the USB devices folder pointing at them.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "temporary_folders.h"

class UsbTreeFixture {
 public:
  // What the "authorized" file holds before a check: a value the check
  // never writes, so any write shows.
  static constexpr const char* kUntouched = "x\n";

  struct Node {
    std::string vendor;   // "1ce6"
    std::string product;  // "0001"
    int devnum = 0;
    std::string configuration = "1";  // "" when unconfigured, as the kernel shows it
    bool hub = false;
    int ports = 0;
    std::string name = "Camera";
    bool deviceFile = true;  // a device name in "uevent"
  };

  UsbTreeFixture() {
    m_root = zvc_test::MakeTemporaryFolder("zvc-usbtree-");
    if (m_root.empty()) {
      // Nowhere to build the tree: nothing of it may land elsewhere.
      std::fprintf(stderr, "no folder under %s for the USB tree\n", zvc_test::TemporaryRoot().c_str());
      std::abort();
    }
    MakeFolder("/bus/usb/devices");
  }
  ~UsbTreeFixture() {
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }
  UsbTreeFixture(const UsbTreeFixture&) = delete;
  UsbTreeFixture& operator=(const UsbTreeFixture&) = delete;

  std::string DevicesFolder() const { return m_root + "/bus/usb/devices"; }
  std::string Root() const { return m_root; }

  // A PCI host controller with its root hub "usb<bus>"; answers the root
  // hub's folder.
  std::string AddController(const std::string& pciName, int bus, int ports) {
    const std::string controller = "/devices/pci0000:00/" + pciName;
    MakeFolder(controller);
    Write(controller, "vendor", "0x8086");
    Write(controller, "device", "0xa36d");
    Write(controller, "subsystem_vendor", "0x1028");
    Write(controller, "subsystem_device", "0x0869");
    Write(controller, "revision", "0x10");
    MakeFolder("/bus/pci/drivers/xhci_hcd");
    Link(controller + "/driver", "/bus/pci/drivers/xhci_hcd");
    const std::string usb = "usb" + std::to_string(bus);
    const std::string rootHub = controller + "/" + usb;
    MakeFolder(rootHub);
    Attributes(rootHub, Node{"1d6b", "0002", 1, "1", true, ports, "xHCI Host Controller", true}, bus, 1);
    Link("/bus/usb/devices/" + usb, rootHub);
    return rootHub;
  }

  // A device on a hub's port; `kernelName` is "1-2" or "1-1.3". Answers its folder.
  std::string AddDevice(const std::string& hubFolder, const std::string& kernelName, const Node& node) {
    const std::string folder = hubFolder + "/" + kernelName;
    MakeFolder(folder);
    Attributes(folder, node, std::atoi(kernelName.c_str()), node.devnum);
    Link("/bus/usb/devices/" + kernelName, folder);
    return folder;
  }

  static Node Camera(int devnum, const std::string& configuration = "1") {
    return Node{"1ce6", "0001", devnum, configuration, false, 0, "Camera", true};
  }
  static Node Hub(int devnum, int ports) { return Node{"05e3", "0610", devnum, "1", true, ports, "USB2.0 Hub", true}; }

  // Absolute path of a folder given relative to the fixture root.
  std::string Abs(const std::string& folder) const { return m_root + folder; }

  std::string Read(const std::string& folder, const char* attribute) const {
    std::ifstream file(Abs(folder) + "/" + attribute);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return text;
  }
  void Write(const std::string& folder, const char* attribute, const std::string& text) const {
    std::ofstream(Abs(folder) + "/" + attribute) << text << "\n";
  }
  void Remove(const std::string& folder, const char* attribute) const {
    std::remove((Abs(folder) + "/" + attribute).c_str());
  }
  void MakeFolder(const std::string& folder) const { std::filesystem::create_directories(Abs(folder)); }

 private:
  void Attributes(const std::string& folder, const Node& node, int bus, int devnum) const {
    Write(folder, "idVendor", node.vendor);
    Write(folder, "idProduct", node.product);
    Write(folder, "devnum", std::to_string(devnum));
    Write(folder, "busnum", std::to_string(bus));
    Write(folder, "bConfigurationValue", node.configuration);
    Write(folder, "bDeviceClass", node.hub ? "09" : "ef");
    Write(folder, "maxchild", std::to_string(node.ports));
    Write(folder, "product", node.name);
    std::ofstream(Abs(folder) + "/authorized") << kUntouched;
    char devname[64];
    std::snprintf(devname, sizeof devname, "DEVNAME=bus/usb/%03d/%03d", bus, devnum);
    std::ofstream(Abs(folder) + "/uevent")
        << "MAJOR=189\nMINOR=" << devnum << "\n"
        << (node.deviceFile ? std::string(devname) + "\n" : "") << "DEVTYPE=usb_device\n";
  }
  void Link(const std::string& link, const std::string& target) const {
    EXPECT_EQ(symlink(Abs(target).c_str(), Abs(link).c_str()), 0) << link;
  }

  std::string m_root;
};
