// Trigger and capture-control exports: trigger mode, method, status and
// delay, the fixed frame rate, the trigger signal period, the capture
// time-out and recovery switch, the frame-buffer empty with its captures,
// and the capture control of line-scan captures.
#include "api/export_frame.h"
#include "device/device.h"

using namespace zvc;

namespace {

// The signal-period range export reports these two bounds itself and never asks the device. The
// period setter does not check against them here, so TriggerSignalPeriodSet alone decides which
// periods it accepts.
constexpr float kShortestSignalPeriod = 0.003968254f;  // one step of the 8.8 period
constexpr float kLongestSignalPeriod = 255.0f;
// ZVC_TriggerModeSet accepts modes 0 through this value. For example, mode 5 or mode -1 returns
// RET_NOTSUPPORT, and TriggerModeSet is never called.
constexpr int kLastTriggerMode = 4;

// A range of two 16-bit values.
template <class Op>
int RangeExport(const char* name, int nIndex, uint16_t* wMin, uint16_t* wMax, Op&& op) {
  // The entry line is logged before the operation and the exit line after it, so the exit line
  // reads back what the operation has just written through wMin and wMax. Null pointers are handed
  // on to the operation unchanged.
  LogExportEntry(kLevelGetter, name, "%d, %p, %p", nIndex, P(wMin), P(wMax));
  const int ret = WithDevice(nIndex, op);
  ExitLine(kLevelGetter, name, nIndex).Out("wMin", wMin).Out("wMax", wMax).Write(ret);
  return ret;
}

// A range or value of floats, printed with "%f".
template <class Op>
int FloatRangeExport(const char* name, int nIndex, const char* minLabel, float* min, const char* maxLabel, float* max,
                     Op&& op) {
  // Works like RangeExport but for floats, with the caller choosing the labels the exit line uses,
  // so each export's own parameter names appear in the log.
  LogExportEntry(kLevelGetter, name, "%d, %p, %p", nIndex, P(min), P(max));
  const int ret = WithDevice(nIndex, op);
  ExitLine(kLevelGetter, name, nIndex).Out(minLabel, min).Out(maxLabel, max).Write(ret);
  return ret;
}

// Setter for one float. The value is widened to double to match "%f" in the entry line, and the
// exit line carries only the result code.
template <class Op>
int FloatSetterExport(const char* name, int nIndex, float value, Op&& op) {
  LogExportEntry(kLevelSetter, name, "%d, %f", nIndex, static_cast<double>(value));
  const int ret = WithDevice(nIndex, op);
  ExitLine(kLevelSetter, name, nIndex).Write(ret);
  return ret;
}

// Getter for one float. After the operation has run, the exit line reads the value back through
// out under the caller's label.
template <class Op>
int FloatGetterExport(const char* name, int nIndex, const char* label, float* out, Op&& op) {
  LogExportEntry(kLevelGetter, name, "%d, %p", nIndex, P(out));
  const int ret = WithDevice(nIndex, op);
  ExitLine(kLevelGetter, name, nIndex).Out(label, out).Write(ret);
  return ret;
}

}  // namespace

// ---- trigger mode, method and status

ZVC_EXPORT int ZVC_TriggerModeSet(int nIndex, enum ZVC_TRIGGER_MODE mode) {
  // The enum is turned into an int once, so the log line, the range check and the device all see
  // the same number.
  const int value = static_cast<int>(mode);
  return SetterExport(__func__, nIndex, value, [&](CDevice& d) {
    // Out-of-range modes are refused as not supported rather than as a parameter error, and the
    // trigger object is never asked.
    if (value < 0 || value > kLastTriggerMode) return static_cast<int>(RET_NOTSUPPORT);
    return d.Trigger().TriggerModeSet(value);
  });
}

