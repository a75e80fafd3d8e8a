// The object of one camera: its driver handle and ownership, the I/O gate,
// vendor requests, frame reads and recovery. The capability model, FPGA
// shadow, sensor and pipeline defaults join the construction as they are
// built.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/log.h"
#include "device/capability.h"
#include "device/fpga_shadow.h"
#include "device/io_gate.h"
#include "device/vendor_requests.h"
#include "pipeline/field_of_view.h"
#include "pipeline/preview_worker.h"
#include "platform/drawing.h"
#include "sensors/sensor_state.h"
#include "platform/driver_file.h"
#include "platform/ownership_lock.h"
#include "platform/sync.h"

namespace zvc {

class CDeviceManager;
struct CameraIdentity;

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
  // The 32-bit library's capture core after a read: its own table of
  // resets, controller reboots and recoveries, with a failed-once flag.
  int AfterRead32(int readCode);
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

  // ---- preview state (serial engine, display and callbacks)
  using PreviewCallback = void (*)(unsigned char* image, int width, int height, int bitCount, void* context);
  using PreviewCallbackEx = void (*)(void* hdc, unsigned char* image, int width, int height, int bitCount,
                                     void* context);
  std::atomic<int> m_nPreviewStatus{0};  // 0 stopped, 1 running, 2 paused
  std::atomic<bool> m_bPreviewParallel{false};  // only the serial engine exists so far
  platform::Event m_hPreviewPauseRequest{true, false};
  platform::Event m_hPreviewPaused{true, false};
  platform::Event m_hPreviewResume{true, false};
  platform::Event m_hPreviewStop{true, false};
  int m_nBufferCount = 5;  // ring size of the parallel engine
  // Frame counts since the start, and the rates of the last 2 s window.
  std::atomic<int> m_nCapturedTotal{0}, m_nShownTotal{0};
  std::atomic<float> m_fCaptureFrameRate{0.0f}, m_fShowFrameRate{0.0f};
  // Pauses a running preview and waits (up to the read time-out) until its
  // thread acknowledges: 1, -6 when no preview runs, -8 without an answer.
  int PreviewPauseAndWait();
  // After a capture: back to the preview field of view, and the preview
  // running again when it ran before.
  void ResumePreviewAfterCapture(int statusBefore);
  // Start (-17 without ownership) and stop of the engine in use.
  int StartPreview(bool parallel);
  int StopPreview(bool switchBack);
  int StartPreviewSerial();
  int StopPreviewSerial(bool switchBack);
  // Application pause (true) and resume (false); resume answers -6 unless paused.
  int PreviewPause(bool pause);
  int PreviewResume();
  // The last shown frame while paused: -8 unless paused, -1 null buffer.
  int PreviewGetPausedData(uint8_t* buffer);
  int SetBufferCount(int count);
  // Display: the window rectangle, callbacks, the preview bitmap header.
  void PreviewSetPos(void* window, int x, int y, int width, int height);
  void PreviewGetPos(int* x, int* y, int* width, int* height);
  int PreviewSetCallback(PreviewCallback callback, void* context);
  int PreviewSetCallbackEx(PreviewCallbackEx callback, void* context);
  int PreviewSetMode(int mode);
  int InitBitmapInfo();
  int UpdatePreviewBitmapInfo();
  int PreviewBitCount();  // bit count of the preview bitmap header
  // Draws the display buffer: overlays, callbacks, the window.
  void ShowData_For_Preview();
  int SetImageFormat(int format);

