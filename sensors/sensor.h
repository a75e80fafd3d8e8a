// The camera's sensor: its state (the geometry, the register cache, the
// exposure the registers give and the one asked for, the pre-exposure, the
// global-reset request, the sensor's own auto exposure, the flip and mirror
// flags, the Bayer modes and the word frames read them from) and its
// operations. Each operation hands the call to the group of the camera's
// device type (sensor_group.h), under the camera's register lock; a type of
// no group, or a group without the operation, answers -3 (the conversions
// 0). Output pointers the operation needs give -1 when null.
//
// The camera's device object owns the sensor and hands it out.
// What the sensor needs of the rest of the camera (its requests, the FPGA
// shadow's writes, the preview and the frame reads) goes through
// SensorHost, which the device implements.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "device/camera_locks.h"
#include "device/capability/capability.h"
#include "device/fpga/fpga_shadow.h"
#include "pipeline/geometry/field_of_view.h"
#include "pipeline/geometry/sensor_orientation.h"
#include "sensors/sensor_group.h"
#include "sensors/sensor_state.h"
#include "support/camera_log.h"

namespace zvc {

// What the sensor asks of the camera it sits in.
class SensorHost {
 public:
  // Identity as the camera reported it (a recovery finds the same camera).
  virtual int DeviceType() const = 0;
  virtual uint16_t FirmwareVersion() const = 0;  // major in the high byte
  virtual uint16_t FpgaVersion() const = 0;      // major in the high byte

  // The sensor's registers (8-bit and 16-bit addresses) and the CCD front
  // end's, one request each.
  virtual int VendorCmd_RdSensor(uint8_t address, uint16_t* value) = 0;
  virtual int VendorCmd_WrSensor(uint8_t address, uint16_t value) = 0;
  virtual int VendorCmd_RdSensorX(uint16_t address, uint16_t* value) = 0;
  virtual int VendorCmd_WrSensorX(uint16_t address, uint16_t value) = 0;
  virtual int VendorCmd_WrAD9923AReg(uint16_t address, uint32_t value) = 0;

  // The FPGA: a register read that the shadow does not keep (the test
  // camera's frame size), the shadow's cached write and read-modify-write,
  // whether the camera takes writes of a register, the trigger mode the
  // working-mode shadow gives, and the frame-buffer empty command.
  virtual int VendorCmd_RdFpga(uint8_t readAddress, uint16_t* value) = 0;
  virtual int Fpga_WriteRelateRegValue(uint8_t reg, uint16_t value, uint8_t* pResult) = 0;
  virtual int Fpga_UpdateRelateRegBits(uint8_t reg, uint16_t mask, uint16_t bits) = 0;
  virtual bool Fpga_CanWrite(uint8_t reg) const = 0;
  virtual int TriggerModeFromShadow() const = 0;
  virtual int Device_EmptyFrameBuffer() = 0;

  // The capture road's: whether an image format was chosen (a colour
  // camera then flips and mirrors on the host), and the segment count of a
  // line-scan sensor, which its raw chain de-interleaves by.
  virtual bool ImageFormatChosen() const = 0;
  virtual int LineScanSegmentCount() const = 0;
  virtual void SetLineScanSegmentCount(int count) = 0;

  // `change` with a running preview stopped around it (started again
  // afterwards when this process owns the camera); its answer. Taken
  // before the register lock.
  virtual int WithPreviewStopped(const std::function<int()>& change) = 0;
  // `setting` landing wholly before a run of the camera begins: -6 beside
  // the 3D acquisition (and, on a library thread, while another thread
  // holds the preview's operation), else its answer. Taken before the
  // register lock.
  virtual int WithSettingHeld(const std::function<int()>& setting) = 0;
  // The camera in free run (no trigger mode), a running stream stopped
  // around the write; the write's answer, 1 when it was in free run.
  virtual int SwitchToFreeRun() = 0;
  // Empties the camera's frame buffer and reads one frame of `size` bytes;
  // a failed read has ended when it returns. The read's answer.
  virtual int ReadFreshFrame(uint8_t* buffer, uint32_t size) = 0;

