// The road of one frame from the camera to the caller's buffer: the capture
// entries, the raw-or-converted choice, the conversions, stream mode.
#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "ZVCApi.h"
#include "pipeline/capture/capture_road.h"
#include "platform/sync/application_call.h"

namespace zvc {

namespace {
bool IsMonoImageRawFormat(int format) { return format == 0 || format == 1 || format == 6 || format == 7; }
}  // namespace

template <class Read>
int CaptureRoad::CaptureFrame(bool emptyFrameBufferFirst, Read&& read) {
  // The reports of the frame's steps (auto exposure, white balance, ...)
  // reach the application once the capture has left the camera's locks.
  platform::ApplicationCallDeferral reports;
  int ret;
  {
    platform::CriticalSectionLock api(m_csCaptureApi);
    // A running preview stops reading for the capture; when the scope ends
    // the sensor is back on the preview window and the preview reads again.
    PreviewCaptureScope preview(m_Host.Runs());
    if (preview.Code() != RET_SUCCESS) return preview.Code();
    // The sensor may be on the preview window with no preview running (a
    // stop whose switch back the camera refused): the capture selects its
    // own window whenever it is not the one programmed.
    ret = m_Host.SwitchFieldOfView(kCaptureFov);
    if (ret == RET_SUCCESS) {
      if (emptyFrameBufferFirst) m_Host.Device_EmptyFrameBuffer();
      ret = read(FrameFormat{Choice(), CurrentFieldOfView()});
    }
  }
  // A preview that could not get its window back starts again on it.
  m_Host.Runs().RepairAfterCapture();
  return ret;
}

FrameChoice CaptureRoad::Choice() const {
  FrameChoice c;
  c.formatSet = m_bImageFormatSet;
  c.format = m_nImageFormat;
  c.previewMode = m_nPreviewMode;
  c.filterMode = m_nFilterMode;
  c.sixteenBit = Is16BitData();
  c.orientation = m_Host.Orientation();
  if (c.formatSet && !m_Cap.Has(CapField::bmMono)) {
    // With a format chosen the sensor turns nothing (HandOrientationToHost):
    // the pattern moves only with what the raw chain turns.
    const RawTurns turns = RawChainTurns(c);
    c.orientation.bayerModeEffective = TurnedBayerMode(c.orientation.bayerMode, turns.flip, turns.mirror);
  }
  return c;
}

template <class Read>
int CaptureRoad::CaptureInto(uint8_t* buffer, bool emptyFrameBufferFirst, Read&& read) {
  if (buffer == nullptr) return RET_PARAMERROR;
  return CaptureFrame(emptyFrameBufferFirst, std::forward<Read>(read));
}

int CaptureRoad::ReadRawOrConverted(const FrameFormat& f, uint8_t* buffer, bool rawWhenNoFormat) {
  const FrameChoice& c = f.choice;
  bool raw;
  if (c.formatSet && !rawWhenNoFormat) {
    raw = (m_Cap.Has(CapField::bmMono) && IsMonoImageRawFormat(c.format)) || c.format == 0 || c.format == 6;
  } else {
    raw = c.previewMode == 0;
  }
  // The caller's buffer holds the image the capture delivers. A raw frame
  // is read straight into it, unless its 16-bit samples become an 8-bit
  // image (a chosen format 0 to 5): that frame, like one to convert, is
  // read into a scratch buffer of this call.
  const bool reduced = c.sixteenBit && c.formatSet && c.format < kFirst16BitFormat;
  if (raw && !reduced) return CatchRawData(c, buffer, f.window, false);
  const uint32_t bytes = f.window.ulTotalBytes;
  std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[bytes > 0 ? bytes : 1]);
  if (!scratch) return RET_MALLOCFAIL;
  if (!raw) return CatchRgbData(f, scratch.get(), buffer);
  const int ret = CatchRawData(c, scratch.get(), f.window, false);
  if (ret == RET_SUCCESS) std::copy_n(scratch.get(), f.window.ulTotalPixels, buffer);
  return ret;
}

