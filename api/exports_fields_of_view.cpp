// Field-of-view exports: check, set and read the capture and preview
// windows (with or without their multi-frame count) and the sensor's
// default window.
#include <cstdio>

#include "api/export_frame.h"
#include "device/device.h"
#include "support/build_profile.h"

using namespace zvc;

namespace {

// The six out-pointers of a window getter, in order, and the multi-frame
// count's of the getters that report it.
struct WindowOut {
  // The field order matches the order of the getters' parameters, so each brace initialiser below
  // fills the fields by position. Reordering the fields would swap the values in both the call and
  // the log.
  int* colStart;
  int* rowStart;
  int* colSize;
  int* rowSize;
  int* colMode;
  int* rowMode;
  // It defaults to false and multiFrames defaults to null. A six-pointer brace initialiser
  // therefore makes a plain window getter that leaves the count out of both log lines.
  bool withMultiFrames = false;
  uint16_t* multiFrames = nullptr;
};

// Exit-line names of the two address modes: the capture getters and the
// preview getters name them differently.
struct ModeLabels {
  // The label printed before the column address mode on the exit line; row is the same for the row
  // mode.
  const char* column;
  const char* row;
};
// Both sets of labels print the same two mode values. Which set a getter passes changes only the
// wording of its exit line.
constexpr ModeLabels kCaptureModeLabels = {"pnColumnAddressMode", "pnRowAddressMode"};
constexpr ModeLabels kPreviewModeLabels = {"pColAddressMode", "pRowAddressMode"};

template <class Op>
int WindowGetterExport(const char* name, int nIndex, const WindowOut& out, ModeLabels labels, Op&& op) {
  if (out.withMultiFrames) {
    LogExportEntry(kLevelGetter, name, "%d, %p, %p, %p, %p, %p, %p, %p", nIndex, P(out.colStart), P(out.rowStart),
                   P(out.colSize), P(out.rowSize), P(out.colMode), P(out.rowMode), P(out.multiFrames));
  } else {
    LogExportEntry(kLevelGetter, name, "%d, %p, %p, %p, %p, %p, %p", nIndex, P(out.colStart), P(out.rowStart),
                   P(out.colSize), P(out.rowSize), P(out.colMode), P(out.rowMode));
  }
  // op runs before the exit line is built, so the exit line shows the values the manager has just
  // written.
  const int ret = WithManager(nIndex, op);
  ExitLine exit(kLevelGetter, name, nIndex);
  exit.Out("pnColStart", out.colStart)
      .Out("pnRowStart", out.rowStart)
      .Out("pnColSize", out.colSize)
      .Out("pnRowSize", out.rowSize)
      .Out(labels.column, out.colMode)
      .Out(labels.row, out.rowMode);
  // Only getters built with withMultiFrames set append the count, after the two modes.
  if (out.withMultiFrames) exit.Out("pwMultiFrameNum", out.multiFrames);
  exit.Write(ret);
  return ret;
}

template <class Op>
int WindowSetterExport(int level, const char* name, int nIndex, const int (&v)[6], Op&& op) {
  LogExportEntry(level, name, "%d, %d, %d, %d, %d, %d, %d", nIndex, v[0], v[1], v[2], v[3], v[4], v[5]);
  const int ret = WithManager(nIndex, op);
  ExitLine(level, name, nIndex).Write(ret);
  return ret;
}

}  // namespace

ZVC_EXPORT int ZVC_CheckFieldOfView(int nIndex, int nColStart, int nRowStart, int nColSize, int nRowSize,
                                    int nColumnAddressMode, int nRowAddressMode) {
  // The check packs its arguments into the same six-int array the setter uses, and passes
  // kLevelGetter as the level.
  const int v[6] = {nColStart, nRowStart, nColSize, nRowSize, nColumnAddressMode, nRowAddressMode};
  return WindowSetterExport(kLevelGetter, __func__, nIndex, v, [&](CDeviceManager& m) {
    return m.MCheckFieldOfView(nIndex, v[0], v[1], v[2], v[3], v[4], v[5]);
  });
}