ZVC_EXPORT int ZVC_TriggerModeGet(int nIndex, enum ZVC_TRIGGER_MODE* pTriggerMode) {
  return IntGetterExport(__func__, nIndex, "pTriggerMode", pTriggerMode, [&](CDevice& d) {
    // A null out pointer is an error here. ZVC_TriggerMethodGet below treats the same case
    // differently.
    if (pTriggerMode == nullptr) return static_cast<int>(RET_PARAMERROR);
    // The mode is read into a local int and converted only on success, so on failure the caller's
    // value is left as it was.
    int mode = 0;
    const int ret = d.Trigger().TriggerModeGet(&mode);
    if (ret == RET_SUCCESS) *pTriggerMode = static_cast<enum ZVC_TRIGGER_MODE>(mode);
    return ret;
  });
}

ZVC_EXPORT int ZVC_TriggerMethodSet(int nIndex, enum ZVC_TRIGGER_METHOD method) {
  const int value = static_cast<int>(method);
  return SetterExport(__func__, nIndex, value, [&](CDevice& d) { return d.Trigger().TriggerMethodSet(value); });
}

ZVC_EXPORT int ZVC_TriggerMethodGet(int nIndex, enum ZVC_TRIGGER_METHOD* pTriggerMethod) {
  return IntGetterExport(__func__, nIndex, "pTriggerMethod", pTriggerMethod, [&](CDevice& d) {
    // Unlike the mode getter, a null pointer is not an error here: the device is still asked and
    // its result is returned, and only the write is skipped.
    int method = 0;
    const int ret = d.Trigger().TriggerMethodGet(&method);
    if (ret == RET_SUCCESS && pTriggerMethod != nullptr) *pTriggerMethod = static_cast<enum ZVC_TRIGGER_METHOD>(method);
    return ret;
  });
}

ZVC_EXPORT int ZVC_TriggerStatusGet(int nIndex, int* pTriggerStaus) {
  // The pointer goes straight to TriggerStatusGet, so whatever happens on a null pointer is
  // decided there.
  return IntGetterExport(__func__, nIndex, "pTriggerStaus", pTriggerStaus,
                         [&](CDevice& d) { return d.Trigger().TriggerStatusGet(pTriggerStaus); });
}

// ---- trigger delay and signal period

ZVC_EXPORT int ZVC_TriggerDelayGetRange(int nIndex, uint16_t* wMin, uint16_t* wMax) {
  // The trigger delay range, setter and getter pass through to the trigger object unchanged. No
  // bounds are checked in this file.
  return RangeExport(__func__, nIndex, wMin, wMax,
                     [&](CDevice& d) { return d.Trigger().TriggerDelayGetRange(wMin, wMax); });
}

ZVC_EXPORT int ZVC_TriggerDelaySet(int nIndex, uint16_t delay) {
  return SetterExport(__func__, nIndex, delay, [&](CDevice& d) { return d.Trigger().TriggerDelaySet(delay); });
}

ZVC_EXPORT int ZVC_TriggerDelayGet(int nIndex, uint16_t* pwDelay) {
  return IntGetterExport(__func__, nIndex, "pwDelay", pwDelay,
                         [&](CDevice& d) { return d.Trigger().TriggerDelayGet(pwDelay); });
}

ZVC_EXPORT int ZVC_TriggerSignalPeriodGetRange(int nIndex, float* fMin, float* fMax) {
  // The device argument is unused. The bounds are the constants above, each null pointer is
  // skipped, and the result is RET_SUCCESS whenever the operation runs.
  return FloatRangeExport(__func__, nIndex, "fMin", fMin, "fMax", fMax, [&](CDevice&) {
    if (fMin != nullptr) *fMin = kShortestSignalPeriod;
    if (fMax != nullptr) *fMax = kLongestSignalPeriod;
    return static_cast<int>(RET_SUCCESS);
  });
}

ZVC_EXPORT int ZVC_TriggerSignalPeriodSet(int nIndex, float period) {
  return FloatSetterExport(__func__, nIndex, period,
                           [&](CDevice& d) { return d.Trigger().TriggerSignalPeriodSet(period); });
}

