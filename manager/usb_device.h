// One device of the camera maker on the USB tree (hubs excluded), as the
// USB device-tree check finds it.
#pragma once

#include <cstdint>
#include <string>

namespace zvc {

class CUsbHub;

// USB vendor id of the cameras (their programmed USB controller).
constexpr uint32_t kMakerUsbVendorId = 0x1CE6;

class CUsbDevice {
 public:
  // The device's folder in the kernel's device tree: its identity here.
  std::string m_strDevnode;
  uint32_t m_nVendorId = 0;
  uint32_t m_nProductId = 0;
  uint32_t m_nAddress = 0;          // device number on its bus
  std::string m_strDriverKeyName;   // kernel name, e.g. "1-1.3"
  std::string m_strDescription;     // product string
  std::string m_strDevicePath;      // device file, e.g. "/dev/bus/usb/001/005"; empty without one
  int m_nPortIndex = 0;             // parent port number - 1
  bool m_bError = false;            // its configuration value is not 1
  CUsbHub* m_pParentHub = nullptr;  // not owned
};

}  // namespace zvc
