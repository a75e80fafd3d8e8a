/*
 * Builds the record of one USB host controller from the kernel's device tree in sysfs, and then
 * the record of its root hub. Open follows the bus's root-hub entry in the devices folder and
 * takes the parent folder of the link target as the controller. It then fills the controller's
 * fields from files in that folder. BuildRootHub uses the paths and bus number Open stored, so
 * Open must run first; it then starts the hub's walk of the bus.
 */
#include "manager/usb_controler.h"

#include "platform/sysfs.h"

namespace zvc {

namespace {

// The controller's PCI vendor and device ids, kept only when its whole PCI
// identity (ids, subsystem ids, revision) reads.
void ReadPciIds(const std::string& devnode, uint32_t* vendorId, uint32_t* deviceId) {
  // All five values must read. If any read fails, both out values stay as the caller set them.
  unsigned long vendor = 0, device = 0, subsystemVendor = 0, subsystemDevice = 0, revision = 0;
  if (platform::SysfsReadNumber(devnode, "vendor", 16, &vendor) &&
      platform::SysfsReadNumber(devnode, "device", 16, &device) &&
      platform::SysfsReadNumber(devnode, "subsystem_vendor", 16, &subsystemVendor) &&
      platform::SysfsReadNumber(devnode, "subsystem_device", 16, &subsystemDevice) &&
      platform::SysfsReadNumber(devnode, "revision", 16, &revision)) {
    *vendorId = static_cast<uint32_t>(vendor);
    *deviceId = static_cast<uint32_t>(device);
  }
}

}  // namespace

std::unique_ptr<CUsbControler> CUsbControler::Open(const std::string& devicesFolder, const std::string& rootHubEntry) {
  std::string rootHub;
  if (!platform::SysfsResolve(devicesFolder + "/" + rootHubEntry, &rootHub)) return nullptr;
  const size_t slash = rootHub.find_last_of('/');
  // With no slash, or only the leading one, there is no parent folder to take as the controller.
  if (slash == std::string::npos || slash == 0) return nullptr;
  auto controler = std::make_unique<CUsbControler>();
  controler->m_strDevnode = rootHub.substr(0, slash);
  std::vector<std::string> entries;
  // The listing only tests that the controller folder can be read; its entries are not used.
  if (!platform::SysfsList(controler->m_strDevnode, &entries)) return nullptr;

  controler->m_strInterfacePath = controler->m_strDevnode;
  controler->m_strRootHubDevnode = rootHub;
  // For the entry usb2 this gives 2, and the hub walk later gets the prefix 2-.
  controler->m_strBusNumber = rootHubEntry.substr(3);  // "usb<bus>"
  if (!platform::SysfsLinkName(controler->m_strDevnode, "driver", &controler->m_strDriverKeyName)) {
    controler->m_strDriverKeyName.clear();
  }
  ReadPciIds(controler->m_strDevnode, &controler->m_nPciVendorId, &controler->m_nPciDeviceId);
  // The kernel names the controller in its root hub's product string.
  if (!platform::SysfsRead(rootHub, "product", &controler->m_strDescription)) controler->m_strDescription.clear();
  return controler;
}

void CUsbControler::BuildRootHub() {
  // Reset first, so a folder that cannot be listed leaves no hub from an earlier build.
  m_pRootHub.reset();
  std::vector<std::string> entries;
  if (!platform::SysfsList(m_strInterfacePath, &entries)) return;
  auto hub = std::make_unique<CUsbHub>();
  hub->m_strDevnode = m_strRootHubDevnode;
  std::string name;
  if (platform::SysfsReadUevent(m_strRootHubDevnode, "DEVNAME", &name)) {
    hub->m_strName = name;
    hub->m_strPath = "/dev/" + name;
    hub->m_strDescription = "USB Root Hub";
    hub->Walk(m_strBusNumber + "-");
  } else {
    // A hub without DEVNAME is still stored, but it is flagged and its bus is not walked.
    hub->m_bError = true;
  }
  m_pRootHub = std::move(hub);
}

}  // namespace zvc
