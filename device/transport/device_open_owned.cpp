// Opening a camera as the 32-bit library does: a device object takes only a
// camera that no process owns yet, so it always owns the camera it has.
#include "ZVCApi.h"
#include "device/device.h"
#include "device/transport/driver_paths.h"
#include "device/transport/vendor_cmd_pro.h"
#include "manager/device_manager.h"

namespace zvc {

namespace {
platform::DriverHandle OpenUnshared(const std::string& path) {
  return platform::DriverCreateFile(path.c_str(), platform::kGenericRead | platform::kGenericWrite, 0);
}
}  // namespace

bool CDevice::IsOwnIdentity(const CameraIdentity& seen) const {
  return seen.type == m_nDeviceType && seen.serial == m_nSerial && seen.firmware == m_wFirmwareVersion;
}

bool CDevice::OpensExclusively() const {
  return (m_pDeviceManager != nullptr ? m_pDeviceManager->Profile() : kBuild).exclusiveOpen;
}

int CDevice::OpenOwnedPath() {
  for (int i = 0; i < kMaxDevices; ++i) {
    // An open without sharing fails on a path this process holds, where the
    // driver enforces sharing; ours need not, so the claim tests it here.
    if (!ClaimPath(i)) continue;
    const platform::DriverHandle handle = OpenUnshared(DriverPath(i));
    if (handle == platform::kInvalidDriverHandle) {
      ReleasePath();
      continue;
    }
    SettleOwnership(i);
    if (!OwnsCamera()) {  // owned elsewhere: not ours to open
      platform::DriverCloseHandle(handle);
      ReleasePath();
      continue;
    }
    m_hDevice = handle;
    ZVCLOG_Print(UserCallLog(), 8, "CDevice::Open() this=%p, path=%s, m_nCamDeviceIndex=%d ", static_cast<void*>(this),
                 DriverPath(i).c_str(), i);
    return RET_SUCCESS;
  }
  ZVCLOG_Print(UserCallLog(), 8, "--- CDevice::Open() --- failed");
  return RET_FAIL;
}

int CDevice::OpenLostDeviceOwned() {
  CLog* log = UserCallLog();
  // A recovery searches with its path still claimed, as above.
  for (int i = 0; i < kMaxDevices; ++i) {
    if (PathHeldByAnotherDevice(i)) continue;
    const platform::DriverHandle handle = OpenUnshared(DriverPath(i));
    if (handle == platform::kInvalidDriverHandle) continue;
    SettleOwnership(i);
    if (!OwnsCamera()) {
      platform::DriverCloseHandle(handle);
      continue;
    }
    CameraIdentity seen;
    const int ret = VendorCmd_GetDeviceInformationPro(handle, &seen);
    if (ret == RET_SUCCESS && IsOwnIdentity(seen) && ClaimPath(i)) {
      m_hDevice = handle;
      ZVCLOG_Print(log, 8,
                   "ZVCAPI::**Find Lost Device Success. ( DeviceType = 0x%x, Serials = %d, FirmwareVersion = 0x%x",
                   seen.type, seen.serial, seen.firmware);
      return RET_SUCCESS;
    }
    ZVCLOG_Print(log, 8, "ZVCAPI::**Dismatch Lost Device! ( DeviceType = 0x%x, Serials = %d, FirmwareVersion = 0x%x",
                 seen.type, seen.serial, seen.firmware);
    ReleaseOwnership();
    platform::DriverCloseHandle(handle);
  }
  ReleasePath();
  return RET_FAIL;
}

}  // namespace zvc