int CaptureRoad::CaptureRawData(uint8_t* buffer) {
  return CaptureInto(buffer, false,
                     [&](const FrameFormat& f) { return CatchRawData(f.choice, buffer, f.window, false); });
}

int CaptureRoad::CaptureRawDataAfterEmptyFrameBuffer(uint8_t* buffer) {
  return CaptureInto(buffer, true,
                     [&](const FrameFormat& f) { return CatchRawData(f.choice, buffer, f.window, false); });
}

int CaptureRoad::CaptureRgbData(uint8_t* buffer) {
  return CaptureInto(buffer, false, [&](const FrameFormat& f) { return ReadRawOrConverted(f, buffer, false); });
}

int CaptureRoad::CaptureRgbDataEx(uint8_t* buffer, int* width, int* height, int* bitCount) {
  // The sizes are taken with the frame, under the same entry lock: a field
  // of view changed right after the capture cannot describe its bytes.
  return CaptureInto(buffer, false, [&](const FrameFormat& f) {
    const int read = ReadRawOrConverted(f, buffer, false);
    if (width != nullptr) *width = f.window.nWidth;
    if (height != nullptr) *height = f.window.nHeight;
    if (bitCount != nullptr) *bitCount = OutputBitCount(f.choice);
    return read;
  });
}

int CaptureRoad::CaptureRgbDataSized(const std::function<uint8_t*(const FieldOfView& fov, int bitCount)>& bufferFor) {
  return CaptureFrame(false, [&](const FrameFormat& f) {
    uint8_t* buffer = bufferFor(f.window, OutputBitCount(f.choice));
    return buffer != nullptr ? ReadRawOrConverted(f, buffer, false) : static_cast<int>(RET_MALLOCFAIL);
  });
}

int CaptureRoad::StreamReadRgbData(uint8_t* buffer) {
  return CaptureInto(buffer, false, [&](const FrameFormat& f) { return ReadRawOrConverted(f, buffer, true); });
}

int CaptureRoad::CaptureRgbDataAfterEmptyFrameBuffer(uint8_t* buffer) {
  return CaptureInto(buffer, true, [&](const FrameFormat& f) { return ReadRawOrConverted(f, buffer, true); });
}

int CaptureRoad::StreamReadRawDataEx(uint8_t* buffer) {
  return CaptureInto(buffer, false,
                     [&](const FrameFormat& f) { return m_Host.CatchOneFrame(buffer, f.window.ulTotalBytes); });
}

int CaptureRoad::ReadRunFrame(uint8_t* buffer, const FrameFormat& run) {
  // The reports of the frame's steps reach the application once the read
  // has left the camera's locks.
  platform::ApplicationCallDeferral reports;
  return CatchRawData(run.choice, buffer, run.window, false);
}

int CaptureRoad::CatchRawData(const FrameChoice& c, uint8_t* buffer, const FieldOfView& fov, bool preview) {
  if (buffer == nullptr) return RET_PARAMERROR;
  m_Log.Print(3, "CDevice:: ++ CatchRawData.");
  platform::CriticalSectionLock raw(m_csCatchRawData);
  const int read = m_Host.CatchOneFrame(buffer, fov.ulTotalBytes);
  if (read != RET_SUCCESS) return read;
  int ret = RET_SUCCESS;
  auto* samples = reinterpret_cast<uint16_t*>(buffer);
  if (!c.sixteenBit) {
    if (c.formatSet && c.format >= kFirst16BitFormat) {
      ret = RET_PARAMERROR;  // an 8-bit frame cannot fill a 16-bit format
    } else {
      RawData8_Process(c, buffer, fov.nWidth, fov.nHeight, fov.ulTotalBytes);
    }
  } else if (preview) {
    RawData16_FlipMirror(c, samples, fov.nWidth, fov.nHeight);
    RawData16_To8(samples, buffer, fov.nWidth, fov.nHeight);
  } else if (!c.formatSet || c.format >= kFirst16BitFormat) {
    RawData16_FlipMirror(c, samples, fov.nWidth, fov.nHeight);
  } else {
    RawData16_To8(samples, buffer, fov.nWidth, fov.nHeight);
  }
  m_Log.Print(3, "CDevice:: -- CatchRawData. ( Return = %d )", ret);
  return ret;
}

