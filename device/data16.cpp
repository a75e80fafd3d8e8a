// 16-bit transfer: the working-mode bit that makes the camera send two
// bytes per sample, and the sizes an application needs for such frames.
#include "ZVCApi.h"
#include "device/device.h"

namespace zvc {

int CDevice::SetData16Bits(bool on) {
  if (!m_Cap.Has(CapField::bm16BitsTransfer)) return RET_NOTSUPPORT;
  const bool isOn = (m_FpgaReg.WorkingMode & fpga::k16BitTransferBit) != 0;
  if (isOn == on) return RET_SUCCESS;

  const bool previewRan = PreviewPauseForChange();
  int ret;
  {
    // No frame read may run while the frame size changes under it.
    platform::CriticalSectionLock bus(m_csBus);
    const uint16_t mode = static_cast<uint16_t>(on ? (m_FpgaReg.WorkingMode | fpga::k16BitTransferBit)
                                                   : (m_FpgaReg.WorkingMode & ~fpga::k16BitTransferBit));
    ret = Fpga_WriteRelateRegValue(fpga::kWorkingMode, mode, nullptr);
    const uint32_t bytesPerSample = (m_FpgaReg.WorkingMode & fpga::k16BitTransferBit) ? 2 : 1;
    for (FieldOfView& fov : m_Fov) fov.ulTotalBytes = fov.ulTotalPixels * bytesPerSample;
  }
  PreviewResumeAfterChange(previewRan);
  return ret;
}

int CDevice::CaptureGetSizeExEx(int* width, int* height, int* bitCount, int* bitsPerSample) {
  const FieldOfView& fov = m_Fov[kCaptureFov];
  if (width != nullptr) *width = fov.nWidth;
  if (height != nullptr) *height = fov.nHeight;
  if (bitCount != nullptr) *bitCount = GetBitCount();
  if (bitsPerSample != nullptr) *bitsPerSample = Is16BitData() ? 16 : 8;
  return RET_SUCCESS;
}

}  // namespace zvc
