// The device object's line-scan operations: each finds the line-scan group
// of the camera's device type; other cameras answer -3.
#include "ZVCApi.h"
#include "device/device.h"
#include "sensors/line_scan.h"

namespace zvc {

bool CDevice::AWAIBA_IsUsed() const { return LineScanGroupOf(m_nDeviceType) != nullptr; }

int CDevice::AWAIBA_GetSegmentNum() const { return AWAIBA_IsUsed() ? Capture().SegmentCount() : 0; }

int CDevice::AWAIBA_GetGain(int32_t segment, int32_t* gain) {
  RegisterScope registers(Locks());
  const LineScanGroup* g = LineScanGroupOf(m_nDeviceType);
  if (g == nullptr) {
    if (gain) *gain = 0;
    return RET_NOTSUPPORT;
  }
  return g->SegmentGainGet(*this, segment, gain);
}

int CDevice::AWAIBA_SetBlackLevel(int32_t segment, int32_t level) {
  RegisterScope registers(Locks());
  const LineScanGroup* g = LineScanGroupOf(m_nDeviceType);
  // The low 16 bits of the level count.
  return g ? g->SegmentBlackLevelSet(*this, segment, static_cast<uint16_t>(level)) : RET_NOTSUPPORT;
}

int CDevice::AWAIBA_GetBlackLevel(int32_t segment, int32_t* level) {
  RegisterScope registers(Locks());
  const LineScanGroup* g = LineScanGroupOf(m_nDeviceType);
  return g ? g->SegmentBlackLevelGet(*this, segment, level) : RET_NOTSUPPORT;
}

// The searches read frames and stop the preview: they take the register
// lock only around each register operation, never across a frame read.
int CDevice::AWAIBA_AutoBlackLevel(int32_t segment) {
  const LineScanGroup* g = LineScanGroupOf(m_nDeviceType);
  return g ? g->AutoBlackLevelSegment(*this, segment) : RET_NOTSUPPORT;
}

int CDevice::LineScan_AutoBlackLevel(bool fromFrameRead) {
  const LineScanGroup* g = LineScanGroupOf(m_nDeviceType);
  return g ? g->AutoBlackLevel(*this, fromFrameRead) : RET_NOTSUPPORT;
}

}  // namespace zvc
