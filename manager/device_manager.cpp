/*
 * Routes each per-camera call from an export to the device object of its slot, building that
 * object on first use, and keeps the process-wide table of which device holds each driver path.
 * The constructor runs the USB tree check and then counts the driver paths that open. That count
 * is fixed for the manager's life and bounds every forwarder through GetDeviceIfValid, while
 * GetDevice and PeekDevice accept any of the 32 slots. Slots are atomic pointers that are filled
 * under m_slotLock and emptied only by the destructor; path claims live under a separate lock.
 * Forwarders answer -5 for a slot they cannot reach and otherwise pass the device's own answer
 * back.
 */
#include "manager/device_manager.h"

#include <strings.h>

#include <new>

#include "support/library_state.h"
#include "support/log.h"
#include "device/device.h"
#include "device/transport/driver_paths.h"
#include "platform/driver_file.h"
#include "platform/win_types.h"
#include "support/call_gate.h"

namespace zvc {

CDeviceManager::CDeviceManager(bool* success, const BuildProfile& profile) : m_profile(profile) {
  if (success != nullptr) *success = false;
  // The check runs before the count, so cameras it restarts can be included in the count.
  CheckingDevice();
  // Every index 0..31 is probed and gaps do not stop the count. With paths 0 and 2 open and path 1
  // missing, the result is 2, and GetDeviceIfValid then accepts indexes 0 and 1.
  m_nDeviceNum = GetDeviceNumOnUsbBus();
  // Without this, each slot is built by the first call that needs it.
  if (m_profile.buildsDevicesAtInit) {
    // The result of GetDevice is ignored here: a slot that fails to build stays empty and is tried
    // again on first use.
    for (int i = 0; i < m_nDeviceNum; ++i) GetDevice(i);
  }
  // Set to true whatever the count or the slot builds gave.
  if (success != nullptr) *success = true;
}

CDeviceManager::~CDeviceManager() {
  // exchange leaves each slot null before its object is deleted; an empty slot deletes null, which
  // does nothing.
  for (auto& slot : m_pDevice) delete slot.exchange(nullptr);
  m_nDeviceNum = 0;
}

int CDeviceManager::GetDeviceNumOnUsbBus() {
  int count = 0;
  for (int i = 0; i < kMaxDevices; ++i) {
    const std::string path = DriverPath(i);
    const platform::DriverHandle handle =
        platform::DriverCreateFile(path.c_str(), platform::kGenericRead | platform::kGenericWrite,
                                   m_profile.countOpensShared ? platform::kShareWrite : 0);
    if (handle != platform::kInvalidDriverHandle) {
      ++count;
      // The handle only proves that the path opens, so it is closed at once and the probe keeps
      // nothing open.
      platform::DriverCloseHandle(handle);
      continue;
    }
    const uint32_t error = platform::GetLastError();
    // A missing path is never logged; any other open error is logged only when the profile asks
    // for it.
    if (error != platform::kErrorFileNotFound && m_profile.logsFailedCountOpens) {
      ZVCLOG_Print(UserCallLog(), 8, "ZVCAPI:: ** %s() open failed: %s 0x%08X", "CDeviceManager::GetDeviceNumOnUsbBus",
                   path.c_str(), error);
    }
  }
  return count;
}

CDevice* CDeviceManager::GetDevice(int index) {
  // The bound is all 32 slots, not the counted number; GetDeviceIfValid applies the count.
  if (index < 0 || index >= kMaxDevices) return nullptr;
  // This fast path takes no lock. A filled slot is not replaced before the destructor, so a
  // non-null load can be returned as it is.
  if (CDevice* device = m_pDevice[index].load()) return device;
  // A library thread builds none (the export frame answers -6 there).
  if (!MayWaitFor(CallWait::kCameraBuild)) return nullptr;
  std::lock_guard<platform::Mutex> lock(m_slotLock);
  // The slot is loaded again under the lock because another thread may have built it while this
  // one waited; building it twice would give two objects for one camera.
  if (CDevice* device = m_pDevice[index].load()) return device;
  bool built = false;
  // With nothrow, a failed allocation gives null and takes the failure branch instead of throwing.
  // The object counts only when its constructor also reports success through built.
  CDevice* device = new (std::nothrow) CDevice(this, index, &built);
  if (device != nullptr && built) {
    // Stored while m_slotLock is still held, so the unlocked load at the top sees either null or
    // the finished object.
    m_pDevice[index] = device;
    return device;
  }
  if (m_profile.logsFailedSlotBuild) {
    ZVCLOG_Print(UserCallLog(), 8, "CDeviceManager:: +++ %s create device failed! ", "CDeviceManager::GetDevice");
  }
  // Deletes the partly built object, or null after a failed allocation. The slot stays empty, so
  // the next call tries again.
  delete device;
  return nullptr;
}

CDevice* CDeviceManager::GetDeviceIfValid(int index) {
  // Bounded by the count taken at construction: a camera that appears later is not reachable
  // through the forwarders.
  if (index < 0 || index >= m_nDeviceNum) return nullptr;
  return GetDevice(index);
}

bool CDeviceManager::IsDevicePathUsed(const char* path, const CDevice* asking) {
  if (path == nullptr) return false;
  std::lock_guard<platform::Mutex> lock(m_mtxPaths);
  for (int i = 0; i < kMaxDevices; ++i) {
    const CDevice* holder = m_pathHolder[i];
    // Each held index's path is compared with the given path, ignoring case. The asking device's
    // own claim is skipped, so it can test a path it already holds.
    if (holder != nullptr && holder != asking && strcasecmp(DriverPath(i).c_str(), path) == 0) return true;
  }
  return false;
}

bool CDeviceManager::ClaimPath(int path, const CDevice* device, std::atomic<int>& pathNumber) {
  if (path < 0 || path >= kMaxDevices || device == nullptr) return false;
  std::lock_guard<platform::Mutex> lock(m_mtxPaths);
  // A device that claims a path it already holds passes this test and succeeds again.
  if (m_pathHolder[path] != nullptr && m_pathHolder[path] != device) return false;
  // Clears every earlier claim of this device, so it holds at most one path. For example, a device
  // on path 3 that claims path 5 leaves slot 3 empty, holds slot 5 and gets pathNumber 5.
  for (const CDevice*& holder : m_pathHolder) {
    if (holder == device) holder = nullptr;
  }
  m_pathHolder[path] = device;
  // Written under m_mtxPaths, so the device's number and the table change as one step for any
  // other path call.
  pathNumber = path;
  return true;
}

void CDeviceManager::ReleasePath(const CDevice* device, std::atomic<int>& pathNumber) {
  std::lock_guard<platform::Mutex> lock(m_mtxPaths);
  for (const CDevice*& holder : m_pathHolder) {
    if (holder == device) holder = nullptr;
  }
  // Set to -1 even when the device held no path.
  pathNumber = -1;
}

int CDeviceManager::Init3DCameras() {
  constexpr const char* kName = "CDeviceManager::Init3DCameras";
  CLog* log = UserCallLog();
  ZVCLOG_Print(log, 8, "CDeviceManager:: +++ %s m_nDeviceNum = %d", kName, m_nDeviceNum);
  // -8 remains only when no slot up to the count yields a device.
  int nRet = -8;
  for (int i = 0; i < m_nDeviceNum; ++i) {
    CDevice* device = GetDevice(i);
    if (device == nullptr) continue;
    ZVCLOG_Print(log, 8, "CDeviceManager:: *** %s init 3d device %d", kName, i);
    // Each result overwrites the previous one, so the answer is that of the last device tried.
    // With two devices, results 1 then -3 answer -3, and results -3 then 1 answer 1.
    nRet = device->Init3D();
    if (nRet != 1) ZVCLOG_Print(log, 8, "CDeviceManager:: *** %s init 3d of device %d failed nRet=%d", kName, i, nRet);
  }
  ZVCLOG_Print(log, 8, "CDeviceManager:: --- %s nRet=%d", kName, nRet);
  return nRet;
}

CDevice* CDeviceManager::InformationDevice(const char* forwarder, int index) {
  // Where the manager logs no failed build, these forwarders report it.
  const bool traces = !m_profile.logsFailedSlotBuild;
  if (traces) ZVCLOG_Print(UserCallLog(), 10, "ZVCAPI::++%s(%d)", forwarder, index);
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr && traces) ZVCLOG_Print(UserCallLog(), 10, "ZVCAPI::--%s OpenDevice Fail!", forwarder);
  return device;
}

