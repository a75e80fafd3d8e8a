// Capture and stream exports, and the frame sizes an application needs for
// its buffers.
#include "api/export_frame.h"
#include "device/device.h"

using namespace zvc;

namespace {

// The size getters; the extended ones (withBitCount) have a bit-count
// out-value, which their lines carry also when its pointer is null.
template <class Op>
int SizeExport(const char* name, int nIndex, int* width, int* height, bool withBitCount, int* bitCount, Op&& op) {
  // Only the extended getters list the bit-count pointer on the entry line.
  if (withBitCount) {
    LogExportEntry(kLevelGetter, name, "%d, %p, %p, %p", nIndex, static_cast<void*>(width), static_cast<void*>(height),
                   static_cast<void*>(bitCount));
  } else {
    LogExportEntry(kLevelGetter, name, "%d, %p, %p", nIndex, static_cast<void*>(width), static_cast<void*>(height));
  }
  const int ret = WithDevice(nIndex, op);
  // ExitLine is built as a named object here because the bit-count field is appended only in the
  // extended case.
  ExitLine exit(kLevelGetter, name, nIndex);
  exit.Out("pnWidth", width).Out("pnHeight", height);
  if (withBitCount) exit.Out("pnBitCount", bitCount);
  exit.Write(ret);
  return ret;
}

int FillSize(const FieldOfView& fov, int* width, int* height) {
  // Null pointers are skipped, so a caller can ask for only the width or only the height. The
  // result is always RET_SUCCESS.
  if (width != nullptr) *width = fov.nWidth;
  if (height != nullptr) *height = fov.nHeight;
  return RET_SUCCESS;
}

}  // namespace

ZVC_EXPORT int ZVC_CaptureRawData(int nIndex, uint8_t* data) {
  return FrameDataExport(__func__, nIndex, data, [&](CDevice& d) { return d.Capture().CaptureRawData(data); });
}

ZVC_EXPORT int ZVC_StreamReadRawData(int nIndex, uint8_t* data) {
  // Reads through the same CaptureRawData call as ZVC_CaptureRawData; only the export name in the
  // log differs.
  return FrameDataExport(__func__, nIndex, data, [&](CDevice& d) { return d.Capture().CaptureRawData(data); });
}

ZVC_EXPORT int ZVC_CaptureRgbData(int nIndex, uint8_t* data) {
  return FrameDataExport(__func__, nIndex, data, [&](CDevice& d) { return d.Capture().CaptureRgbData(data); });
}

ZVC_EXPORT int ZVC_StreamReadRgbData(int nIndex, uint8_t* data) {
  // Unlike the raw stream read above, this one calls StreamReadRgbData rather than the capture
  // call.
  return FrameDataExport(__func__, nIndex, data, [&](CDevice& d) { return d.Capture().StreamReadRgbData(data); });
}

ZVC_EXPORT int ZVC_CaptureRgbDataEx(int nIndex, uint8_t* data, int* pnWidth, int* pnHeight, int* pnBitCount) {
  LogExportEntry(kLevelFrameData, __func__, "%d, %p, %p, %p, %p", nIndex, static_cast<void*>(data),
                 static_cast<void*>(pnWidth), static_cast<void*>(pnHeight), static_cast<void*>(pnBitCount));
  const int ret = WithDevice(nIndex, [&](CDevice& d) {
    // A null buffer fails with RET_PARAMERROR before the capture object is reached. The three size
    // pointers are passed on without a check here.
    if (data == nullptr) return static_cast<int>(RET_PARAMERROR);
    return d.Capture().CaptureRgbDataEx(data, pnWidth, pnHeight, pnBitCount);
  });
  // A null size pointer is logged as -1. A non-null one is read after the call whatever ret is, so
  // on failure its logged value is whatever the pointer holds.
  ExitLine(kLevelFrameData, __func__, nIndex)
      .Text(" pnWidth=%d, pnHeight=%d pnBitCount=%d", pnWidth != nullptr ? RawValue(pnWidth) : -1,
            pnHeight != nullptr ? RawValue(pnHeight) : -1, pnBitCount != nullptr ? RawValue(pnBitCount) : -1)
      .Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_StreamReadRawDataEx(int nIndex, uint8_t* data, int* pDataSize) {
  LogExportEntry(kLevelFrameData, __func__, "%d, %p, %p", nIndex, static_cast<void*>(data),
                 static_cast<void*>(pDataSize));
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return d.Capture().StreamReadRawDataEx(data); });
  ExitLine(kLevelFrameData, __func__, nIndex).Out("pDataSize", pDataSize).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_StreamReadRgbDataEx(int nIndex, void* pReserved1, void* pReserved2) {
  LogExportEntry(kLevelFrameData, __func__, "%d, %p, %p", nIndex, pReserved1, pReserved2);
  // Returns RET_NOTSUPPORT without looking up the device, so even an unknown index gets that code.
  // Both reserved pointers are only logged.
  ExitLine(kLevelFrameData, __func__, nIndex).Write(RET_NOTSUPPORT);
  return RET_NOTSUPPORT;
}

