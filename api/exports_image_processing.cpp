// Image-processing exports: flat field, calibration map, bad pixels,
// contrast, brightness, saturation, gamma, hue and saturation. (The
// capability query of this family lives with the other capability exports.)
#include <cstdint>

#include "api/export_frame.h"
#include "device/device.h"

using namespace zvc;

namespace {

// A getter of two ints, each printed with its label.
template <class Op>
int PairGetterExport(const char* name, int nIndex, const char* firstLabel, int* first, const char* secondLabel,
                     int* second, Op&& op) {
  // The entry line shows only the two pointer addresses. The values appear on the exit line, after
  // op has run, each under its caller-given label.
  LogExportEntry(kLevelGetter, name, "%d, %p, %p", nIndex, P(first), P(second));
  const int ret = WithDevice(nIndex, op);
  ExitLine(kLevelGetter, name, nIndex).Out(firstLabel, first).Out(secondLabel, second).Write(ret);
  return ret;
}

// A fixed range of a setting.
int RangeExport(const char* name, int nIndex, const char* minLabel, int* pnMin, const char* maxLabel, int* pnMax,
                int min, int max) {
  // The range comes from the min and max the caller passes, not from the device, which the lambda
  // does not use. A null out-pointer is skipped and the call still succeeds.
  return PairGetterExport(name, nIndex, minLabel, pnMin, maxLabel, pnMax, [&](CDevice&) {
    if (pnMin != nullptr) *pnMin = min;
    if (pnMax != nullptr) *pnMax = max;
    return static_cast<int>(RET_SUCCESS);
  });
}

// An int setting read back.
template <class Get>
int ValueGetterExport(const char* name, int nIndex, const char* label, int* out, Get&& get) {
  // get is called only when out is non-null, because the call sits on the right of the guarded
  // assignment. Once the device is reached, the lambda always answers RET_SUCCESS.
  return IntGetterExport(name, nIndex, label, out, [&](CDevice& d) {
    if (out != nullptr) *out = get(d);
    return static_cast<int>(RET_SUCCESS);
  });
}

// A switch read back.
template <class Get>
int FlagGetterExport(const char* name, int nIndex, bool* out, Get&& get) {
  // Every switch getter logs its flag under the fixed label "pbEnable", whatever the export's own
  // parameter is called.
  return IntGetterExport(name, nIndex, "pbEnable", out, [&](CDevice& d) {
    if (out != nullptr) *out = get(d);
    return static_cast<int>(RET_SUCCESS);
  });
}

// Values written to the log as the pointer format prints them.
const void* AsPointer(intptr_t value) { return reinterpret_cast<const void*>(value); }

}  // namespace

// ---- flat field

