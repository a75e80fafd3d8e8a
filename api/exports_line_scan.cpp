// Line-scan exports: whether a camera is a segmented line-scan camera, its
// segments' gain and black level, the black-level search of one segment,
// and the split-segment flag that has the raw chain put a row's two halves
// back in image order. The segment argument counts by its low byte.
#include "api/export_frame.h"
#include "device/device.h"

using namespace zvc;

namespace {

// Keeps only the low byte of the segment argument, so 257 (0x101) reaches the device as segment 1
// and -1 as segment 255.
int32_t Segment(int nSegIndex) { return static_cast<uint8_t>(nSegIndex); }

// A range of 0..255 on line-scan cameras; -3 on others, the outputs zeroed
// first when `zeroOnRefusal`.
int RangeExport(const char* name, int nIndex, int nSegIndex, int* pnMin, int* pnMax, bool zeroOnRefusal) {
  LogExportEntry(kLevelGetter, name, "%d, %d, %p, %p", nIndex, nSegIndex, P(pnMin), P(pnMax));
  // The range is the same for every segment: nSegIndex appears only in the entry line and never
  // reaches the device.
  const int ret = WithDevice(nIndex, [&](CDevice& d) {
    const bool used = d.AWAIBA_IsUsed();
    // A line-scan camera always gets 0..255. Otherwise the outputs are zeroed only when
    // zeroOnRefusal is set, which the gain range does and the black-level range does not, so the
    // black-level range leaves the caller's values as they were.
    if (used || zeroOnRefusal) {
      if (pnMin) *pnMin = 0;
      if (pnMax) *pnMax = used ? 255 : 0;
    }
    return used ? static_cast<int>(RET_SUCCESS) : static_cast<int>(RET_NOTSUPPORT);
  });
  // The exit line records both outputs whether they were written or not.
  ExitLine(kLevelGetter, name, nIndex).Out("pnMin", pnMin).Out("pnMax", pnMax).Write(ret);
  return ret;
}

// Shared frame of the per-segment getters: the entry line shows index, segment and output pointer,
// and the exit line shows the output under the caller's label.
template <class Op>
int SegmentGetter(const char* name, int nIndex, int nSegIndex, const char* label, int* out, Op&& op) {
  LogExportEntry(kLevelGetter, name, "%d, %d, %p", nIndex, nSegIndex, P(out));
  // The op captures the segment and output pointer itself, so only the device is passed in.
  const int ret = WithDevice(nIndex, op);
  ExitLine(kLevelGetter, name, nIndex).Out(label, out).Write(ret);
  return ret;
}

}  // namespace

ZVC_EXPORT int ZVC_AWAIBA_IsUsed(int nIndex, bool* pbUsed) {
  return IntGetterExport(__func__, nIndex, "bUsed", pbUsed, [&](CDevice& d) {
    if (pbUsed) *pbUsed = d.AWAIBA_IsUsed();
    return static_cast<int>(RET_SUCCESS);
  });
}

ZVC_EXPORT int ZVC_AWAIBA_GetSegmentNum(int nIndex, int* pnSegNum) {
  return IntGetterExport(__func__, nIndex, "pnSegNum", pnSegNum, [&](CDevice& d) {
    if (pnSegNum) *pnSegNum = d.AWAIBA_GetSegmentNum();
    return static_cast<int>(RET_SUCCESS);
  });
}

ZVC_EXPORT int ZVC_AWAIBA_GetGainRange(int nIndex, int nSegIndex, int* pnMin, int* pnMax) {
  return RangeExport(__func__, nIndex, nSegIndex, pnMin, pnMax, true);
}

// The entry line logs the full nSegIndex, while the device receives only its low byte through
// Segment().
ZVC_EXPORT int ZVC_AWAIBA_SetGain(int nIndex, int nSegIndex, int nGain) {
  return PairSetterExport(__func__, nIndex, nSegIndex, nGain,
                          [&](CDevice& d) { return d.AWAIBA_SetGain(Segment(nSegIndex), nGain); });
}

ZVC_EXPORT int ZVC_AWAIBA_GetGain(int nIndex, int nSegIndex, int* pnGain) {
  return SegmentGetter(__func__, nIndex, nSegIndex, "pnGain", pnGain,
                       [&](CDevice& d) { return d.AWAIBA_GetGain(Segment(nSegIndex), pnGain); });
}

ZVC_EXPORT int ZVC_AWAIBA_GetBlackLevelRange(int nIndex, int nSegIndex, int* pnMin, int* pnMax) {
  return RangeExport(__func__, nIndex, nSegIndex, pnMin, pnMax, false);
}

ZVC_EXPORT int ZVC_AWAIBA_SetBlackLevel(int nIndex, int nSegIndex, int nBlackLevel) {
  return PairSetterExport(__func__, nIndex, nSegIndex, nBlackLevel,
                          [&](CDevice& d) { return d.AWAIBA_SetBlackLevel(Segment(nSegIndex), nBlackLevel); });
}

ZVC_EXPORT int ZVC_AWAIBA_GetBlackLevel(int nIndex, int nSegIndex, int* pnBlackLevel) {
  return SegmentGetter(__func__, nIndex, nSegIndex, "pnBlackLevel", pnBlackLevel,
                       [&](CDevice& d) { return d.AWAIBA_GetBlackLevel(Segment(nSegIndex), pnBlackLevel); });
}

// Logged at setter level with no value, since the search takes only the segment.
ZVC_EXPORT int ZVC_AWAIBA_AutoBlackLevel(int nIndex, int nSegIndex) {
  LogExportEntry(kLevelSetter, __func__, "%d, %d", nIndex, nSegIndex);
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return d.AWAIBA_AutoBlackLevel(Segment(nSegIndex)); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

// The flag is stored on the device's capture chain; it is logged as 1 or 0 and answers success
// whenever a device is reached.
ZVC_EXPORT int ZVC_AWAIBA_SetSplitSegment(int nIndex, bool bSplit) {
  return SetterExport(__func__, nIndex, bSplit ? 1 : 0, [&](CDevice& d) {
    d.Capture().SetSplitSegments(bSplit);
    return static_cast<int>(RET_SUCCESS);
  });
}

ZVC_EXPORT int ZVC_AWAIBA_GetSplitSegment(int nIndex, bool* pbSplit) {
  return IntGetterExport(__func__, nIndex, "pbSplit", pbSplit, [&](CDevice& d) {
    if (pbSplit) *pbSplit = d.Capture().SplitSegments();
    return static_cast<int>(RET_SUCCESS);
  });
}
