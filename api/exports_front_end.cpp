// The CCD analog front end's register write: one parameter (16-bit id,
// 32-bit value) sent as it stands. It bypasses the front end's cache, so a
// later cached write of the same value as before is not sent again.
#include "api/export_frame.h"
#include "device/device.h"

using namespace zvc;

ZVC_EXPORT int ZVC_WrAD9923A(int nIndex, uint16_t address, int value) {
  LogExportEntry(kLevelSetter, __func__, "%d, %d, %d", nIndex, address, value);
  const int ret = WithDevice(nIndex, [&](CDevice& d) {
    return d.VendorCmd_WrAD9923AReg(address, static_cast<uint32_t>(value));
  });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}
