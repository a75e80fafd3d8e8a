// AVI recording exports: the three starts (or stops), the application's
// frames and the recording status. The starts go through the device
// manager's record lock. Their lines print the file name's pointer, as
// other pointers: a file's name never reaches the log.
#include "api/export_frame.h"
#include "device/device.h"

using namespace zvc;

ZVC_EXPORT int ZVC_RecordStart(int nIndex, bool bStart, float fFps, const char* pszFile) {
  // The start flag logs as 1 or 0, the frame rate through "%f" and the file name only as its
  // pointer.
  LogExportEntry(kLevelSetter, __func__, "%d, %d, %f, %p", nIndex, bStart ? 1 : 0, fFps, P(pszFile));
  // The manager gets the index and every argument unchanged, and its code is returned after the
  // exit line.
  const int ret = WithManager(nIndex, [&](CDeviceManager& m) { return m.MRecordStart(nIndex, bStart, fFps, pszFile); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_RecordStartEx(int nIndex, bool bStart, float fFps, const char* pszFile, bool bShowDialog) {
  LogExportEntry(kLevelSetter, __func__, "%d, %d, %f, %p, %d", nIndex, bStart ? 1 : 0, fFps, P(pszFile),
                 bShowDialog ? 1 : 0);
  const int ret = WithManager(
      nIndex, [&](CDeviceManager& m) { return m.MRecordStartEx(nIndex, bStart, fFps, pszFile, bShowDialog); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_RecordStartExEx(int nIndex, bool bStart, float fFps, int nWidth, int nHeight, int nBitCount,
                                   const char* pszFile, bool bShowDialog) {
  LogExportEntry(kLevelSetter, __func__, "%d, %d, %f, %d, %d, %d, %p, %d", nIndex, bStart ? 1 : 0, fFps, nWidth,
                 nHeight, nBitCount, P(pszFile), bShowDialog ? 1 : 0);
  const int ret = WithManager(nIndex, [&](CDeviceManager& m) {
    // The explicit frame size and bit count go to the manager along with the file and the dialog
    // flag.
    return m.MRecordStartExEx(nIndex, bStart, fFps, nWidth, nHeight, nBitCount, pszFile, bShowDialog);
  });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_RecordAddOneFrame(int nIndex, const void* pData, int nFrameIndex, int nWidth, int nHeight,
                                     int nBitCount) {
  // Only the index is logged; the pixel pointer, frame index and sizes are elided as "...".
  LogExportEntry(kLevelSetter, __func__, "%d, ...", nIndex);
  const int ret = WithDevice(nIndex, [&](CDevice& d) {
    // Added frames go straight to the device's recorder, not through the manager that the starts
    // use.
    return d.Recorder().RecordAddOneFrame(pData, nFrameIndex, nWidth, nHeight, nBitCount);
  });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_RecordStatusGet(int nIndex, bool* pbStart) {
  return IntGetterExport(__func__, nIndex, "bStart", pbStart, [&](CDevice& d) {
    // A null pbStart still returns success; the recording state is only written when there is
    // somewhere to put it.
    if (pbStart != nullptr) *pbStart = d.Recorder().IsRecording();
    return RET_SUCCESS;
  });
}
