// Bringing a camera back to the state the library programmed, after a
// recovery or when ownership is taken again, and the capabilities the
// transport asks about.
#include "ZVCApi.h"
#include "device/device.h"

namespace zvc {

int CDevice::Sensor_RestoreRelatedRegValue() {
  Fpga_RestoreRelateRegValue();
  // The sensor registers are rewritten here by the camera's sensor group; a
  // camera this process cannot write to is not restored.
  return OwnsCamera() && IsOpen() ? RET_RECOVERY_SUCCESS : RET_RECOVERY_FAIL;
}

void CDevice::Sensor_ApplyWorkingMode() {}

bool CDevice::HasRequestCapability(RequestGate gate) const {
  switch (gate) {
    case RequestGate::kNone: return true;
    case RequestGate::kResetDevice: return m_Cap.Has(CapField::bmResetDevice);
    case RequestGate::kReconnect: return m_Cap.Has(CapField::bmReconnect);
    case RequestGate::kSendPktEnd: return m_Cap.Has(CapField::bmSendPktEnd);
    case RequestGate::kStream: return (m_Cap.m_FpgaCap & kFpgaCapStreamMode) != 0;
    case RequestGate::kLutDownload: return m_Cap.Has(CapField::bmLutDownload);
    case RequestGate::kPreCatchFrameType: return m_nDeviceType >= 46 && m_nDeviceType <= 51;
  }
  return false;
}

bool CDevice::FpgaReadAllowed(uint8_t readAddress) const {
  // The version registers stay readable on cameras whose other FPGA
  // registers cannot be read back.
  if (readAddress == fpga::kVersion) return m_Cap.Has(CapField::bmGetVersionStatus);
  if (readAddress == fpga::kVersionEx) return m_Cap.Has(CapField::bmGetVersionStatusEx);
  return !m_Cap.Has(CapField::bmReadFpgaDead);
}

}  // namespace zvc
