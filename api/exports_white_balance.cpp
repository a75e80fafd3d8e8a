// White-balance and colour-matrix exports: modes, presets, gains, matrices,
// the measurement threshold and the callbacks that report the gains.
#include <algorithm>
#include <cstdint>

#include "api/export_frame.h"
#include "device/device.h"
#include "support/build_profile.h"

using namespace zvc;

namespace {

// Shortcuts to the balance and matrix objects held by the device's Auto() part. Every export below
// reaches the device through one of them.
WhiteBalance& WB(CDevice& d) { return d.Auto().Balance(); }
ColourMatrix& CCM(CDevice& d) { return d.Auto().Matrix(); }

// Returns 0.0 for a null array instead of reading it. ValuesSetterExport also checks for null
// first, so values are only read from a real array.
double At(const float* values, int i) { return values != nullptr ? static_cast<double>(values[i]) : 0.0; }

// Gains or a matrix whose first three values the entry line prints.
template <class Op>
int ValuesSetterExport(const char* name, int nIndex, const float* values, Op&& op) {
  if (values != nullptr) {
    // The values are read before the device call, so the log shows what the caller passed in, with
    // two decimals each.
    LogExportEntry(kLevelSetter, name, "%d, %0.2f, %0.2f, %0.2f", nIndex, At(values, 0), At(values, 1), At(values, 2));
  } else {
    // A null array is logged as a pointer and still handed to the operation, which decides the
    // result.
    LogExportEntry(kLevelSetter, name, "%d, %p", nIndex, P(values));
  }
  const int ret = WithDevice(nIndex, op);
  ExitLine(kLevelSetter, name, nIndex).Write(ret);
  return ret;
}

}  // namespace

// ---- white balance

ZVC_EXPORT int ZVC_WhiteBalanceSet(int nIndex, int nMode) {
  return SetterExport(__func__, nIndex, nMode, [&](CDevice& d) { return WB(d).WhiteBalanceSet(nMode); });
}

ZVC_EXPORT int ZVC_WhiteBalanceGet(int nIndex, int* pWbMode) {
  return IntGetterExport(__func__, nIndex, "pWbMode", pWbMode,
                         [&](CDevice& d) { return WB(d).WhiteBalanceGet(pWbMode); });
}

ZVC_EXPORT int ZVC_WhiteBalanceAutoSet(int nIndex, int nPhi) {
  return SetterExport(__func__, nIndex, nPhi, [&](CDevice& d) { return WB(d).WhiteBalanceAutoSet(nPhi); });
}

ZVC_EXPORT int ZVC_WhiteBalanceAutoGet(int nIndex, int* pnPhi) {
  return IntGetterExport(__func__, nIndex, "pnPhi", pnPhi,
                         [&](CDevice& d) { return WB(d).WhiteBalanceAutoGet(pnPhi); });
}

ZVC_EXPORT int ZVC_WhiteBalanceMatrixSet(int nIndex, const float* pfMatrix) {
  return ValuesSetterExport(__func__, nIndex, pfMatrix,
                            [&](CDevice& d) { return WB(d).WhiteBalanceMatrixSet(pfMatrix); });
}

ZVC_EXPORT int ZVC_WhiteBalanceMatrixGet(int nIndex, float* pfMatrix) {
  LogExportEntry(kLevelGetter, __func__, "%d, ...", nIndex);
  float gains[3] = {0, 0, 0};  // what the exit line prints: zeros when nothing was given back
  const int ret = WithDevice(nIndex, [&](CDevice& d) {
    // A null destination is refused before the device is asked, and the gains stay at zero for the
    // log.
    if (pfMatrix == nullptr) return static_cast<int>(RET_PARAMERROR);
    // The device writes into the local three-value buffer, which is then copied to the caller
    // whether or not r is success. On failure, the caller gets whatever the buffer holds: zeros
    // unless the device wrote into it.
    const int r = WB(d).WhiteBalanceMatrixGet(gains);
    std::copy(gains, gains + 3, pfMatrix);
    return r;
  });
  // The build profile picks the wording: either the shared exit line with only the result, or a
  // line that prints the three gains and the result.
  if (kBuild.ownWordingExportLines) {
    ExitLine(kLevelGetter, __func__, nIndex).Write(ret);
  } else {
    ZVCLOG_Print(UserCallLog(), kLevelGetter, "ZVCAPI:: -- %s(%d, %0.2f, %0.2f, %0.2f) nRet=%d", __func__, nIndex,
                 static_cast<double>(gains[0]), static_cast<double>(gains[1]), static_cast<double>(gains[2]), ret);
  }
  return ret;
}