 private:
  void PreviewThreadBody();
  bool WaitForPreviewThread(uint32_t timeoutMs) { return m_PreviewWorker.WaitFor(timeoutMs); }
  void WaitForPreviewThreadToEnd();
  // Frees what a start made; the Locked form runs under m_csCaptureApi and the control lock.
  void ReleasePreviewResources(bool switchBack);
  void ReleasePreviewResourcesLocked(bool switchBack);
  void UpdatePreviewFrameRates(uint32_t now);
  // Hook for the software AE, AF and AWB region overlays.
  void ShowData_DrawRegions();
  // Start, stop and pause are serialised here; waits happen outside it.
  std::mutex m_mtxPreviewControl;
  std::condition_variable m_cvPreviewStopped;
  bool m_bPreviewStopping = false;
  // Guards the pause request against the thread's reset after a resume.
  std::mutex m_mtxPauseHandshake;
  PreviewWorker m_PreviewWorker;
  std::unique_ptr<uint8_t[]> m_pRawBuffer, m_pDisplayBuffer;
  size_t m_nRawBufferBytes = 0, m_nDisplayBufferBytes = 0;
  std::vector<uint8_t> m_vecPaddedRows;  // the display buffer with DIB row padding, when it needs it
  uint32_t m_dwRateStamp = 0;
  int m_nRateCaptured = 0, m_nRateShown = 0;
  // Under m_csDisplay.
  platform::BitmapInfo m_BitmapInfo{};
  void* m_hPreviewWnd = nullptr;
  int m_nPreviewX = 0, m_nPreviewY = 0, m_nPreviewWidth = 0, m_nPreviewHeight = 0;
  PreviewCallback m_pfPreviewCallback = nullptr, m_pfPreviewCallbackSaved = nullptr;
  PreviewCallbackEx m_pfPreviewCallbackEx = nullptr, m_pfPreviewCallbackExSaved = nullptr;
  void* m_lpPreviewContext = nullptr;
  void* m_lpPreviewContextEx = nullptr;

 public:

  // ---- capture road
  int m_nFilterMode = 5;            // demosaicing family (ZVC_FILTER_MODE)
  bool m_bAwaibaSplitSegment = false;
  int m_nAwaibaSegmentNum = 1;
  uint8_t m_LastFrameHeader[24] = {};  // watermark header of the last 8-bit frame
  int m_nResetCount = 0, m_nUsbResetCount = 0, m_nRecoverCount = 0;
  // The capture entries: one frame into the caller's buffer.
  int CaptureRawData(uint8_t* buffer);
  int CaptureRgbData(uint8_t* buffer);
  int CaptureRgbDataEx(uint8_t* buffer, int* width, int* height, int* bitCount);
  int StreamReadRgbData(uint8_t* buffer);
  int StreamReadRawDataEx(uint8_t* buffer);
  int CaptureRawDataAfterEmptyFrameBuffer(uint8_t* buffer);
  int CaptureRgbDataAfterEmptyFrameBuffer(uint8_t* buffer);
  int CheckFieldOfView(int colStart, int rowStart, int colSize, int rowSize, int colMode, int rowMode);
  int StreamStart();
  int StreamStop();
  // One read plus raw post-processing in place.
  int CatchRawData(uint8_t* buffer, bool preview);
  // A read into the scratch buffer and its conversion into the output.
  int CatchRgbData(uint8_t* scratch, uint8_t* output);
  int RawDataToRgbData(uint8_t* raw, int width, int height, int bitCount, uint8_t* output, bool preview);
  int RawDataToImageFormat(uint8_t* raw, int width, int height, uint8_t* output);
  int RawData8ToRgbData8(uint8_t* raw, int width, int height, int bitCount, uint8_t* output);
  // Raw and RGB chains.
  int RawData8_Process(uint8_t* buffer, int width, int height, uint32_t bytes);
  void RawData8_Flip(uint8_t* buffer, int width, int height);
  void RawData8_Mirror(uint8_t* buffer, int width, int height);
  int RawData16_FlipMirror(uint16_t* buffer, int width, int height);
  void RawData16_To8(const uint16_t* source, uint8_t* destination, int width, int height);
  int RawData8_BayerToRgb(uint8_t* raw, int width, int height, uint8_t* output);
  int RawData8_BayerToImageFormat(uint8_t* raw, int width, int height, uint8_t* output);
  int RawData16_BayerToRgb(uint16_t* raw, int width, int height, uint16_t* output);
  int RawData16_BayerToImageFormat(uint16_t* raw, int width, int height, uint16_t* output);
  int RgbData8_Process(uint8_t* buffer, int width, int height, int bitCount);
  void RgbData8_Mirror(uint8_t* buffer, int width, int height, int bitCount);
  int WaterMarkGetInfo(uint16_t* id, uint32_t* timeLow, uint32_t* timeHigh);
  // Bits per pixel of an output image, and whether the camera sends 16-bit samples.
  int GetBitCount() const;
  bool Is16BitData() const;
  int m_nDataDepth = 12;  // significant bits of 16-bit samples

