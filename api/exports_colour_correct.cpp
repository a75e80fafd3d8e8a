// Colour-correct table exports: the mode with its measurement, the
// callback after a mean-shift measurement, and the table files.
#include <cstdint>

#include "api/export_frame.h"
#include "device/device.h"

using namespace zvc;

namespace {

// Every table export below reaches the colour-correct tables through this one path,
// d.Corrections().ColourCorrect(). Save, load and the load query therefore all act on the same
// object of the device.
ColourCorrection& TablesOf(CDevice& d) { return d.Corrections().ColourCorrect(); }

}  // namespace

// The callback and its context are logged only as addresses. They go to the manager, not to the
// device, and nIndex is passed again so the manager can pick the device itself.
ZVC_EXPORT int ZVC_ColorCorrectSetCallback(int nIndex, ZVC_COLOR_CORRECT_CALLBACK pfCallback, void* lpContext) {
  LogExportEntry(kLevelSetter, __func__, "%d, %p, %p", nIndex, reinterpret_cast<const void*>(pfCallback), lpContext);
  const int ret =
      WithManager(nIndex, [&](CDeviceManager& m) { return m.MColorCorrectSetCallback(nIndex, pfCallback, lpContext); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

// All five arguments appear in the entry line. The mode and the three targets are handed unchanged
// to the manager, which decides what to do with them.
ZVC_EXPORT int ZVC_ColorCorrectSet(int nIndex, int nMode, int nRTarget, int nGTarget, int nBTarget) {
  LogExportEntry(kLevelSetter, __func__, "%d, %d, %d, %d, %d", nIndex, nMode, nRTarget, nGTarget, nBTarget);
  const int ret = WithManager(
      nIndex, [&](CDeviceManager& m) { return m.MColorCorrectSet(nIndex, nMode, nRTarget, nGTarget, nBTarget); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

// This short getter skips the manager and calls the device's ColorCorrectGetEx with null for the
// three targets, so only the mode is asked for. It logs the mode under the same label
// "pColorCorrect" as the Ex getter.
ZVC_EXPORT int ZVC_ColorCorrectGet(int nIndex, int* pnMode) {
  return IntGetterExport(__func__, nIndex, "pColorCorrect", pnMode,
                         [&](CDevice& d) { return TablesOf(d).ColorCorrectGetEx(pnMode, nullptr, nullptr, nullptr); });
}

ZVC_EXPORT int ZVC_ColorCorrectGetEx(int nIndex, int* pnMode, int* pnRTarget, int* pnGTarget, int* pnBTarget) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p, %p, %p, %p", nIndex, P(pnMode), P(pnRTarget), P(pnGTarget),
                 P(pnBTarget));
  const int ret = WithManager(
      nIndex, [&](CDeviceManager& m) { return m.MColorCorrectGetEx(nIndex, pnMode, pnRTarget, pnGTarget, pnBTarget); });
  ExitLine(kLevelGetter, __func__, nIndex)
      .Out("pColorCorrect", pnMode)
      .Out("pnRTarget", pnRTarget)
      .Out("pnGTarget", pnGTarget)
      .Out("pnBTarget", pnBTarget)
      .Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_ColorCorrectTableSave(int nIndex, const char* pszFile) {
  return ElidedArgumentsExport(kLevelFiles, __func__, nIndex, [&](CDevice& d) {
    // Saving also passes the device type, cast to uint32_t, with the file name. Loading takes only
    // the name.
    return TablesOf(d).ColorCorrectTableSave(pszFile, static_cast<uint32_t>(d.DeviceType()));
  });
}

ZVC_EXPORT int ZVC_ColorCorrectTableLoad(int nIndex, const char* pszFile) {
  return ElidedArgumentsExport(kLevelFiles, __func__, nIndex,
                               [&](CDevice& d) { return TablesOf(d).ColorCorrectTableLoad(pszFile); });
}

ZVC_EXPORT int ZVC_IsColorCorrectTableLoad(int nIndex, bool* pbLoad) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p", nIndex, P(pbLoad));
  const int ret = WithDevice(nIndex, [&](CDevice& d) {
    // A null pbLoad writes nothing, yet the export still answers RET_SUCCESS once the device is
    // reached.
    if (pbLoad != nullptr) *pbLoad = TablesOf(d).IsColorCorrectTableLoad();
    return static_cast<int>(RET_SUCCESS);
  });
  ExitLine(kLevelGetter, __func__, nIndex).Out("bLoad", pbLoad).Write(ret);
  return ret;
}
