// Preview exports: window, mode, start, stop and pause, status, frame
// rates and counts, the paused frame, callbacks, and the image format.
#include <cstdio>
#include <initializer_list>
#include <string>

#include "api/export_frame.h"
#include "platform/drawing.h"
#include "device/device.h"

using namespace zvc;

namespace {

// An export with out-values: entry line with the index and the
// out-pointers, the device operation, exit line with the out-values
// `describe` adds.
template <class Op, class Describe>
int GetterExport(int level, const char* name, int nIndex, std::initializer_list<const void*> outs, Op&& op,
                 Describe&& describe) {
  // The index comes first and each out-pointer is appended as ", %p", so one camera and two
  // pointers build text such as "0, 0x1000, 0x1004"; the whole string goes through a single "%s",
  // so any count of pointers fits one format.
  std::string arguments = std::to_string(nIndex);
  // The buffer holds ", " plus a pointer's printed form with room to spare, and snprintf truncates
  // rather than overruns if it ever did not.
  char pointer[32];
  for (const void* out : outs) {
    std::snprintf(pointer, sizeof pointer, ", %p", out);
    arguments += pointer;
  }
  LogExportEntry(level, name, "%s", arguments.c_str());
  // The operation's return code becomes the export's return code; describe cannot change it.
  const int ret = WithDevice(nIndex, op);
  ExitLine exit(level, name, nIndex);
  // The out-values are described after the operation ran, so the log shows what was written into
  // them, not what the caller passed in.
  describe(exit);
  exit.Write(ret);
  return ret;
}

}  // namespace

