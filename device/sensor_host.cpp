// What the device does for its sensor part (SensorHost) beyond handing a
// request over: the free run a black-level search reads in, the fresh
// frame it measures, and the re-initialise request its search answers.
#include "ZVCApi.h"
#include "device/device.h"
#include "device/transport/stream_stop_scope.h"

namespace zvc {

int CDevice::SwitchToFreeRun() {
  if ((m_FpgaReg.WorkingMode & fpga::kTriggerBits) == 0) return RET_SUCCESS;
  StreamStopScope<CDevice> stream(*this, m_bIsStreamStart);
  return Fpga_UpdateRelateRegBits(fpga::kWorkingMode, fpga::kTriggerBits, 0);
}

int CDevice::ReadFreshFrame(uint8_t* buffer, uint32_t size) {
  Device_EmptyFrameBuffer();
  const int ret = Bus_CatchOneFrame(buffer, size);
  // A read that failed may still be pending: it is ended before its buffer
  // is read again or freed.
  if (ret != RET_SUCCESS && ret != RET_DEVICECLOSED && ret != RET_ZEROFRAME && ret != RET_INVALIDFRAME) CancelIo();
  return ret;
}

int CDevice::LineScan_AutoBlackLevel(bool fromFrameRead) {
  const int ret = m_Sensor.LineScan_AutoBlackLevel(fromFrameRead);
  if (ret == RET_SUCCESS) m_bNeedReInit = false;
  return ret;
}

}  // namespace zvc
