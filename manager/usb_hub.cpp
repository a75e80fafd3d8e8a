#include "manager/usb_hub.h"

#include <algorithm>

#include "platform/sysfs.h"

namespace zvc {

namespace {

constexpr unsigned long kHubClass = 0x09;
// A USB hub has at most 255 ports; a larger count is not a hub's.
constexpr unsigned long kMaxPorts = 255;

// What a port reports about the device connected to it.
struct PortConnection {
  uint32_t vendorId = 0;
  uint32_t productId = 0;
  uint32_t address = 0;
  unsigned long configuration = 0;
  bool isHub = false;
  std::string description;
};

bool ReadConnection(const std::string& devnode, PortConnection* connection) {
  unsigned long vendorId = 0, productId = 0, address = 0, deviceClass = 0;
  if (!platform::SysfsReadNumber(devnode, "idVendor", 16, &vendorId) ||
      !platform::SysfsReadNumber(devnode, "idProduct", 16, &productId) ||
      !platform::SysfsReadNumber(devnode, "devnum", 10, &address)) {
    return false;
  }
  connection->vendorId = static_cast<uint32_t>(vendorId);
  connection->productId = static_cast<uint32_t>(productId);
  connection->address = static_cast<uint32_t>(address);
  // A device that enumerated but was not configured shows no value.
  if (!platform::SysfsReadNumber(devnode, "bConfigurationValue", 10, &connection->configuration)) {
    connection->configuration = 0;
  }
  connection->isHub = platform::SysfsReadNumber(devnode, "bDeviceClass", 16, &deviceClass) && deviceClass == kHubClass;
  if (!platform::SysfsRead(devnode, "product", &connection->description)) connection->description.clear();
  return true;
}

// The fields a hub record and a device record share.
template <class Record>
void FillFromPort(Record& record, const std::string& devnode, int port, const PortConnection& connection) {
  record.m_strDevnode = devnode;
  record.m_nPortIndex = port - 1;
  record.m_bError = connection.configuration != 1;
  record.m_nVendorId = connection.vendorId;
  record.m_nProductId = connection.productId;
  record.m_nAddress = connection.address;
  record.m_strDescription = connection.description;
}

// The device file of a device, from the device name the kernel gives it.
bool DeviceFile(const std::string& devnode, std::string* path) {
  std::string name;
  if (!platform::SysfsReadUevent(devnode, "DEVNAME", &name)) return false;
  *path = "/dev/" + name;
  return true;
}

}  // namespace

void CUsbHub::Walk(const std::string& childPrefix) {
  std::vector<std::string> entries;
  if (!platform::SysfsList(m_strDevnode, &entries)) {
    m_bError = true;
    return;
  }
  unsigned long ports = 0;
  if (!platform::SysfsReadNumber(m_strDevnode, "maxchild", 10, &ports)) return;
  m_nPortCount = static_cast<int>(std::min(ports, kMaxPorts));

  for (int port = 1; port <= m_nPortCount; ++port) {
    const std::string key = childPrefix + std::to_string(port);
    if (!std::binary_search(entries.begin(), entries.end(), key)) continue;  // empty port
    std::string devnode;
    if (!platform::SysfsResolve(m_strDevnode + "/" + key, &devnode)) continue;
    PortConnection connection;
    if (!ReadConnection(devnode, &connection)) continue;

    if (connection.isHub) {
      if (m_ChildHubs.size() >= kMaxChildren) continue;
      auto hub = std::make_unique<CUsbHub>();
      FillFromPort(*hub, devnode, port, connection);
      hub->m_strName = key;
      // A hub whose name cannot be read ends the walk of this hub: its
      // remaining ports are not looked at.
      if (!DeviceFile(devnode, &hub->m_strPath)) break;
      hub->Walk(key + ".");
      m_ChildHubs.push_back(std::move(hub));
      continue;
    }

    if (m_Devices.size() >= kMaxChildren || connection.vendorId != kMakerUsbVendorId) continue;
    auto device = std::make_unique<CUsbDevice>();
    FillFromPort(*device, devnode, port, connection);
    device->m_strDriverKeyName = key;
    if (!DeviceFile(devnode, &device->m_strDevicePath)) device->m_strDevicePath.clear();
    device->m_pParentHub = this;
    m_Devices.push_back(std::move(device));
  }
}

void CUsbHub::CollectDevices(std::vector<CUsbDevice*>* devices) {
  for (const auto& device : m_Devices) devices->push_back(device.get());
  for (const auto& hub : m_ChildHubs) hub->CollectDevices(devices);
}

}  // namespace zvc
