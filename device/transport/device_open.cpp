// The driver handle of a device object and the ownership of its camera
// between processes.
#include <cstdio>
#include <cstring>

#include "ZVCApi.h"
#include "platform/driver/ZVCDriver.h"
#include "device/device.h"
#include "device/transport/driver_paths.h"
#include "device/transport/vendor_cmd_pro.h"
#include "manager/device_manager.h"

namespace zvc {

namespace {

platform::DriverHandle OpenPath(const std::string& path) {
  return platform::DriverCreateFile(path.c_str(), platform::kGenericRead | platform::kGenericWrite,
                                    platform::kShareRead | platform::kShareWrite);
}

}  // namespace

bool CDevice::SettleOwnership(int path) {
  char name[32];
  std::snprintf(name, sizeof name, "ZVCAPI::qvCamera%d", path);
  bool ownedElsewhere = false;
  std::string failure;
  // Trying the lock is the atomic test-and-create: a holder elsewhere, or a
  // lock that cannot be proven ours, leaves this object an observer.
  std::lock_guard<platform::Mutex> lock(m_mtxOwnership);
  m_pOwnership = platform::OwnershipLock::Acquire(name, &ownedElsewhere, platform::DriverOwnershipScope(), &failure);
  m_bOwner = m_pOwnership != nullptr;
  if (m_pOwnership == nullptr && !ownedElsewhere) {
    ZVCLOG_Print(UserCallLog(), 9, " ===== ERROR:  CDevice::SettleOwnership() %s: %s", name, failure.c_str());
    return false;
  }
  return true;
}

bool CDevice::PathHeldByAnotherDevice(int path) const {
  return m_pDeviceManager != nullptr && m_pDeviceManager->IsDevicePathUsed(DriverPath(path).c_str(), this);
}

bool CDevice::ClaimPath(int path) {
  if (m_pDeviceManager != nullptr) return m_pDeviceManager->ClaimPath(path, this, m_nCamDeviceIndex);
  m_nCamDeviceIndex = path;
  return true;
}

void CDevice::ReleasePath() {
  if (m_pDeviceManager != nullptr) {
    m_pDeviceManager->ReleasePath(this, m_nCamDeviceIndex);
  } else {
    m_nCamDeviceIndex = -1;
  }
}

int CDevice::Open() {
  ZVCLOG_Print(UserCallLog(), 8, "+++ CDevice::Open() +++");
  const platform::CriticalSectionLock handleLife(m_csHandle);
  if (IsOpen()) {
    ZVCLOG_Print(UserCallLog(), 8, "--- CDevice::Open() --- has open success");
    return RET_SUCCESS;
  }
  if (OpensExclusively()) return OpenOwnedPath();
  for (int i = 0; i < kMaxDevices; ++i) {
    const std::string path = DriverPath(i);
    if (PathHeldByAnotherDevice(i)) continue;
    const platform::DriverHandle handle = OpenPath(path);
    if (handle == platform::kInvalidDriverHandle) continue;
    // Taken meanwhile by another device object's opening: the claim tests
    // again and takes the path as one step.
    if (!ClaimPath(i)) {
      platform::DriverCloseHandle(handle);
      continue;
    }
    m_hDevice = handle;
    ZVCLOG_Print(UserCallLog(), 8, "CDevice::Open() this=%p, path=%s, m_nCamDeviceIndex=%d ", static_cast<void*>(this),
                 path.c_str(), i);
    SettleOwnership(i);
    if (OwnsCamera()) ZVCLOG_Print(UserCallLog(), 8, "--- CDevice::Open() --- success");
    return RET_SUCCESS;
  }
  ZVCLOG_Print(UserCallLog(), 8, "--- CDevice::Open() --- failed");
  return RET_FAIL;
}

int CDevice::DeviceOpen() {
  {
    const platform::CriticalSectionLock handleLife(m_csHandle);
    if (OwnsCamera()) return RET_SUCCESS;
    if (IsOpen()) {
      // Nobody may own it, but without a mark this process cannot either.
      if (!SettleOwnership(m_nCamDeviceIndex)) return RET_FAIL;
      if (!OwnsCamera()) return RET_ILLEGALOPERATION;
    } else if (OpenLostDevice() != RET_SUCCESS) {
      return RET_FAIL;
    } else if (!OwnsCamera()) {
      return RET_ILLEGALOPERATION;
    }
  }
  Sensor_RestoreRelatedRegValue();
  VendorCmd_ResetDevice(1);
  UsbdCmd_Reset();
  if (m_bIsStreamStart) VendorCmd_StartStream();
  return RET_SUCCESS;
}

void CDevice::ReleaseOwnership() {
  std::lock_guard<platform::Mutex> lock(m_mtxOwnership);
  m_bOwner = false;
  m_pOwnership.reset();
}

int CDevice::OpenLostDevice() {
  const platform::CriticalSectionLock handleLife(m_csHandle);
  if (IsOpen()) return RET_SUCCESS;
  if (OpensExclusively()) return OpenLostDeviceOwned();
  CLog* log = UserCallLog();
  // A recovery searches with its path still claimed (no other opening takes
  // it meanwhile), which it may find the camera on again.
  for (int i = 0; i < kMaxDevices; ++i) {
    const std::string path = DriverPath(i);
    if (PathHeldByAnotherDevice(i)) continue;
    const platform::DriverHandle handle = OpenPath(path);
    if (handle == platform::kInvalidDriverHandle) continue;

    CameraIdentity seen;
    const int ret = VendorCmd_GetDeviceInformationPro(handle, &seen);
    if (ret == RET_SUCCESS && IsOwnIdentity(seen) && ClaimPath(i)) {
      m_hDevice = handle;
      SettleOwnership(i);
      if (OwnsCamera()) {
        ZVCLOG_Print(log, 8,
                     "CDevice:: >> OpenLostDevice() -> Find Lost Device Success. ( DeviceType = 0x%x, Serials = %d, "
                     "FirmwareVersion = 0x%x",
                     m_nDeviceType, m_nSerial, m_wFirmwareVersion);
      }
      return RET_SUCCESS;
    }
    platform::DriverCloseHandle(handle);
    if (ret != RET_SUCCESS && m_pDeviceManager != nullptr) m_pDeviceManager->CheckingDevice();
  }
  ReleasePath();
  return RET_FAIL;
}

int CDevice::Close(int waitMs) {
  const platform::CriticalSectionLock handleLife(m_csHandle);
  CloseHandleKeepingPath(waitMs);
  ReleasePath();
  return RET_SUCCESS;
}

void CDevice::CloseHandleKeepingPath(int waitMs) {
  const platform::CriticalSectionLock handleLife(m_csHandle);
  ReleaseOwnership();
  // Wait (bounded) for the users inside the gate; the handle is closed in
  // any case. Closing it ends every read still pending on it, so the read
  // event and record, which live as long as this object, are never freed
  // under a reader.
  const ExclusiveGate closing(m_Lock, waitMs);
  const platform::DriverHandle handle = m_hDevice.exchange(platform::kInvalidDriverHandle);
  if (handle != platform::kInvalidDriverHandle) platform::DriverCloseHandle(handle);
}

}  // namespace zvc
