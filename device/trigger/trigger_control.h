// Trigger, timing, capture control and GPIO of one camera: the trigger mode
// and method kept in the FPGA's working mode, trigger and strobe delays, the
// fixed frame rate, the trigger signal period, the capture control of
// line-scan captures, the GPIO pins (on the FPGA or the USB controller's
// ports) and the snap button. Everything it keeps lives in the FPGA shadow;
// the part itself holds no state of its own beyond its links.
#pragma once

#include <cstdint>

#include "device/camera_locks.h"
#include "device/capability/capability.h"
#include "device/fpga/fpga_shadow.h"
#include "pipeline/preview/run_control.h"
#include "support/camera_log.h"

namespace zvc {

// What the trigger and GPIO operations need from the rest of the camera.
class TriggerHost {
 public:
  virtual int DeviceType() const = 0;
  virtual uint16_t FpgaVersion() const = 0;
  // Gated FPGA access and the cached write of a shadowed register.
  virtual int Fpga_RdReg(uint8_t reg, uint16_t* value) = 0;
  virtual int Fpga_WriteRelateRegValue(uint8_t reg, uint16_t value, uint8_t* pResult) = 0;
  // The read-modify-write of bits of a shadowed register (the others kept).
  virtual int Fpga_UpdateRelateRegBits(uint8_t reg, uint16_t mask, uint16_t bits) = 0;
  // The USB controller's special function registers (its port pins).
  virtual int VendorCmd_RdFx2Sfr(uint8_t reg, uint8_t* value) = 0;
  virtual int VendorCmd_WrFx2Sfr(uint8_t reg, uint8_t value) = 0;
  // The stream, the sensor registers and the resets a trigger change
  // brackets itself with.
  virtual bool IsStreamStarted() const = 0;
  virtual int VendorCmd_StartStream() = 0;
  virtual int VendorCmd_StopStream() = 0;
  virtual int Sensor_RestoreRelatedRegValue() = 0;
  virtual int VendorCmd_ResetDevice(uint16_t mode) = 0;
  virtual int UsbdCmd_Reset() = 0;
  // The owner of the camera's runs: a running preview is stopped before a
  // change and started again after it (PreviewChangeScope).
  virtual RunControl& Runs() = 0;
  // The camera's locks: the frame read lock is held while the frame length
  // changes (no frame read runs meanwhile), the register lock around a
  // value kept in two registers.
  virtual CameraLocks& Locks() = 0;

 protected:
  ~TriggerHost() = default;
};

class TriggerControl {
 public:
  TriggerControl(TriggerHost& host, const DeviceCapability& cap, FpgaRelateReg& shadow, const CameraLog& log)
      : m_Host(host), m_Cap(cap), m_FpgaReg(shadow), m_Log(log) {}
  TriggerControl(const TriggerControl&) = delete;
  TriggerControl& operator=(const TriggerControl&) = delete;

  // Trigger mode 0..4 decoded from a working-mode word; the high-low
  // capability changes how the bits read.
  int WorkingModeToTriggerMode(uint16_t workingMode) const;
  // Mode 1..4 needs its capability (-3); other values mean free run. A
  // change stops and restarts a running stream and preview around the write.
  // The setters of this part that shape the trigger (mode, method, delays,
  // signal period, fixed frame rate, capture control, input filter) answer
  // -6 while the 3D acquisition runs. Each tests and writes under the
  // preview owner's operation (the mode and method with the preview stopped
  // around them, the others beside it), so it lands wholly before a 3D
  // start or is refused after it; on a library thread it answers -6 while
  // another thread holds that operation.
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

  // For the pin helpers of the GPIO operations.
  TriggerHost& Host() { return m_Host; }
  const DeviceCapability& Cap() const { return m_Cap; }
  const FpgaRelateReg& Shadow() const { return m_FpgaReg; }

 private:
  // Sets the working-mode bits of `mask` to `bits` with the camera idle:
  // preview and stream stop first and run again afterwards even when the
  // write failed. The other bits stay as they are when the write is made.
  int WriteWorkingModeIdle(uint16_t mask, uint16_t bits);

  TriggerHost& m_Host;
  const DeviceCapability& m_Cap;
  FpgaRelateReg& m_FpgaReg;
  const CameraLog& m_Log;
};

}  // namespace zvc