ZVC_EXPORT int ZVC_TriggerSignalPeriodGet(int nIndex, float* pfPeriodCount) {
  return FloatGetterExport(__func__, nIndex, "pfPeriodCount", pfPeriodCount,
                           [&](CDevice& d) { return d.Trigger().TriggerSignalPeriodGet(pfPeriodCount); });
}

// ---- fixed frame rate

ZVC_EXPORT int ZVC_GetFixedFrameRateRang(int nIndex, float* pfRateMin, float* pfRateMax) {
  // Unlike the signal-period range, this range comes from the trigger object, not from constants
  // in this file.
  return FloatRangeExport(__func__, nIndex, "pfRateMin", pfRateMin, "pfRateMax", pfRateMax,
                          [&](CDevice& d) { return d.Trigger().GetFixedFrameRateRang(pfRateMin, pfRateMax); });
}

ZVC_EXPORT int ZVC_SetFixedFrameRateEx(int nIndex, float fps) {
  return FloatSetterExport(__func__, nIndex, fps, [&](CDevice& d) { return d.Trigger().SetFixedFrameRateEx(fps); });
}

ZVC_EXPORT int ZVC_GetFixedFrameRateEx(int nIndex, float* pfFps) {
  return FloatGetterExport(__func__, nIndex, "pfFps", pfFps,
                           [&](CDevice& d) { return d.Trigger().GetFixedFrameRateEx(pfFps); });
}

// The older pair: the enable flag is logged and not used (a rate set is
// a rate in force); the getter reports as enabled a rate it could read.
ZVC_EXPORT int ZVC_SetFixedFrameRate(int nIndex, bool bEnable, float fFrameRate) {
  LogExportEntry(kLevelSetter, __func__, "%d, %d, %f", nIndex, bEnable ? 1 : 0, static_cast<double>(fFrameRate));
  // The rate goes to the same SetFixedFrameRateEx as the newer setter, so for a given rate both
  // exports leave the device in the same state.
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return d.Trigger().SetFixedFrameRateEx(fFrameRate); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_GetFixedFrameRate(int nIndex, bool* pbEnable, float* pfFrameRate) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p, %p", nIndex, P(pbEnable), P(pfFrameRate));
  // The read takes a different path from ZVC_GetFixedFrameRateEx: the device manager, given the
  // index, fills both the flag and the rate.
  const int ret =
      WithManager(nIndex, [&](CDeviceManager& m) { return m.MGetFixedFrameRate(nIndex, pbEnable, pfFrameRate); });
  ExitLine(kLevelGetter, __func__, nIndex).Out("pbEnable", pbEnable).Out("pfFrameRate", pfFrameRate).Write(ret);
  return ret;
}

// ---- the frame-buffer empty and the captures that use it

ZVC_EXPORT int ZVC_EmptyFrameBuffer(int nIndex) {
  // The empty is a call on the device itself, not on its trigger or capture objects, and it is
  // logged at the setter level.
  return IndexOnlyExport(kLevelSetter, __func__, nIndex, [](CDevice& d) { return d.FPGA_EmptyFrameBuffer(); });
}

ZVC_EXPORT int ZVC_CaptureRawDataAfterEmptyFrameBuffer(int nIndex, uint8_t* data) {
  // The caller's buffer goes to the capture object unchanged, and its size is the caller's to
  // provide.
  return FrameDataExport(__func__, nIndex, data,
                         [&](CDevice& d) { return d.Capture().CaptureRawDataAfterEmptyFrameBuffer(data); });
}

// Same path as the raw capture above, with the RGB capture call.
ZVC_EXPORT int ZVC_CaptureRgbDataAfterEmptyFrameBuffer(int nIndex, uint8_t* data) {
  return FrameDataExport(__func__, nIndex, data,
                         [&](CDevice& d) { return d.Capture().CaptureRgbDataAfterEmptyFrameBuffer(data); });
}