 protected:
  ~SensorHost() = default;
};

class Sensor {
 public:
  Sensor(SensorHost& host, CameraLocks& locks, DeviceCapability& cap, const FpgaRelateReg& fpga, const CameraLog& log)
      : m_Host(host), m_Locks(locks), m_Cap(cap), m_FpgaReg(fpga), m_Log(log) {}
  Sensor(const Sensor&) = delete;
  Sensor& operator=(const Sensor&) = delete;

  // ---- initialisation and restore
  // The geometry, the initial read of the cache and the exposure it gives.
  int Sensor_Init();
  // Construction: the initialisation (its answer), then the time asked for
  // as the one the registers give, the Bayer modes from bmBayerMode, and
  // the flip and mirror flags read back from the sensor's bits where it
  // flips and mirrors itself (a camera taken over keeps what an earlier
  // session set).
  int SetUp();
  // The group's restore: the cache sent again (-3 without one).
  int RestoreRegisters();
  // The follow-up to a working-mode change, for sensors that change their
  // own registers with the trigger mode.
  void Sensor_ApplyWorkingMode();

  // ---- exposure
  float ExposureLinesToTime(uint32_t lines);
  uint32_t ExposureTimeToLines(float ms);
  int ExposureLinesGetRange(int32_t* min, int32_t* max);
  int ExposureLinesGet(int32_t* lines);
  int ExposureLinesSet(uint32_t lines);
  int AEExposureLinesSet(uint32_t lines);
  int ExposureTimeGetRange(float* min, float* max);
  int ExposureTimeGet(float* ms);
  int ExposureTimeSet(float ms);
  // A negative count through the parameter interface is the longest
  // exposure on this sensor (else it is refused).
  bool NegativeLinesAreLongest() const;

  // ---- pre-exposure and the global-reset shutter; a running preview
  // stops around the shutter's change.
  int PreExposureRangeGet(int32_t* min, int32_t* max);
  int PreExposureLinesSet(int32_t lines);
  int PreExposureLinesGet(int32_t* lines);
  int PreExposureTimeSet(float ms);
  int PreExposureTimeGet(float* ms);
  int GlobalResetShutterSet(bool on);
  int GlobalResetShutterGet(bool* on);

  // ---- strobe
  int FlashEnableSet(bool on);
  int FlashInvertSet(bool on);
  int FlashEnableGet(bool* on);
  int FlashInvertGet(bool* on);
  int FlashSetMode(int32_t mode);
  int FlashGetMode(int32_t* mode);
  int FlashControlGet(bool* enable, bool* invert, int32_t* mode);

  // ---- flip, mirror and the Bayer pattern
  // Flip and mirror turn the frames a run reads: -6 while the 3D
  // acquisition runs (and, on a library thread, while another thread holds
  // the preview owner's operation), else the sensor's or the host's answer.
  int FlipSet(bool on);
  int MirrorSet(bool on);
  int FlipGet(int32_t* on);
  int MirrorGet(int32_t* on);
  // The effective Bayer mode from the mode in force and the flip and mirror
  // flags, published (under the register lock).
  void UpdateBayerMode();
  // A new pattern in force (0..23, unchecked here) with the effective mode
  // after it; false when it already was the one in force.
  bool BayerModeSet(int mode);
  // The pattern in force and both flags as given, with the effective mode
  // they make: the whole orientation state at once (a test's starting point).
  void SetOrientation(int bayerMode, bool flipSoft, bool mirrorSoft);
  // The flags and modes as frame threads read them: all of one moment.
  SensorOrientation Orientation() const;
  // An image format was chosen: a colour camera's flip and mirror move from
  // the sensor to the host (the flag keeps what the sensor did; the
  // sensor's bit is cleared). The first refused write's code, else 1.
  int HandOrientationToHost();

