// GPIO, flash and strobe exports: the snap input, pin directions and
// levels, the FPGA pin modes and input filter, and the sensor's strobe.
#include "api/export_frame.h"
#include "device/device.h"

using namespace zvc;

// ---- snap input and pins

ZVC_EXPORT int ZVC_SnapButtonStatus(int nIndex, int* pSnapButtonStatus) {
  // The snap input is read through the device's Trigger() object, as are the pin, filter and
  // strobe-delay exports below. The flash exports call the device directly.
  return IntGetterExport(__func__, nIndex, "pSnapButtonStatus", pSnapButtonStatus,
                         [&](CDevice& d) { return d.Trigger().SnapButtonStatus(pSnapButtonStatus); });
}

ZVC_EXPORT int ZVC_GpioSetDirection(int nIndex, uint8_t direction) {
  // SetterExport receives the value it is to log next to the body that applies it. Here that is
  // the raw uint8_t direction.
  return SetterExport(__func__, nIndex, direction, [&](CDevice& d) { return d.Trigger().GpioSetDirection(direction); });
}

ZVC_EXPORT int ZVC_GpioGetDirection(int nIndex, uint8_t* pbtDirection) {
  return IntGetterExport(__func__, nIndex, "pbtDirection", pbtDirection,
                         [&](CDevice& d) { return d.Trigger().GpioGetDirection(pbtDirection); });
}

ZVC_EXPORT int ZVC_GpioSetStatus(int nIndex, uint8_t status) {
  // The level goes to GpioSetStatus as it stands. The read-back below uses GpioGetStatus, which is
  // a separate call from the input read, GpioInStatusGet.
  return SetterExport(__func__, nIndex, status, [&](CDevice& d) { return d.Trigger().GpioSetStatus(status); });
}

ZVC_EXPORT int ZVC_GpioGetStatus(int nIndex, uint8_t* pbtGpioStatus) {
  return IntGetterExport(__func__, nIndex, "pbtGpioStatus", pbtGpioStatus,
                         [&](CDevice& d) { return d.Trigger().GpioGetStatus(pbtGpioStatus); });
}

ZVC_EXPORT int ZVC_GpioInStatusGet(int nIndex, uint8_t* pbtValue) {
  return IntGetterExport(__func__, nIndex, "pbtValue", pbtValue,
                         [&](CDevice& d) { return d.Trigger().GpioInStatusGet(pbtValue); });
}

// ---- FPGA pin modes, output level and input filter

ZVC_EXPORT int ZVC_GpioInModeSet(int nIndex, int mode) {
  // The input mode is passed as a plain int; these exports do no range check on it.
  return SetterExport(__func__, nIndex, mode, [&](CDevice& d) { return d.Trigger().GpioInModeSet(mode); });
}

ZVC_EXPORT int ZVC_GpioInModeGet(int nIndex, int* pGpioInMode) {
  return IntGetterExport(__func__, nIndex, "pGpioInMode", pGpioInMode,
                         [&](CDevice& d) { return d.Trigger().GpioInModeGet(pGpioInMode); });
}

ZVC_EXPORT int ZVC_GpioOutModeSet(int nIndex, int mode) {
  return SetterExport(__func__, nIndex, mode, [&](CDevice& d) { return d.Trigger().GpioOutModeSet(mode); });
}

ZVC_EXPORT int ZVC_GpioOutModeGet(int nIndex, int* pGpioOutMode) {
  return IntGetterExport(__func__, nIndex, "pGpioOutMode", pGpioOutMode,
                         [&](CDevice& d) { return d.Trigger().GpioOutModeGet(pGpioOutMode); });
}

ZVC_EXPORT int ZVC_GpioOutStatusSet(int nIndex, uint8_t level) {
  // Unlike the other settings in this group, the output level has only a setter among these
  // exports.
  return SetterExport(__func__, nIndex, level, [&](CDevice& d) { return d.Trigger().GpioOutStatusSet(level); });
}

ZVC_EXPORT int ZVC_GpioFilterSet(int nIndex, uint16_t filterTimeUs) {
  // The 16-bit filter value is logged and passed on as it stands. GpioFilterGet reads it back
  // through the same Trigger() object.
  return SetterExport(__func__, nIndex, filterTimeUs,
                      [&](CDevice& d) { return d.Trigger().GpioFilterSet(filterTimeUs); });
}

ZVC_EXPORT int ZVC_GpioFilterGet(int nIndex, uint16_t* pwFilterTimeUs) {
  return IntGetterExport(__func__, nIndex, "pwFilterTimeUs", pwFilterTimeUs,
                         [&](CDevice& d) { return d.Trigger().GpioFilterGet(pwFilterTimeUs); });
}