int CDeviceManager::MDeviceGetInformation(int index, int* deviceType, int* serial, uint16_t* firmware) {
  CDevice* device = InformationDevice("MDeviceGetInformation", index);
  // -5 covers both an index outside the count and a slot that could not be built.
  if (device == nullptr) return -5;
  return device->DeviceGetInformation(deviceType, serial, firmware);
}

int CDeviceManager::MDeviceGetInformationEx(int index, int* deviceType, int* serial, uint16_t* firmware,
                                            uint16_t* fpga) {
  CDevice* device = InformationDevice("MDeviceGetInformationEx", index);
  if (device == nullptr) return -5;
  return device->GetDeviceInformationEx(deviceType, serial, firmware, fpga);
}

int CDeviceManager::MDeviceClose(int index) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return -5;
  // DeviceClose's outcome is not examined; the answer is 1 whenever the slot has a device.
  device->DeviceClose();
  return 1;
}

int CDeviceManager::MDeviceGetStatus(int index, int* status) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return -5;
  // A null status is allowed and still answers 1; the value 1 means the device object owns its
  // camera.
  if (status != nullptr) *status = device->OwnsCamera() ? 1 : 0;
  return 1;
}

// ---- parameters and exposure

int CDeviceManager::MSetParam(int index, int param, int value) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return -5;
  return device->SetParam(param, value);
}

