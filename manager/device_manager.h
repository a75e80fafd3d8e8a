// The one table of cameras of the process: counts the cameras the driver
// offers, builds one device object per camera index and routes per-camera
// exports to it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "manager/usb_controler.h"
#include "pipeline/corrections/colour_correction.h"
#include "platform/sync/sync.h"
#include "support/build_profile.h"

namespace zvc {

class CDevice;

constexpr int kMaxDevices = 32;

class CDeviceManager {
 public:
  // The profile says how the manager counts and builds (the 32-bit debug
  // library's manager differs); it must outlive the manager.
  explicit CDeviceManager(bool* success, const BuildProfile& profile = kBuild);
  virtual ~CDeviceManager();
  CDeviceManager(const CDeviceManager&) = delete;
  CDeviceManager& operator=(const CDeviceManager&) = delete;

  // How many of the 32 driver paths can be opened now.
  int GetDeviceNumOnUsbBus();
  // The device object of a slot (0..31), built on first use; null when its
  // construction fails (tried again on the next call), and for an empty
  // slot on a thread that builds none (a library thread:
  // CallWait::kCameraBuild).
  CDevice* GetDevice(int index);
  // The device object of a slot if it exists; builds nothing.
  CDevice* PeekDevice(int index) const {
    return (index >= 0 && index < kMaxDevices) ? m_pDevice[index].load() : nullptr;
  }
  // GetDevice after the export frame's index test: null for an index
  // outside 0..count-1.
  CDevice* GetDeviceIfValid(int index);
  // True when a device object of this manager (other than `asking`) uses
  // the driver path.
  bool IsDevicePathUsed(const char* path, const CDevice* asking = nullptr);
  // The driver paths (0..31) the device objects hold, one holder each. A
  // device claims a path with the test that no other holds it as one step
  // (false when another does; a claim moves the device's earlier one), and
  // gives it up; both set its path number (`pathNumber`, the device's)
  // under the same lock.
  bool ClaimPath(int path, const CDevice* device, std::atomic<int>& pathNumber);
  void ReleasePath(const CDevice* device, std::atomic<int>& pathNumber);
  // 3D set-up of every camera; -8 when none was set up.
  int Init3DCameras();
  // The USB device-tree check (runs only when AutoCheckDevice is set):
  // restarts the cameras on the USB tree that enumerated but were not
  // configured, then gives them 200 ms. A check already running on another
  // thread makes this one return at once.
  void CheckingDevice();
  // Disables (writes 0 to "authorized") or enables a USB device given by its
  // folder in the kernel's device tree. *lastError (when asked for) gets -1
  // when the device is not there, else the system error of the write (0 on
  // success).
  static bool RestartDevice(const std::string& devnode, bool enable, int* lastError);

  // The records of the last USB device-tree check: the host controllers, and
  // the first 32 of the camera maker's devices below them in tree order.
  const std::vector<std::unique_ptr<CUsbControler>>& UsbControlers() const { return m_pUsbControler; }
  const std::vector<CUsbDevice*>& UsbDevices() const { return m_pUsbDevice; }

  int DeviceNum() const { return m_nDeviceNum; }
  const BuildProfile& Profile() const { return m_profile; }

  // For the retirement of the manager: the end of every frame read still
  // pending (later reads fail at once).
  void AbortPendingReads();

  // Forwarders that add behaviour of their own. The device information
  // forwarders test the slot themselves (the 32-bit library traces it).
  int MDeviceGetInformation(int index, int* deviceType, int* serial, uint16_t* firmware);
  int MDeviceGetInformationEx(int index, int* deviceType, int* serial, uint16_t* firmware, uint16_t* fpga);
  // Gives up ownership (stopping a preview first); 1 also when not owned.
  int MDeviceClose(int index);
  int MDeviceGetStatus(int index, int* status);
  // Parameters and exposure. MGetParam writes 0 to the value first and
  // answers -3 for an id outside 0..32 without reaching the camera.
  int MSetParam(int index, int param, int value);
  int MGetParam(int index, int param, int* value);
  int MGetParamRange(int index, int param, int* min, int* max);
  int MExposureTimeSet(int index, float ms);
  int MExposureTimeGet(int index, float* ms);
  // Bit 4 of the shadowed working mode; -3 (and false) without 16-bit transfer.
  int MGetData16Bits(int index, bool* enabled);
  // The ADC resolution field of the sensor capability word; -1 for null.
  int MGetADCResolution(int index, int* resolution);
  // Fields of view; the setters and the check answer -23 on a camera set up for 3D.
  int MCheckFieldOfView(int index, int colStart, int rowStart, int colSize, int rowSize, int colMode, int rowMode);
  int MCaptureGetDefaultFieldOfView(int index, int* colStart, int* rowStart, int* colSize, int* rowSize, int* colMode,
                                    int* rowMode);
  int MCaptureSetFieldOfView(int index, int colStart, int rowStart, int colSize, int rowSize, int colMode, int rowMode);
  int MCaptureGetFieldOfView(int index, int* colStart, int* rowStart, int* colSize, int* rowSize, int* colMode,
                             int* rowMode);
  int MPreviewSetFieldOfView(int index, int colStart, int rowStart, int colSize, int rowSize, int colMode, int rowMode);
  int MPreviewGetFieldOfView(int index, int* colStart, int* rowStart, int* colSize, int* rowSize, int* colMode,
                             int* rowMode);
  // The same with the multi-frame count.
  int MCaptureSetFieldOfViewEx(int index, int colStart, int rowStart, int colSize, int rowSize, int colMode,
                               int rowMode, uint16_t multiFrames);
  int MPreviewSetFieldOfViewEx(int index, int colStart, int rowStart, int colSize, int rowSize, int colMode,
                               int rowMode, uint16_t multiFrames);
  int MCaptureGetFieldOfViewEx(int index, int* colStart, int* rowStart, int* colSize, int* rowSize, int* colMode,
                               int* rowMode, uint16_t* multiFrames);
  int MPreviewGetFieldOfViewEx(int index, int* colStart, int* rowStart, int* colSize, int* rowSize, int* colMode,
                               int* rowMode, uint16_t* multiFrames);

