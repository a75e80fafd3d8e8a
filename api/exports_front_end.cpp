// The CCD analog front end's register write: one parameter (16-bit id,
// 32-bit value) sent as it stands. It bypasses the front end's cache, so a
// later cached write of the same value as before is not sent again.
#include "api/export_frame.h"
#include "device/device.h"

using namespace zvc;

ZVC_EXPORT int ZVC_WrAD9923A(int nIndex, uint16_t address, int value) {
  return PairSetterExport(__func__, nIndex, address, value,
                          [&](CDevice& d) { return d.VendorCmd_WrAD9923AReg(address, static_cast<uint32_t>(value)); });
}