// ---- strobe

ZVC_EXPORT int ZVC_FlashControlSet(int nIndex, bool enable, bool invert, int mode) {
  // The bools are logged as 1 or 0 so they print through %d.
  LogExportEntry(kLevelSetter, __func__, "%d, %d, %d, %d", nIndex, enable ? 1 : 0, invert ? 1 : 0, mode);
  const int ret = WithDevice(nIndex, [&](CDevice& d) {
    // Enable is applied first. If it fails, its code is returned at once and polarity and mode
    // stay as they were.
    const int enabled = d.FlashEnableSet(enable);
    if (enabled != RET_SUCCESS) return enabled;
    // Polarity and mode are best effort: only the enable step answers.
    d.FlashInvertSet(invert);
    d.FlashSetMode(mode);
    // The result is RET_SUCCESS even when FlashInvertSet or FlashSetMode does not succeed, since
    // their results are not checked.
    return static_cast<int>(RET_SUCCESS);
  });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_FlashControlGet(int nIndex, bool* pbEnable, bool* pbInvert, int* pnMode) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p, %p, %p", nIndex, P(pbEnable), P(pbInvert), P(pnMode));
  // A single device call fills all three outputs, and the exit line then prints each one under its
  // own label.
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return d.FlashControlGet(pbEnable, pbInvert, pnMode); });
  ExitLine(kLevelGetter, __func__, nIndex)
      .Out("pbEnable", pbEnable)
      .Out("pbInvert", pbInvert)
      .Out("pnMode", pnMode)
      .Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_FlashEnableSet(int nIndex, bool enable) {
  // The bool is turned into 1 or 0 only for SetterExport's log. The device still receives the bool
  // itself.
  return SetterExport(__func__, nIndex, enable ? 1 : 0, [&](CDevice& d) { return d.FlashEnableSet(enable); });
}

ZVC_EXPORT int ZVC_FlashEnableGet(int nIndex, bool* pbEnable) {
  return IntGetterExport(__func__, nIndex, "pbEnable", pbEnable,
                         [&](CDevice& d) { return d.FlashEnableGet(pbEnable); });
}

ZVC_EXPORT int ZVC_FlashInvertSet(int nIndex, bool invert) {
  return SetterExport(__func__, nIndex, invert ? 1 : 0, [&](CDevice& d) { return d.FlashInvertSet(invert); });
}

ZVC_EXPORT int ZVC_FlashInvertGet(int nIndex, bool* pbInvert) {
  return IntGetterExport(__func__, nIndex, "pbInvert", pbInvert,
                         [&](CDevice& d) { return d.FlashInvertGet(pbInvert); });
}

ZVC_EXPORT int ZVC_FlashSetMode(int nIndex, int mode) {
  return SetterExport(__func__, nIndex, mode, [&](CDevice& d) { return d.FlashSetMode(mode); });
}

ZVC_EXPORT int ZVC_FlashGetMode(int nIndex, int* pFlashMode) {
  return IntGetterExport(__func__, nIndex, "pFlashMode", pFlashMode,
                         [&](CDevice& d) { return d.FlashGetMode(pFlashMode); });
}

// ---- strobe delay (FPGA register 4)

ZVC_EXPORT int ZVC_StrobeDelaySet(int nIndex, uint16_t wDelay) {
  // The delay goes to the Trigger() object unchanged. StrobeDelayGetRange below reports the bounds
  // that object gives.
  return SetterExport(__func__, nIndex, wDelay, [&](CDevice& d) { return d.Trigger().StrobeDelaySet(wDelay); });
}

ZVC_EXPORT int ZVC_StrobeDelayGet(int nIndex, uint16_t* pwDelay) {
  // This export's entry line has no comma.
  LogExportEntry(kLevelGetter, __func__, "%d %p", nIndex, P(pwDelay));
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return d.Trigger().StrobeDelayGet(pwDelay); });
  ExitLine(kLevelGetter, __func__, nIndex).Out("pwDelay", pwDelay).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_StrobeDelayGetRange(int nIndex, uint16_t* pwMin, uint16_t* pwMax) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p, %p", nIndex, P(pwMin), P(pwMax));
  // The exit line labels the bounds "wMin" and "wMax", not with the names of the parameters.
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return d.Trigger().StrobeDelayGetRange(pwMin, pwMax); });
  ExitLine(kLevelGetter, __func__, nIndex).Out("wMin", pwMin).Out("wMax", pwMax).Write(ret);
  return ret;
}
