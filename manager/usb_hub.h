// A root hub or an external hub of the USB tree, with the hubs and the
// camera maker's devices on its ports.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "manager/usb_device.h"

namespace zvc {

class CUsbHub {
 public:
  static constexpr size_t kMaxChildren = 32;  // child hubs, and devices, per hub

  std::string m_strDevnode;  // the hub's folder in the kernel's device tree
  uint32_t m_nVendorId = 0;  // vendor, product and address are 0 for a root hub
  uint32_t m_nProductId = 0;
  uint32_t m_nAddress = 0;
  // A root hub's device name ("bus/usb/001/001"); an external hub's kernel name.
  std::string m_strName;
  std::string m_strDescription;  // "USB Root Hub", or the product string
  std::string m_strPath;         // the hub's device file
  int m_nPortIndex = 0;          // parent port number - 1; 0 for a root hub
  // The hub cannot be walked, or (external hub) its configuration value is not 1.
  bool m_bError = false;
  int m_nPortCount = 0;
  std::vector<std::unique_ptr<CUsbHub>> m_ChildHubs;   // in port order
  std::vector<std::unique_ptr<CUsbDevice>> m_Devices;  // in port order

  // Reads the hub's ports and walks the hubs below it. `childPrefix` is the
  // start of the kernel names of the devices on its ports ("1-" for the root
  // hub of bus 1, "1-4." for the hub on its port 4).
  void Walk(const std::string& childPrefix);

  // Appends this hub's devices, then those of each child hub's subtree,
  // in port order.
  void CollectDevices(std::vector<CUsbDevice*>* devices);
};

}  // namespace zvc