ZVC_EXPORT int ZVC_WhiteBalanceAutoSetCallBack(int nIndex, ZVC_WB_AUTO_CALLBACK pfCallback, void* lpContext) {
  // The callback and its context pointer are passed on together, and neither is checked here.
  return CallbackSetterExport(__func__, nIndex, pfCallback, lpContext,
                              [&](CDevice& d) { return WB(d).WhiteBalanceAutoSetCallBack(pfCallback, lpContext); });
}

ZVC_EXPORT int ZVC_WhiteBalanceAutoSetCallBackEx(int nIndex, ZVC_WB_AUTO_CALLBACK_EX pfCallbackEx, void* lpContext) {
  return CallbackSetterExport(__func__, nIndex, pfCallbackEx, lpContext,
                              [&](CDevice& d) { return WB(d).WhiteBalanceAutoSetCallBackEx(pfCallbackEx, lpContext); });
}

ZVC_EXPORT int ZVC_WhiteBalancePresettingSet(int nIndex, int nPresetting) {
  return SetterExport(__func__, nIndex, nPresetting,
                      [&](CDevice& d) { return WB(d).WhiteBalancePresettingSet(nPresetting); });
}

ZVC_EXPORT int ZVC_WhiteBalancePresettingGet(int nIndex, int* pWbPresetting) {
  return IntGetterExport(__func__, nIndex, "pWbPresetting", pWbPresetting,
                         [&](CDevice& d) { return WB(d).WhiteBalancePresettingGet(pWbPresetting); });
}

// ---- colour matrix

ZVC_EXPORT int ZVC_ColorCorrectionSet(int nIndex, int nMode) {
  return SetterExport(__func__, nIndex, nMode, [&](CDevice& d) { return CCM(d).ColorCorrectionSet(nMode); });
}

ZVC_EXPORT int ZVC_ColorCorrectionGet(int nIndex, int* pCcmMode) {
  return IntGetterExport(__func__, nIndex, "pCcmMode", pCcmMode,
                         [&](CDevice& d) { return CCM(d).ColorCorrectionGet(pCcmMode); });
}

ZVC_EXPORT int ZVC_ColorCorrectionMatrixSet(int nIndex, const float* pfMatrix) {
  return ValuesSetterExport(__func__, nIndex, pfMatrix,
                            [&](CDevice& d) { return CCM(d).ColorCorrectionMatrixSet(pfMatrix); });
}

ZVC_EXPORT int ZVC_ColorCorrectionMatrixGet(int nIndex, float* pfMatrix) {
  LogExportEntry(kLevelGetter, __func__, "%d, ...", nIndex);
  // Unlike the white-balance matrix getter, the pointer goes straight to the device with no null
  // check and no local copy here, and the exit line shows only the result.
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return CCM(d).ColorCorrectionMatrixGet(pfMatrix); });
  ExitLine(kLevelGetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_ColorCorrectionPresettingSet(int nIndex, int nPresetting) {
  return SetterExport(__func__, nIndex, nPresetting,
                      [&](CDevice& d) { return CCM(d).ColorCorrectionPresettingSet(nPresetting); });
}

ZVC_EXPORT int ZVC_ColorCorrectionPresettingGet(int nIndex, int* pCcmPresettings) {
  return IntGetterExport(__func__, nIndex, "pCcmPresettings", pCcmPresettings,
                         [&](CDevice& d) { return CCM(d).ColorCorrectionPresettingGet(pCcmPresettings); });
}
