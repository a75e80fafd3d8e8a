// Device exports: count, information, ownership and status.
#include "api/export_frame.h"
#include "device/device.h"
#include "support/build_profile.h"

using namespace zvc;

ZVC_EXPORT int ZVC_DeviceGetCount(void) {
  LogExportEntry(kLevelLifeCycle, __func__);
  // The count is itself the export's return value. It is either the manager's count of devices on
  // the bus or RET_DEVICENOTINIT when ManagerCall finds no manager, so callers must tell the two
  // apart by sign or value.
  const int count = GuardExport([] {
    const ManagerCall call;
    return call.Manager() != nullptr ? call.Manager()->GetDeviceNumOnUsbBus() : RET_DEVICENOTINIT;
  });
  // kBuild.ownWordingExportLines picks how the exit line is worded. One build uses the shared
  // ExitLine form; the other prints a hand-worded line that ends in "Count=".
  if (kBuild.ownWordingExportLines) {
    ExitLine(kLevelLifeCycle, __func__).Write(count);
  } else {
    ZVCLOG_Print(UserCallLog(), kLevelLifeCycle, "ZVCAPI:: -- %s() Count=%d", __func__, count);
  }
  return count;
}

ZVC_EXPORT int ZVC_DeviceGetInformation(int nIndex, int* pDeviceType, int* pnIndex, uint16_t* pwFirmwareVersion) {
  LogExportEntry(kLevelLifeCycle, __func__, "%d, %p, %p, %p", nIndex, static_cast<void*>(pDeviceType),
                 static_cast<void*>(pnIndex), static_cast<void*>(pwFirmwareVersion));
  // The two information getters go through WithManagerIndex, while the other manager calls in
  // these files use WithManager.
  const int ret = WithManagerIndex(nIndex, [&](CDeviceManager& manager) {
    return manager.MDeviceGetInformation(nIndex, pDeviceType, pnIndex, pwFirmwareVersion);
  });
  // The firmware version is written out with OutHex, while the type and index use the plain Out
  // form.
  ExitLine(kLevelLifeCycle, __func__, nIndex)
      .Out("pDeviceType", pDeviceType)
      .Out("pnIndex", pnIndex)
      .OutHex("pwFirmwareVersion", pwFirmwareVersion)
      .Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_DeviceGetInformationEx(int nIndex, int* pDeviceType, int* pnIndex, uint16_t* pwFirmwareVersion,
                                          uint16_t* pwFpgaVersion) {
  LogExportEntry(kLevelLifeCycle, __func__, "%d, %p, %p, %p, %p", nIndex, static_cast<void*>(pDeviceType),
                 static_cast<void*>(pnIndex), static_cast<void*>(pwFirmwareVersion), static_cast<void*>(pwFpgaVersion));
  const int ret = WithManagerIndex(nIndex, [&](CDeviceManager& manager) {
    return manager.MDeviceGetInformationEx(nIndex, pDeviceType, pnIndex, pwFirmwareVersion, pwFpgaVersion);
  });
  ExitLine(kLevelLifeCycle, __func__, nIndex)
      .Out("pDeviceType", pDeviceType)
      .Out("pnIndex", pnIndex)
      .OutHex("pwFirmwareVersion", pwFirmwareVersion)
      .OutHex("pwFpgaVersion", pwFpgaVersion)
      .Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_DeviceOpen(int nIndex) {
  // Opening goes straight to the device. Closing, below, goes through the manager instead.
  return IndexOnlyExport(kLevelLifeCycle, __func__, nIndex, [](CDevice& device) { return device.DeviceOpen(); });
}

ZVC_EXPORT int ZVC_DeviceClose(int nIndex) {
  LogExportEntry(kLevelLifeCycle, __func__, "%d", nIndex);
  // Only this export passes CallWait::kLibraryThreads to WithManager. Every other WithManager call
  // in these files uses the form without a wait argument.
  const int ret = WithManager(nIndex, CallWait::kLibraryThreads,
                              [&](CDeviceManager& manager) { return manager.MDeviceClose(nIndex); });
  ExitLine(kLevelLifeCycle, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_DeviceGetStatus(int nIndex, int* pDs) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p", nIndex, static_cast<void*>(pDs));
  // The status is read by the manager, and the exit line then prints the value pDs points to.
  const int ret = WithManager(nIndex, [&](CDeviceManager& manager) { return manager.MDeviceGetStatus(nIndex, pDs); });
  ExitLine(kLevelGetter, __func__, nIndex).Out("pDs", pDs).Write(ret);
  return ret;
}
