// Software AE, AWB and AF exports: regions, show flags, targets, limits,
// callbacks and starts of the auto exposure, the automatic white-balance
// gain loop and the focus measure, and the sensor's own exposure control.
#include <cstdint>

#include "api/export_frame.h"
#include "device/device.h"

using namespace zvc;

namespace {

// Shorthand for the auto-exposure object under the device's Auto() group. Besides the AE exports,
// the AF exports and ZVC_AECSetEnable below also call into it.
AutoExposure& AE(CDevice& d) { return d.Auto().Exposure(); }
// Shorthand for the white-balance object in the same Auto() group. Only the AWB exports use it.
WhiteBalance& WB(CDevice& d) { return d.Auto().Balance(); }

// A region setter: index, x, y, w, h.
template <class Op>
int RegionSetterExport(const char* name, int nIndex, int x, int y, int w, int h, Op&& op) {
  // The entry line is written before WithDevice runs, so it appears whatever the device lookup
  // turns out to return.
  LogExportEntry(kLevelSetter, name, "%d, %d, %d, %d, %d", nIndex, x, y, w, h);
  // WithDevice resolves nIndex to a CDevice and runs op on it. Whatever it returns is logged and
  // handed back to the caller as is.
  const int ret = WithDevice(nIndex, op);
  // A setter has no out-values, so its exit line carries only the return code.
  ExitLine(kLevelSetter, name, nIndex).Write(ret);
  return ret;
}

// A region getter; `heightLabel` is the exit line's name of the height.
template <class Op>
int RegionGetterExport(const char* name, int nIndex, int* x, int* y, int* w, int* h, bool* show,
                       const char* heightLabel, Op&& op) {
  // Only the pointer addresses are logged on entry. The values they point to are read after the
  // call, for the exit line.
  LogExportEntry(kLevelGetter, name, "%d, %p, %p, %p, %p, %p", nIndex, P(x), P(y), P(w), P(h), P(show));
  const int ret = WithDevice(nIndex, op);
  // Each out-value is reported after the call, in the order x, y, w, h, show. The height goes out
  // under whatever heightLabel the caller passed.
  ExitLine(kLevelGetter, name, nIndex)
      .Out("pnX", x)
      .Out("pnY", y)
      .Out("pnW", w)
      .Out(heightLabel, h)
      .Out("pbShow", show)
      .Write(ret);
  return ret;
}

}  // namespace

// ---- auto exposure

ZVC_EXPORT int ZVC_AESetRegion(int nIndex, int nX, int nY, int nW, int nH) {
  // No bounds checking happens at this layer: AESetRegion receives x, y, width and height exactly
  // as given.
  return RegionSetterExport(__func__, nIndex, nX, nY, nW, nH,
                            [&](CDevice& d) { return AE(d).AESetRegion(nX, nY, nW, nH); });
}

ZVC_EXPORT int ZVC_AEGetRegion(int nIndex, int* pnX, int* pnY, int* pnW, int* pnH, bool* pbShow) {
  return RegionGetterExport(__func__, nIndex, pnX, pnY, pnW, pnH, pbShow, "pnH",
                            [&](CDevice& d) { return AE(d).AEGetRegion(pnX, pnY, pnW, pnH, pbShow); });
}

ZVC_EXPORT int ZVC_AEShowRegion(int nIndex, bool bShow) {
  // Unlike the AWB and AF show exports, which go through SetterExport, this one uses
  // IndexOnlyExport at setter level.
  return IndexOnlyExport(kLevelSetter, __func__, nIndex, [&](CDevice& d) { return AE(d).AEShowRegion(bShow); });
}

ZVC_EXPORT int ZVC_AESetPeakAveRatio(int nIndex, float fRatio) {
  // fRatio is cast to double to match %f, which is the type a float becomes when passed through a
  // variadic argument list.
  LogExportEntry(kLevelSetter, __func__, "%d, %f", nIndex, static_cast<double>(fRatio));
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return AE(d).AESetPeakAveRatio(fRatio); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_AEGetPeakAveRatio(int nIndex, float* pfRatio) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p", nIndex, P(pfRatio));
  // pfRatio goes straight to the AE object, which fills it. The exit line then reads the value
  // back through the same pointer.
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return AE(d).AEGetPeakAveRatio(pfRatio); });
  ExitLine(kLevelGetter, __func__, nIndex).Out("pfRatio", pfRatio).Write(ret);
  return ret;
}

