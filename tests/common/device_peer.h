// The device tests' way to states a simulated camera does not give: another
// capability, device type or firmware, the FPGA shadow as another session
// left it, a record the sensor does not hold, the record in use, the stream and re-init flags. Tests only.
#pragma once

#include <atomic>
#include <cstdint>

#include "device/device.h"

namespace zvc {

class DevicePeer {
 public:
  static DeviceCapability& Cap(CDevice& d) { return d.m_Cap; }
  static FpgaRelateReg& FpgaShadow(CDevice& d) { return d.m_FpgaReg; }
  static int& DeviceType(CDevice& d) { return d.m_nDeviceType; }
  static uint16_t& FirmwareVersion(CDevice& d) { return d.m_wFirmwareVersion; }
  static FieldOfViewRecords& FieldsOfView(CDevice& d) { return d.m_Fov; }
  static std::atomic<int>& CurrentFieldOfView(CDevice& d) { return d.m_nCurFov; }
  static std::atomic<bool>& StreamStarted(CDevice& d) { return d.m_bIsStreamStart; }
  static std::atomic<bool>& NeedReInit(CDevice& d) { return d.m_bNeedReInit; }
};

}  // namespace zvc