ZVC_EXPORT int ZVC_PreviewSetPos(int nIndex, ZVC_HWND hWnd, int x, int y, int nWidth, int nHeight) {
  // The window handle is left out of the entry line; only the index and rectangle are logged.
  LogExportEntry(kLevelWindow, __func__, "%d, %d, %d, %d, %d", nIndex, x, y, nWidth, nHeight);
  const int ret = WithDevice(nIndex, [&](CDevice& d) {
    // No window is a preview that only calls back; a handle that names no
    // window is a mistake. A rectangle without a positive width and
    // height draws nothing while the callbacks still run.
    if (hWnd != nullptr && !platform::IsWindowSurface(hWnd)) return static_cast<int>(RET_PARAMERROR);
    // Past the handle check the rectangle goes through unchecked, and the export then reports
    // success whatever the run object does with it.
    d.Runs().PreviewSetPos(hWnd, x, y, nWidth, nHeight);
    return static_cast<int>(RET_SUCCESS);
  });
  ExitLine(kLevelWindow, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_PreviewGetPos(int nIndex, int* px, int* py, int* pnWidth, int* pnHeight) {
  return GetterExport(
      kLevelGetter, __func__, nIndex, {px, py, pnWidth, pnHeight},
      [&](CDevice& d) {
        // The pointers are passed on as given and the result is always RET_SUCCESS.
        d.Runs().PreviewGetPos(px, py, pnWidth, pnHeight);
        return RET_SUCCESS;
      },
      [&](ExitLine& e) { e.Out("px", px).Out("py", py).Out("pnWidth", pnWidth).Out("pnHeight", pnHeight); });
}

ZVC_EXPORT int ZVC_PreviewSetMode(int nIndex, int nMode) {
  // The mode setting is logged at the window level, like the position, not at the setter level.
  return SetterExport(kLevelWindow, __func__, nIndex, nMode,
                      [&](CDevice& d) { return d.Runs().PreviewSetMode(nMode); });
}

ZVC_EXPORT int ZVC_PreviewGetMode(int nIndex, int* pPreviewMode) {
  return GetterExport(
      kLevelGetter, __func__, nIndex, {pPreviewMode},
      [&](CDevice& d) {
        if (pPreviewMode == nullptr) return RET_PARAMERROR;  // this getter needs its pointer
        *pPreviewMode = d.Capture().PreviewMode();
        // The mode is read from the capture object, not from the run object that
        // ZVC_PreviewSetMode writes to.
        return RET_SUCCESS;
      },
      [&](ExitLine& e) { e.Out("pPreviewMode", pPreviewMode); });
}

ZVC_EXPORT int ZVC_PreviewGetDefaultMode(int nIndex, int* pPreviewMode) {
  return GetterExport(
      kLevelGetter, __func__, nIndex, {pPreviewMode},
      [&](CDevice& d) {
        if (pPreviewMode == nullptr) return RET_PARAMERROR;  // this getter needs its pointer
        *pPreviewMode = d.Capability().Has(CapField::bmMono) ? 0 : 1;
        return RET_SUCCESS;
      },
      [&](ExitLine& e) { e.Out("pPreviewMode", pPreviewMode); });
}

ZVC_EXPORT int ZVC_PreviewStart(int nIndex, bool bStart) {
  // This export writes its entry line itself through ZVCLOG_Print, with the level ExportLineLevel
  // gives for its name, rather than through LogExportEntry.
  ZVCLOG_Print(UserCallLog(), ExportLineLevel(__func__, kLevelSetter), "ZVCAPI::++ZVC_PreviewStart(%d, %d).", nIndex,
               bStart ? 1 : 0);
  // A start always asks for the non-parallel engine here; like the other start, stop and pause
  // calls, this one passes CallWait::kLibraryThreads, which the getters do not.
  const int ret = WithDevice(nIndex, CallWait::kLibraryThreads,
                             [&](CDevice& d) { return bStart ? d.StartPreview(false) : d.StopPreview(true); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_PreviewStartEx(int nIndex, bool bStart, bool bParallel) {
  // Both flags are logged as 1 or 0; bParallel only matters when bStart is true.
  LogExportEntry(kLevelSetter, __func__, "%d, %d, %d", nIndex, bStart ? 1 : 0, bParallel ? 1 : 0);
  // A stop stops the engine that runs, whichever the caller names: the
  // other engine's stop would free what the running threads use.
  const int ret = WithDevice(nIndex, CallWait::kLibraryThreads,
                             [&](CDevice& d) { return bStart ? d.StartPreview(bParallel) : d.StopPreview(true); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_PreviewPause(int nIndex, bool bPause) {
  ZVCLOG_Print(UserCallLog(), ExportLineLevel(__func__, kLevelSetter), "ZVCAPI::++ZVC_PreviewPause(%d, %d).", nIndex,
               bPause ? 1 : 0);
  // The pause result from the run object is returned as it is.
  const int ret =
      WithDevice(nIndex, CallWait::kLibraryThreads, [&](CDevice& d) { return d.Runs().PreviewPause(bPause); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_PreviewGetStatus(int nIndex, int* pPreviewStatus) {
  return GetterExport(
      kLevelGetter, __func__, nIndex, {pPreviewStatus},
      [&](CDevice& d) {
        // A null pointer is not an error here: the call still succeeds and writes nothing.
        if (pPreviewStatus != nullptr) *pPreviewStatus = d.Runs().Status();
        return RET_SUCCESS;
      },
      [&](ExitLine& e) { e.Out("pPreviewStatus", pPreviewStatus); });
}

ZVC_EXPORT int ZVC_PreviewGetStatusEx(int nIndex, int* pPreviewStatus, bool* pbParallel) {
  return GetterExport(
      kLevelGetter, __func__, nIndex, {pPreviewStatus, pbParallel},
      [&](CDevice& d) {
        if (pPreviewStatus != nullptr) *pPreviewStatus = d.Runs().Status();
        // Each pointer is checked on its own, so a caller may ask for only the status or only the
        // parallel flag.
        if (pbParallel != nullptr) *pbParallel = d.Runs().Parallel();
        return RET_SUCCESS;
      },
      [&](ExitLine& e) { e.Out("pPreviewStatus", pPreviewStatus).Out("pbParallel", pbParallel); });
}

ZVC_EXPORT int ZVC_PreviewGetFrameRate(int nIndex, float* fFrameRate) {
  return GetterExport(
      kLevelGetter, __func__, nIndex, {fFrameRate},
      [&](CDevice& d) {
        // Only a status of exactly 1 counts as running for the frame-rate reports.
        const bool running = d.Runs().Status() == 1;
        // When not running, the rate is written as 0.0 and the call returns RET_NOTSUPPORT, so a
        // caller gets both a zero and a failure code.
        if (fFrameRate != nullptr) *fFrameRate = running ? d.Runs().CaptureFrameRate() : 0.0f;
        return running ? RET_SUCCESS : RET_NOTSUPPORT;
      },
      [&](ExitLine& e) { e.Out("fFrameRate", fFrameRate); });
}

ZVC_EXPORT int ZVC_PreviewGetFrameRateEx(int nIndex, float* fFrameRateCapture, float* fFrameRateShow) {
  return GetterExport(
      kLevelGetter, __func__, nIndex, {fFrameRateCapture, fFrameRateShow},
      [&](CDevice& d) {
        const bool running = d.Runs().Status() == 1;
        if (fFrameRateCapture != nullptr) *fFrameRateCapture = running ? d.Runs().CaptureFrameRate() : 0.0f;
        if (fFrameRateShow != nullptr) *fFrameRateShow = running ? d.Runs().ShowFrameRate() : 0.0f;
        // Both rates share the one running test, so they are either both live values or both 0.0.
        return running ? RET_SUCCESS : RET_NOTSUPPORT;
      },
      [&](ExitLine& e) { e.Out("fFrameRateCapture", fFrameRateCapture).Out("fFrameRateShow", fFrameRateShow); });
}

ZVC_EXPORT int ZVC_GetPreviewFrameCount(int nIndex, int* pnCaptureFrameCount, int* pnShowFrameCount) {
  return GetterExport(
      kLevelGetter, __func__, nIndex, {pnCaptureFrameCount, pnShowFrameCount},
      [&](CDevice& d) {
        // The frame totals are written whatever the run status, unlike the frame rates.
        if (pnCaptureFrameCount != nullptr) *pnCaptureFrameCount = d.Runs().CapturedTotal();
        if (pnShowFrameCount != nullptr) *pnShowFrameCount = d.Runs().ShownTotal();
        return RET_SUCCESS;
      },
      [&](ExitLine& e) {
        e.Out("pnCaptureFrameCount", pnCaptureFrameCount).Out("pnShowFrameCount", pnShowFrameCount);
      });
}

ZVC_EXPORT int ZVC_PreviewGetPausedData(int nIndex, unsigned char* data) {
  // This line is logged at the frame-data level; the exit line carries only the return code.
  LogExportEntry(kLevelFrameData, __func__, "%d, %p", nIndex, static_cast<void*>(data));
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return d.Runs().PreviewGetPausedData(data); });
  ExitLine(kLevelFrameData, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_PreviewGetPausedDataEx(int nIndex, unsigned char* data, int* pnWidth, int* pnHeight,
                                          int* pnBitCount) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p, %p, %p, %p", nIndex, P(data), P(pnWidth), P(pnHeight), P(pnBitCount));
  const int ret = WithDevice(nIndex, [&](CDevice& d) {
    // The bit count is read before the paused frame is copied and is reported only if that copy
    // succeeds.
    const int bits = d.Runs().PreviewBitCount();
    const int r = d.Runs().PreviewGetPausedData(data);
    if (r != RET_SUCCESS) return r;  // out-values untouched
    // Width and height come from the preview field of view, not from the paused frame itself.
    if (pnWidth != nullptr) *pnWidth = d.FieldsOfView()[kPreviewFov].nWidth;
    if (pnHeight != nullptr) *pnHeight = d.FieldsOfView()[kPreviewFov].nHeight;
    if (pnBitCount != nullptr) *pnBitCount = bits;
    return r;
  });
  // The width is printed through Text with -1 for a null pointer, while height and bit count go
  // through Out.
  ExitLine(kLevelGetter, __func__, nIndex)
      .Text(" pnWidth=%d,", pnWidth != nullptr ? *pnWidth : -1)
      .Out("pnHeight", pnHeight)
      .Out("pnBitCount", pnBitCount)
      .Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_SetBufferCount(int nIndex, int nCount) {
  // This setter takes a CallWait argument, as start, stop and pause do, because the buffer count
  // is changed on the run object.
  return SetterExport(kLevelSetter, CallWait::kLibraryThreads, __func__, nIndex, nCount,
                      [&](CDevice& d) { return d.Runs().SetBufferCount(nCount); });
}

ZVC_EXPORT int ZVC_GetBufferCount(int nIndex, int* pnCount) {
  return GetterExport(
      kLevelGetter, __func__, nIndex, {pnCount},
      [&](CDevice& d) {
        // A null pointer succeeds without a write.
        if (pnCount != nullptr) *pnCount = d.Runs().BufferCount();
        return RET_SUCCESS;
      },
      [&](ExitLine& e) { e.Out("pnCount", pnCount); });
}

ZVC_EXPORT int ZVC_PreviewSetCallback(int nIndex, ZVC_PREVIEW_CALLBACK pCallback, void* lpContext) {
  // The callback is cast to void* so that "%p" can print it; the context pointer is printed as it
  // is.
  LogExportEntry(kLevelSetter, __func__, "%d, %p, %p", nIndex, reinterpret_cast<void*>(pCallback), lpContext);
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return d.Runs().PreviewSetCallback(pCallback, lpContext); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_PreviewSetCallbackEx(int nIndex, ZVC_PREVIEW_CALLBACK_EX pCallback, void* lpContext) {
  LogExportEntry(kLevelSetter, __func__, "%d, %p, %p", nIndex, reinterpret_cast<void*>(pCallback), lpContext);
  // The extended callback is registered through its own run-object method; both registration
  // exports log the same way.
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return d.Runs().PreviewSetCallbackEx(pCallback, lpContext); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_SetImageFormat(int nIndex, int nFormat) {
  // Image format calls, both set and get, are logged at the life-cycle level rather than the
  // setter or getter level.
  return SetterExport(kLevelLifeCycle, __func__, nIndex, nFormat,
                      [&](CDevice& d) { return d.Capture().SetImageFormat(nFormat); });
}

ZVC_EXPORT int ZVC_GetImageFormat(int nIndex, int* pImageFormat) {
  return GetterExport(
      kLevelLifeCycle, __func__, nIndex, {pImageFormat},
      [&](CDevice& d) {
        // The format is read from the capture object, which the setter also writes to.
        if (pImageFormat != nullptr) *pImageFormat = d.Capture().ImageFormat();
        return RET_SUCCESS;
      },
      [&](ExitLine& e) { e.Out("pImageFormat", pImageFormat); });
}
