// The object of one camera and its owner: identity, the driver handle and
// ownership between processes, the I/O gate, vendor requests, frame reads
// and recovery, the capability model, the FPGA shadow and both fields of
// view. The subsystems with state of their own are parts it holds (the
// sensor, the EEPROM map, trigger and GPIO, the capture road, the preview):
// each is reached through its accessor and
// reaches the device only through the host interface its header declares.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/scan3d/acquisition_3d.h"
#include "device/auto_control_device.h"
#include "device/camera_locks.h"
#include "device/capability/capability.h"
#include "device/storage/eeprom_map.h"
#include "device/fpga/fpga_shadow.h"
#include "device/transport/io_gate.h"
#include "device/storage/lut_tables.h"
#include "device/storage/param_block.h"
#include "device/trigger/trigger_control.h"
#include "device/transport/vendor_requests.h"
#include "pipeline/auto/auto_controls.h"
#include "pipeline/recording/avi_recorder.h"
#include "pipeline/capture/capture_road.h"
#include "pipeline/geometry/field_of_view.h"
#include "pipeline/geometry/field_of_view_records.h"
#include "pipeline/corrections/image_corrections.h"
#include "pipeline/preview/run_owner.h"
#include "platform/driver_file.h"
#include "platform/ownership_lock.h"
#include "platform/sync/sync.h"
#include "sensors/sensor.h"
#include "support/camera_log.h"

