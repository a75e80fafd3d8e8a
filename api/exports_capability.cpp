// The capability query export.
#include "api/export_frame.h"
#include "device/device.h"

using namespace zvc;

ZVC_EXPORT int ZVC_QueryFunction(int nIndex, int nFunction, int* pInfo) {
  LogExportEntry(kLevelFiles, __func__, "%d, %d, %p", nIndex, nFunction, static_cast<void*>(pInfo));
  // Logged at kLevelFiles rather than getter level. pInfo is passed to QueryFunction as given and
  // logged after the call.
  const int ret = WithDevice(nIndex, [&](CDevice& device) { return device.QueryFunction(nFunction, pInfo); });
  ExitLine(kLevelFiles, __func__, nIndex).Out("pInfo", pInfo).Write(ret);
  return ret;
}