int CDeviceManager::MGetParam(int index, int param, int* value) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return -5;
  // The index is tested first, so a bad index with a null value answers -5, not -1.
  if (value == nullptr) return -1;
  *value = 0;
  // Reached only after the value is zeroed, so a caller refused with -3 reads 0.
  if (param < 0 || param > 32) return -3;
  return device->GetParam(param, value);
}

int CDeviceManager::MGetParamRange(int index, int param, int* min, int* max) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return -5;
  return device->GetParamRange(param, min, max);
}

int CDeviceManager::MExposureTimeSet(int index, float ms) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return -5;
  return device->ExposureTimeSet(ms);
}

int CDeviceManager::MExposureTimeGet(int index, float* ms) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return -5;
  return device->ExposureTimeGet(ms);
}

int CDeviceManager::MGetData16Bits(int index, bool* enabled) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return -5;
  const bool supported = device->Capability().Has(CapField::bm16BitsTransfer);
  // Whenever enabled is given, it is written false without 16-bit transfer, so a -3 answer still
  // comes with a defined value.
  if (enabled != nullptr) *enabled = supported && (device->FpgaShadow().WorkingMode & fpga::k16BitTransferBit) != 0;
  return supported ? 1 : -3;
}

int CDeviceManager::MGetADCResolution(int index, int* resolution) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return -5;
  if (resolution == nullptr) return -1;
  *resolution = static_cast<int>(device->Capability().Get(CapField::bmResolution));
  return 1;
}

// ---- fields of view

int CDeviceManager::MCheckFieldOfView(int index, int colStart, int rowStart, int colSize, int rowSize, int colMode,
                                      int rowMode) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return -5;
  if (device->Acq3D().IsSetUp()) return -23;  // the 3D acquisition owns the window
  return device->CheckFieldOfView(colStart, rowStart, colSize, rowSize, colMode, rowMode);
}

int CDeviceManager::MCaptureGetDefaultFieldOfView(int index, int* colStart, int* rowStart, int* colSize, int* rowSize,
                                                  int* colMode, int* rowMode) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return -5;
  // Each out-pointer is optional. The default is the sensor's whole window from the origin, with
  // both modes 0.
  if (colStart != nullptr) *colStart = 0;
  if (rowStart != nullptr) *rowStart = 0;
  if (colSize != nullptr) *colSize = device->Sensor().Geometry().maxWidth;
  if (rowSize != nullptr) *rowSize = device->Sensor().Geometry().maxHeight;
  if (colMode != nullptr) *colMode = 0;
  if (rowMode != nullptr) *rowMode = 0;
  return 1;
}

int CDeviceManager::MCaptureSetFieldOfView(int index, int colStart, int rowStart, int colSize, int rowSize, int colMode,
                                           int rowMode) {
  // The multi-frame count the record holds.
  const CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return -5;
  // The Ex setter looks the slot up again and applies the 3D test, so this path keeps the current
  // count and otherwise behaves the same.
  return MCaptureSetFieldOfViewEx(index, colStart, rowStart, colSize, rowSize, colMode, rowMode,
                                  device->FieldsOfView()[kCaptureFov].usMultiFrameNum);
}