  // ---- trigger, timing and GPIO
  // Trigger mode 0..4 decoded from a working-mode word; the high-low
  // capability changes how the bits read.
  int WorkingModeToTriggerMode(uint16_t workingMode) const;
  // Mode 1..4 needs its capability (-3); other values mean free run. A
  // change stops and restarts a running stream and preview around the write.
  int TriggerModeSet(int mode);
  int TriggerModeGet(int* mode);
  // Edge or level 0..3 (-3 without its capability or outside 0..3).
  int TriggerMethodSet(int method);
  int TriggerMethodGet(int* method);
  // 1 in *status when the camera reports a trigger state.
  int TriggerStatusGet(int* status);
  int TriggerDelaySet(uint16_t delay);
  int TriggerDelayGet(uint16_t* delay);
  int TriggerDelayGetRange(uint16_t* min, uint16_t* max);
  int StrobeDelaySet(uint16_t delay);
  int StrobeDelayGet(uint16_t* delay);
  int StrobeDelayGetRange(uint16_t* min, uint16_t* max);
  // Fixed frame rate in frames per second, in the encoding the camera has.
  int GetFixedFrameRateRang(float* min, float* max);
  int SetFixedFrameRateEx(float fps);
  int GetFixedFrameRateEx(float* fps);
  // Trigger signal period, 8.8 fixed point in the camera.
  int TriggerSignalPeriodSet(float period);
  int TriggerSignalPeriodGet(float* period);
  // Capture control of line-scan captures (FPGA bit 49, else -3).
  int StartEndModeSet(int mode);
  int StartEndModeGet(int* mode);
  int CaptureSoftwareStart();
  int CaptureStartDelaySet(uint16_t delay);
  int CaptureStartDelayGet(uint16_t* delay);
  int CaptureStartFilterSet(uint16_t filter);
  int CaptureStartFilterGet(uint16_t* filter);
  int CaptureMultiLineSet(uint16_t lines);
  int CaptureMultiLineGet(uint16_t* lines);
  int CaptureControlGetRange(uint16_t* min, uint16_t* max);
  // GPIO: FPGA pins (bmGpioNormal) or the controller's port pins (bmIo).
  int GpioSetDirection(uint8_t direction);
  int GpioGetDirection(uint8_t* direction);
  int GpioSetStatus(uint8_t status);
  int GpioGetStatus(uint8_t* status);
  int GpioInStatusGet(uint8_t* status);
  int GpioInModeSet(int mode);
  int GpioInModeGet(int* mode);
  int GpioOutModeSet(int mode);
  int GpioOutModeGet(int* mode);
  int GpioOutStatusSet(uint8_t level);
  int GpioFilterSet(uint16_t filter);
  int GpioFilterGet(uint16_t* filter);
  // 1 in *pressed while the snap input is active.
  int SnapButtonStatus(int* pressed);
  // Stops a running preview before a change that needs the camera idle and
  // answers whether one ran; the resume starts it again when it ran and this
  // process owns the camera. Empty until the preview engines exist.
  bool PreviewPauseForChange();
  void PreviewResumeAfterChange(bool wasRunning);