ZVC_EXPORT int ZVC_CaptureGetDefaultFieldOfView(int nIndex, int* pnColStart, int* pnRowStart, int* pnColSize,
                                                int* pnRowSize, int* pnColumnAddressMode, int* pnRowAddressMode) {
  const WindowOut out{pnColStart, pnRowStart, pnColSize, pnRowSize, pnColumnAddressMode, pnRowAddressMode};
  return WindowGetterExport(__func__, nIndex, out, kCaptureModeLabels, [&](CDeviceManager& m) {
    return m.MCaptureGetDefaultFieldOfView(nIndex, out.colStart, out.rowStart, out.colSize, out.rowSize, out.colMode,
                                           out.rowMode);
  });
}

ZVC_EXPORT int ZVC_PreviewGetDefaultFieldOfView(int nIndex, int* pnColStart, int* pnRowStart, int* pnColSize,
                                                int* pnRowSize, int* pColAddressMode, int* pRowAddressMode) {
  const WindowOut out{pnColStart, pnRowStart, pnColSize, pnRowSize, pColAddressMode, pRowAddressMode};
  // The preview default getter makes the same manager call, MCaptureGetDefaultFieldOfView, as the
  // capture default getter above. Only the labels of its exit line differ.
  return WindowGetterExport(__func__, nIndex, out, kPreviewModeLabels, [&](CDeviceManager& m) {
    return m.MCaptureGetDefaultFieldOfView(nIndex, out.colStart, out.rowStart, out.colSize, out.rowSize, out.colMode,
                                           out.rowMode);
  });
}

ZVC_EXPORT int ZVC_CaptureSetFieldOfView(int nIndex, int nColStart, int nRowStart, int nColSize, int nRowSize,
                                         int nColumnAddressMode, int nRowAddressMode) {
  // This export words its lines in its own way, in both libraries.
  const int level = ExportLineLevel(__func__, kLevelSetter);
  ZVCLOG_Print(UserCallLog(), level, "ZVCAPI::++ZVC_CaptureSetFieldOfView(%d, %d, %d, %d, %d, %d, %d).", nIndex,
               nColStart, nRowStart, nColSize, nRowSize, nColumnAddressMode, nRowAddressMode);
  const int ret = WithManager(nIndex, [&](CDeviceManager& m) {
    return m.MCaptureSetFieldOfView(nIndex, nColStart, nRowStart, nColSize, nRowSize, nColumnAddressMode,
                                    nRowAddressMode);
  });
  ZVCLOG_Print(UserCallLog(), level, "ZVCAPI::--ZVC_CaptureSetFieldOfView.Ret(%d, %d)", nIndex, ret);
  return ret;
}

ZVC_EXPORT int ZVC_CaptureGetFieldOfView(int nIndex, int* pnColStart, int* pnRowStart, int* pnColSize, int* pnRowSize,
                                         int* pnColumnAddressMode, int* pnRowAddressMode) {
  const WindowOut out{pnColStart, pnRowStart, pnColSize, pnRowSize, pnColumnAddressMode, pnRowAddressMode};
  return WindowGetterExport(__func__, nIndex, out, kCaptureModeLabels, [&](CDeviceManager& m) {
    return m.MCaptureGetFieldOfView(nIndex, out.colStart, out.rowStart, out.colSize, out.rowSize, out.colMode,
                                    out.rowMode);
  });
}

ZVC_EXPORT int ZVC_PreviewSetFieldOfView(int nIndex, int nColStart, int nRowStart, int nColSize, int nRowSize,
                                         int nColumnAddressMode, int nRowAddressMode) {
  const int v[6] = {nColStart, nRowStart, nColSize, nRowSize, nColumnAddressMode, nRowAddressMode};
  // The preview setter goes through the shared setter body at kLevelSetter, unlike the check
  // above, which uses kLevelGetter.
  return WindowSetterExport(kLevelSetter, __func__, nIndex, v, [&](CDeviceManager& m) {
    return m.MPreviewSetFieldOfView(nIndex, v[0], v[1], v[2], v[3], v[4], v[5]);
  });
}

ZVC_EXPORT int ZVC_PreviewGetFieldOfView(int nIndex, int* pnColStart, int* pnRowStart, int* pnColSize, int* pnRowSize,
                                         int* pColAddressMode, int* pRowAddressMode) {
  const WindowOut out{pnColStart, pnRowStart, pnColSize, pnRowSize, pColAddressMode, pRowAddressMode};
  return WindowGetterExport(__func__, nIndex, out, kPreviewModeLabels, [&](CDeviceManager& m) {
    return m.MPreviewGetFieldOfView(nIndex, out.colStart, out.rowStart, out.colSize, out.rowSize, out.colMode,
                                    out.rowMode);
  });
}