ZVC_EXPORT int ZVC_CaptureRgbDataExAfterEmptyFrameBuffer(int nIndex, uint8_t* data, int* width, int* height,
                                                         int* bitCount) {
  LogExportEntry(kLevelFrameData, __func__, "%d, %p, %p, %p, %p", nIndex, P(data), P(width), P(height), P(bitCount));
  const int ret = WithDevice(nIndex, [&](CDevice& d) {
    // Unlike the two captures above, a null buffer is refused here before any capture, and then
    // none of the size outputs is written.
    if (data == nullptr) return static_cast<int>(RET_PARAMERROR);
    const int captured = d.Capture().CaptureRgbDataAfterEmptyFrameBuffer(data);
    // The sizes are the caller's to know even when the capture failed.
    if (width != nullptr) *width = d.FieldsOfView()[kCaptureFov].nWidth;
    if (height != nullptr) *height = d.FieldsOfView()[kCaptureFov].nHeight;
    if (bitCount != nullptr) *bitCount = d.Capture().GetBitCount();
    return captured;
  });
  // The exit line carries only the result code; the sizes written back are not logged.
  ExitLine(kLevelFrameData, __func__, nIndex).Write(ret);
  return ret;
}

// ---- capture time-out and recovery

ZVC_EXPORT int ZVC_CaptureSetRecover(int nIndex, bool recover) {
  // The flag is logged as 1 or 0. Storing it cannot fail, so the result is RET_SUCCESS whenever
  // the operation runs.
  return SetterExport(__func__, nIndex, recover ? 1 : 0, [&](CDevice& d) {
    d.SetCaptureRecover(recover);
    return static_cast<int>(RET_SUCCESS);
  });
}

ZVC_EXPORT int ZVC_CaptureGetRecover(int nIndex, bool* pbRecover) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p", nIndex, P(pbRecover));
  const int ret = WithDevice(nIndex, [&](CDevice& d) {
    // A null pointer is skipped rather than refused, so the call still reports success.
    if (pbRecover != nullptr) *pbRecover = d.CaptureRecover();
    return static_cast<int>(RET_SUCCESS);
  });
  ExitLine(kLevelGetter, __func__, nIndex).Out("pbRecover", pbRecover).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_CaptureSetTimeOutEx(int nIndex, uint32_t timeOutMs, bool recover) {
  // The time-out is widened to long to match "%ld" in the entry line.
  LogExportEntry(kLevelSetter, __func__, "%d, %ld, %d", nIndex, static_cast<long>(timeOutMs), recover ? 1 : 0);
  const int ret = WithDevice(nIndex, [&](CDevice& d) {
    // The time-out and the recovery flag are both set on every call, so this also overwrites a
    // flag set earlier by ZVC_CaptureSetRecover.
    d.SetCaptureTimeOutMs(static_cast<int>(timeOutMs));
    d.SetCaptureRecover(recover);
    return static_cast<int>(RET_SUCCESS);
  });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_CaptureGetTimeOutEx(int nIndex, uint32_t* pdwTimeOut, bool* pbRecover) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p, %p", nIndex, P(pdwTimeOut), P(pbRecover));
  const int ret = WithDevice(nIndex, [&](CDevice& d) {
    // Each output is optional: a null pointer is skipped, and the call still succeeds.
    if (pdwTimeOut != nullptr) *pdwTimeOut = static_cast<uint32_t>(d.CaptureTimeOutMs());
    if (pbRecover != nullptr) *pbRecover = d.CaptureRecover();
    return static_cast<int>(RET_SUCCESS);
  });
  ExitLine(kLevelGetter, __func__, nIndex).OutTimeOut("pdwTimeOut", pdwTimeOut).Out("pbRecover", pbRecover).Write(ret);
  return ret;
}

// ---- capture control of line-scan captures