  // ---- stored tables
  // The kept tables: the 12-bit to 8-bit LUT (also the 16-to-8-bit
  // conversion of raw frames) and the 16-bit gamma LUT.
  static constexpr int kLutEntries = 4096;
  uint8_t m_byLut[kLutEntries] = {};
  uint16_t m_wGammaLut[kLutEntries] = {};
  // What the camera keeps across power cycles, at the addresses of its
  // EEPROM type (device/eeprom_layout.h). An item the camera lacks the
  // capability for, or its EEPROM type has no room for, answers -3 before
  // anything is sent; null out-pointers and addresses or lengths outside
  // the item answer -1.
  int EepromType() const;
  int SetSerials(uint8_t serial);
  int GetSerials(uint8_t* serial);
  int WorkingModeProgram(uint16_t mode);
  int WorkingModeReadout(uint16_t* mode);
  int WorkingModeExProgram(uint16_t mode);
  int WorkingModeExReadout(uint16_t* mode);
  int ColorModeProgram(uint16_t mode);
  int ColorModeReadout(uint16_t* mode);
  // Eight UTF-16 code units, each '0'..'9' or 0.
  int SerialsDescProgram(const uint8_t desc[16]);
  int SerialsDescReadout(uint8_t desc[16]);
  // Entry counts of the stored LUT and gamma LUT.
  int LutInfoProgram(uint16_t entries);
  int LutInfoReadout(uint16_t* entries);
  int GammaLutInfoProgram(uint16_t entries);
  int GammaLutInfoReadout(uint16_t* entries);
  // The stored tables themselves, 2^bmResolution entries (at most 4096):
  // the data, then the entry count. Nothing reaches the FPGA.
  int LutDataStore(const uint8_t* data, int entries);
  int GammaLutDataStore(const uint16_t* data, int entries);
  // -8 when the stored count does not fit the sensor; null data answers
  // only the count.
  int LutDataReadout(uint8_t* data, int* entries);
  int GammaLutDataReadout(uint16_t* data, int* entries);
  // White-balance gains R, G, B (0 to below 16) and the colour matrix row
  // by row (-8 to below 8), stored as value x 4096.
  int HWBMatrixProgram(const float gains[3]);
  int HWBMatrixReadout(float gains[3]);
  int HCCMMatrixProgram(const float matrix[9]);
  int HCCMMatrixReadout(float matrix[9]);
  // The 14 calibration values (56 bytes) behind a header with the capture
  // size. The readout answers -15 for a foreign header and -6 for more
  // than 14 values; `header` (16 bytes) may be null.
  int CalibrationProgram(const uint8_t values[56]);
  int CalibrationReadout(uint8_t* header, uint8_t* values);
  // 202 bytes (a parameter block) written at any address of the chip, and
  // any span read back, in 64-byte pieces within 256-byte pages.
  int ProgramLargeData(uint32_t address, const uint8_t block[202]);
  int ReadLargeData(uint32_t address, int length, uint8_t* buffer);
  // The 202-byte parameter block at its place for the EEPROM type.
  int ProgramParam(const uint8_t block[202]);
  int ReadParam(uint8_t block[202]);
  // The application's own bytes, inside the user area only.
  int UserAreaProgram(uint32_t address, const uint8_t* data, int length);
  int UserAreaReadout(uint32_t address, int length, uint8_t* data);
  // Construction: the kept tables from the camera or their defaults, and
  // the stored working mode's order to start in free run, 8-bit transfer
  // and sensitivity 0.
  void LoadStoredLuts();
  void ApplyStoredWorkingMode();

  // ---- sensor
  // The sensor group of the device type answers every sensor operation; a
  // type without a built group answers -3 (conversions 0). Output pointers
  // the operation needs give -1 when null.
  SensorGeometry m_SensorGeometry;
  SensorRegisterCache m_SensorReg;       // the group's register cache
  platform::CriticalSection m_csSensor;  // one multi-register sensor operation at a time
  float m_fInitExposureMs = 50.0f;       // the exposure the sensor registers give
  float m_fExposureMs = 50.0f;           // the exposure last asked for
  uint16_t m_wPreExposureLines = 0;
  bool m_bGlobalResetShutter = false;
  bool m_bFlipSoft = false;    // flip as the library knows it
  bool m_bMirrorSoft = false;  // mirror as the library knows it
  int m_nBayerModeDefault = 0;    // the sensor's own pattern
  int m_nBayerMode = 0;           // the pattern in force (ZVC_BAYER_MODE 0..23)
  int m_nBayerModeEffective = 0;  // after flip and mirror
  bool m_bImageFormatSet = false;  // an image format was chosen
  int m_nImageFormat = 0;
  int m_nPreviewMode = 0;

