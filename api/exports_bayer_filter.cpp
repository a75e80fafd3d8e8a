// Bayer and filter mode exports: the sensor's own Bayer phase, the Bayer
// mode in force (0..23) and the demosaicing filter (0..5).
#include "api/export_frame.h"
#include "device/device.h"

using namespace zvc;

ZVC_EXPORT int ZVC_BayerGetDefaultMode(int nIndex, int* pBayerMode) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p", nIndex, P(pBayerMode));
  // The default mode is requested from the device manager by index rather than through a device
  // object. pBayerMode is passed to it as given.
  const int ret = WithManager(nIndex, [&](CDeviceManager& m) { return m.MBayerGetDefaultMode(nIndex, pBayerMode); });
  ExitLine(kLevelGetter, __func__, nIndex).Out("pBayerMode", pBayerMode).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_BayerSetMode(int nIndex, int nMode) {
  LogExportEntry(kLevelSetter, __func__, "%d, %d", nIndex, nMode);
  // Setting the mode also goes through the manager, while ZVC_BayerGetMode reads the mode in force
  // from the device's sensor object.
  const int ret = WithManager(nIndex, [&](CDeviceManager& m) { return m.MBayerSetMode(nIndex, nMode); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_BayerGetMode(int nIndex, int* pBayerMode) {
  // The lambda always returns RET_SUCCESS, even when pBayerMode is null and nothing is written.
  return IntGetterExport(__func__, nIndex, "pBayerMode", pBayerMode, [&](CDevice& d) {
    if (pBayerMode != nullptr) *pBayerMode = d.Sensor().BayerMode();
    return static_cast<int>(RET_SUCCESS);
  });
}

ZVC_EXPORT int ZVC_FilterSetMode(int nIndex, int nMode) {
  LogExportEntry(kLevelSetter, __func__, "%d, %d", nIndex, nMode);
  const int ret = WithManager(nIndex, [&](CDeviceManager& m) { return m.MFilterSetMode(nIndex, nMode); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_FilterGetMode(int nIndex, int* pFilterMode) {
  // The filter mode is read from the capture object, even though it is set through the manager.
  return IntGetterExport(__func__, nIndex, "pFilterMode", pFilterMode, [&](CDevice& d) {
    if (pFilterMode != nullptr) *pFilterMode = d.Capture().FilterMode();
    return static_cast<int>(RET_SUCCESS);
  });
}