ZVC_EXPORT int ZVC_StartEndModeSet(int nIndex, int mode) {
  // The start/end mode passes through unchecked; the trigger object decides which modes it takes.
  return SetterExport(__func__, nIndex, mode, [&](CDevice& d) { return d.Trigger().StartEndModeSet(mode); });
}

ZVC_EXPORT int ZVC_StartEndModeGet(int nIndex, int* pSeMode) {
  return IntGetterExport(__func__, nIndex, "pSeMode", pSeMode,
                         [&](CDevice& d) { return d.Trigger().StartEndModeGet(pSeMode); });
}

ZVC_EXPORT int ZVC_CaptureStartDelayGetRange(int nIndex, uint16_t* wMin, uint16_t* wMax) {
  // The start delay, start filter and multi-line count share one range from
  // CaptureControlGetRange, so all three range exports report the same bounds.
  return RangeExport(__func__, nIndex, wMin, wMax,
                     [&](CDevice& d) { return d.Trigger().CaptureControlGetRange(wMin, wMax); });
}

ZVC_EXPORT int ZVC_CaptureStartDelaySet(int nIndex, uint16_t delay) {
  // The delay is passed on without being checked against the range above.
  return SetterExport(__func__, nIndex, delay, [&](CDevice& d) { return d.Trigger().CaptureStartDelaySet(delay); });
}

ZVC_EXPORT int ZVC_CaptureStartDelayGet(int nIndex, uint16_t* pwDelay) {
  return IntGetterExport(__func__, nIndex, "pwDelay", pwDelay,
                         [&](CDevice& d) { return d.Trigger().CaptureStartDelayGet(pwDelay); });
}

ZVC_EXPORT int ZVC_CaptureStartFilterRange(int nIndex, uint16_t* wMin, uint16_t* wMax) {
  // This is the same call as the start-delay range, so it gives the same bounds.
  return RangeExport(__func__, nIndex, wMin, wMax,
                     [&](CDevice& d) { return d.Trigger().CaptureControlGetRange(wMin, wMax); });
}

ZVC_EXPORT int ZVC_CaptureStartFilterSet(int nIndex, uint16_t filter) {
  return SetterExport(__func__, nIndex, filter, [&](CDevice& d) { return d.Trigger().CaptureStartFilterSet(filter); });
}

ZVC_EXPORT int ZVC_CaptureStartFilterGet(int nIndex, uint16_t* pwFilter) {
  return IntGetterExport(__func__, nIndex, "pwFilter", pwFilter,
                         [&](CDevice& d) { return d.Trigger().CaptureStartFilterGet(pwFilter); });
}

ZVC_EXPORT int ZVC_CaptureMultiLineRange(int nIndex, uint16_t* wMin, uint16_t* wMax) {
  // This is again the shared capture-control range, not one of its own.
  return RangeExport(__func__, nIndex, wMin, wMax,
                     [&](CDevice& d) { return d.Trigger().CaptureControlGetRange(wMin, wMax); });
}

ZVC_EXPORT int ZVC_CaptureMultiLineSet(int nIndex, uint16_t lines) {
  return SetterExport(__func__, nIndex, lines, [&](CDevice& d) { return d.Trigger().CaptureMultiLineSet(lines); });
}

ZVC_EXPORT int ZVC_CaptureMultiLineGet(int nIndex, uint16_t* pwMultiLine) {
  return IntGetterExport(__func__, nIndex, "pwMultiLine", pwMultiLine,
                         [&](CDevice& d) { return d.Trigger().CaptureMultiLineGet(pwMultiLine); });
}

ZVC_EXPORT int ZVC_CaptureSoftwareStart(int nIndex) {
  // The software start takes nothing but the index and is logged at the setter level.
  return IndexOnlyExport(kLevelSetter, __func__, nIndex, [](CDevice& d) { return d.Trigger().CaptureSoftwareStart(); });
}
