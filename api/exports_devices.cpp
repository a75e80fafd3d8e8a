// Device exports: count, information, ownership and status.
#include "api/export_frame.h"
#include "device/device.h"

using namespace zvc;

ZVC_EXPORT int ZVC_DeviceGetCount(void) {
  LogExportEntry(kLevelLifeCycle, __func__);
  const int count = GuardExport([] {
    CDeviceManager* manager = g_DeviceManager.load();
    return manager != nullptr ? manager->GetDeviceNumOnUsbBus() : RET_DEVICENOTINIT;
  });
  ZVCLOG_Print(UserCallLog(), kLevelLifeCycle, "ZVCAPI:: -- %s() Count=%d", __func__, count);
  return count;
}

ZVC_EXPORT int ZVC_DeviceGetInformation(int nIndex, int* pDeviceType, int* pnIndex, uint16_t* pwFirmwareVersion) {
  LogExportEntry(kLevelLifeCycle, __func__, "%d, %p, %p, %p", nIndex, static_cast<void*>(pDeviceType),
                 static_cast<void*>(pnIndex), static_cast<void*>(pwFirmwareVersion));
  const int ret = WithDevice(nIndex, [&](CDevice& device) {
    return device.DeviceGetInformation(pDeviceType, pnIndex, pwFirmwareVersion);
  });
  ExitLine(kLevelLifeCycle, __func__, nIndex)
      .Out("pDeviceType", pDeviceType)
      .Out("pnIndex", pnIndex)
      .OutHex("pwFirmwareVersion", pwFirmwareVersion)
      .Write(ret);
  return ret;
}
