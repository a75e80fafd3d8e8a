// 16-bit transfer: the working-mode bit that makes the camera send two
// bytes per sample.
#include "ZVCApi.h"
#include "device/device.h"

namespace zvc {

int CDevice::SetData16Bits(bool on) {
  if (!m_Cap.Has(CapField::bm16BitsTransfer)) return RET_NOTSUPPORT;
  const bool isOn = (m_FpgaReg.WorkingMode & fpga::k16BitTransferBit) != 0;
  if (isOn == on) return RET_SUCCESS;
  // The 3D ring's slots hold the frames of the size it started with.
  int refusal = RET_SUCCESS;
  const auto noAcquisition = m_3D.SettingLock(&refusal);
  if (refusal != RET_SUCCESS) return refusal;

  PreviewChangeScope change(m_Preview);
  // From a callback the preview cannot start again with frames of the new
  // size.
  if (change.FrameSizeFixed()) return RET_ILLEGALOPERATION;
  // A capture in flight reads and converts with the size it began with;
  // no frame read may run while the frame size changes under it.
  platform::CriticalSectionLock api(m_Capture.CaptureApiLock());
  platform::CriticalSectionLock bus(m_csBus);
  const int ret =
      Fpga_UpdateRelateRegBits(fpga::kWorkingMode, fpga::k16BitTransferBit, on ? fpga::k16BitTransferBit : 0);
  m_Fov.SetBytesPerSample((m_FpgaReg.WorkingMode & fpga::k16BitTransferBit) ? 2 : 1);
  return ret;
}

int CDevice::StreamStart() {
  if ((m_Cap.m_FpgaCap & kFpgaCapStreamMode) == 0 || !m_bSupportStream) return RET_NOTSUPPORT;
  if (m_bIsStreamStart) return RET_SUCCESS;
  LogPrint(3, "CDevice:: ++ StreamStart  ");
  int ret;
  {
    // A running preview stops around the switch (keeping its field of view)
    // and starts again with the same engine.
    PreviewChangeScope change(m_Preview);
    VendorCmd_ResetDevice(1);
    UsbdCmd_Reset();
    ret = VendorCmd_StartStream();
    if (ret == RET_SUCCESS) m_bIsStreamStart = true;
  }
  LogPrint(3, "CDevice:: -- StreamStart  nRet=%d ", ret);
  return ret;
}

int CDevice::StreamStop() {
  if ((m_Cap.m_FpgaCap & kFpgaCapStreamMode) == 0 || !m_bSupportStream) return RET_NOTSUPPORT;
  LogPrint(3, "CDevice:: ++ StreamStop  ");
  int ret;
  {
    PreviewChangeScope change(m_Preview);
    m_bIsStreamStart = false;
    ret = VendorCmd_StopStream();
    VendorCmd_ResetDevice(1);
    UsbdCmd_Reset();
  }
  LogPrint(3, "CDevice:: -- StreamStop  nRet=%d ", ret);
  return ret;
}

}  // namespace zvc