namespace zvc {

class CDeviceManager;
struct CameraIdentity;

constexpr int kMissingDeviceType = 85;

class CDevice : private EepromRequests,
                private TriggerHost,
                private CaptureHost,
                private PreviewHost,
                private Acquisition3DHost,
                private AviRecorderHost,
                private LutHost,
                private SensorHost {
 public:
  CDevice(CDeviceManager* manager, int slotIndex, bool* success);
  virtual ~CDevice();
  CDevice(const CDevice&) = delete;
  CDevice& operator=(const CDevice&) = delete;

  // ---- handle and ownership
  // Opens the first driver path no other device object of the manager uses
  // and settles ownership. 1 (also when already open), or -8. An open (and
  // the search for a lost camera) and a close of the handle are one step
  // each, whichever threads call them.
  int Open();
  // Takes ownership: 1, -6 another process owns the camera, -8 not found.
  int DeviceOpen();
  // Gives up ownership without closing the handle.
  void ReleaseOwnership() override;
  // Gives up ownership as the application's close: a running 3D
  // acquisition and preview stop first, and a start of either beside it
  // never runs on the camera given up.
  void DeviceClose() {
    m_3D.StopForClose([this] { m_Runs.GiveUpCamera(); });
  }
  // Finds this camera again (type, serial, firmware) on a free path. 1 or -8.
  int OpenLostDevice();
  // Closes the handle after waiting up to waitMs for users of the gate; it
  // also gives up ownership. Always 1.
  int Close(int waitMs);
  bool IsOpen() const { return m_hDevice.load() != platform::kInvalidDriverHandle; }
  bool OwnsCamera() const override { return m_bOwner.load(); }

  // Switches the camera log on or off (a log is never replaced), in
  // `folder` when the caller gave one (its creation is then told on the
  // debug channel), else in the default folder. 1 or -8.
  int ZVCLOG_Init(bool enable, const char* folder);
  // Writes one line to the camera log, when there is one.
  void LogPrint(int level, const char* format, ...) const __attribute__((format(printf, 3, 4)));
  // The camera log as the device's parts write to it.
  CameraLog& Log() { return m_Log; }

  // ---- control requests
  // One request under the gate with the ownership rule. 1, -8 refused by
  // the driver, -17 closed or not allowed to an observer, -1 bad arguments.
  int VendorCmd(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                uint8_t* data) override;
  int UsbdCmd_GetDeviceDesriptor(uint8_t descriptor[18]);
  int UsbdCmd_ClearFeature();
  int UsbdCmd_ResetPipe();
  int UsbdCmd_ResetDevice();
  int UsbdCmd_Reset() override;
  int UsbdCmd_GetDriveVersion();

  // Vendor-request wrappers: capability gate, prefilled reply, acknowledge.
  int VendorCmd_ResetDevice(uint16_t mode) override;
  int VendorCmd_ReconnectDevice();
  int VendorCmd_SendPktEnd() override;
  int VendorCmd_TriggerOneFrame();
  int VendorCmd_GetDeviceInformation(int* deviceType, int* serial, uint16_t* firmwareVersion);
  int VendorCmd_StartStream() override;
  int VendorCmd_StopStream() override;
  int VendorCmd_GetStreamStatus(bool* running);
  int VendorCmd_SetWorkingMode(uint16_t mode);
  int VendorCmd_GetWorkingMode(uint16_t* mode);
  int VendorCmd_RdSensor(uint8_t address, uint16_t* value) override;
  int VendorCmd_WrSensor(uint8_t address, uint16_t value) override;
  int VendorCmd_RdSensorX(uint16_t address, uint16_t* value) override;
  int VendorCmd_WrSensorX(uint16_t address, uint16_t value) override;
  int VendorCmd_WrFpga(uint8_t reg, uint16_t value);
  int VendorCmd_RdFpga(uint8_t readAddress, uint16_t* value) override;
  int VendorCmd_ResetFpga(uint8_t flag);
  int VendorCmd_UsbState(uint8_t* state);
  int VendorCmd_RdEEPROM(uint16_t address, uint8_t* value) override;
  int VendorCmd_WrEEPROM(uint16_t address, uint8_t value) override;
  int VendorCmd_RdEEPROMEx(uint32_t address, uint8_t* value) override;
  int VendorCmd_WrEEPROMEx(uint32_t address, uint8_t value) override;
  int VendorCmd_RdEEPROMExEx(uint32_t address, int length, uint8_t* buffer) override;
  int VendorCmd_WrEEPROMExEx(uint32_t address, const uint8_t* data, int length) override;
  int VendorCmd_WriteLUT(uint16_t offset, const uint8_t* data, int length);
  int VendorCmd_Reboot();
  int VendorCmd_WrAD9923AReg(uint16_t address, uint32_t value) override;
  int VendorCmd_PreCatchFrame();
  int VendorCmd_WrFx2Sfr(uint8_t reg, uint8_t value) override;
  int VendorCmd_RdFx2Sfr(uint8_t reg, uint8_t* value) override;

  // Identity as the camera reports it now; a missing device answers type
  // 85, serial 0 and firmware 0 with success.
  int DeviceGetInformation(int* deviceType, int* serial, uint16_t* firmwareVersion);
  int GetDeviceInformationEx(int* deviceType, int* serial, uint16_t* firmwareVersion, uint16_t* fpgaVersion);

  // ---- frames and recovery
  // One frame read of exactly `size` bytes: 1, -8, -13 short, -14 zero,
  // -16 time-out (left pending for the caller to cancel), -17 not owner.
  int Bus_CatchOneFrame(uint8_t* buffer, uint32_t size);
  // What the wait for a pending read means: 1 it completed, -16 it timed
  // out, -8 the wait itself failed.
  static int ReadWaitOutcome(uint32_t waitResult);
  // One raw frame with the decisions after a failed read: cancel, camera
  // reset, USB reset or recovery.
  int CatchOneFrame(uint8_t* buffer, uint32_t size) override;
  // Finds a lost camera again and restores its registers: -10 or -11.
  int Recover();
  // The 32-bit library's capture core after a read: its own table of
  // resets, controller reboots and recoveries, with a failed-once flag.
  int AfterRead32(int readCode);
  // Cancels this thread's pending read and waits until it has ended; a read
  // of another thread is left alone. 1 or -17.
  int CancelIo();
  // The library shuts down: the pending read is cancelled (its caller gets
  // -8) and every later read fails at once, without resets or recovery.
  void AbortPendingReads();
  // Cancels the read in flight when `reader` started it (a preview stop ends
  // the read its thread still waits on); that read fails without resets or
  // recovery.
  void CancelReadOf(std::thread::id reader) override;
  // Rewrites the FPGA and sensor registers from their shadows: -10 when
  // that succeeded, -11 when not.
  int Sensor_RestoreRelatedRegValue() override;
  // Trigger mode decoded from the working-mode shadow (0 free run).
  int TriggerModeFromShadow() const override;

  // 3D acquisition set-up (see Acquisition3D::Init3D).
  int Init3D() { return m_3D.Init3D(); }

  // ---- identity, as the camera reported it at construction (a missing
  // device: type 85, the rest 0)
  bool IsMissingDevice() const { return m_bMissingDevice; }
  // The driver path number, -1 when closed (a recovery keeps it while it
  // searches).
  int DriverPathNumber() const { return m_nCamDeviceIndex; }
  int DeviceType() const override { return m_nDeviceType; }
  uint32_t Serial() const { return m_nSerial; }
  uint16_t FirmwareVersion() const override { return m_wFirmwareVersion; }
  uint8_t FirmwareMajor() const { return m_byFirmwareMajor; }
  uint8_t FirmwareMinor() const { return m_byFirmwareMinor; }
  uint16_t FpgaVersion() const override { return m_wFpgaVersion; }
  uint8_t FpgaMajor() const { return m_byFpgaMajor; }

  // ---- capability model
  // What the camera can do: presets by device type and versions, then the
  // settings file. Built at construction, read-only afterwards; all zero for
  // a missing device, which runs no presets.
  const DeviceCapability& Capability() const { return m_Cap; }
  // The one value a sensor changes after construction: the pixel clock's
  // period, where the sensor's clock selection sets it.
  void SetClockPeriodMs(float ms) { m_Cap.m_fClkPeriodMs = ms; }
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
  // The shadow: last value read or written per register.
  const FpgaRelateReg& FpgaShadow() const { return m_FpgaReg; }
  // Gated access: -3 when the camera lacks the register's capability.
  int Fpga_RdReg(uint8_t reg, uint16_t* value) override;
  int Fpga_WrReg(uint8_t reg, uint16_t value);
  // Whether the camera takes writes of the register (its capability gate),
  // so that an operation can refuse before it sends anything.
  bool Fpga_CanWrite(uint8_t reg) const override;
  // The snapshot of every shadowed register (1 or -3 on success).
  int Fpga_ReadRelateRegValue();
  // Sends a value only when it differs from the shadow; a failed write
  // leaves the shadow as it was. *pResult becomes 1 when something was sent.
  // Compare, write and store run under the register lock.
  int Fpga_WriteRelateRegValue(uint8_t reg, uint16_t value, uint8_t* pResult) override;
  // The read-modify-write of a shadowed register under the register lock:
  // the bits of `mask` become those of `bits`, every other bit stays as the
  // shadow holds it, so a setter of other bits of the register on another
  // thread is never undone. The cached write's answer.
  int Fpga_UpdateRelateRegBits(uint8_t reg, uint16_t mask, uint16_t bits) override;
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
  // Watermark mode 0..3 (register 34 bits 1-2, the mode's low two bits;
  // -3 without bmWaterMarkMode) and the shadow's mode and enable bits.
  int WaterMarkSetMode(int mode);
  int WaterMarkGetMode(int* mode) const;
  int WaterMarkGetEnable(bool* enable) const;
  // White-balance gains and colour matrix as the FPGA holds them now
  // (registers 16-18 unsigned, 19-27 signed, value / 4096); a refused or
  // failed read answers its code and writes nothing. The shadow stays.
  int HWBMatrixUpload(float gains[3]);
  int HCCMMatrixUpload(float matrix[9]);
  // The frame-buffer empty command (-3 without it or in software trigger
  // mode): alone, and with a running preview and stream stopped around it.
  int Device_EmptyFrameBuffer() override;
  int FPGA_EmptyFrameBuffer();
  // The sensor's follow-up to a working-mode change.
  void Sensor_ApplyWorkingMode() { m_Sensor.Sensor_ApplyWorkingMode(); }

  // ---- the frame's road, and the owner of every run on the camera (the
  // preview's and the 3D acquisition's) with the preview's operations
  CaptureRoad& Capture() { return m_Capture; }
  const CaptureRoad& Capture() const { return m_Capture; }
  RunOwner& Runs() override { return m_Runs; }
  int CheckFieldOfView(int colStart, int rowStart, int colSize, int rowSize, int colMode, int rowMode);
  // Stream mode of the camera (-3 without it; -6 while the 3D acquisition
  // runs). A frame read under way is ended and read again once the stream
  // has switched.
  int StreamStart();
  int StreamStop();
  // Start and stop of a preview with the engine asked for; a stop stops
  // the engine that runs.
  int StartPreview(bool parallel) { return m_Runs.StartPreview(parallel); }
  int StopPreview(bool switchBack) { return m_Runs.StopPreview(switchBack); }
  // AVI recording of the preview or of the application's frames.
  AviRecorder& Recorder() { return m_Recorder; }

  // ---- trigger, timing, capture control and GPIO
  TriggerControl& Trigger() { return m_Trigger; }

  // ---- software corrections: bad pixels, look-up tables, saturation, hue,
  // colour correction, flat field, calibration map. Their settings and
  // steps are the part's; what needs the camera is here.
  ImageCorrections& Corrections() override { return m_Corrections; }
  // ---- software auto exposure, focus measure, white balance, colour matrix
  AutoControls& Auto() override { return m_AutoControls; }
  // The software settings, and the FPGA's correction (working-mode bits 2
  // and 3) where the camera has it: 1, or the FPGA write's code other than
  // -3. The getter answers -3 with the software values on cameras without.
  int BadPixelCorrectionSet(bool enable, int level);
  int BadPixelCorrectionGet(bool* enable, int* level);
  // The flat field's own field of view, fitted to the sensor first. 1, or
  // the sensor's code for a window it cannot take.
  int SetFlatFieldCorrectionFieldOfView(int32_t colStart, int32_t rowStart, int32_t colSize, int32_t rowSize,
                                        int32_t colMode, int32_t rowMode, uint16_t multiFrames);
  // Averages `count` raw frames of the flat field's window into a new dark
  // or flat frame, as one operation that leaves the capture field of view
  // as it is: -6 while a switch is on, -1 for a count below 1, -2 without
  // memory, -8 when the window's frames are no longer of its size (16-bit
  // transfer switched), -3 for a multi-frame count the camera cannot take,
  // a failed read's code, or the code of selecting the window in use
  // again; else 1.
  int MakeDarkFrame(int count);
  int MakeFlatFieldFrame(int count);
  // ---- 3D laser-profile acquisition
  Acquisition3D& Acq3D() { return m_3D; }
  const Acquisition3D& Acq3D() const { return m_3D; }

  // ---- stored items: the camera's EEPROM map and the tables kept from it
  EepromMap& Eeprom() { return m_Eeprom; }
  const EepromMap& Eeprom() const { return m_Eeprom; }
  // Construction: the stored working mode's order to start in free run,
  // 8-bit transfer and sensitivity 0.
  void ApplyStoredWorkingMode();
  // Construction: what the corrections know of the camera, and the
  // calibration map from the lens calibration the camera keeps.
  void SetUpCorrections();
  // Construction, once the fields of view exist: the flat field starts
  // with the one in use.
  void SetUpFlatFieldFieldOfView();
  // Device types whose sensor and FPGA registers are written again at
  // construction and after a trigger change there.
  static bool RewritesRegistersAtSetUp(int deviceType);

  // ---- the hardware LUT and gamma LUT, and the sensitivity mode
  LutTables& Luts() { return m_Luts; }
  const LutTables& Luts() const { return m_Luts; }

  // ---- parameter blocks: the settings as one record, in the EEPROM or a file
  // The current settings as a block. 1; -1 for a null block.
  int CollectParam(ParamBlock* block);
  // -9 for a foreign signature or a version before 1.3; else each field the
  // block's version has goes to its setter (a setter's refusal leaves that
  // setting and the next one follows) and the answer is 1. On a camera set
  // up for 3D the capture window becomes the 3D region, and a block whose
  // window cannot be one answers -23 with nothing applied; a load holds
  // the 3D acquisition off meanwhile (Acquisition3D::HoldOffRuns).
  int ApplyParam(const ParamBlock& block);
  // Collected into the EEPROM; erased (202 zero bytes); read back and
  // applied. EEPROM failures answer their code. Loads, saves, programs and
  // erases of one camera run one at a time, each whole (a load's setters
  // may stop and start the preview); on a library thread one answers -6
  // while another runs.
  int ParamProgram();
  int ParamErase();
  int LoadParamFromCamera();
  // A parameter file holds one block in its first 202 bytes: -1 null
  // path, -8 a path that cannot be written or read, or a shorter file; a
  // failed save leaves an older file whole.
  int SaveParamToFile(const char* path);
  int LoadParamFromFile(const char* path);

  // ---- sensor
  // The sensor's state and operations are the sensor part's (sensors/sensor.h);
  // the camera's operations on it hand the call over.
  zvc::Sensor& Sensor() { return m_Sensor; }
  const zvc::Sensor& Sensor() const { return m_Sensor; }
  // The sensor's initialisation again: geometry, cache and the exposure it gives.
  int Sensor_Init() { return m_Sensor.Sensor_Init(); }
  // exposure
  float ExposureLinesToTime(uint32_t lines) { return m_Sensor.ExposureLinesToTime(lines); }
  uint32_t ExposureTimeToLines(float ms) { return m_Sensor.ExposureTimeToLines(ms); }
  int ExposureLinesGetRange(int32_t* min, int32_t* max) { return m_Sensor.ExposureLinesGetRange(min, max); }
  int ExposureLinesGet(int32_t* lines) { return m_Sensor.ExposureLinesGet(lines); }
  int ExposureLinesSet(uint32_t lines) { return m_Sensor.ExposureLinesSet(lines); }
  int AEExposureLinesSet(uint32_t lines) { return m_Sensor.AEExposureLinesSet(lines); }
  int ExposureTimeGetRange(float* min, float* max) { return m_Sensor.ExposureTimeGetRange(min, max); }
  int ExposureTimeGet(float* ms) { return m_Sensor.ExposureTimeGet(ms); }
  int ExposureTimeSet(float ms) { return m_Sensor.ExposureTimeSet(ms); }
  // pre-exposure and the global-reset shutter
  int PreExposureRangeGet(int32_t* min, int32_t* max) { return m_Sensor.PreExposureRangeGet(min, max); }
  int PreExposureLinesSet(int32_t lines) { return m_Sensor.PreExposureLinesSet(lines); }
  int PreExposureLinesGet(int32_t* lines) { return m_Sensor.PreExposureLinesGet(lines); }
  int PreExposureTimeSet(float ms) { return m_Sensor.PreExposureTimeSet(ms); }
  int PreExposureTimeGet(float* ms) { return m_Sensor.PreExposureTimeGet(ms); }
  int GlobalResetShutterSet(bool on) { return m_Sensor.GlobalResetShutterSet(on); }
  int GlobalResetShutterGet(bool* on) { return m_Sensor.GlobalResetShutterGet(on); }
  // strobe
  int FlashEnableSet(bool on) override { return m_Sensor.FlashEnableSet(on); }
  int FlashInvertSet(bool on) override { return m_Sensor.FlashInvertSet(on); }
  int FlashEnableGet(bool* on) override { return m_Sensor.FlashEnableGet(on); }
  int FlashInvertGet(bool* on) override { return m_Sensor.FlashInvertGet(on); }
  int FlashSetMode(int32_t mode) { return m_Sensor.FlashSetMode(mode); }
  int FlashGetMode(int32_t* mode) { return m_Sensor.FlashGetMode(mode); }
  int FlashControlGet(bool* enable, bool* invert, int32_t* mode) {
    return m_Sensor.FlashControlGet(enable, invert, mode);
  }
  // flip and mirror
  int FlipSet(bool on) override { return m_Sensor.FlipSet(on); }
  int MirrorSet(bool on) { return m_Sensor.MirrorSet(on); }
  int FlipGet(int32_t* on) { return m_Sensor.FlipGet(on); }
  int MirrorGet(int32_t* on) { return m_Sensor.MirrorGet(on); }
  // the sensor's window
  bool Sensor_GetFieldOfView(FieldOfView* fov) { return m_Sensor.Sensor_GetFieldOfView(fov); }
  int Sensor_CheckFieldOfView(int32_t* colStart, int32_t* rowStart, int32_t* colSize, int32_t* rowSize,
                              int32_t* colMode, int32_t* rowMode, uint16_t* multiFrames) override {
    return m_Sensor.Sensor_CheckFieldOfView(colStart, rowStart, colSize, rowSize, colMode, rowMode, multiFrames);
  }
  int Sensor_SetFieldOfView(int32_t colStart, int32_t rowStart, int32_t colSize, int32_t rowSize, int32_t colMode,
                            int32_t rowMode, uint8_t* reprogrammed) {
    return m_Sensor.Sensor_SetFieldOfView(colStart, rowStart, colSize, rowSize, colMode, rowMode, reprogrammed);
  }
  bool Sensor_IsFieldOfViewChanged(const FieldOfView* next, const FieldOfView* current) {
    return m_Sensor.Sensor_IsFieldOfViewChanged(next, current);
  }
  // gains, blanking, sensor mode, binning, black level
  int GainGetRange(int32_t* min, int32_t* max) { return m_Sensor.GainGetRange(min, max); }
  int GainSetRed(int32_t gain) { return m_Sensor.GainSetRed(gain); }
  int GainSetGreen(int32_t gain) { return m_Sensor.GainSetGreen(gain); }
  int GainSetBlue(int32_t gain) { return m_Sensor.GainSetBlue(gain); }
  int GainGetRed(int32_t* gain) { return m_Sensor.GainGetRed(gain); }
  int GainGetGreen(int32_t* gain) { return m_Sensor.GainGetGreen(gain); }
  int GainGetBlue(int32_t* gain) { return m_Sensor.GainGetBlue(gain); }
  int HorizontalBlankGetRange(int32_t* min, int32_t* max) { return m_Sensor.HorizontalBlankGetRange(min, max); }
  int VerticalBlankGetRange(int32_t* min, int32_t* max) { return m_Sensor.VerticalBlankGetRange(min, max); }
  int HorizontalBlankGet(int32_t* value) { return m_Sensor.HorizontalBlankGet(value); }
  int VerticalBlankGet(int32_t* value) { return m_Sensor.VerticalBlankGet(value); }
  int HorizontalBlankSet(uint16_t value) { return m_Sensor.HorizontalBlankSet(value); }
  int VerticalBlankSet(uint16_t value) { return m_Sensor.VerticalBlankSet(value); }
  int SensorModeSet(int32_t mode) { return m_Sensor.SensorModeSet(mode); }
  int SensorModeGet(int32_t* mode) { return m_Sensor.SensorModeGet(mode); }
  int BinGetRange(int32_t* min, int32_t* max) { return m_Sensor.BinGetRange(min, max); }
  int BinGet(int32_t* on) { return m_Sensor.BinGet(on); }
  int BinSet(bool on) { return m_Sensor.BinSet(on); }
  int BlackLevelGetRange(int32_t* min, int32_t* max) { return m_Sensor.BlackLevelGetRange(min, max); }
  int BlackLevelGet(int32_t* level) { return m_Sensor.BlackLevelGet(level); }
  int BlackLevelSet(int32_t level) { return m_Sensor.BlackLevelSet(level); }
  int BlackLevelThresholdAutoGet(int32_t* threshold) { return m_Sensor.BlackLevelThresholdAutoGet(threshold); }
  // the sensor's own auto exposure and gain control
  int AECSetEnable(bool on) { return m_Sensor.AECSetEnable(on); }
  int AECGetEnable(bool* on) { return m_Sensor.AECGetEnable(on); }
  int AECSetRange(uint16_t min, uint16_t max) { return m_Sensor.AECSetRange(min, max); }
  int AECGetRange(uint16_t* min, uint16_t* max) { return m_Sensor.AECGetRange(min, max); }
  int AECGetCur(uint16_t* value) { return m_Sensor.AECGetCur(value); }
  int AECSetTarget(int32_t target) { return m_Sensor.AECSetTarget(target); }
  int AECGetTarget(int32_t* target) { return m_Sensor.AECGetTarget(target); }
  int SensorAESetRegion(int32_t x, int32_t y, int32_t w, int32_t h) { return m_Sensor.SensorAESetRegion(x, y, w, h); }
  int SensorAEGetRegion(int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
    return m_Sensor.SensorAEGetRegion(x, y, w, h);
  }
  int AGCSetEnable(bool on) { return m_Sensor.AGCSetEnable(on); }
  int AGCGetEnable(bool* on) { return m_Sensor.AGCGetEnable(on); }
  int AGCSetMax(uint16_t max) { return m_Sensor.AGCSetMax(max); }
  int AGCGetMax(uint16_t* max) { return m_Sensor.AGCGetMax(max); }
  int AGCGetCur(uint16_t* gain) { return m_Sensor.AGCGetCur(gain); }
  // CCD front end and line-scan segments
  int VgaGainGetRange(int32_t* min, int32_t* max) { return m_Sensor.VgaGainGetRange(min, max); }
  int VgaGainGet(int32_t* gain) { return m_Sensor.VgaGainGet(gain); }
  int ClampLevelGetRange(int32_t* min, int32_t* max) { return m_Sensor.ClampLevelGetRange(min, max); }
  int ClampLevelGet(int32_t* level) { return m_Sensor.ClampLevelGet(level); }
  int CdsGainGetRange(int32_t* min, int32_t* max) { return m_Sensor.CdsGainGetRange(min, max); }
  int CdsGainGet(int32_t* gain) { return m_Sensor.CdsGainGet(gain); }
  int AWAIBA_SetGain(int32_t segment, int32_t gain) { return m_Sensor.AWAIBA_SetGain(segment, gain); }
  bool AWAIBA_IsUsed() const { return m_Sensor.AWAIBA_IsUsed(); }
  int AWAIBA_GetSegmentNum() const { return m_Sensor.AWAIBA_GetSegmentNum(); }
  int AWAIBA_GetGain(int32_t segment, int32_t* gain) { return m_Sensor.AWAIBA_GetGain(segment, gain); }
  int AWAIBA_SetBlackLevel(int32_t segment, int32_t level) { return m_Sensor.AWAIBA_SetBlackLevel(segment, level); }
  int AWAIBA_GetBlackLevel(int32_t segment, int32_t* level) { return m_Sensor.AWAIBA_GetBlackLevel(segment, level); }
  int AWAIBA_AutoBlackLevel(int32_t segment) { return m_Sensor.AWAIBA_AutoBlackLevel(segment); }
  // the group
  bool IsRowStartFromBottomOnFlip() const override { return m_Sensor.IsRowStartFromBottomOnFlip(); }
  bool IsCMOS2592() const { return m_Sensor.IsCMOS2592(); }
  // The search of every line-scan segment and the rewrite of the line-scan
  // registers, at construction and before the first frame read after a
  // recovery (then `fromFrameRead`, and the preview keeps running); a
  // search that succeeded clears the re-initialise request. -3 on other
  // cameras.
  int LineScan_AutoBlackLevel(bool fromFrameRead);
  // Construction: the sensor's set-up and the format and flip defaults that
  // follow from it; then both field-of-view records from the sensor's window.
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
  int SetData16Bits(bool on) override;

  // ---- fields of view
  // Capture and preview records (kCaptureFov, kPreviewFov), copied whole
  // to every reader.
  const FieldOfViewRecords& FieldsOfView() const { return m_Fov; }
  // The record programmed into the sensor.
  int CurrentFieldOfViewIndex() const override { return m_nCurFov; }
  // ---- field-of-view operations
  // Stores a record and derives its sizes (index 0 capture, 1 preview).
  void StoreFieldOfView(int index, int32_t colStart, int32_t rowStart, int32_t colSize, int32_t rowSize,
                        int32_t colMode, int32_t rowMode, uint16_t multiFrames);
  // Fits the window to the sensor, then programs it when it is the one in use.
  int CaptureSetFieldOfView(int32_t colStart, int32_t rowStart, int32_t colSize, int32_t rowSize, int32_t colMode,
                            int32_t rowMode, uint16_t multiFrames) override;
  int PreviewSetFieldOfView(int32_t colStart, int32_t rowStart, int32_t colSize, int32_t rowSize, int32_t colMode,
                            int32_t rowMode, uint16_t multiFrames);
  // Moves the column (or row) start of record `index` to `start`: every
  // other value, the multi-frame count included, stays as the record has it
  // when its writers are held off (the capture window's under the capture
  // entry lock, the preview window's inside the preview's operation), so a
  // setter on another thread meanwhile is never undone. As the setters.
  int MoveFieldOfView(int index, bool column, int32_t start);
  // 1 (-1 for an index other than 0 and 1); every non-null pointer gets its value.
  int GetFieldOfView(int index, int32_t* colStart, int32_t* rowStart, int32_t* colSize, int32_t* rowSize,
                     int32_t* colMode, int32_t* rowMode, uint16_t* multiFrames);
  // Programs the target record into the sensor when it is not the one in use.
  int SwitchFieldOfView(int target) override;
  // Reads and discards the frame of `fov` after a re-program (free run only).
  int DropOneFrame(const FieldOfView& fov);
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

  // ---- frame reads
  // A frame read's time-out in ms; -1 (0xFFFFFFFF) waits forever.
  int CaptureTimeOutMs() const override { return m_nCaptureTimeOut; }
  void SetCaptureTimeOutMs(int ms) override { m_nCaptureTimeOut = ms; }
  // Whether a failed read resets and recovers the camera.
  bool CaptureRecover() const { return m_bCaptureRecover; }
  void SetCaptureRecover(bool recover) { m_bCaptureRecover = recover; }
  bool IsStreamStarted() const override { return m_bIsStreamStart; }
  // The driver and camera stream (found at construction).
  bool SupportsStream() const { return m_bSupportStream; }
  // A recovery asked for the sensor's set-up again before the next read;
  // the line-scan search clears it once it has run.
  bool NeedsReInit() const { return m_bNeedReInit; }
  void ReInitDone() { m_bNeedReInit = false; }

  // The camera's frame read and register locks, for the scopes that take
  // them (device/camera_locks.h).
  CameraLocks& Locks() override { return m_Locks; }

 private:
  // The tests' way to states a simulated camera does not give (another
  // capability, device type or firmware, the record in use, the stream flag).
  friend class DevicePeer;

  // Identity.
  bool m_bMissingDevice = false;
  int m_nDeviceIndex;  // the manager's slot index
  // Set with the manager's claim of the path, read anywhere.
  std::atomic<int> m_nCamDeviceIndex{-1};
  int m_nDeviceType = kMissingDeviceType;
  uint32_t m_nSerial = 0;
  uint16_t m_wFirmwareVersion = 0;
  uint8_t m_byFirmwareMajor = 0;
  uint8_t m_byFirmwareMinor = 0;
  uint16_t m_wFpgaVersion = 0;
  uint8_t m_byFpgaMajor = 0;
  uint8_t m_byFpgaMinor = 0;

  DeviceCapability m_Cap;
  bool m_bCapabilityBuilt = false;        // the presets ran (the write-back needs it)
  uint16_t m_wCapabilityFpgaVersion = 0;  // the FPGA version the FPGA presets were chosen by
  FpgaRelateReg m_FpgaReg;

  int m_nResetCount = 0, m_nUsbResetCount = 0, m_nRecoverCount = 0;

  // Capture and preview: the capture record is written under the capture
  // entry lock, the preview record by the run owner (RunOwner::SetWindow).
  FieldOfViewRecords m_Fov;
  // The one programmed into the sensor. A parallel preview's show thread reads
  // it while a capture switches it.
  std::atomic<int> m_nCurFov{kCaptureFov};
  // The sensor may hold another window than that record's (a re-program
  // failed and so did the write-back): the next switch programs whatever
  // it selects, also the record in use. Changed under the capture entry lock.
  std::atomic<bool> m_bFovUnsettled{false};

  // Frame read state.
  std::atomic<int> m_nCaptureTimeOut{5000};
  std::atomic<bool> m_bCaptureRecover{true};
  bool m_bReadFailedOnce = false;  // 32-bit library: the last read failed with -25
  std::atomic<bool> m_bIsStreamStart{false};
  bool m_bSupportStream = false;
  std::atomic<bool> m_bNeedReInit{false};  // set by a recovery (any thread), read by the next frame read
  bool m_bPreCatchFrame = true;            // CCD cameras arm every frame before it is read

  void BecomeMissingDevice(const char* reason);
  // Reads the FPGA version and logs the camera's base information.
  void ReadFpgaVersionAndLogBaseInformation();
  bool FpgaGateOpen(FpgaGate gate, CapField field) const;
  // Device types whose FPGA keeps the sensor window or readout registers.
  bool HasWindowShadow() const;
  bool HasReadoutShadow() const;
  // The camera takes this multi-frame count: it is the one it has, or it
  // has the register to write it to.
  bool TakesMultiFrameCount(uint16_t count) const;
  // A preview window fitted to the sensor, with its sizes: -1 for no
  // window, the sensor's code, -3 for a count the camera cannot take.
  int FitPreviewWindow(int32_t colStart, int32_t rowStart, int32_t colSize, int32_t rowSize, int32_t colMode,
                       int32_t rowMode, uint16_t multiFrames, FieldOfView* fitted);
  // The record's window into the sensor, with a running stream stopped
  // around it; the sensor's answer.
  int ProgramSensorWindow(const FieldOfView& f, uint8_t* reprogrammed);
  // Programs a window and its multi-frame count; when either is refused the
  // sensor gets back the window of the record in use, so it keeps what that
  // record describes (unsettled when even that fails). The sensor's or the
  // register's answer.
  int ProgramFieldOfView(const FieldOfView& next, const FieldOfView& inUse);
  // The window and count of `inUse` back into the camera after a failed
  // re-program; false when they could not be written.
  bool WriteBackFieldOfView(const FieldOfView& inUse);
  // Selects `next` in place of `inUse`, the window the sensor has now: the
  // sensor's window when it differs, then the multi-frame count (which a
  // camera without its register keeps: -3 with *selected true). A failure
  // midway gives the sensor `inUse` back (*selected false), so it goes on
  // sending the frames of the record in use; when that fails too, the
  // window is unsettled. In free run the first frame after a re-program,
  // which may still be of the old window, is dropped.
  int SelectFieldOfView(const FieldOfView& next, const FieldOfView& inUse, bool* selected);
  void LogFpgaRefusal(const char* operation, uint8_t reg);
  // One snapshot read into the shadow; tolerated refusals update *last.
  int Fpga_ReadInto(uint8_t reg, int* last);
  // `count` registers from `first` through the gated read; the first
  // failure answers.
  int ReadFpgaWords(uint8_t first, int count, uint16_t* words);
  // Construction: the stored parameter block, when there is one to read.
  void ApplyStoredParam();
  // The parameter block held for one load, save, program or erase; not
  // held when a library thread finds it taken.
  std::unique_lock<platform::Mutex> HoldParamBlock();
  platform::Mutex m_mtxParamBlock{platform::LockId::kParamBlock};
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
  // Construction: whether the driver and camera stream; the registers
  // written again on the cameras that need it; the camera and its USB pipe
  // reset.
  void SetUpStream();
  void RewriteRegistersAtSetUp();
  void ResetCameraAndPipe();
  // Destruction: the output pin of the cameras that drive it is switched off.
  void SwitchOffOutputPinAtClose();
  // Takes the ownership mark of a path when nobody else holds it. False
  // (with an error line) when the mark cannot be made at all.
  bool SettleOwnership(int path);
  // Opening and the lost-camera search of the 32-bit library: only paths no
  // process owns yet, opened without sharing.
  int OpenOwnedPath();
  int OpenLostDeviceOwned();
  bool OpensExclusively() const;
  // True when another device object of this process holds the driver
  // path: every opening skips such a path (two objects on one camera would
  // share its frames, and the other camera would be out of reach). An
  // opening claims the path it takes, testing again as it does; the claim
  // ends with the close (a recovery's with its search).
  bool PathHeldByAnotherDevice(int path) const;
  bool ClaimPath(int path);
  void ReleasePath();
  // Close without giving up the path: the recovery's.
  void CloseHandleKeepingPath(int waitMs);
  bool IsOwnIdentity(const CameraIdentity& seen) const;
  // Waits for a cancelled or failed read to end, so the driver writes
  // nothing more into its buffer.
  void FinishPendingRead();
  // Cancels the read in flight through the driver, under m_mtxReadStart;
  // `bySwitch` when a stream switch ends it (the read is made again).
  void CancelReadInFlight(bool bySwitch = false);
  // The stream on or off, with no frame read in flight (StreamSwitchScope).
  int SwitchStream(bool on);
  // No frame read runs while the camera switches its stream: the one under
  // way is ended, one about to start does not, and both are made again
  // (CatchOneFrame) once the scope has ended, in the new mode.
  class StreamSwitchScope {
   public:
    explicit StreamSwitchScope(CDevice& device);
    ~StreamSwitchScope();
    StreamSwitchScope(const StreamSwitchScope&) = delete;
    StreamSwitchScope& operator=(const StreamSwitchScope&) = delete;

   private:
    // Marks the switch and ends the read under way, before the bus is taken.
    static CameraLocks& EndReadInFlight(CDevice& device);
    CDevice& m_Device;
    FrameReadScope m_Reads;
  };
  // The read itself, inside the gate.
  int ReadFrame(uint8_t* buffer, uint32_t size);
  // Clear feature, reset pipe or reset device: needs ownership. The error
  // line of a closed handle goes to the debugger too when asked.
  int SendUsbReset(uint32_t code, const char* name, bool errorToDebugger);

  CameraLocks m_Locks;
  CDeviceManager* m_pDeviceManager;
  // An open or a close of the handle is one step under it: no two openings
  // each store a handle (one would never be closed), and a close never
  // meets an open half done.
  platform::CriticalSection m_csHandle{platform::LockId::kDriverHandle};
  std::atomic<platform::DriverHandle> m_hDevice{platform::kInvalidDriverHandle};
  // Read from any thread (a status query) while a recovery on another
  // thread may let the mark go.
  platform::Mutex m_mtxOwnership{platform::LockId::kOwnership};
  std::unique_ptr<platform::OwnershipLock> m_pOwnership;
  std::atomic<bool> m_bOwner{false};
  CZVCLock m_Lock;  // the I/O gate
  // The read event and overlapped record live as long as the object: a read
  // still in flight when the handle is closed never meets freed memory.
  platform::Event m_hIoEvent{true, false};
  platform::Overlapped m_Overlapped;
  platform::Mutex m_mtxReadStart{platform::LockId::kReadStart};  // a read's start against the abort at shutdown
  std::atomic<bool> m_bReadsAborted{false};
  std::atomic<bool> m_bReadCancelled{false};  // the read in flight was cancelled by the library
  std::atomic<bool> m_bReadSwitched{false};   // ... by a stream switch: it is made again
  bool m_bStreamSwitching = false;            // under m_mtxReadStart: no read starts
  CameraLog m_Log;                            // ZVC_LogSet may replace its file while other threads log

  // The raw frames of a dark or flat frame, averaged into `frame`, under
  // the capture entry lock with a running preview held from reading;
  // *restored is the code of selecting the window in use again.
  int MakeFlatFieldMean(int count, std::vector<uint8_t>* frame, int* restored);
  // The reads themselves, on the flat field's window selected in place of
  // the one in use.
  int ReadFlatFieldMean(int count, std::vector<uint8_t>* frame, int* restored);
  // A mean of `count` captures kept as the dark or flat frame by `store`.
  int MakeFlatFieldFrameOf(int count, void (FlatField::*store)(std::vector<uint8_t>));

  // ---- the parts: each keeps its own state and reaches the device only
  // through its host interface. Declared after everything they use, so
  // they go first when the device goes.
  zvc::Sensor m_Sensor{*this, m_Locks, m_Cap, m_FpgaReg, m_Log};
  ImageCorrections m_Corrections;
  DeviceAutoControlHost m_AutoControlHost{*this};
  AutoControls m_AutoControls{m_AutoControlHost, m_Cap, m_FpgaReg, m_Log, m_Corrections.ColourCorrect()};
  EepromMap m_Eeprom{*this, m_Cap, m_Log};
  LutTables m_Luts{*this, m_Eeprom, m_Cap, m_FpgaReg};
  TriggerControl m_Trigger{*this, m_Cap, m_FpgaReg, m_Log};
  CaptureRoad m_Capture{*this, m_Cap, m_FpgaReg, m_Log};
  RunOwner m_Runs{*this, m_Capture, m_Log};
  Acquisition3D m_3D{{*this, m_Eeprom, m_Trigger, m_Capture, m_Cap, m_FpgaReg, m_Log}};
  AviRecorder m_Recorder{*this, m_Log};

  // What the parts ask of the device.
  FieldOfView FieldOfViewRecord(int index) const override { return m_Fov[index]; }
  SensorOrientation Orientation() const override { return m_Sensor.Orientation(); }
  int HandOrientationToHost() override { return m_Sensor.HandOrientationToHost(); }
  const uint8_t* TwelveToEightTable() const override { return m_Luts.KeptLut(); }
  int PreviewStatus() const override { return m_Runs.Status(); }
  platform::BitmapInfo PreviewBitmapInfo() override { return m_Runs.PreviewBitmapInfo(); }
  void WriteRecordingFrame(const uint8_t* frame, uint32_t bytes) override {
    m_Recorder.WritePreviewFrame(frame, bytes);
  }
  int RecordStop() override { return m_Recorder.RecordStop(); }
  bool PreviewWindowNeedsRestart(const FieldOfView& next) override;
  int ProgramPreviewWindow(const FieldOfView& next) override;
  void StorePreviewWindow(const FieldOfView& next) override;
  int DeviceIndex() const override { return m_nDeviceIndex; }
  // A parameter load decides and applies its block under the parameter
  // lock, so it lands whole before the run begins or is refused after.
  int BeginAcquisitionRun(bool mayWait, FrameFormat* run) override {
    std::unique_lock<platform::Mutex> block(m_mtxParamBlock, std::defer_lock);
    if (mayWait) {
      block.lock();
    } else if (!block.try_lock()) {
      return RET_ILLEGALOPERATION;
    }
    return m_Runs.BeginAcquisitionRun(mayWait, run);
  }
  void EndAcquisitionRun() override { m_Runs.EndAcquisitionRun(); }
  int SwitchRunStream(bool on) override;
  bool ImageFormatChosen() const override { return m_Capture.ImageFormatChosen(); }
  int LineScanSegmentCount() const override { return m_Capture.SegmentCount(); }
  void SetLineScanSegmentCount(int count) override { m_Capture.SetSegmentCount(count); }
  int WithPreviewStopped(const std::function<int()>& change) override {
    PreviewChangeScope scope(m_Runs);
    return change();
  }
  int WithSettingHeld(const std::function<int()>& setting) override {
    const SettingHoldScope hold(m_Runs);
    return hold.Code() != RET_SUCCESS ? hold.Code() : setting();
  }
  int SwitchToFreeRun() override;
  int ReadFreshFrame(uint8_t* buffer, uint32_t size) override;
};

}  // namespace zvc
