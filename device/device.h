// The object of one camera: its driver handle and ownership, the I/O gate,
// vendor requests, frame reads and recovery. The capability model, FPGA
// shadow, sensor and pipeline defaults join the construction as they are
// built.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "api/log.h"
#include "device/capability.h"
#include "device/fpga_shadow.h"
#include "device/io_gate.h"
#include "device/vendor_requests.h"
#include "pipeline/field_of_view.h"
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

  // ---- handle and ownership
  // Opens the first driver path no other device object of the manager uses
  // and settles ownership. 1 (also when already open), or -8.
  int Open();
  // Takes ownership: 1, -6 another process owns the camera, -8 not found.
  int DeviceOpen();
  // Gives up ownership without closing the handle.
  void ReleaseOwnership();
  // Finds this camera again (type, serial, firmware) on a free path. 1 or -8.
  int OpenLostDevice();
  // Closes the handle after waiting up to waitMs for users of the gate; it
  // also gives up ownership. Always 1.
  int Close(int waitMs);
  bool IsOpen() const { return m_hDevice.load() != platform::kInvalidDriverHandle; }
  bool OwnsCamera() const { return m_pOwnership != nullptr; }

  // Switches the camera log on or off (a log is never replaced). 1 or -8.
  int ZVCLOG_Init(bool enable, const char* folder);
  // Writes one line to the camera log, when there is one.
  void LogPrint(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

  // ---- control requests
  // One request under the gate with the ownership rule. 1, -8 refused by
  // the driver, -17 closed or not allowed to an observer, -1 bad arguments.
  int VendorCmd(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                uint8_t* data);
  int UsbdCmd_GetDeviceDesriptor(uint8_t descriptor[18]);
  int UsbdCmd_ClearFeature();
  int UsbdCmd_ResetPipe();
  int UsbdCmd_ResetDevice();
  int UsbdCmd_Reset();
  int UsbdCmd_GetDriveVersion();

  // Vendor-request wrappers: capability gate, prefilled reply, acknowledge.
  int VendorCmd_ResetDevice(uint16_t mode);
  int VendorCmd_ReconnectDevice();
  int VendorCmd_SendPktEnd();
  int VendorCmd_TriggerOneFrame();
  int VendorCmd_GetDeviceInformation(int* deviceType, int* serial, uint16_t* firmwareVersion);
  int VendorCmd_StartStream();
  int VendorCmd_StopStream();
  int VendorCmd_GetStreamStatus(bool* running);
  int VendorCmd_SetWorkingMode(uint16_t mode);
  int VendorCmd_GetWorkingMode(uint16_t* mode);
  int VendorCmd_RdSensor(uint8_t address, uint16_t* value);
  int VendorCmd_WrSensor(uint8_t address, uint16_t value);
  int VendorCmd_RdSensorX(uint16_t address, uint16_t* value);
  int VendorCmd_WrSensorX(uint16_t address, uint16_t value);
  int VendorCmd_WrFpga(uint8_t reg, uint16_t value);
  int VendorCmd_RdFpga(uint8_t readAddress, uint16_t* value);
  int VendorCmd_ResetFpga(uint8_t flag);
  int VendorCmd_UsbState(uint8_t* state);
  int VendorCmd_RdEEPROM(uint16_t address, uint8_t* value);
  int VendorCmd_WrEEPROM(uint16_t address, uint8_t value);
  int VendorCmd_RdEEPROMEx(uint32_t address, uint8_t* value);
  int VendorCmd_WrEEPROMEx(uint32_t address, uint8_t value);
  int VendorCmd_RdEEPROMExEx(uint32_t address, int length, uint8_t* buffer);
  int VendorCmd_WrEEPROMExEx(uint32_t address, const uint8_t* data, int length);
  int VendorCmd_WriteLUT(uint16_t offset, const uint8_t* data, int length);
  int VendorCmd_Reboot();
  int VendorCmd_WrAD9923AReg(uint16_t address, uint32_t value);
  int VendorCmd_PreCatchFrame();
  int VendorCmd_WrFx2Sfr(uint8_t reg, uint8_t value);
  int VendorCmd_RdFx2Sfr(uint8_t reg, uint8_t* value);

  // Identity as the camera reports it now; a missing device answers type
  // 85, serial 0 and firmware 0 with success.
  int DeviceGetInformation(int* deviceType, int* serial, uint16_t* firmwareVersion);
  int GetDeviceInformationEx(int* deviceType, int* serial, uint16_t* firmwareVersion, uint16_t* fpgaVersion);

  // ---- frames and recovery
  // One frame read of exactly `size` bytes: 1, -8, -13 short, -14 zero,
  // -16 time-out (left pending for the caller to cancel), -17 not owner.
  int Bus_CatchOneFrame(uint8_t* buffer, uint32_t size);
  // One raw frame with the decisions after a failed read: cancel, camera
  // reset, USB reset or recovery.
  int CatchOneFrame(uint8_t* buffer, uint32_t size);
  // Finds a lost camera again and restores its registers: -10 or -11.
  int Recover();
  // Cancels this thread's pending read and waits until it has ended. 1 or -17.
  int CancelIo();
  // Rewrites the FPGA and sensor registers from their shadows: -10 when
  // that succeeded, -11 when not.
  int Sensor_RestoreRelatedRegValue();
  // Trigger mode decoded from the working-mode shadow (0 free run).
  int TriggerModeFromShadow() const;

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

  // ---- capability model
  // What the camera can do: presets by device type and versions, then the
  // settings file. Built at construction, read-only afterwards; all zero for
  // a missing device, which runs no presets.
  DeviceCapability m_Cap;
  bool m_bCapabilityBuilt = false;        // the presets ran (the write-back needs it)
  uint16_t m_wCapabilityFpgaVersion = 0;  // the FPGA version the FPGA presets were chosen by
  // Base presets by device type and firmware version, then the "_CAP_BASE"
  // section of the settings file.
  void CapabilityBuildBase();
  // FPGA presets for this FPGA version, the "_CAP_FPGA" section, the derived
  // clocks and the capability dump to the camera log.
  void CapabilityBuildFpga(uint16_t fpgaVersion);
  // Writes "_CAP_FPGA" and then "_CAP_BASE" with the values in use when the
  // IniOutput setting is on.
  void CapabilityWriteBack();
  // The capability query: 1 with the answer, -1 for a null info or an
  // unknown function id (0 stored then).
  int QueryFunction(int function, int* info);

  // ---- FPGA registers
  FpgaRelateReg m_FpgaReg;  // the shadow: last value read or written per register
  // Gated access: -3 when the camera lacks the register's capability.
  int Fpga_RdReg(uint8_t reg, uint16_t* value);
  int Fpga_WrReg(uint8_t reg, uint16_t value);
  // The snapshot of every shadowed register (1 or -3 on success).
  int Fpga_ReadRelateRegValue();
  // Sends a value only when it differs from the shadow; a failed write
  // leaves the shadow as it was. *pResult becomes 1 when something was sent.
  int Fpga_WriteRelateRegValue(uint8_t reg, uint16_t value, uint8_t* pResult);
  // Writes the shadow back after the camera lost its registers.
  int Fpga_RestoreRelateRegValue();
  void Fpga_OutputRelateRegValue();
  // The FPGA version word (major in the high byte).
  int Fpga_GetVersion(uint16_t* version);
  int Fpga_AwbDisable();
  int Fpga_AwbPresettingSet(int preset);
  int Fpga_AwbMatrixSet(const float gains[3]);
  int Fpga_AwbMatrixGet(float gains[3]);
  int Fpga_CcmDisable();
  int Fpga_CcmPresettingSet(int preset);
  int Fpga_CcmMatrixSet(const float matrix[9]);
  int Fpga_CcmMatrixGet(float matrix[9]);
  int WaterMarkSetEnable(bool enable);
  // The frame-buffer empty command, without and with the stream bracket.
  int Device_EmptyFrameBuffer();
  int FPGA_EmptyFrameBuffer();
  // The sensor layer's follow-up to a working-mode change.
  void Sensor_ApplyWorkingMode();
  int m_nNumberOfProfiles = 800;  // 3D profiles per capture

  // ---- fields of view
  FieldOfView m_Fov[2];  // capture and preview
  int m_nCurFov = kCaptureFov;  // the one programmed into the sensor

  // Frame read state.
  std::atomic<int> m_nCaptureTimeOut{5000};  // ms; -1 (0xFFFFFFFF) waits forever
  bool m_bCaptureRecover = true;
  std::atomic<bool> m_bIsStreamStart{false};
  bool m_bSupportStream = false;
  bool m_bNeedReInit = false;
  bool m_bPreCatchFrame = true;  // CCD cameras arm every frame before it is read

  // Captures are serialised here: one raw capture and one frame read at a time.
  platform::CriticalSection m_csCaptureApi;
  platform::CriticalSection m_csCatchRawData;
  platform::CriticalSection m_csBus;
  platform::CriticalSection m_csConvert;
  platform::CriticalSection m_csDisplay;

 private:
  void BecomeMissingDevice(const char* reason);
  // Reads the FPGA version and logs the camera's base information.
  void ReadFpgaVersionAndLogBaseInformation();
  bool FpgaGateOpen(FpgaGate gate, CapField field) const;
  // Device types whose FPGA keeps the sensor window or readout registers.
  bool HasWindowShadow() const;
  bool HasReadoutShadow() const;
  void LogFpgaRefusal(const char* operation, uint8_t reg);
  // One snapshot read into the shadow; tolerated refusals update *last.
  int Fpga_ReadInto(uint8_t reg, int* last);
  int ColorModeWrite(uint16_t value);
  bool ColourRegistersAllowed(std::initializer_list<CapField> needs) const;
  int ReadBackColourRegisters(uint8_t first, int count, CapField readCap);
  // Sends one request of the wrapper family: capability gate first, then
  // the prefilled reply buffer (at least the request's length), then the
  // reply rule. `length` is used for requests whose length the caller gives.
  int SendVendorRequest(const VendorRequest& spec, uint16_t value, uint16_t index, uint8_t* buffer,
                        uint16_t length = 0);
  // A request whose reply is an acknowledge byte and up to 7 value bytes,
  // with its entry and exit traces.
  int SendTraced(const VendorRequest& spec, uint16_t value, uint16_t index, uint8_t reply[8]);
  // True when the camera has what the request needs.
  bool PassesGate(RequestGate gate) const;
  bool HasRequestCapability(RequestGate gate) const;
  // FPGA reads are refused on cameras whose FPGA cannot be read back, except
  // the version registers, which need their own capability.
  bool FpgaReadAllowed(uint8_t readAddress) const;
  // Learns whether the driver and camera stream, then resets the camera
  // and its USB pipe.
  void SetUpStreamAndReset();
  // Takes the ownership lock of the open path when no other process holds it.
  void SettleOwnership();
  // Waits for a cancelled or failed read to end, so the driver writes
  // nothing more into its buffer.
  void FinishPendingRead();
  // The read itself, inside the gate.
  int ReadFrame(uint8_t* buffer, uint32_t size);
  // Clear feature, reset pipe or reset device: needs ownership.
  int SendUsbReset(uint32_t code, const char* name);

  CDeviceManager* m_pDeviceManager;
  std::atomic<platform::DriverHandle> m_hDevice{platform::kInvalidDriverHandle};
  std::unique_ptr<platform::OwnershipLock> m_pOwnership;
  CZVCLock m_Lock;
  // The read event and overlapped record live as long as the object: a read
  // still in flight when the handle is closed never meets freed memory.
  platform::Event m_hIoEvent{true, false};
  platform::Overlapped m_Overlapped;
  std::shared_ptr<CLog> m_pLog;  // swapped atomically: ZVC_LogSet may replace it while other threads log
};

}  // namespace zvc
