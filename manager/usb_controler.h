// One USB host controller and its root hub.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "manager/usb_hub.h"

namespace zvc {

class CUsbControler {
 public:
  std::string m_strDevnode;     // the controller's folder in the kernel's device tree
  uint32_t m_nPciVendorId = 0;  // 0 for a controller that is not on PCI
  uint32_t m_nPciDeviceId = 0;
  std::string m_strDriverKeyName;  // the controller's driver, e.g. "xhci_hcd"
  std::string m_strDescription;
  std::string m_strInterfacePath;       // where the controller was found
  std::unique_ptr<CUsbHub> m_pRootHub;  // null when it cannot be read

  // Builds the controller of one root hub entry ("usb1") of the USB devices
  // folder. Null when its folder cannot be read.
  static std::unique_ptr<CUsbControler> Open(const std::string& devicesFolder, const std::string& rootHubEntry);

  // Reads the root hub and walks the tree below it.
  void BuildRootHub();

 private:
  std::string m_strRootHubDevnode;
  std::string m_strBusNumber;
};

}  // namespace zvc