  // ---- field of view
  // The window the sensor holds as a record; false when the camera's
  // registers give no window that can be on the sensor: the record is then
  // the sensor's full window, which the sensor does not hold yet.
  bool Sensor_GetFieldOfView(FieldOfView* fov);
  int Sensor_CheckFieldOfView(int32_t* colStart, int32_t* rowStart, int32_t* colSize, int32_t* rowSize,
                              int32_t* colMode, int32_t* rowMode, uint16_t* multiFrames);
  int Sensor_SetFieldOfView(int32_t colStart, int32_t rowStart, int32_t colSize, int32_t rowSize, int32_t colMode,
                            int32_t rowMode, uint8_t* reprogrammed);
  bool Sensor_IsFieldOfViewChanged(const FieldOfView* next, const FieldOfView* current);

  // ---- gains, blanking, sensor mode, binning, black level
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
  // Black-level calibration thresholds and companding (parameter ids).
  int CalibrationThresholdSet(SensorGroup::CalibrationThreshold which, int32_t value);
  int CalibrationThresholdGet(SensorGroup::CalibrationThreshold which, int32_t* value);
  int CompandingSet(bool on);
  int CompandingGet(int32_t* on);

  // ---- the sensor's own auto exposure and gain control
  int AECSetEnable(bool on);
  int AECGetEnable(bool* on);
  int AECSetRange(uint16_t min, uint16_t max);
  int AECGetRange(uint16_t* min, uint16_t* max);
  int AECGetCur(uint16_t* value);
  int AECSetTarget(int32_t target);
  int AECGetTarget(int32_t* target);
  int SensorAESetRegion(int32_t x, int32_t y, int32_t w, int32_t h);
  int SensorAEGetRegion(int32_t* x, int32_t* y, int32_t* w, int32_t* h);
  // Switch, largest gain, the gain it chose.
  int AGCSetEnable(bool on);
  int AGCGetEnable(bool* on);
  int AGCSetMax(uint16_t max);
  int AGCGetMax(uint16_t* max);
  int AGCGetCur(uint16_t* gain);

  // ---- CCD front end
  int VgaGainGetRange(int32_t* min, int32_t* max);
  int VgaGainGet(int32_t* gain);
  int ClampLevelGetRange(int32_t* min, int32_t* max);
  int ClampLevelGet(int32_t* level);
  int CdsGainGetRange(int32_t* min, int32_t* max);
  int CdsGainGet(int32_t* gain);

  // ---- line-scan segments (device types 98-101). Other cameras answer
  // -3; a segment not below the segment count answers -3.
  int AWAIBA_SetGain(int32_t segment, int32_t gain);
  bool AWAIBA_IsUsed() const;
  int AWAIBA_GetSegmentNum() const;                    // 0 on other cameras
  int AWAIBA_GetGain(int32_t segment, int32_t* gain);  // 0 in *gain with -3
  int AWAIBA_SetBlackLevel(int32_t segment, int32_t level);
  int AWAIBA_GetBlackLevel(int32_t segment, int32_t* level);
  // The black-level search of one segment; a running preview stops around
  // it, and the camera gets the whole line-scan cache back afterwards.
  int AWAIBA_AutoBlackLevel(int32_t segment);
  // The search of every segment and the rewrite of the line-scan
  // registers (then `fromFrameRead`, from inside a frame read, the preview
  // keeps running). -3 on other cameras.
  int LineScan_AutoBlackLevel(bool fromFrameRead);

  // ---- the group
  SensorGroupId GroupId() const;
  bool IsCMOS2592() const;
  // Device types whose 3D region rows count from the bottom when flipped.
  bool IsRowStartFromBottomOnFlip() const;