  // Bayer and filter modes: -1 outside 0..23 and 0..5; a new Bayer mode
  // updates the effective mode and the preview bitmap header.
  int MBayerGetDefaultMode(int index, int* mode);
  int MBayerSetMode(int index, int mode);
  int MFilterSetMode(int index, int mode);
  // The hardware LUT switch (working-mode bit 11): -3 without the LUT (the
  // getter then reports false).
  int MLutSetEnable(int index, bool enable);
  int MLutGetEnable(int index, bool* enabled);
  // The colour-correct mode with its targets, and the callback after a
  // mean-shift measurement: -3 on a monochrome camera.
  int MColorCorrectSetCallback(int index, ColourCorrectCallback callback, void* context);
  int MColorCorrectSet(int index, int mode, int redTarget, int greenTarget, int blueTarget);
  int MColorCorrectGetEx(int index, int* mode, int* redTarget, int* greenTarget, int* blueTarget);
  // The fixed frame rate; *enabled tells whether the rate could be read.
  int MGetFixedFrameRate(int index, bool* enabled, float* fps);
  // The camera's USB state byte.
  int MGetUsbState(int index, int* state);
  // Sensor register 11 := 1 on sensors that restart a frame (-3 otherwise).
  int MFrameRestart(int index);
  // Raw access: controller registers (0xC0 read, 0xC1 write), controller
  // special-function registers, the controller's reset, and FPGA registers
  // at their read addresses. Readers answer -1 for a null out-pointer; a
  // refusal by the camera answers -8.
  int MRdFx2Sfr(int index, uint16_t reg, uint8_t* value);
  int MWrFx2Reg(int index, uint16_t reg, uint8_t value);
  int MRdFx2Reg(int index, uint16_t reg, uint8_t* value);
  int MResetFx2(int index, uint8_t reset);
  int MRdFpgaRegEx(int index, uint8_t reg, uint16_t* value);

  // AVI record starts (or stops), under the record lock: at most one AVI
  // file is being opened in the process at a time.
  int MRecordStart(int index, bool start, float fps, const char* file);
  int MRecordStartEx(int index, bool start, float fps, const char* file, bool showDialog);
  int MRecordStartExEx(int index, bool start, float fps, int width, int height, int bitCount, const char* file,
                       bool showDialog);

 private:
  friend class RecordStartScope;
  friend class UsbTreeCheckScope;
  platform::CriticalSection m_csRecord{platform::LockId::kRecordStart};
  platform::CriticalSection m_csChecking{platform::LockId::kUsbTreeCheck};

  // Rebuilds the records of the USB tree; answers the number of devices kept.
  int ScanHostControllers();
  // Restarts every flagged device; answers how many were flagged.
  int RestartFlaggedDevices();
  // The device object of a device information forwarder, with the 32-bit
  // library's trace of the call and of a slot that cannot be built.
  CDevice* InformationDevice(const char* forwarder, int index);

  const BuildProfile& m_profile;
  std::vector<std::unique_ptr<CUsbControler>> m_pUsbControler;  // at most 32
  std::vector<CUsbDevice*> m_pUsbDevice;                        // at most 32; owned by the hub records
  int m_nDeviceNum = 0;
  std::atomic<CDevice*> m_pDevice[kMaxDevices] = {};
  // Serialises the building of a slot so two threads never build one camera twice.
  platform::Mutex m_slotLock{platform::LockId::kManagerSlot};
  // Which device object holds each driver path; a device object under
  // construction holds one before it has its slot.
  platform::Mutex m_mtxPaths{platform::LockId::kDriverPaths};
  const CDevice* m_pathHolder[kMaxDevices] = {};
};

// The process's record lock, held for the scope's life: one AVI record
// start (or stop) at a time.
class RecordStartScope {
 public:
  explicit RecordStartScope(CDeviceManager& manager) : m_lock(manager.m_csRecord) {}
  RecordStartScope(const RecordStartScope&) = delete;
  RecordStartScope& operator=(const RecordStartScope&) = delete;

 private:
  platform::CriticalSectionLock m_lock;
};

// The USB tree check's lock, tried (a check that finds another under way
// does not wait for it) and held until the scope ends or Release().
class UsbTreeCheckScope {
 public:
  explicit UsbTreeCheckScope(CDeviceManager& manager) : m_lock(manager.m_csChecking, std::try_to_lock) {}
  UsbTreeCheckScope(const UsbTreeCheckScope&) = delete;
  UsbTreeCheckScope& operator=(const UsbTreeCheckScope&) = delete;

  bool Owns() const { return m_lock.owns_lock(); }
  void Release() { m_lock.unlock(); }

 private:
  std::unique_lock<platform::CriticalSection> m_lock;
};

}  // namespace zvc
