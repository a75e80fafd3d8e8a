// What the software auto exposure, focus measure, white balance and colour
// matrix need of their camera: the sensor's exposure, gains and own AE
// control, the FPGA's colour registers and a few facts about the camera.
// The device implements it; each call answers the device's return code.
#pragma once

#include <cstdint>

namespace zvc {

class AutoControlHost {
 public:
  // ---- facts
  virtual int DeviceType() const = 0;
  virtual void CaptureSize(int* width, int* height) const = 0;
  // Trigger mode decoded from the working-mode shadow (2: software trigger).
  virtual int TriggerModeFromShadow() const = 0;

  // ---- sensor exposure and gains, as the parameter interface reports them
  virtual int ExposureLinesGet(int32_t* lines) = 0;
  // The exposure in whole milliseconds.
  virtual int ExposureMsGet(int32_t* ms) = 0;
  virtual int AEExposureLinesSet(uint32_t lines) = 0;
  virtual int ExposureTimeGetRange(float* minMs, float* maxMs) = 0;
  virtual uint32_t ExposureTimeToLines(float ms) = 0;
  virtual float ExposureLinesToTime(uint32_t lines) = 0;
  // colour 0 red, 1 green, 2 blue.
  virtual int GainGet(int colour, int32_t* gain) = 0;
  virtual int GainSet(int colour, int32_t gain) = 0;

  // ---- the sensor's own AE control (-3 without one)
  virtual int AECSetEnable(bool on) = 0;
  virtual int AECGetEnable(bool* on) = 0;
  virtual int AECSetRange(uint16_t minLines, uint16_t maxLines) = 0;
  virtual int AECGetRange(uint16_t* minLines, uint16_t* maxLines) = 0;
  virtual int AECSetTarget(int32_t target) = 0;
  // The target the sensor's AE aims at (-3 when it has no AE control).
  virtual int AECGetTarget(int32_t* target) = 0;
  // The window the sensor's own AE measures (-3 for sensors without one).
  virtual int SensorAESetRegion(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
  virtual int SensorAEGetRegion(int32_t* x, int32_t* y, int32_t* w, int32_t* h) = 0;

  // ---- FPGA colour registers (register 9 and the gain and matrix registers)
  // The read-modify-write of the colour-mode register (register 9): the
  // bits of `mask` become those of `bits`, the others stay.
  virtual int ColorModeUpdate(uint16_t mask, uint16_t bits) = 0;
  virtual int Fpga_AwbDisable() = 0;
  virtual int Fpga_AwbPresettingSet(int preset) = 0;
  virtual int Fpga_AwbMatrixSet(const float gains[3]) = 0;
  virtual int Fpga_AwbMatrixGet(float gains[3]) = 0;
  virtual int Fpga_CcmDisable() = 0;
  virtual int Fpga_CcmPresettingSet(int preset) = 0;
  virtual int Fpga_CcmMatrixSet(const float matrix[9]) = 0;
  virtual int Fpga_CcmMatrixGet(float matrix[9]) = 0;

 protected:
  ~AutoControlHost() = default;
};

}  // namespace zvc