int CaptureRoad::CatchRgbData(const FrameFormat& f, uint8_t* scratch, uint8_t* output) {
  if (scratch == nullptr || output == nullptr) return RET_PARAMERROR;
  m_Log.Print(3, "CDevice:: ++ CatchRgbData.");
  const FrameChoice& c = f.choice;
  int ret = CatchRawData(c, scratch, f.window, false);
  // A frame read but not converted (no member takes a frame of its size)
  // leaves the caller's buffer as it was: the capture answers the
  // conversion's code.
  if (ret == RET_SUCCESS) {
    if (c.formatSet) {
      ret = RawDataToImageFormat(c, scratch, f.window.nWidth, f.window.nHeight, output);
    } else {
      ret = RawDataToRgbData(c, scratch, f.window.nWidth, f.window.nHeight, BitCount(c), output, false);
    }
  }
  m_Log.Print(3, "CDevice:: -- CatchRgbData. ( Return = %d )", ret);
  return ret;
}

int CaptureRoad::RawDataToRgbData(const FrameChoice& c, uint8_t* raw, int width, int height, int bitCount,
                                  uint8_t* output, bool preview) {
  platform::CriticalSectionLock convert(m_csConvert);
  if (preview || !c.sixteenBit) return RawData8ToRgbData8(c, raw, width, height, bitCount, output);
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (c.previewMode == 0) {
    std::copy(raw, raw + pixels * 2, output);
    return RET_SUCCESS;
  }
  return RawData16_BayerToRgb(c, reinterpret_cast<uint16_t*>(raw), width, height, reinterpret_cast<uint16_t*>(output));
}

int CaptureRoad::RawData8ToRgbData8(const FrameChoice& c, uint8_t* raw, int width, int height, int bitCount,
                                    uint8_t* output) {
  if (c.previewMode == 0) {
    std::copy(raw, raw + static_cast<size_t>(width) * static_cast<size_t>(height), output);
    return RET_SUCCESS;
  }
  const int ret = RawData8_BayerToRgb(c, raw, width, height, output);
  if (ret == RET_SUCCESS) RgbData8_Process(c, output, width, height, bitCount);
  return ret;
}

int CaptureRoad::RawDataToImageFormat(const FrameChoice& c, uint8_t* raw, int width, int height, uint8_t* output) {
  platform::CriticalSectionLock convert(m_csConvert);
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  switch (c.format) {
    case 0: std::copy(raw, raw + pixels, output); return RET_SUCCESS;
    case 1: return RawData8_BayerToImageFormat(c, raw, width, height, output);
    case 2:
    case 3:
    case 4:
    case 5: {
      const int ret = RawData8_BayerToImageFormat(c, raw, width, height, output);
      // The automatic gains, colour-correct tables and calibration of the
      // full chain do not run on this path.
      if (ret == RET_SUCCESS) RgbData8_ProcessImageFormat(output, width, height, BitCount(c), c.format >= 4);
      return ret;
    }
    case 6: std::copy(raw, raw + pixels * 2, output); return RET_SUCCESS;
    default:
      if (c.format >= 7 && c.format <= 11) {
        return RawData16_BayerToImageFormat(c, reinterpret_cast<uint16_t*>(raw), width, height,
                                            reinterpret_cast<uint16_t*>(output));
      }
      return RET_SUCCESS;
  }
}

int CaptureRoad::CaptureGetSizeExEx(int* width, int* height, int* bitCount, int* bitsPerSample) {
  const FieldOfView& fov = m_Host.FieldOfViewRecord(kCaptureFov);
  if (width != nullptr) *width = fov.nWidth;
  if (height != nullptr) *height = fov.nHeight;
  if (bitCount != nullptr) *bitCount = GetBitCount();
  if (bitsPerSample != nullptr) *bitsPerSample = Is16BitData() ? 16 : 8;
  return RET_SUCCESS;
}

}  // namespace zvc
