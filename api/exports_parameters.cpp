// Parameter and exposure exports: the generic parameter interface, exposure,
// pre-exposure, the global-reset shutter, 16-bit data and the ADC
// resolution.
#include "api/export_frame.h"
#include "device/device.h"

using namespace zvc;

namespace {

// A setter that takes a time in ms, printed with "%f".
template <class Op>
int TimeSetterExport(const char* name, int nIndex, float ms, Op&& op) {
  // The cast to double matches what "%f" reads from a variadic argument list, so a 2.5 ms request
  // logs as 2.500000.
  LogExportEntry(kLevelSetter, name, "%d, %f", nIndex, static_cast<double>(ms));
  // The operation runs between the entry and exit lines, so the log shows the arguments before any
  // device work and the return code after it.
  const int ret = op();
  ExitLine(kLevelSetter, name, nIndex).Write(ret);
  return ret;
}

// A getter of one out-value.
template <class T, class Op>
int GetterExport(const char* name, int nIndex, const char* label, T* out, Op&& op) {
  LogExportEntry(kLevelGetter, name, "%d, %p", nIndex, P(out));
  const int ret = op();
  // The exit line reports the out-value under the caller's label after the operation has had its
  // chance to fill it, so one template serves the float, bool and int getters below.
  ExitLine(kLevelGetter, name, nIndex).Out(label, out).Write(ret);
  return ret;
}

}  // namespace

// ---- the generic parameter interface