// ---- with the multi-frame count

ZVC_EXPORT int ZVC_PreviewSetFieldOfViewEx(int nIndex, int nColStart, int nRowStart, int nColSize, int nRowSize,
                                           int nColumnAddressMode, int nRowAddressMode, uint16_t wMultiFrameNum) {
  // The eight-value entry line adds the multi-frame count after the two address modes. Both lines
  // log at the setter level.
  LogExportEntry(kLevelSetter, __func__, "%d, %d, %d, %d, %d, %d, %d, %d", nIndex, nColStart, nRowStart, nColSize,
                 nRowSize, nColumnAddressMode, nRowAddressMode, wMultiFrameNum);
  const int ret = WithManager(nIndex, [&](CDeviceManager& m) {
    return m.MPreviewSetFieldOfViewEx(nIndex, nColStart, nRowStart, nColSize, nRowSize, nColumnAddressMode,
                                      nRowAddressMode, wMultiFrameNum);
  });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_CaptureSetFieldOfViewEx(int nIndex, int nColStart, int nRowStart, int nColSize, int nRowSize,
                                           int nColumnAddressMode, int nRowAddressMode, uint16_t wMultiFrameNum) {
  // This export logs at the level of getters, its entry line ending in "."
  // (the 32-bit library words it as its other exports).
  char arguments[128];
  // The arguments are formatted once so both wordings below print the same text. The longest case
  // fits easily: seven ints of at most 11 characters each ("-2147483648"), a five-digit count and
  // seven ", " separators come to 96 characters, within the 128-byte buffer.
  std::snprintf(arguments, sizeof arguments, "%d, %d, %d, %d, %d, %d, %d, %d", nIndex, nColStart, nRowStart, nColSize,
                nRowSize, nColumnAddressMode, nRowAddressMode, wMultiFrameNum);
  // kBuild.ownWordingExportLines picks the wording. The shared entry line is used when it is set;
  // otherwise a hand-worded line with a trailing "." is printed.
  if (kBuild.ownWordingExportLines) {
    LogExportEntry(kLevelGetter, __func__, "%s", arguments);
  } else {
    ZVCLOG_Print(UserCallLog(), kLevelGetter, "ZVCAPI:: ++ %s(%s).", __func__, arguments);
  }
  const int ret = WithManager(nIndex, [&](CDeviceManager& m) {
    return m.MCaptureSetFieldOfViewEx(nIndex, nColStart, nRowStart, nColSize, nRowSize, nColumnAddressMode,
                                      nRowAddressMode, wMultiFrameNum);
  });
  ExitLine(kLevelGetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_PreviewGetFieldOfViewEx(int nIndex, int* pnColStart, int* pnRowStart, int* pnColSize, int* pnRowSize,
                                           int* pColAddressMode, int* pRowAddressMode, uint16_t* pwMultiFrameNum) {
  // Setting the last two fields, true and the count pointer, makes the shared getter log a seventh
  // pointer and print the count on exit.
  const WindowOut out{pnColStart,      pnRowStart,      pnColSize, pnRowSize,
                      pColAddressMode, pRowAddressMode, true,      pwMultiFrameNum};
  return WindowGetterExport(__func__, nIndex, out, kPreviewModeLabels, [&](CDeviceManager& m) {
    return m.MPreviewGetFieldOfViewEx(nIndex, out.colStart, out.rowStart, out.colSize, out.rowSize, out.colMode,
                                      out.rowMode, out.multiFrames);
  });
}

ZVC_EXPORT int ZVC_CaptureGetFieldOfViewEx(int nIndex, int* pnColStart, int* pnRowStart, int* pnColSize, int* pnRowSize,
                                           int* pColAddressMode, int* pRowAddressMode, uint16_t* pwMultiFrameNum) {
  // Its exit line names the modes as the preview getters do.
  const WindowOut out{pnColStart,      pnRowStart,      pnColSize, pnRowSize,
                      pColAddressMode, pRowAddressMode, true,      pwMultiFrameNum};
  return WindowGetterExport(__func__, nIndex, out, kPreviewModeLabels, [&](CDeviceManager& m) {
    return m.MCaptureGetFieldOfViewEx(nIndex, out.colStart, out.rowStart, out.colSize, out.rowSize, out.colMode,
                                      out.rowMode, out.multiFrames);
  });
}
