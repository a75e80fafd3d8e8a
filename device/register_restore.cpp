// Bringing a camera back to the state the library programmed, after a
// recovery or when ownership is taken again, and the capabilities the
// transport asks about.
#include "ZVCApi.h"
#include "device/device.h"

namespace zvc {

int CDevice::Sensor_RestoreRelatedRegValue() {
  // The whole shadow and cache go out as one operation; the FPGA restore
  // sends the kept tables among them, so the table lock comes first.
  const LutDownloadScope tables(m_Luts);
  RegisterScope registers(Locks());
  Fpga_RestoreRelateRegValue();  // its result does not decide the answer
  const SensorGroupId id = m_Sensor.GroupId();
  // The line-scan sensors are rewritten by their re-initialisation instead:
  // the next frame read searches their black levels and sends the cache.
  if (id == SensorGroupId::kDR2K || id == SensorGroupId::kDR4K) {
    m_bNeedReInit = true;
    return RET_RECOVERY_SUCCESS;
  }
  const int ret = m_Sensor.RestoreRegisters();
  if (ret == RET_NOTSUPPORT) return RET_NOTSUPPORT;  // no group, or a group without a restore of its own
  return ret == RET_SUCCESS ? RET_RECOVERY_SUCCESS : RET_RECOVERY_FAIL;
}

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
