// The one table of cameras of the process: counts the cameras the driver
// offers, builds one device object per camera index and routes per-camera
// exports to it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/sync.h"

namespace zvc {

class CDevice;

constexpr int kMaxDevices = 32;

class CDeviceManager {
 public:
  explicit CDeviceManager(bool* success);
  virtual ~CDeviceManager();
  CDeviceManager(const CDeviceManager&) = delete;
  CDeviceManager& operator=(const CDeviceManager&) = delete;

  // How many of the 32 driver paths can be opened now.
  int GetDeviceNumOnUsbBus();
  // The device object of a slot (0..31), built on first use; null when its
  // construction fails (tried again on the next call).
  CDevice* GetDevice(int index);
  // The device object of a slot if it exists; builds nothing.
  CDevice* PeekDevice(int index) const {
    return (index >= 0 && index < kMaxDevices) ? m_pDevice[index].load() : nullptr;
  }
  // GetDevice after the export frame's index test: null for an index
  // outside 0..count-1.
  CDevice* GetDeviceIfValid(int index);
  // True when a device object of this manager uses the driver path.
  bool IsDevicePathUsed(const char* path);
  // 3D set-up of every camera; -8 when none was set up.
  int Init3DCameras();
  // The USB device-tree check (runs only when AutoCheckDevice is set).
  void CheckingDevice();

  int DeviceNum() const { return m_nDeviceNum; }

  // Forwarders that add behaviour of their own.
  int MDeviceGetInformationEx(int index, int* deviceType, int* serial, uint16_t* firmware, uint16_t* fpga);
  // Gives up ownership (stopping a preview first); 1 also when not owned.
  int MDeviceClose(int index);
  int MDeviceGetStatus(int index, int* status);

  platform::CriticalSection m_csRecord;
  platform::CriticalSection m_csChecking;

 private:
  int m_nDeviceNum = 0;
  std::atomic<CDevice*> m_pDevice[kMaxDevices] = {};
  // Serialises the building of a slot so two threads never build one camera twice.
  std::mutex m_slotLock;
};

}  // namespace zvc
