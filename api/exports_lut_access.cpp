// Direct access to the camera's hardware LUT: whether it has one, its
// switch, and raw writes of LUT blocks; and the stub behind the LUT read
// and the LED exports no camera offers.
#include "api/export_frame.h"
#include "device/device.h"
#include "support/build_profile.h"

using namespace zvc;

namespace {
// The stub behind ZVC_LedSetStatus and ZVC_LedGetStatus: no lines, no camera.
int NotOffered() { return RET_NOTSUPPORT; }
}  // namespace

ZVC_EXPORT_CPP int ZVC_IsSupportLUT(int nIndex) {
  return IndexOnlyExport(kLevelGetter, __func__, nIndex, [](CDevice& d) {
    return static_cast<int>(d.Capability().Has(CapField::bmLutEnable) ? RET_SUCCESS : RET_NOTSUPPORT);
  });
}

ZVC_EXPORT_CPP int ZVC_EnableLUT(int nIndex, bool bEnable) {
  LogExportEntry(kLevelSetter, __func__, "%d, %d", nIndex, bEnable ? 1 : 0);
  const int ret = WithManager(nIndex, [&](CDeviceManager& m) { return m.MLutSetEnable(nIndex, bEnable); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT_CPP int ZVC_IsEnableLUT(int nIndex, bool* pbEnable) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p", nIndex, P(pbEnable));
  const int ret = WithManager(nIndex, [&](CDeviceManager& m) { return m.MLutGetEnable(nIndex, pbEnable); });
  ExitLine(kLevelGetter, __func__, nIndex).Out("pbEnable", pbEnable).Write(ret);
  return ret;
}

ZVC_EXPORT_CPP int ZVC_WriteLUT(int nIndex, unsigned short wOffset, unsigned char* pData, int nLength) {
  LogExportEntry(kLevelSetter, __func__, "%d, ...", nIndex);
  // One block of at most 64 bytes; a negative length is refused as well.
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return d.VendorCmd_WriteLUT(wOffset, pData, nLength); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT_CPP int ZVC_ReadLUT(int, unsigned short, int, unsigned char*) {
  // No camera offers the read; no lines.
  const ManagerCall call;
  return kBuild.ReadLutAnswer(call.Manager() != nullptr);
}

ZVC_EXPORT int ZVC_LedSetStatus(int, int, int) { return NotOffered(); }

ZVC_EXPORT int ZVC_LedGetStatus(int, int, int*) { return NotOffered(); }
