// The device's side of the software auto controls: what AE, AF, white
// balance and the colour matrix ask of the camera, answered by CDevice.
#pragma once

#include "pipeline/auto/auto_control_host.h"

namespace zvc {

// A forward declaration is enough here, because the class holds only a reference to CDevice.
class CDevice;

// A final implementation of AutoControlHost that answers every request by calling the CDevice it
// was built with.
class DeviceAutoControlHost final : public AutoControlHost {
 public:
  // The device must outlive this host, since only a reference is kept and every method uses it.
  explicit DeviceAutoControlHost(CDevice& device) : m_Device(device) {}

  int DeviceType() const override;
  // Both outputs are written unconditionally, so neither pointer may be null.
  void CaptureSize(int* width, int* height) const override;
  int TriggerModeFromShadow() const override;
  int ExposureLinesGet(int32_t* lines) override;
  int ExposureMsGet(int32_t* ms) override;
  int AEExposureLinesSet(uint32_t lines) override;
  int ExposureTimeGetRange(float* minMs, float* maxMs) override;
  uint32_t ExposureTimeToLines(float ms) override;
  float ExposureLinesToTime(uint32_t lines) override;
  int GainGet(int colour, int32_t* gain) override;
  // colour is an offset from ZVC_RED, with 0 for red and 1 for green; any other value sets blue.
  int GainSet(int colour, int32_t gain) override;
  int AECSetEnable(bool on) override;
  int AECGetEnable(bool* on) override;
  int AECSetRange(uint16_t minLines, uint16_t maxLines) override;
  int AECGetRange(uint16_t* minLines, uint16_t* maxLines) override;
  int AECSetTarget(int32_t target) override;
  int AECGetTarget(int32_t* target) override;
  int SensorAESetRegion(int32_t x, int32_t y, int32_t w, int32_t h) override;
  int SensorAEGetRegion(int32_t* x, int32_t* y, int32_t* w, int32_t* h) override;
  int ColorModeUpdate(uint16_t mask, uint16_t bits) override;
  int Fpga_AwbDisable() override;
  int Fpga_AwbPresettingSet(int preset) override;
  int Fpga_AwbMatrixSet(const float gains[3]) override;
  int Fpga_AwbMatrixGet(float gains[3]) override;
  int Fpga_CcmDisable() override;
  int Fpga_CcmPresettingSet(int preset) override;
  int Fpga_CcmMatrixSet(const float matrix[9]) override;
  int Fpga_CcmMatrixGet(float matrix[9]) override;

 private:
  // A non-owning reference, which also makes the class non-copy-assignable.
  CDevice& m_Device;
};

}  // namespace zvc