ZVC_EXPORT int ZVC_GetParamRange(int nIndex, ZVC_PARAM param, int* pnMinValue, int* pnMaxValue) {
  // The enum is turned into a plain integer once, and that same id feeds both the logged parameter
  // name and the manager call, so the name in the log is always the parameter acted on.
  const int id = static_cast<int>(param);
  LogExportEntry(kLevelGetter, __func__, "%d, %s, %p, %p", nIndex, CDevice::ParamLogName(id), P(pnMinValue),
                 P(pnMaxValue));
  // The range lookup goes through the device manager rather than the device object, and the
  // manager is handed the index again to pick the camera.
  const int ret =
      WithManager(nIndex, [&](CDeviceManager& m) { return m.MGetParamRange(nIndex, id, pnMinValue, pnMaxValue); });
  // Both bounds are logged on exit, so a caller can see what the manager wrote into each pointer.
  ExitLine(kLevelGetter, __func__, nIndex).Out("pnMinValue", pnMinValue).Out("pnMaxValue", pnMaxValue).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_SetParam(int nIndex, ZVC_PARAM param, int nValue) {
  const int id = static_cast<int>(param);
  LogExportEntry(kLevelSetter, __func__, "%d, %s, %d", nIndex, CDevice::ParamLogName(id), nValue);
  // The manager's return code is passed back unchanged after the exit line records it.
  const int ret = WithManager(nIndex, [&](CDeviceManager& m) { return m.MSetParam(nIndex, id, nValue); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_GetParam(int nIndex, ZVC_PARAM param, int* pnValue) {
  const int id = static_cast<int>(param);
  LogExportEntry(kLevelGetter, __func__, "%d, %s, %p", nIndex, CDevice::ParamLogName(id), P(pnValue));
  const int ret = WithManager(nIndex, [&](CDeviceManager& m) { return m.MGetParam(nIndex, id, pnValue); });
  ExitLine(kLevelGetter, __func__, nIndex).Out("nValue", pnValue).Write(ret);
  return ret;
}

// ---- exposure

ZVC_EXPORT int ZVC_ExposureTimeSet(int nIndex, float fExpTimeMs) {
  // Exposure time is set and read through the device manager, while the pre-exposure calls below
  // reach the device object directly.
  return TimeSetterExport(__func__, nIndex, fExpTimeMs, [&] {
    return WithManager(nIndex, [&](CDeviceManager& m) { return m.MExposureTimeSet(nIndex, fExpTimeMs); });
  });
}

ZVC_EXPORT int ZVC_ExposureTimeGet(int nIndex, float* pfExpTimeMs) {
  return GetterExport(__func__, nIndex, "pfExpTimeMs", pfExpTimeMs, [&] {
    return WithManager(nIndex, [&](CDeviceManager& m) { return m.MExposureTimeGet(nIndex, pfExpTimeMs); });
  });
}

// ---- global-reset shutter and pre-exposure

ZVC_EXPORT int ZVC_GlobalResetShutterSet(int nIndex, bool bEnable) {
  // The flag is logged as 1 or 0, so it prints as an integer like any other setter value.
  return SetterExport(__func__, nIndex, bEnable ? 1 : 0, [&](CDevice& d) { return d.GlobalResetShutterSet(bEnable); });
}

ZVC_EXPORT int ZVC_GlobalResetShutterGet(int nIndex, bool* pbGlobalReset) {
  // The bool out-value is logged on exit only after the device call returns.
  return GetterExport(__func__, nIndex, "pbGlobalReset", pbGlobalReset, [&] {
    return WithDevice(nIndex, [&](CDevice& d) { return d.GlobalResetShutterGet(pbGlobalReset); });
  });
}

ZVC_EXPORT int ZVC_PreExposureRangeGet(int nIndex, int* pnMinValue, int* pnMaxValue) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p, %p", nIndex, P(pnMinValue), P(pnMaxValue));
  // Unlike ZVC_GetParamRange, this range comes straight from the device object and not from the
  // manager.
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return d.PreExposureRangeGet(pnMinValue, pnMaxValue); });
  ExitLine(kLevelGetter, __func__, nIndex).Out("pnMinValue", pnMinValue).Out("pnMaxValue", pnMaxValue).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_PreExposureTimeSet(int nIndex, float fPreExpTimeMs) {
  // Pre-exposure can be given in milliseconds here or in lines through ZVC_PreExposureLinesSet;
  // both reach the device object.
  return TimeSetterExport(__func__, nIndex, fPreExpTimeMs, [&] {
    return WithDevice(nIndex, [&](CDevice& d) { return d.PreExposureTimeSet(fPreExpTimeMs); });
  });
}

ZVC_EXPORT int ZVC_PreExposureTimeGet(int nIndex, float* pfPreExpTimeMs) {
  return GetterExport(__func__, nIndex, "pfPreExpTimeMs", pfPreExpTimeMs, [&] {
    return WithDevice(nIndex, [&](CDevice& d) { return d.PreExposureTimeGet(pfPreExpTimeMs); });
  });
}

ZVC_EXPORT int ZVC_PreExposureLinesSet(int nIndex, int nPreExpLines) {
  return SetterExport(__func__, nIndex, nPreExpLines, [&](CDevice& d) { return d.PreExposureLinesSet(nPreExpLines); });
}

ZVC_EXPORT int ZVC_PreExposureLinesGet(int nIndex, int* pnPreExpLines) {
  return GetterExport(__func__, nIndex, "pnPreExpLines", pnPreExpLines, [&] {
    return WithDevice(nIndex, [&](CDevice& d) { return d.PreExposureLinesGet(pnPreExpLines); });
  });
}

// ---- sensor mode, and the gamma switch no camera has

ZVC_EXPORT int ZVC_SensorModeSet(int nIndex, int nMode) {
  // The mode value is passed to the device without any check in this export.
  return SetterExport(__func__, nIndex, nMode, [&](CDevice& d) { return d.SensorModeSet(nMode); });
}

ZVC_EXPORT int ZVC_SensorModeGet(int nIndex, int* pnMode) {
  // The log label is "pSensorMode", not the parameter's own name, so searches of the log must use
  // that label.
  return IntGetterExport(__func__, nIndex, "pSensorMode", pnMode, [&](CDevice& d) { return d.SensorModeGet(pnMode); });
}

ZVC_EXPORT int ZVC_GammaOn(int nIndex, bool bOn) {
  // The lambda ignores the device and always returns RET_NOTSUPPORT, so every call reports
  // not-supported, though the requested state is still logged as 1 or 0.
  return SetterExport(__func__, nIndex, bOn ? 1 : 0, [](CDevice&) { return static_cast<int>(RET_NOTSUPPORT); });
}

// ---- 16-bit data and ADC resolution: called per frame by applications
// sizing their buffers, so they write no log lines.

ZVC_EXPORT int ZVC_SetData16Bits(int nIndex, bool bEnable) {
  // The 16-bit switch is set on the device object, while ZVC_GetData16Bits reads it back through
  // the device manager.
  return WithDevice(nIndex, [&](CDevice& d) { return d.SetData16Bits(bEnable); });
}

ZVC_EXPORT int ZVC_GetData16Bits(int nIndex, bool* pbEnabled) {
  return WithManager(nIndex, [&](CDeviceManager& m) { return m.MGetData16Bits(nIndex, pbEnabled); });
}

ZVC_EXPORT int ZVC_GetADCResolution(int nIndex, int* pnResolution) {
  // Whatever the manager returns, success or failure, is the export's result.
  return WithManager(nIndex, [&](CDeviceManager& m) { return m.MGetADCResolution(nIndex, pnResolution); });
}