ZVC_EXPORT int ZVC_SetFlatFieldCorrectionFieldOfView(int nIndex, int nColStart, int nRowStart, int nColSize,
                                                     int nRowSize, int nColAddressMode, int nRowAddressMode,
                                                     uint16_t wMultiFrameNum) {
  // Unlike the window exports, the flat-field window goes to the device directly rather than
  // through the manager. The count is logged as the eighth value.
  LogExportEntry(kLevelSetter, __func__, "%d, %d, %d, %d, %d, %d, %d, %d", nIndex, nColStart, nRowStart, nColSize,
                 nRowSize, nColAddressMode, nRowAddressMode, wMultiFrameNum);
  const int ret = WithDevice(nIndex, [&](CDevice& d) {
    return d.SetFlatFieldCorrectionFieldOfView(nColStart, nRowStart, nColSize, nRowSize, nColAddressMode,
                                               nRowAddressMode, wMultiFrameNum);
  });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_GetFlatFieldCorrectionFieldOfView(int nIndex, int* pnColStart, int* pnRowStart, int* pnColSize,
                                                     int* pnRowSize, int* pColAddressMode, int* pRowAddressMode,
                                                     uint16_t* pwMultiFrameNum) {
  // The entry line prints six of the seven out-pointers. pwMultiFrameNum is filled below but
  // appears in neither log line.
  LogExportEntry(kLevelGetter, __func__, "%d, %p, %p, %p, %p, %p, %p", nIndex, P(pnColStart), P(pnRowStart),
                 P(pnColSize), P(pnRowSize), P(pColAddressMode), P(pRowAddressMode));
  const int ret = WithDevice(nIndex, [&](CDevice& d) {
    // The window is copied once, so all seven outputs come from one read. Each null pointer is
    // skipped.
    const FieldOfView f = d.Corrections().FlatFieldCorrection().GetFieldOfView();
    if (pnColStart != nullptr) *pnColStart = f.nColStart;
    if (pnRowStart != nullptr) *pnRowStart = f.nRowStart;
    if (pnColSize != nullptr) *pnColSize = f.nColSize;
    if (pnRowSize != nullptr) *pnRowSize = f.nRowSize;
    if (pColAddressMode != nullptr) *pColAddressMode = f.AmCol;
    if (pRowAddressMode != nullptr) *pRowAddressMode = f.AmRow;
    if (pwMultiFrameNum != nullptr) *pwMultiFrameNum = f.usMultiFrameNum;
    return static_cast<int>(RET_SUCCESS);
  });
  ExitLine(kLevelGetter, __func__, nIndex)
      .Out("pnColStart", pnColStart)
      .Out("pnRowStart", pnRowStart)
      .Out("pnColSize", pnColSize)
      .Out("pnRowSize", pnRowSize)
      .Out("pColAddressMode", pColAddressMode)
      .Out("pRowAddressMode", pRowAddressMode)
      .Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_MakeDarkFrame(int nIndex, int nCount) {
  // The frame count is passed unchanged to the device, which decides how to use it.
  return SetterExport(__func__, nIndex, nCount, [&](CDevice& d) { return d.MakeDarkFrame(nCount); });
}

ZVC_EXPORT int ZVC_MakeFlatFieldFrame(int nIndex, int nCount) {
  return SetterExport(__func__, nIndex, nCount, [&](CDevice& d) { return d.MakeFlatFieldFrame(nCount); });
}

ZVC_EXPORT int ZVC_PreviewSetFlatFieldCorrection(int nIndex, bool bEnable) {
  // The flat-field SetPreview and SetCapture return their own codes, and these exports pass them
  // back. The calibration setters below have no result to pass back.
  return SetterExport(__func__, nIndex, bEnable,
                      [&](CDevice& d) { return d.Corrections().FlatFieldCorrection().SetPreview(bEnable); });
}

ZVC_EXPORT int ZVC_PreviewGetFlatFieldCorrection(int nIndex, bool* pbEnable) {
  return FlagGetterExport(__func__, nIndex, pbEnable,
                          [](CDevice& d) { return d.Corrections().FlatFieldCorrection().Preview(); });
}

ZVC_EXPORT int ZVC_CaptureSetFlatFieldCorrection(int nIndex, bool bEnable) {
  return SetterExport(__func__, nIndex, bEnable,
                      [&](CDevice& d) { return d.Corrections().FlatFieldCorrection().SetCapture(bEnable); });
}

ZVC_EXPORT int ZVC_CaptureGetFlatFieldCorrection(int nIndex, bool* pbEnable) {
  return FlagGetterExport(__func__, nIndex, pbEnable,
                          [](CDevice& d) { return d.Corrections().FlatFieldCorrection().Capture(); });
}

ZVC_EXPORT int ZVC_SaveFlatFieldCorrection(int nIndex, const char* pszFile) {
  return ElidedArgumentsExport(kLevelFiles, __func__, nIndex, [&](CDevice& d) {
    // Saving logs at kLevelFiles, while loading, below, logs at kLevelSetter, as the
    // calibration-map load does.
    return d.Corrections().FlatFieldCorrection().SaveFlatFieldCorrection(pszFile);
  });
}

ZVC_EXPORT int ZVC_LoadFlatFieldCorrection(int nIndex, const char* pszFile) {
  return ElidedArgumentsExport(kLevelSetter, __func__, nIndex, [&](CDevice& d) {
    return d.Corrections().FlatFieldCorrection().LoadFlatFieldCorrection(pszFile);
  });
}

// ---- calibration map

ZVC_EXPORT int ZVC_PreviewSetCalibration(int nIndex, bool bEnable) {
  return SetterExport(__func__, nIndex, bEnable, [&](CDevice& d) {
    // The export answers RET_SUCCESS whenever the device is reached, since the calibration
    // setter's result is not used.
    d.Corrections().Calibration().SetPreview(bEnable);
    return static_cast<int>(RET_SUCCESS);
  });
}

ZVC_EXPORT int ZVC_PreviewGetCalibration(int nIndex, bool* pbEnable) {
  return FlagGetterExport(__func__, nIndex, pbEnable,
                          [](CDevice& d) { return d.Corrections().Calibration().Preview(); });
}

ZVC_EXPORT int ZVC_CaptureSetCalibration(int nIndex, bool bEnable) {
  return SetterExport(__func__, nIndex, bEnable, [&](CDevice& d) {
    d.Corrections().Calibration().SetCapture(bEnable);
    return static_cast<int>(RET_SUCCESS);
  });
}

ZVC_EXPORT int ZVC_CaptureGetCalibration(int nIndex, bool* pbEnable) {
  return FlagGetterExport(__func__, nIndex, pbEnable,
                          [](CDevice& d) { return d.Corrections().Calibration().Capture(); });
}

ZVC_EXPORT int ZVC_LoadCalibrationMapFile(int nIndex, const char* pszFile) {
  return ElidedArgumentsExport(kLevelSetter, __func__, nIndex, [&](CDevice& d) {
    return d.Corrections().Calibration().LoadCalibrationMapFile(pszFile);
  });
}

ZVC_EXPORT int ZVC_SetCalibrationMapMode(int nIndex, int nMapMode) {
  return SetterExport(__func__, nIndex, nMapMode, [&](CDevice& d) {
    // The map mode goes to the calibration object as a plain int, and is read back through Mode().
    d.Corrections().Calibration().SetMode(nMapMode);
    return static_cast<int>(RET_SUCCESS);
  });
}

ZVC_EXPORT int ZVC_GetCalibrationMapMode(int nIndex, int* pMapMode) {
  return ValueGetterExport(__func__, nIndex, "pMapMode", pMapMode,
                           [](CDevice& d) { return d.Corrections().Calibration().Mode(); });
}

// ---- bad pixels

ZVC_EXPORT int ZVC_BadPixelCorrectionSet(int nIndex, bool bEnable, int nLevel) {
  LogExportEntry(kLevelSetter, __func__, "%d, %d, %d", nIndex, bEnable, nLevel);
  // bEnable is logged as an int through %d. The device receives it as a bool with the level.
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return d.BadPixelCorrectionSet(bEnable, nLevel); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_BadPixelCorrectionGet(int nIndex, bool* pbEnable, int* pnLevel) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p, %p", nIndex, P(pbEnable), P(pnLevel));
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return d.BadPixelCorrectionGet(pbEnable, pnLevel); });
  // The level is printed under the label "pThreshold".
  ExitLine(kLevelGetter, __func__, nIndex).Out("pbEnable", pbEnable).Out("pThreshold", pnLevel).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_BadPixelCorrectionSetThreshold(int nIndex, uint8_t byLow, uint8_t byHigh) {
  LogExportEntry(kLevelSetter, __func__, "%d, %d, %d", nIndex, byLow, byHigh);
  const int ret =
      WithDevice(nIndex, [&](CDevice& d) { return d.Corrections().BadPixelCorrectionSetThreshold(byLow, byHigh); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_BadPixelCorrectionGetThreshold(int nIndex, uint8_t* pbyLow, uint8_t* pbyHigh) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p, %p", nIndex, P(pbyLow), P(pbyHigh));
  const int ret =
      WithDevice(nIndex, [&](CDevice& d) { return d.Corrections().BadPixelCorrectionGetThreshold(pbyLow, pbyHigh); });
  ExitLine(kLevelGetter, __func__, nIndex)
      .Text(" pbtLow=%d pbtHigh=%d", pbyLow != nullptr ? RawValue(pbyLow) : -1,
            pbyHigh != nullptr ? RawValue(pbyHigh) : -1)
      .Write(ret);
  return ret;
}

// ---- contrast, brightness, saturation, gamma

ZVC_EXPORT int ZVC_ProcessContrastGetRange(int nIndex, int* pnMinContrast, int* pnMaxContrast) {
  // Contrast, brightness and gamma take their ranges from fixed constants through RangeExport.
  // Saturation, below, asks the device instead.
  return RangeExport(__func__, nIndex, "pnMinContrast", pnMinContrast, "pnMaxContrast", pnMaxContrast, kContrastMin,
                     kContrastMax);
}

ZVC_EXPORT int ZVC_ProcessContrastSet(int nIndex, int nContrast) {
  return SetterExport(__func__, nIndex, nContrast,
                      [&](CDevice& d) { return d.Corrections().ProcessContrastSet(nContrast); });
}

ZVC_EXPORT int ZVC_ProcessContrastGet(int nIndex, int* pnContrast) {
  return ValueGetterExport(__func__, nIndex, "pnContrast", pnContrast,
                           [](CDevice& d) { return d.Corrections().Contrast(); });
}

ZVC_EXPORT int ZVC_ProcessBrightnessGetRange(int nIndex, int* pnMinBrightness, int* pnMaxBrightness) {
  return RangeExport(__func__, nIndex, "pnMinBrightness", pnMinBrightness, "pnMaxBrightness", pnMaxBrightness,
                     kBrightnessMin, kBrightnessMax);
}

ZVC_EXPORT int ZVC_ProcessBrightnessSet(int nIndex, int nBrightness) {
  return SetterExport(__func__, nIndex, nBrightness,
                      [&](CDevice& d) { return d.Corrections().ProcessBrightnessSet(nBrightness); });
}

ZVC_EXPORT int ZVC_ProcessBrightnessGet(int nIndex, int* pnBrightness) {
  return ValueGetterExport(__func__, nIndex, "pnBrightness", pnBrightness,
                           [](CDevice& d) { return d.Corrections().Brightness(); });
}

ZVC_EXPORT int ZVC_ProcessSaturationGetRange(int nIndex, int* pnMinSaturation, int* pnMaxSaturation) {
  // The saturation range is the device's answer, so its result code comes from
  // ProcessSaturationGetRange rather than always being RET_SUCCESS.
  return PairGetterExport(
      __func__, nIndex, "pnMinSaturation", pnMinSaturation, "pnMaxSaturation", pnMaxSaturation,
      [&](CDevice& d) { return d.Corrections().ProcessSaturationGetRange(pnMinSaturation, pnMaxSaturation); });
}

ZVC_EXPORT int ZVC_ProcessSaturationSet(int nIndex, int nSaturation) {
  return SetterExport(__func__, nIndex, nSaturation,
                      [&](CDevice& d) { return d.Corrections().ProcessSaturationSet(nSaturation); });
}

ZVC_EXPORT int ZVC_ProcessSaturationGet(int nIndex, int* pnSaturation) {
  // The label "pnStaturation" is printed as it stands.
  return ValueGetterExport(__func__, nIndex, "pnStaturation", pnSaturation,
                           [](CDevice& d) { return d.Corrections().Saturation(); });
}

ZVC_EXPORT int ZVC_GammaGetRange(int nIndex, int* pnMinGamma, int* pnMaxGamma) {
  return RangeExport(__func__, nIndex, "pnMinGamma", pnMinGamma, "pnMaxGamma", pnMaxGamma, kGammaMin, kGammaMax);
}

ZVC_EXPORT int ZVC_GammaSetValue(int nIndex, int nGamma) {
  return SetterExport(__func__, nIndex, nGamma, [&](CDevice& d) { return d.Corrections().GammaSetValue(nGamma); });
}

ZVC_EXPORT int ZVC_GammaGetValue(int nIndex, int* pnValue) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p", nIndex, P(pnValue));
  const int ret = WithDevice(nIndex, [&](CDevice& d) {
    // Gamma is read from the device's corrections, and a null pnValue skips the read.
    if (pnValue != nullptr) *pnValue = d.Corrections().Gamma();
    return static_cast<int>(RET_SUCCESS);
  });
  // This line has always printed the value in the pointer format.
  ExitLine(kLevelGetter, __func__, nIndex)
      .Text(" pnValue=%p", AsPointer(pnValue != nullptr ? RawValue(pnValue) : -1))
      .Write(ret);
  return ret;
}

// ---- hue and saturation

ZVC_EXPORT int ZVC_HueSaturationSet(int nIndex, int nRange, int nHue, int nSaturation, int nLightness) {
  // The entry line logs hue, saturation and lightness but not nRange. nRange still goes to the
  // device with them.
  LogExportEntry(kLevelSetter, __func__, "%d, %d, %d, %d", nIndex, nHue, nSaturation, nLightness);
  const int ret = WithDevice(
      nIndex, [&](CDevice& d) { return d.Corrections().HueSaturationSet(nRange, nHue, nSaturation, nLightness); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_HueSaturationGet(int nIndex, int nRange, int* pnHue, int* pnSaturation, int* pnLightness) {
  // The entry line prints only the hue pointer. All three outputs appear on the exit line.
  LogExportEntry(kLevelGetter, __func__, "%d, %p", nIndex, P(pnHue));
  const int ret = WithDevice(
      nIndex, [&](CDevice& d) { return d.Corrections().HueSaturationGet(nRange, pnHue, pnSaturation, pnLightness); });
  ExitLine(kLevelGetter, __func__, nIndex)
      .Out("pnHue", pnHue)
      .Out("pnSaturation", pnSaturation)
      .Out("pnLightness", pnLightness)
      .Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_HueSaturationSetEnable(int nIndex, bool bEnable) {
  return SetterExport(__func__, nIndex, bEnable,
                      [&](CDevice& d) { return d.Corrections().HueSaturationSetEnable(bEnable); });
}

ZVC_EXPORT int ZVC_HueSaturationGetEnable(int nIndex, bool* pbEnable) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p", nIndex, P(pbEnable));
  const int ret = WithDevice(nIndex, [&](CDevice& d) {
    // A null pbEnable writes nothing, and the export still answers RET_SUCCESS once the device is
    // reached.
    if (pbEnable != nullptr) *pbEnable = d.Corrections().HueSaturationEnabled();
    return static_cast<int>(RET_SUCCESS);
  });
  // This line has always printed the flag in the pointer format.
  ExitLine(kLevelGetter, __func__, nIndex)
      .Text(" pbEnable=%p", AsPointer(pbEnable != nullptr ? RawValue(pbEnable) : -1))
      .Write(ret);
  return ret;
}
