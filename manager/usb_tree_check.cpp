// The USB device-tree check: walks every host controller's tree in the
// kernel's device tree, finds the camera maker's devices and restarts those
// that enumerated but were not configured (configuration value not 1) by
// de-authorizing and re-authorizing them.
#include <errno.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "support/library_state.h"
#include "support/log.h"
#include "manager/device_manager.h"
#include "platform/clock.h"
#include "platform/sysfs.h"

namespace zvc {

namespace {

constexpr const char* kCheckName = "CDeviceManager::CheckingDevice";
// The pause CheckingDevice takes after at least one flagged device was restarted, while it still
// owns the check.
constexpr uint32_t kSettleMs = 200;

// Root hub entries ("usb<bus>") of the USB devices folder, in bus order.
std::vector<std::string> RootHubEntries(const std::string& folder) {
  std::vector<std::string> names;
  // An unreadable folder yields no entries, so the scan finds no controllers.
  if (!platform::SysfsList(folder, &names)) return {};
  std::vector<std::pair<unsigned long, std::string>> buses;
  for (const std::string& name : names) {
    if (name.size() <= 3 || name.compare(0, 3, "usb") != 0) continue;
    // Only "usb" followed by one or more digits passes: "usb" alone and "usb1x" are skipped.
    if (name.find_first_not_of("0123456789", 3) != std::string::npos) continue;
    buses.emplace_back(std::strtoul(name.c_str() + 3, nullptr, 10), name);
  }
  // Pairs sort by the numeric bus first, so "usb10" comes after "usb2", which a plain name sort
  // would not give.
  std::sort(buses.begin(), buses.end());
  std::vector<std::string> entries;
  for (auto& bus : buses) entries.push_back(std::move(bus.second));
  return entries;
}

}  // namespace

void CDeviceManager::CheckingDevice() {
  // Runs only when the profile enables the tree check and the library's auto-check flag is set.
  if (!m_profile.usbTreeCheck || !Library().bAutoCheckDevice) return;
  CLog* log = UserCallLog();
  ZVCLOG_Print(log, 3, "ZVCAPI::++%s()", kCheckName);
  UsbTreeCheckScope checking(*this);
  // When the scope does not own the check, another check is taken to be running; this one logs and
  // leaves both lists untouched.
  if (!checking.Owns()) {
    ZVCLOG_Print(log, 3, "ZVCAPI::--%s() Is checking by other", kCheckName);
    return;
  }
  ScanHostControllers();
  const int errorCount = RestartFlaggedDevices();
  if (errorCount > 0) platform::SleepMs(kSettleMs);
  const int deviceCount = static_cast<int>(m_pUsbDevice.size());
  checking.Release();
  ZVCLOG_Print(log, 3, "ZVCAPI::--%s() m_nDeviceNumUsb=%d nErrorCount=%d", kCheckName, deviceCount, errorCount);
}

int CDeviceManager::ScanHostControllers() {
  // The device list is cleared first because it holds raw pointers into hubs that the controllers
  // own.
  m_pUsbDevice.clear();
  m_pUsbControler.clear();
  const std::string folder = platform::UsbDevicesFolder();
  for (const std::string& entry : RootHubEntries(folder)) {
    // At most kMaxDevices controllers are kept; later buses are ignored.
    if (m_pUsbControler.size() >= kMaxDevices) break;
    std::unique_ptr<CUsbControler> controler = CUsbControler::Open(folder, entry);
    if (!controler) continue;
    controler->BuildRootHub();
    m_pUsbControler.push_back(std::move(controler));
  }
  // Devices are gathered controller by controller in bus order, each hub's own devices before its
  // child hubs' subtrees.
  std::vector<CUsbDevice*> devices;
  for (const auto& controler : m_pUsbControler) {
    if (controler->m_pRootHub) controler->m_pRootHub->CollectDevices(&devices);
  }
  // Past kMaxDevices, the devices that come last in that order are dropped.
  if (devices.size() > static_cast<size_t>(kMaxDevices)) devices.resize(kMaxDevices);
  m_pUsbDevice = std::move(devices);
  return static_cast<int>(m_pUsbDevice.size());
}

// Answers how many devices were flagged, whether or not their restart worked.
int CDeviceManager::RestartFlaggedDevices() {
  int flagged = 0;
  for (const CUsbDevice* device : m_pUsbDevice) {
    if (!device->m_bError) continue;
    ++flagged;
    int error = 0;
    // De-authorize first and re-authorize only if that write worked; a failed first step leaves
    // the device de-authorized state unchanged and its error is logged.
    bool restarted = RestartDevice(device->m_strDevnode, false, &error);
    if (restarted) restarted = RestartDevice(device->m_strDevnode, true, &error);
    // Writing "authorized" needs the right to; say why a camera stays as it was.
    if (!restarted) {
      ZVCLOG_Print(UserCallLog(), 8, "ZVCAPI:: ** %s() restart failed: %s %s", kCheckName, device->m_strDevnode.c_str(),
                   error > 0 ? std::strerror(error) : "no such device");
    }
  }
  return flagged;
}

bool CDeviceManager::RestartDevice(const std::string& devnode, bool enable, int* lastError) {
  // -1 stands for a missing "authorized" attribute, which the log shows as "no such device"; a
  // write's outcome replaces it with 0 or errno.
  if (lastError != nullptr) *lastError = -1;
  if (!platform::SysfsExists(devnode, "authorized")) return false;
  const bool done = platform::SysfsWrite(devnode, "authorized", enable ? "1" : "0");
  if (lastError != nullptr) *lastError = done ? 0 : errno;
  return done;
}

}  // namespace zvc