// Both limits are logged before the call and passed on unchanged. This layer does not check that
// fMinExpMs is at most fMaxExpMs.
ZVC_EXPORT int ZVC_AESetExposureTimeRange(int nIndex, float fMinExpMs, float fMaxExpMs) {
  LogExportEntry(kLevelSetter, __func__, "%d, %f, %f", nIndex, static_cast<double>(fMinExpMs),
                 static_cast<double>(fMaxExpMs));
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return AE(d).AESetExposureTimeRange(fMinExpMs, fMaxExpMs); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_AEGetExposureTimeRange(int nIndex, float* pfMinExpMs, float* pfMaxExpMs) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p, %p", nIndex, P(pfMinExpMs), P(pfMaxExpMs));
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return AE(d).AEGetExposureTimeRange(pfMinExpMs, pfMaxExpMs); });
  ExitLine(kLevelGetter, __func__, nIndex).Out("pfMinExpMs", pfMinExpMs).Out("pfMaxExpMs", pfMaxExpMs).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_AESetMaxCount(int nIndex, int nMaxCount) {
  // SetterExport receives the single value and a lambda to run on the device. The lambda captures
  // by reference, which works because it runs before this function returns.
  return SetterExport(__func__, nIndex, nMaxCount, [&](CDevice& d) { return AE(d).AESetMaxCount(nMaxCount); });
}

ZVC_EXPORT int ZVC_AESetTarget(int nIndex, int nTarget) {
  return SetterExport(__func__, nIndex, nTarget, [&](CDevice& d) { return AE(d).AESetTarget(nTarget); });
}

// Takes the run count and target together with the start flag in one call, whereas ZVC_AEStartEx
// takes only the flag.
ZVC_EXPORT int ZVC_AEStart(int nIndex, bool bStart, int nMaxCount, int nTarget) {
  // bStart is printed with %d because a bool is promoted to int in a variadic call.
  LogExportEntry(kLevelSetter, __func__, "%d, %d, %d, %d", nIndex, bStart, nMaxCount, nTarget);
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return AE(d).AEStart(bStart, nMaxCount, nTarget); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_AEStartEx(int nIndex, bool bStart) {
  return SetterExport(__func__, nIndex, bStart, [&](CDevice& d) { return AE(d).AEStartEx(bStart); });
}

// Reports the same three values that ZVC_AEStart takes: the start flag, the count and the target,
// each through its own pointer.
ZVC_EXPORT int ZVC_AEGetStatusEx(int nIndex, bool* pbStart, int* pnMaxCount, int* pnTarget) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p, %p, %p", nIndex, P(pbStart), P(pnMaxCount), P(pnTarget));
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return AE(d).AEGetStatusEx(pbStart, pnMaxCount, pnTarget); });
  ExitLine(kLevelGetter, __func__, nIndex)
      .Out("pbStart", pbStart)
      .Out("pnMaxCount", pnMaxCount)
      .Out("pnTarget", pnTarget)
      .Write(ret);
  return ret;
}

// lpContext is handed to the AE object alongside the callback. At this layer it is only logged.
ZVC_EXPORT int ZVC_AESetCallback(int nIndex, ZVC_AE_CALLBACK pfCallback, void* lpContext) {
  return CallbackSetterExport(__func__, nIndex, pfCallback, lpContext,
                              [&](CDevice& d) { return AE(d).AESetCallback(pfCallback, lpContext); });
}

// The extended callback has its own type, ZVC_AE_CALLBACK_EX, and its own setter on the AE object.
// It is set independently of the plain callback above.
ZVC_EXPORT int ZVC_AESetCallbackEx(int nIndex, ZVC_AE_CALLBACK_EX pfCallbackEx, void* lpContext) {
  return CallbackSetterExport(__func__, nIndex, pfCallbackEx, lpContext,
                              [&](CDevice& d) { return AE(d).AESetCallbackEx(pfCallbackEx, lpContext); });
}

// ---- automatic white-balance gain loop

ZVC_EXPORT int ZVC_AWBSetRegion(int nIndex, int nX, int nY, int nW, int nH) {
  // Works the same way as the AE region setter, but the values go to the white-balance object
  // instead of the auto-exposure one.
  return RegionSetterExport(__func__, nIndex, nX, nY, nW, nH,
                            [&](CDevice& d) { return WB(d).AWBSetRegion(nX, nY, nW, nH); });
}