  // ---- state
  const SensorGeometry& Geometry() const { return m_SensorGeometry; }
  float InitExposureMs() const { return m_fInitExposureMs; }  // the exposure the sensor registers give
  float ExposureMs() const { return m_fExposureMs; }          // the exposure last asked for
  uint16_t PreExposureLines() const { return m_wPreExposureLines; }
  bool GlobalResetShutter() const { return m_bGlobalResetShutter; }  // the request last made
  // The sensor's own auto exposure took the last switch asked of it.
  bool AEHardware() const { return m_bAEHardware; }
  bool FlipSoft() const { return m_bFlipSoft; }                     // flip as the library knows it
  bool MirrorSoft() const { return m_bMirrorSoft; }                 // mirror as the library knows it
  int BayerModeDefault() const { return m_nBayerModeDefault; }      // the sensor's own pattern
  int BayerMode() const { return m_nBayerMode; }                    // the pattern in force
  int BayerModeEffective() const { return m_nBayerModeEffective; }  // after flip and mirror

  // ---- for the groups and the register engine
  // The group's register cache; read and written under the register lock.
  SensorRegisterCache& Registers() { return m_SensorReg; }
  const SensorRegisterCache& Registers() const { return m_SensorReg; }
  void SetGeometry(const SensorGeometry& geometry) { m_SensorGeometry = geometry; }
  void SetInitExposureMs(float ms) { m_fInitExposureMs = ms; }
  void SetExposureMs(float ms) { m_fExposureMs = ms; }
  void SetGlobalResetShutter(bool on) { m_bGlobalResetShutter = on; }
  SensorHost& Host() { return m_Host; }
  const SensorHost& Host() const { return m_Host; }
  // The camera's register lock is taken through RegisterScope on these.
  CameraLocks& Locks() const { return m_Locks; }
  const DeviceCapability& Cap() const { return m_Cap; }
  // A sensor that programs its own pixel clock: the camera's clock period
  // (every time conversion's) follows it.
  void SetClockPeriodMs(float ms) { m_Cap.m_fClkPeriodMs = ms; }
  const FpgaRelateReg& FpgaShadow() const { return m_FpgaReg; }
  const CameraLog& Log() const { return m_Log; }
  int DeviceType() const { return m_Host.DeviceType(); }
  uint16_t FirmwareVersion() const { return m_Host.FirmwareVersion(); }
  uint8_t FirmwareMajor() const { return static_cast<uint8_t>(FirmwareVersion() >> 8); }
  uint8_t FirmwareMinor() const { return static_cast<uint8_t>(FirmwareVersion() & 0xFF); }
  uint8_t FpgaMajor() const { return static_cast<uint8_t>(m_Host.FpgaVersion() >> 8); }

 private:
  // The three Bayer modes and both flags as one word, made and published
  // under the register lock after each change.
  void PublishOrientation();
  void ReadBackOrientation();

  SensorHost& m_Host;
  CameraLocks& m_Locks;
  DeviceCapability& m_Cap;  // the clock period follows a sensor that sets its own clock
  const FpgaRelateReg& m_FpgaReg;
  const CameraLog& m_Log;

  SensorGeometry m_SensorGeometry;
  SensorRegisterCache m_SensorReg;  // the group's register cache
  // Under the register lock (RegisterScope) runs every read-modify-write of
  // a camera register (computed from the FPGA shadow or the register cache,
  // sent, stored back), and so does every sensor operation with what it
  // reads: the cache and the members below (the exposures, the flip and
  // mirror flags, the Bayer modes). Settings from several threads so act
  // one after the other. Inside it a thread takes only the I/O gate and log
  // locks and never waits for another thread (the camera's lock order is
  // in docs/architecture.md).
  float m_fInitExposureMs = 50.0f;
  float m_fExposureMs = 50.0f;
  uint16_t m_wPreExposureLines = 0;
  bool m_bGlobalResetShutter = false;
  bool m_bAEHardware = false;
  bool m_bFlipSoft = false;
  bool m_bMirrorSoft = false;
  int m_nBayerModeDefault = 0;
  int m_nBayerMode = 0;
  int m_nBayerModeEffective = 0;
  // The three above as the frame threads read them (Orientation()): one
  // word, so a frame never sees a flip without the pattern it gives, nor a
  // stale flag beside the one just set.
  std::atomic<uint32_t> m_OrientationWord{0};
};

}  // namespace zvc