int CDeviceManager::MCaptureSetFieldOfViewEx(int index, int colStart, int rowStart, int colSize, int rowSize,
                                             int colMode, int rowMode, uint16_t multiFrames) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return -5;
  if (device->Acq3D().IsSetUp()) return -23;
  return device->CaptureSetFieldOfView(colStart, rowStart, colSize, rowSize, colMode, rowMode, multiFrames);
}

int CDeviceManager::MCaptureGetFieldOfView(int index, int* colStart, int* rowStart, int* colSize, int* rowSize,
                                           int* colMode, int* rowMode) {
  // Passing null for the multi-frame pointer makes the Ex getter report only the window.
  return MCaptureGetFieldOfViewEx(index, colStart, rowStart, colSize, rowSize, colMode, rowMode, nullptr);
}

int CDeviceManager::MPreviewSetFieldOfView(int index, int colStart, int rowStart, int colSize, int rowSize, int colMode,
                                           int rowMode) {
  const CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return -5;
  // Passes the preview record's current multi-frame count, so the non-Ex setter leaves that count
  // as it was.
  return MPreviewSetFieldOfViewEx(index, colStart, rowStart, colSize, rowSize, colMode, rowMode,
                                  device->FieldsOfView()[kPreviewFov].usMultiFrameNum);
}

int CDeviceManager::MPreviewSetFieldOfViewEx(int index, int colStart, int rowStart, int colSize, int rowSize,
                                             int colMode, int rowMode, uint16_t multiFrames) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return -5;
  if (device->Acq3D().IsSetUp()) return -23;
  return device->PreviewSetFieldOfView(colStart, rowStart, colSize, rowSize, colMode, rowMode, multiFrames);
}

int CDeviceManager::MPreviewGetFieldOfView(int index, int* colStart, int* rowStart, int* colSize, int* rowSize,
                                           int* colMode, int* rowMode) {
  return MPreviewGetFieldOfViewEx(index, colStart, rowStart, colSize, rowSize, colMode, rowMode, nullptr);
}

int CDeviceManager::MCaptureGetFieldOfViewEx(int index, int* colStart, int* rowStart, int* colSize, int* rowSize,
                                             int* colMode, int* rowMode, uint16_t* multiFrames) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return -5;
  // kCaptureFov selects the capture record; the preview getter below differs only in passing
  // kPreviewFov.
  return device->GetFieldOfView(kCaptureFov, colStart, rowStart, colSize, rowSize, colMode, rowMode, multiFrames);
}

int CDeviceManager::MPreviewGetFieldOfViewEx(int index, int* colStart, int* rowStart, int* colSize, int* rowSize,
                                             int* colMode, int* rowMode, uint16_t* multiFrames) {
  CDevice* device = GetDeviceIfValid(index);
  if (device == nullptr) return -5;
  return device->GetFieldOfView(kPreviewFov, colStart, rowStart, colSize, rowSize, colMode, rowMode, multiFrames);
}

namespace {

template <class Start>
int UnderRecordLock(CDeviceManager& manager, int index, Start&& start) {
  // The slot is tested before the lock is taken, so a bad index answers -5 without waiting for
  // another thread's record start.
  CDevice* device = manager.GetDeviceIfValid(index);
  if (device == nullptr) return -5;
  const RecordStartScope record(manager);
  // The lock is released only when record is destroyed after start returns, so the whole open or
  // close of the AVI file happens under it.
  return start(device->Recorder());
}

}  // namespace

int CDeviceManager::MRecordStart(int index, bool start, float fps, const char* file) {
  return UnderRecordLock(*this, index, [&](AviRecorder& r) { return r.RecordStart(start, fps, file); });
}

int CDeviceManager::MRecordStartEx(int index, bool start, float fps, const char* file, bool showDialog) {
  return UnderRecordLock(*this, index, [&](AviRecorder& r) { return r.RecordStartEx(start, fps, file, showDialog); });
}

int CDeviceManager::MRecordStartExEx(int index, bool start, float fps, int width, int height, int bitCount,
                                     const char* file, bool showDialog) {
  return UnderRecordLock(*this, index, [&](AviRecorder& r) {
    return r.RecordStartExEx(start, fps, width, height, bitCount, file, showDialog);
  });
}

void CDeviceManager::AbortPendingReads() {
  for (int i = 0; i < kMaxDevices; ++i) {
    // PeekDevice builds nothing, so this touches only objects that already exist; it visits all 32
    // slots, not only the counted ones.
    if (CDevice* device = PeekDevice(i)) device->AbortPendingReads();
  }
}
}  // namespace zvc
