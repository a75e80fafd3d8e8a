// 16-bit transfer (the working-mode bit that makes the camera send two
// bytes per sample) and stream mode on and off.
#include "ZVCApi.h"
#include "device/device.h"

namespace zvc {

int CDevice::SetData16Bits(bool on) {
  if (!m_Cap.Has(CapField::bm16BitsTransfer)) return RET_NOTSUPPORT;
  const bool isOn = (m_FpgaReg.WorkingMode & fpga::k16BitTransferBit) != 0;
  if (isOn == on) return RET_SUCCESS;

  PreviewChangeScope change(m_Runs);
  // The 3D acquisition's ring holds frames of the size it started with.
  if (change.Code() != RET_SUCCESS) return change.Code();
  // From a callback the preview cannot start again with frames of the new
  // size.
  if (change.FrameSizeFixed()) return RET_ILLEGALOPERATION;
  // A capture in flight reads and converts with the size it began with;
  // no frame read may run while the frame size changes under it.
  const CaptureEntryScope api(m_Capture);
  FrameReadScope bus(Locks());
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
    // and starts again with the same engine; the 3D acquisition's stream is
    // its own.
    PreviewChangeScope change(m_Runs);
    ret = change.Code() == RET_SUCCESS ? SwitchStream(true) : change.Code();
  }
  LogPrint(3, "CDevice:: -- StreamStart  nRet=%d ", ret);
  return ret;
}

int CDevice::StreamStop() {
  if ((m_Cap.m_FpgaCap & kFpgaCapStreamMode) == 0 || !m_bSupportStream) return RET_NOTSUPPORT;
  LogPrint(3, "CDevice:: ++ StreamStop  ");
  int ret;
  {
    PreviewChangeScope change(m_Runs);
    ret = change.Code() == RET_SUCCESS ? SwitchStream(false) : change.Code();
  }
  LogPrint(3, "CDevice:: -- StreamStop  nRet=%d ", ret);
  return ret;
}

int CDevice::SwitchRunStream(bool on) {
  if ((m_Cap.m_FpgaCap & kFpgaCapStreamMode) == 0 || !m_bSupportStream) return RET_NOTSUPPORT;
  if (on && m_bIsStreamStart) return RET_SUCCESS;
  LogPrint(3, on ? "CDevice:: ++ StreamStart  " : "CDevice:: ++ StreamStop  ");
  const int ret = SwitchStream(on);
  LogPrint(3, on ? "CDevice:: -- StreamStart  nRet=%d " : "CDevice:: -- StreamStop  nRet=%d ", ret);
  return ret;
}

int CDevice::SwitchStream(bool on) {
  // A read under way waits on the pipe the camera is about to leave: it is
  // ended and made again once the switch is done, on the pipe the frames
  // then come through.
  const StreamSwitchScope switching(*this);
  if (on) {
    VendorCmd_ResetDevice(1);
    UsbdCmd_Reset();
    const int ret = VendorCmd_StartStream();
    if (ret == RET_SUCCESS) m_bIsStreamStart = true;
    return ret;
  }
  m_bIsStreamStart = false;
  const int ret = VendorCmd_StopStream();
  VendorCmd_ResetDevice(1);
  UsbdCmd_Reset();
  return ret;
}

}  // namespace zvc
