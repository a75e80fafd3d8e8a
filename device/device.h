// The object of one camera. This first slice opens the camera's driver path,
// takes or observes its ownership, identifies it and keeps its log; the
// capability model, FPGA shadow, sensor and pipeline defaults join the
// construction as they are built.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>

#include "api/log.h"
#include "platform/driver_file.h"
#include "platform/ownership_lock.h"
#include "platform/sync.h"

namespace zvc {

class CDeviceManager;

constexpr int kMissingDeviceType = 85;

class CDevice {
 public:
  CDevice(CDeviceManager* manager, int slotIndex, bool* success);
  virtual ~CDevice();
  CDevice(const CDevice&) = delete;
  CDevice& operator=(const CDevice&) = delete;

  // Opens the first driver path no other device object of the manager uses
  // and takes its ownership when no other process holds it. 1, or -8.
  int Open();
  void Close();
  bool IsOpen() const { return m_hDevice != platform::kInvalidDriverHandle; }
  bool OwnsCamera() const { return m_pOwnership != nullptr; }

  // Switches the camera log on or off (a log is never replaced). 1 or -8.
  int ZVCLOG_Init(bool enable, const char* folder);
  // Writes one line to the camera log, when there is one.
  void LogPrint(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

  // One vendor request through the driver. 1, -8 when the driver refuses
  // it, -17 when the device is closed.
  int VendorCmd(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                uint8_t* data);
  int UsbdCmd_GetDeviceDescriptor(uint8_t descriptor[18]);
  // Device type, serial and firmware version as the camera reports them.
  int VendorCmd_GetDeviceInformation(int* deviceType, uint32_t* serial, uint16_t* firmwareVersion);

  // Identity as the camera reports it now; a missing device answers type
  // 85, serial 0 and firmware 0 with success.
  int DeviceGetInformation(int* deviceType, int* serial, uint16_t* firmwareVersion);

  // 3D acquisition set-up; cameras without it answer -3.
  int Init3D();

  // Identity.
  bool m_bMissingDevice = false;
  int m_nDeviceIndex;                 // the manager's slot index
  int m_nCamDeviceIndex = -1;         // driver path number, -1 when closed
  int m_nDeviceType = kMissingDeviceType;
  uint32_t m_nSerial = 0;
  uint16_t m_wFirmwareVersion = 0;
  uint8_t m_byFirmwareMajor = 0;
  uint8_t m_byFirmwareMinor = 0;
  uint16_t m_wFpgaVersion = 0;
  uint8_t m_byFpgaMajor = 0;
  uint8_t m_byFpgaMinor = 0;
  bool m_b3DInited = false;

 private:
  void BecomeMissingDevice(const char* reason);

  CDeviceManager* m_pDeviceManager;
  platform::DriverHandle m_hDevice = platform::kInvalidDriverHandle;
  std::unique_ptr<platform::OwnershipLock> m_pOwnership;
  std::shared_ptr<CLog> m_pLog;  // swapped atomically: ZVC_LogSet may replace it while other threads log
};

}  // namespace zvc