ZVC_EXPORT int ZVC_StreamStart(int nIndex) {
  return IndexOnlyExport(kLevelSetter, __func__, nIndex, [](CDevice& d) { return d.StreamStart(); });
}

ZVC_EXPORT int ZVC_StreamStop(int nIndex) {
  return IndexOnlyExport(kLevelSetter, __func__, nIndex, [](CDevice& d) { return d.StreamStop(); });
}

ZVC_EXPORT int ZVC_IsSupportStreamMode(int nIndex, bool* pbSupport) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p", nIndex, static_cast<void*>(pbSupport));
  const int ret = WithDevice(nIndex, [&](CDevice& d) {
    // Stream mode counts as supported only when the FPGA capability mask has kFpgaCapStreamMode
    // set and SupportsStream also returns true. For example, a set bit with SupportsStream false
    // gives false.
    if (pbSupport != nullptr) *pbSupport = (d.Capability().m_FpgaCap & kFpgaCapStreamMode) != 0 && d.SupportsStream();
    return static_cast<int>(RET_SUCCESS);
  });
  ExitLine(kLevelGetter, __func__, nIndex).Out("pbSupport", pbSupport).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_StreamIsStart(int nIndex, bool* pbStart) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p", nIndex, static_cast<void*>(pbStart));
  const int ret = WithDevice(nIndex, [&](CDevice& d) {
    // Reports the device's current stream state. The lambda returns RET_SUCCESS whether or not a
    // stream is running.
    if (pbStart != nullptr) *pbStart = d.IsStreamStarted();
    return static_cast<int>(RET_SUCCESS);
  });
  ExitLine(kLevelGetter, __func__, nIndex).Out("pbStart", pbStart).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_CaptureGetSize(int nIndex, int* pnWidth, int* pnHeight) {
  // The capture size comes from the kCaptureFov entry of the device's field-of-view table.
  return SizeExport(__func__, nIndex, pnWidth, pnHeight, false, nullptr,
                    [&](CDevice& d) { return FillSize(d.FieldsOfView()[kCaptureFov], pnWidth, pnHeight); });
}

ZVC_EXPORT int ZVC_CaptureGetSizeEx(int nIndex, int* pnWidth, int* pnHeight, int* pnBitCount) {
  return SizeExport(__func__, nIndex, pnWidth, pnHeight, true, pnBitCount, [&](CDevice& d) {
    // The bit count comes from the capture object, whereas the preview variant asks Runs() for it.
    if (pnBitCount != nullptr) *pnBitCount = d.Capture().GetBitCount();
    return FillSize(d.FieldsOfView()[kCaptureFov], pnWidth, pnHeight);
  });
}

ZVC_EXPORT int ZVC_PreviewGetSize(int nIndex, int* pnWidth, int* pnHeight) {
  // The preview size comes from the kPreviewFov entry of the same table, so capture and preview
  // sizes can differ.
  return SizeExport(__func__, nIndex, pnWidth, pnHeight, false, nullptr,
                    [&](CDevice& d) { return FillSize(d.FieldsOfView()[kPreviewFov], pnWidth, pnHeight); });
}

ZVC_EXPORT int ZVC_PreviewGetSizeEx(int nIndex, int* pnWidth, int* pnHeight, int* pnBitCount) {
  return SizeExport(__func__, nIndex, pnWidth, pnHeight, true, pnBitCount, [&](CDevice& d) {
    // A preview's image follows the preview and Bayer modes, never a chosen
    // image format, and has 8-bit samples.
    if (pnBitCount != nullptr) *pnBitCount = d.Runs().PreviewBitCount();
    return FillSize(d.FieldsOfView()[kPreviewFov], pnWidth, pnHeight);
  });
}

ZVC_EXPORT int ZVC_CaptureGetSizeExEx(int nIndex, int* width, int* height, int* bitCount, int* bitsPerSample) {
  // No log lines: applications call it per frame to size their buffers.
  return WithDevice(nIndex,
                    [&](CDevice& d) { return d.Capture().CaptureGetSizeExEx(width, height, bitCount, bitsPerSample); });
}
