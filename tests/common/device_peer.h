// The device tests' way to states a simulated camera does not give: another
// capability, device type or firmware, the FPGA shadow as another session
// left it, a record the sensor does not hold, the record in use, an image
// format chosen without the setter, the stream and re-init flags, a 3D
// set-up flag or setting. Tests only.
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
  // A chosen image format, without the setter's preview stop and start.
  static std::atomic<int>& ImageFormat(CaptureRoad& road) { return road.m_nImageFormat; }
  static std::atomic<bool>& ImageFormatChosen(CaptureRoad& road) { return road.m_bImageFormatSet; }
  // A 3D set-up flag or setting without the set-up or the setters' checks.
  static std::atomic<bool>& SetUp3D(Acquisition3D& a) { return a.m_b3DInited; }
  static Scan3DSettings& Settings3D(Acquisition3D& a) { return a.m_Settings; }
};

}  // namespace zvc
