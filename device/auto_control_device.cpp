/*
 * Adapts a CDevice to the AutoControlHost interface used by the software auto controls. Every
 * method forwards to the device, and the class keeps no state beyond that reference. Most methods
 * are a single call. CaptureSize copies the device's int32 outputs into ints, and exposure and
 * gain reads go through GetParam with the matching parameter id. GainSet logs in the SetParam
 * format before picking a per-colour setter, and ColorModeUpdate passes a mask and bits for the
 * FPGA colour-mode register.
 */
#include "device/auto_control_device.h"

#include "ZVCApi.h"
#include "device/device.h"

namespace zvc {

int DeviceAutoControlHost::DeviceType() const { return m_Device.DeviceType(); }

void DeviceAutoControlHost::CaptureSize(int* width, int* height) const {
  // Both are zero-initialised, so defined values reach the caller whatever the device writes; null
  // tells the device that no third output is wanted.
  int32_t w = 0, h = 0;
  m_Device.CaptureGetSize(&w, &h, nullptr);
  *width = w;
  *height = h;
}

int DeviceAutoControlHost::TriggerModeFromShadow() const { return m_Device.TriggerModeFromShadow(); }
int DeviceAutoControlHost::ExposureLinesGet(int32_t* lines) { return m_Device.GetParam(ZVC_EXPOSURE_LINES, lines); }
int DeviceAutoControlHost::ExposureMsGet(int32_t* ms) { return m_Device.GetParam(ZVC_EXPOSURE, ms); }
// Unlike the exposure reads, which go through GetParam, this write uses the device's AE-specific
// setter.
int DeviceAutoControlHost::AEExposureLinesSet(uint32_t lines) { return m_Device.AEExposureLinesSet(lines); }
int DeviceAutoControlHost::ExposureTimeGetRange(float* minMs, float* maxMs) {
  return m_Device.ExposureTimeGetRange(minMs, maxMs);
}
uint32_t DeviceAutoControlHost::ExposureTimeToLines(float ms) { return m_Device.ExposureTimeToLines(ms); }
float DeviceAutoControlHost::ExposureLinesToTime(uint32_t lines) { return m_Device.ExposureLinesToTime(lines); }

// The parameter id is ZVC_RED plus the colour, the numbering GainSet's switch also uses: 0 is red
// and 1 is green.
int DeviceAutoControlHost::GainGet(int colour, int32_t* gain) { return m_Device.GetParam(ZVC_RED + colour, gain); }

int DeviceAutoControlHost::GainSet(int colour, int32_t gain) {
  const int param = ZVC_RED + colour;
  // Logged at level 4 in the shape of a SetParam call, using the parameter id computed as in
  // GainGet.
  m_Device.LogPrint(4, "ZVCAPI::++SetParam. ( Param = %04d, Value = %04d [%s] )", param, gain,
                    CDevice::ParamLogName(param));
  switch (colour) {
    case 0: return m_Device.GainSetRed(gain);
    case 1: return m_Device.GainSetGreen(gain);
    // Any colour other than 0 or 1 sets blue, negative values included, even though the log line
    // above still shows ZVC_RED + colour.
    default: return m_Device.GainSetBlue(gain);
  }
}

int DeviceAutoControlHost::AECSetEnable(bool on) { return m_Device.AECSetEnable(on); }
int DeviceAutoControlHost::AECGetEnable(bool* on) { return m_Device.AECGetEnable(on); }
int DeviceAutoControlHost::AECSetRange(uint16_t minLines, uint16_t maxLines) {
  return m_Device.AECSetRange(minLines, maxLines);
}
int DeviceAutoControlHost::AECGetRange(uint16_t* minLines, uint16_t* maxLines) {
  return m_Device.AECGetRange(minLines, maxLines);
}
int DeviceAutoControlHost::AECSetTarget(int32_t target) { return m_Device.AECSetTarget(target); }
int DeviceAutoControlHost::AECGetTarget(int32_t* target) { return m_Device.AECGetTarget(target); }
int DeviceAutoControlHost::SensorAESetRegion(int32_t x, int32_t y, int32_t w, int32_t h) {
  return m_Device.SensorAESetRegion(x, y, w, h);
}
int DeviceAutoControlHost::SensorAEGetRegion(int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  return m_Device.SensorAEGetRegion(x, y, w, h);
}
int DeviceAutoControlHost::ColorModeUpdate(uint16_t mask, uint16_t bits) {
  // The mask and bits go straight to the device, addressed to the FPGA colour-mode register.
  return m_Device.Fpga_UpdateRelateRegBits(fpga::kColorMode, mask, bits);
}
int DeviceAutoControlHost::Fpga_AwbDisable() { return m_Device.Fpga_AwbDisable(); }
int DeviceAutoControlHost::Fpga_AwbPresettingSet(int preset) { return m_Device.Fpga_AwbPresettingSet(preset); }
int DeviceAutoControlHost::Fpga_AwbMatrixSet(const float gains[3]) { return m_Device.Fpga_AwbMatrixSet(gains); }
int DeviceAutoControlHost::Fpga_AwbMatrixGet(float gains[3]) { return m_Device.Fpga_AwbMatrixGet(gains); }
int DeviceAutoControlHost::Fpga_CcmDisable() { return m_Device.Fpga_CcmDisable(); }
int DeviceAutoControlHost::Fpga_CcmPresettingSet(int preset) { return m_Device.Fpga_CcmPresettingSet(preset); }
int DeviceAutoControlHost::Fpga_CcmMatrixSet(const float matrix[9]) { return m_Device.Fpga_CcmMatrixSet(matrix); }
int DeviceAutoControlHost::Fpga_CcmMatrixGet(float matrix[9]) { return m_Device.Fpga_CcmMatrixGet(matrix); }

}  // namespace zvc