ZVC_EXPORT int ZVC_AWBGetRegion(int nIndex, int* pnX, int* pnY, int* pnW, int* pnH, bool* pbShow) {
  return RegionGetterExport(__func__, nIndex, pnX, pnY, pnW, pnH, pbShow, "pnW",
                            [&](CDevice& d) { return WB(d).AWBGetRegion(pnX, pnY, pnW, pnH, pbShow); });
}

ZVC_EXPORT int ZVC_AWBShowRegion(int nIndex, bool bShow) {
  return SetterExport(__func__, nIndex, bShow, [&](CDevice& d) { return WB(d).AWBShowRegion(bShow); });
}

ZVC_EXPORT int ZVC_AWBSetCallback(int nIndex, ZVC_AWB_CALLBACK pfCallback, void* lpContext) {
  return CallbackSetterExport(__func__, nIndex, pfCallback, lpContext,
                              [&](CDevice& d) { return WB(d).AWBSetCallback(pfCallback, lpContext); });
}

// Unlike ZVC_AEStart, this takes one target per channel (R, G and B), together with the same kind
// of start flag and run count.
ZVC_EXPORT int ZVC_AWBStart(int nIndex, bool bStart, int nMaxCount, int nTargetR, int nTargetG, int nTargetB) {
  LogExportEntry(kLevelSetter, __func__, "%d, %d, %d, %d, %d, %d", nIndex, bStart, nMaxCount, nTargetR, nTargetG,
                 nTargetB);
  const int ret =
      WithDevice(nIndex, [&](CDevice& d) { return WB(d).AWBStart(bStart, nMaxCount, nTargetR, nTargetG, nTargetB); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

// ---- focus measure

ZVC_EXPORT int ZVC_AFSetRegion(int nIndex, int nX, int nY, int nW, int nH) {
  // The focus-measure region, show flag, callback and start all go to the object returned by AE(),
  // not to a separate focus object.
  return RegionSetterExport(__func__, nIndex, nX, nY, nW, nH,
                            [&](CDevice& d) { return AE(d).AFSetRegion(nX, nY, nW, nH); });
}

ZVC_EXPORT int ZVC_AFGetRegion(int nIndex, int* pnX, int* pnY, int* pnW, int* pnH, bool* pbShow) {
  return RegionGetterExport(__func__, nIndex, pnX, pnY, pnW, pnH, pbShow, "pnW",
                            [&](CDevice& d) { return AE(d).AFGetRegion(pnX, pnY, pnW, pnH, pbShow); });
}

ZVC_EXPORT int ZVC_AFShowRegion(int nIndex, bool bShow) {
  return SetterExport(__func__, nIndex, bShow, [&](CDevice& d) { return AE(d).AFShowRegion(bShow); });
}

ZVC_EXPORT int ZVC_AFSetCallback(int nIndex, ZVC_AF_CALLBACK pfCallback, void* lpContext) {
  return CallbackSetterExport(__func__, nIndex, pfCallback, lpContext,
                              [&](CDevice& d) { return AE(d).AFSetCallback(pfCallback, lpContext); });
}

ZVC_EXPORT int ZVC_AFStart(int nIndex, bool bStart) {
  // Takes a single flag; no count or target is given for the focus measure.
  return SetterExport(__func__, nIndex, bStart, [&](CDevice& d) { return AE(d).AFStart(bStart); });
}

// ---- the sensor's own exposure control

ZVC_EXPORT int ZVC_AECSetEnable(int nIndex, bool bEnable) {
  // Enabling goes through the AutoExposure object, while the AEC getters and the range setter
  // below call CDevice directly.
  return SetterExport(__func__, nIndex, bEnable, [&](CDevice& d) { return AE(d).AECSetEnable(bEnable); });
}

ZVC_EXPORT int ZVC_AECGetEnable(int nIndex, bool* pbEnable) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p", nIndex, P(pbEnable));
  const int ret = WithDevice(nIndex, [&](CDevice& d) {
    // The flag is read into a local so the caller's bool is written only when AECGetEnable returns
    // RET_SUCCESS and the pointer is non-null. On failure, the caller's bool keeps its previous
    // value.
    bool on = false;
    const int r = d.AECGetEnable(&on);
    if (r == RET_SUCCESS && pbEnable != nullptr) *pbEnable = on;
    return r;
  });
  ExitLine(kLevelGetter, __func__, nIndex).Out("bEnable", pbEnable).Write(ret);
  return ret;
}

// The range goes straight to CDevice, bypassing the AutoExposure object, with both limits passed
// as given.
ZVC_EXPORT int ZVC_AECSetRange(int nIndex, uint16_t wMin, uint16_t wMax) {
  // uint16_t arguments are promoted to int in the variadic call, which is why %d prints them.
  LogExportEntry(kLevelSetter, __func__, "%d, %d, %d", nIndex, wMin, wMax);
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return d.AECSetRange(wMin, wMax); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_AECGetRange(int nIndex, uint16_t* pwMin, uint16_t* pwMax) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p, %p", nIndex, P(pwMin), P(pwMax));
  const int ret = WithDevice(nIndex, [&](CDevice& d) {
    // Both values are read into locals first. The outputs are written only on RET_SUCCESS, and
    // either pointer may be null independently of the other.
    uint16_t low = 0, high = 0;
    const int r = d.AECGetRange(&low, &high);
    if (r == RET_SUCCESS) {
      if (pwMin != nullptr) *pwMin = low;
      if (pwMax != nullptr) *pwMax = high;
    }
    return r;
  });
  ExitLine(kLevelGetter, __func__, nIndex).Out("usMin", pwMin).Out("usMax", pwMax).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_AECGetCur(int nIndex, uint16_t* pwExposureLines) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p", nIndex, P(pwExposureLines));
  const int ret = WithDevice(nIndex, [&](CDevice& d) {
    uint16_t lines = 0;
    // The line count is read into a local and copied out only on success to a non-null pointer,
    // the same pattern as the AEC range getter.
    const int r = d.AECGetCur(&lines);
    if (r == RET_SUCCESS && pwExposureLines != nullptr) *pwExposureLines = lines;
    return r;
  });
  ExitLine(kLevelGetter, __func__, nIndex).Out("pwExposureLines", pwExposureLines).Write(ret);
  return ret;
}

// ---- the sensor's own gain control

ZVC_EXPORT int ZVC_AGCSetEnable(int nIndex, bool bEnable) {
  // All AGC exports call CDevice directly rather than any object under Auto().
  return SetterExport(__func__, nIndex, bEnable, [&](CDevice& d) { return d.AGCSetEnable(bEnable); });
}

ZVC_EXPORT int ZVC_AGCGetEnable(int nIndex, bool* pbEnable) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p", nIndex, P(pbEnable));
  // Unlike ZVC_AECGetEnable, the caller's pointer is passed straight to the device, with no local
  // copy or null check at this layer.
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return d.AGCGetEnable(pbEnable); });
  ExitLine(kLevelGetter, __func__, nIndex).Out("bEnable", pbEnable).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_AGCSetRange(int nIndex, uint16_t wMin, uint16_t wMax) {
  LogExportEntry(kLevelSetter, __func__, "%d, %d, %d", nIndex, wMin, wMax);
  // Only the maximum reaches the device; wMin is logged but never passed on. ZVC_AGCGetRange
  // reports a fixed minimum in its place.
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return d.AGCSetMax(wMax); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_AGCGetRange(int nIndex, uint16_t* pwMin, uint16_t* pwMax) {
  // The minimum is not read from the device: this constant is reported for every device.
  constexpr uint16_t kAgcMinimum = 16;
  LogExportEntry(kLevelGetter, __func__, "%d, %p, %p", nIndex, P(pwMin), P(pwMax));
  const int ret = WithDevice(nIndex, [&](CDevice& d) {
    // pwMin is written before the device call, so it holds 16 even when AGCGetMax fails and the
    // export returns an error code.
    if (pwMin != nullptr) *pwMin = kAgcMinimum;
    uint16_t max = 0;
    const int r = d.AGCGetMax(&max);
    if (r == RET_SUCCESS && pwMax != nullptr) *pwMax = max;
    return r;
  });
  ExitLine(kLevelGetter, __func__, nIndex).Out("usMin", pwMin).Out("usMax", pwMax).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_AGCGetCur(int nIndex, uint16_t* pwCurGain) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p", nIndex, P(pwCurGain));
  const int ret = WithDevice(nIndex, [&](CDevice& d) {
    uint16_t gain = 0;
    // The gain is read into a local and copied out only on RET_SUCCESS, and only when pwCurGain is
    // non-null.
    const int r = d.AGCGetCur(&gain);
    if (r == RET_SUCCESS && pwCurGain != nullptr) *pwCurGain = gain;
    return r;
  });
  ExitLine(kLevelGetter, __func__, nIndex).Out("usCurGain", pwCurGain).Write(ret);
  return ret;
}