  int Sensor_Init();
  float ExposureLinesToTime(uint32_t lines);
  uint32_t ExposureTimeToLines(float ms);
  int ExposureLinesGetRange(int32_t* min, int32_t* max);
  int ExposureLinesGet(int32_t* lines);
  int ExposureLinesSet(uint32_t lines);
  int AEExposureLinesSet(uint32_t lines);
  int ExposureTimeGetRange(float* min, float* max);
  int ExposureTimeGet(float* ms);
  int ExposureTimeSet(float ms);
  int PreExposureRangeGet(int32_t* min, int32_t* max);
  int PreExposureLinesSet(int32_t lines);
  int PreExposureLinesGet(int32_t* lines);
  int PreExposureTimeSet(float ms);
  int PreExposureTimeGet(float* ms);
  int GlobalResetShutterSet(bool on);
  int GlobalResetShutterGet(bool* on);
  int FlashEnableSet(bool on);
  int FlashInvertSet(bool on);
  int FlashEnableGet(bool* on);
  int FlashInvertGet(bool* on);
  int FlashSetMode(int32_t mode);
  int FlashGetMode(int32_t* mode);
  int FlashControlGet(bool* enable, bool* invert, int32_t* mode);
  int FlipSet(bool on);
  int MirrorSet(bool on);
  int FlipGet(int32_t* on);
  int MirrorGet(int32_t* on);
  // The effective Bayer mode from the mode in force and the flip and mirror flags.
  void UpdateBayerMode();
  void Sensor_GetFieldOfView(FieldOfView* fov);
  int Sensor_CheckFieldOfView(int32_t* colStart, int32_t* rowStart, int32_t* colSize, int32_t* rowSize,
                              int32_t* colMode, int32_t* rowMode, uint16_t* multiFrames);
  int Sensor_SetFieldOfView(int32_t colStart, int32_t rowStart, int32_t colSize, int32_t rowSize, int32_t colMode,
                            int32_t rowMode, uint8_t* reprogrammed);
  bool Sensor_IsFieldOfViewChanged(const FieldOfView* next, const FieldOfView* current);
  int GainGetRange(int32_t* min, int32_t* max);
  int GainSetRed(int32_t gain);
  int GainSetGreen(int32_t gain);
  int GainSetBlue(int32_t gain);
  int GainGetRed(int32_t* gain);
  int GainGetGreen(int32_t* gain);
  int GainGetBlue(int32_t* gain);
  int HorizontalBlankGetRange(int32_t* min, int32_t* max);
  int VerticalBlankGetRange(int32_t* min, int32_t* max);
  int HorizontalBlankGet(int32_t* value);
  int VerticalBlankGet(int32_t* value);
  int HorizontalBlankSet(uint16_t value);
  int VerticalBlankSet(uint16_t value);
  int SensorModeSet(int32_t mode);
  int SensorModeGet(int32_t* mode);
  int BinGetRange(int32_t* min, int32_t* max);
  int BinGet(int32_t* on);
  int BinSet(bool on);
  int BlackLevelGetRange(int32_t* min, int32_t* max);
  int BlackLevelGet(int32_t* level);
  int BlackLevelSet(int32_t level);
  int BlackLevelThresholdAutoGet(int32_t* threshold);
  int AECSetEnable(bool on);
  int AECGetEnable(bool* on);
  int AECSetRange(uint16_t min, uint16_t max);
  int AECGetRange(uint16_t* min, uint16_t* max);
  int AECGetCur(uint16_t* value);
  int AECSetTarget(int32_t target);
  int VgaGainGetRange(int32_t* min, int32_t* max);
  int VgaGainGet(int32_t* gain);
  int ClampLevelGetRange(int32_t* min, int32_t* max);
  int ClampLevelGet(int32_t* level);
  int CdsGainGetRange(int32_t* min, int32_t* max);
  int CdsGainGet(int32_t* gain);
  int AWAIBA_SetGain(int32_t segment, int32_t gain);
  // Device types whose 3D region rows count from the bottom when flipped.
  bool IsRowStartFromBottomOnFlip() const;
  bool IsCMOS2592() const;
  bool IsCMOS2048() const;
  bool IsCMOS3096() const;
  bool IsCMOS4608() const;
  // Construction: the sensor's initialisation and the exposure, Bayer,
  // format and flip defaults that follow from it; then both field-of-view
  // records from the sensor's window.
  void SetUpSensorDefaults();
  void SetUpFieldsOfView();

