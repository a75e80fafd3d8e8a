// The sensor's line-scan operations: each finds the line-scan group of the
// camera's device type; other cameras answer -3.
#include "ZVCApi.h"
#include "sensors/groups/line_scan.h"
#include "sensors/sensor.h"

namespace zvc {

bool Sensor::AWAIBA_IsUsed() const { return LineScanGroupOf(DeviceType()) != nullptr; }

int Sensor::AWAIBA_GetSegmentNum() const { return AWAIBA_IsUsed() ? m_Host.LineScanSegmentCount() : 0; }

int Sensor::AWAIBA_GetGain(int32_t segment, int32_t* gain) {
  RegisterScope registers(Locks());
  const LineScanGroup* g = LineScanGroupOf(DeviceType());
  if (g == nullptr) {
    if (gain) *gain = 0;
    return RET_NOTSUPPORT;
  }
  return g->SegmentGainGet(*this, segment, gain);
}

int Sensor::AWAIBA_SetBlackLevel(int32_t segment, int32_t level) {
  RegisterScope registers(Locks());
  const LineScanGroup* g = LineScanGroupOf(DeviceType());
  // The low 16 bits of the level count.
  return g ? g->SegmentBlackLevelSet(*this, segment, static_cast<uint16_t>(level)) : RET_NOTSUPPORT;
}

int Sensor::AWAIBA_GetBlackLevel(int32_t segment, int32_t* level) {
  RegisterScope registers(Locks());
  const LineScanGroup* g = LineScanGroupOf(DeviceType());
  return g ? g->SegmentBlackLevelGet(*this, segment, level) : RET_NOTSUPPORT;
}

// The searches read frames and stop the preview: they take the register
// lock only around each register operation, never across a frame read.
int Sensor::AWAIBA_AutoBlackLevel(int32_t segment) {
  const LineScanGroup* g = LineScanGroupOf(DeviceType());
  return g ? g->AutoBlackLevelSegment(*this, segment) : RET_NOTSUPPORT;
}

int Sensor::LineScan_AutoBlackLevel(bool fromFrameRead) {
  const LineScanGroup* g = LineScanGroupOf(DeviceType());
  return g ? g->AutoBlackLevel(*this, fromFrameRead) : RET_NOTSUPPORT;
}

}  // namespace zvc
