#include "device/device.h"

#include <cstdio>

#include "api/library_state.h"
#include "device/driver_paths.h"
#include "manager/device_manager.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace zvc {

namespace {
constexpr uint16_t kUnprogrammedVendorId = 0x04B4;
constexpr uint16_t kUnprogrammedProductId = 0x8613;
}  // namespace

CDevice::CDevice(CDeviceManager* manager, int slotIndex, bool* success)
    : m_nDeviceIndex(slotIndex), m_pDeviceManager(manager) {
  if (success != nullptr) *success = false;
  if (Open() != 1) {
    ZVCLOG_Print(UserCallLog(), 8, "CDevice:: --- %s Open device failed! ", "CDevice::CDevice");
    return;
  }
  if (success != nullptr) *success = true;

  uint8_t descriptor[18] = {};
  if (UsbdCmd_GetDeviceDescriptor(descriptor) != 1) {
    BecomeMissingDevice(
        " ===== ERROR:  CDevice::CDevice UsbdCmd_GetDeviceDesriptor failed\xEF\xBC\x8C this device is a missing device!");
  } else if ((descriptor[8] | descriptor[9] << 8) == kUnprogrammedVendorId &&
             (descriptor[10] | descriptor[11] << 8) == kUnprogrammedProductId) {
    BecomeMissingDevice(
        " ===== ERROR:  CDevice::CDevice pid&vid is 0x8613/0x04b4\xEF\xBC\x8C this device is a missing device!");
  } else {
    m_bMissingDevice = false;
    int type = kMissingDeviceType;
    if (VendorCmd_GetDeviceInformation(&type, &m_nSerial, &m_wFirmwareVersion) != 1) {
      BecomeMissingDevice(
          " ===== ERROR:  CDevice::CDevice GetDeviceInformation failed\xEF\xBC\x8C this device is a missing device!");
    } else {
      m_nDeviceType = type;
      m_byFirmwareMajor = static_cast<uint8_t>(m_wFirmwareVersion >> 8);
      m_byFirmwareMinor = static_cast<uint8_t>(m_wFirmwareVersion & 0xFF);
      const std::string folder = LogFolder();
      ZVCLOG_Init(Library().bLogEnable, folder.c_str());
      // Capability presets, FPGA shadow, sensor and pipeline defaults,
      // resets and the stored parameter block follow here as they are built.
    }
  }
  if (success != nullptr) *success = true;
  LogPrint(8, "CDevice:: -- CDevice()");
}

CDevice::~CDevice() {
  LogPrint(8, "CDevice:: ++ ~CDevice()");
  Close();
  std::atomic_store(&m_pLog, std::shared_ptr<CLog>());
}

void CDevice::BecomeMissingDevice(const char* reason) {
  m_bMissingDevice = true;
  m_nDeviceType = kMissingDeviceType;
  m_nSerial = 0;
  m_wFirmwareVersion = 0;
  m_byFirmwareMajor = m_byFirmwareMinor = 0;
  const std::string folder = LogFolder();
  ZVCLOG_Init(Library().bLogEnable, folder.c_str());
  // The handle closes; ownership and the path number stay as the open left them.
  if (m_hDevice != platform::kInvalidDriverHandle) platform::DriverCloseHandle(m_hDevice);
  m_hDevice = platform::kInvalidDriverHandle;
  LogPrint(9, "%s", reason);
}

int CDevice::Open() {
  for (int i = 0; i < kMaxDevices; ++i) {
    const std::string path = DriverPath(i);
    if (m_pDeviceManager != nullptr && m_pDeviceManager->IsDevicePathUsed(path.c_str())) continue;
    const platform::DriverHandle handle =
        platform::DriverCreateFile(path.c_str(), platform::kGenericRead | platform::kGenericWrite,
                                   platform::kShareRead | platform::kShareWrite);
    if (handle == platform::kInvalidDriverHandle) continue;
    m_hDevice = handle;
    m_nCamDeviceIndex = i;
    char name[32];
    std::snprintf(name, sizeof name, "ZVCAPI::qvCamera%d", i);
    bool ownedElsewhere = false;
    m_pOwnership = platform::OwnershipLock::Acquire(name, &ownedElsewhere);
    return 1;
  }
  return -8;
}

void CDevice::Close() {
  if (m_hDevice != platform::kInvalidDriverHandle) platform::DriverCloseHandle(m_hDevice);
  m_hDevice = platform::kInvalidDriverHandle;
  m_pOwnership.reset();
  m_nCamDeviceIndex = -1;
}

int CDevice::ZVCLOG_Init(bool enable, const char* folder) {
  if (!enable) {
    std::atomic_store(&m_pLog, std::shared_ptr<CLog>());
    return 1;
  }
  if (std::atomic_load(&m_pLog)) return 1;
  const platform::LocalTime t = platform::GetLocalTime();
  char name[96];
  std::snprintf(name, sizeof name, "ZVCLOG_%d_%u_0x%04x_%02d%02d%02d%02d%02d%04d.log", m_nDeviceType, m_nSerial,
                m_wFirmwareVersion, t.month, t.day, t.hour, t.minute, t.second, t.milliseconds);
  const bool callerFolder = folder != nullptr && *folder != '\0';
  // Copied before use: the caller may pass the shared log folder itself.
  const std::string dir = callerFolder ? std::string(folder) : DefaultLogFolder();
  bool folderFailed = false;
  std::unique_ptr<CLog> log;
  if (dir.size() <= platform::kMaxPath) log = CreateLogInFolder(dir, name, &folderFailed);
  else folderFailed = true;
  if (callerFolder) {
    ZVCDBG_Output(false, 11, folderFailed ? "ZVCAPI::Create Log Folder = %s Fail!" : "ZVCAPI::Create Log Folder = %s Success",
                  dir.c_str());
  }
  if (!log) return -8;
  SetLogFolder(dir);
  ZVCDBG_Output(false, 11, "ZVCAPI::ZVCLOG_Init = %s Success", log->Path().c_str());
  std::atomic_store(&m_pLog, std::shared_ptr<CLog>(std::move(log)));
  return 1;
}

void CDevice::LogPrint(int level, const char* format, ...) {
  const std::shared_ptr<CLog> log = std::atomic_load(&m_pLog);
  if (!LogWants(log.get(), level)) return;
  va_list args;
  va_start(args, format);
  ZVCLOG_VPrint(log.get(), level, format, args);
  va_end(args);
}

int CDevice::Init3D() { return -3; }

}  // namespace zvc