  // ---- parameters
  // The generic parameter interface: one id (ZVC_PARAM 0..32) and an int
  // value over the sensor, field-of-view and trigger setters. An id outside
  // 0..32 or a parameter this camera lacks answers -3; null outputs -1
  // (the exposure getter alone skips a null output).
  int SetParam(int param, int value);
  int GetParam(int param, int32_t* value);
  int GetParamRange(int param, int32_t* min, int32_t* max);
  // The id's name in log lines: "Unknow" outside the named ids 0..31.
  static const char* ParamLogName(int param);
  // 16-bit transfer (WORKING_MODE bit 4): -3 without bm16BitsTransfer; a
  // running preview stops around the change.
  int SetData16Bits(bool on);
  // Capture width and height, output bit count and bits per sample (16 or
  // 8). Always 1; null pointers are skipped.
  int CaptureGetSizeExEx(int* width, int* height, int* bitCount, int* bitsPerSample);

  // ---- fields of view
  FieldOfView m_Fov[2];  // capture and preview
  int m_nCurFov = kCaptureFov;  // the one programmed into the sensor
  // ---- field-of-view operations
  // Stores a record and derives its sizes (index 0 capture, 1 preview).
  void StoreFieldOfView(int index, int32_t colStart, int32_t rowStart, int32_t colSize, int32_t rowSize,
                        int32_t colMode, int32_t rowMode, uint16_t multiFrames);
  // Fits the window to the sensor, then programs it when it is the one in use.
  int CaptureSetFieldOfView(int32_t colStart, int32_t rowStart, int32_t colSize, int32_t rowSize, int32_t colMode,
                            int32_t rowMode, uint16_t multiFrames);
  int PreviewSetFieldOfView(int32_t colStart, int32_t rowStart, int32_t colSize, int32_t rowSize, int32_t colMode,
                            int32_t rowMode, uint16_t multiFrames);
  // 1 (-1 for an index other than 0 and 1); every non-null pointer gets its value.
  int GetFieldOfView(int index, int32_t* colStart, int32_t* rowStart, int32_t* colSize, int32_t* rowSize,
                     int32_t* colMode, int32_t* rowMode, uint16_t* multiFrames);
  // Programs the target record into the sensor when it is not the one in use.
  int SwitchFieldOfView(int target);
  // Reads and discards the frame after a re-program (free run only).
  int DropOneFrame(int index);
  void ZVCLOG_OUTPUT_FOV(int index, const FieldOfView& fov);
  // Delivered size of a record: width, height (all frames of a read) and
  // bytes of one read. 1, or -1 for a bad index; null pointers are skipped.
  int FieldOfViewGetSize(int index, int32_t* width, int32_t* height, uint32_t* bytes) const;
  int CaptureGetSize(int32_t* width, int32_t* height, uint32_t* bytes) const {
    return FieldOfViewGetSize(kCaptureFov, width, height, bytes);
  }
  int PreviewGetSize(int32_t* width, int32_t* height, uint32_t* bytes) const {
    return FieldOfViewGetSize(kPreviewFov, width, height, bytes);
  }

  // Frame read state.
  std::atomic<int> m_nCaptureTimeOut{5000};  // ms; -1 (0xFFFFFFFF) waits forever
  bool m_bCaptureRecover = true;
  bool m_bReadFailedOnce = false;  // 32-bit library: the last read failed with -25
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
  // The capture entry frame: pause a preview and switch to the capture field
  // of view around `read`.
  template <class Read>
  int CaptureFrame(uint8_t* buffer, bool emptyFrameBufferFirst, Read&& read);
  // Raw read or conversion, by the capture entry's rule.
  int ReadRawOrConverted(uint8_t* buffer, bool rawWhenNoFormat);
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
  // Opening and the lost-camera search of the 32-bit library: only paths no
  // process owns yet, opened without sharing.
  int OpenOwnedPath();
  int OpenLostDeviceOwned();
  bool OpensExclusively() const;
  bool IsOwnIdentity(const CameraIdentity& seen) const;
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
