// The road of one frame from the camera to the caller's buffer: the capture
// entries, the raw-or-converted choice, the conversions, stream mode.
#include <algorithm>
#include <memory>
#include <new>

#include "ZVCApi.h"
#include "device/device.h"

namespace zvc {

namespace {
// On a mono camera these formats are read as raw frames: formats 0, 1, 6 and 7 yield the frame
// without conversion.
bool IsMonoImageRawFormat(int format) { return format == 0 || format == 1 || format == 6 || format == 7; }
}  // namespace

// Holds the capture API lock for the whole call. When the preview's field of view is current, the
// preview is paused and the capture field of view switched in before `read` runs.
// ResumePreviewAfterCapture then receives the status seen before the pause, whether the switch or
// the read failed or not.
template <class Read>
int CDevice::CaptureFrame(uint8_t* buffer, bool emptyFrameBufferFirst, Read&& read) {
  if (buffer == nullptr) return RET_PARAMERROR;
  platform::CriticalSectionLock api(m_csCaptureApi);
  const int statusBefore = m_nPreviewStatus;
  const bool switched = m_nCurFov == kPreviewFov;
  if (switched) {
    int ret = PreviewPauseAndWait();
    if (ret != RET_SUCCESS) return ret;
    ret = SwitchFieldOfView(kCaptureFov);
    if (ret != RET_SUCCESS) {
      ResumePreviewAfterCapture(statusBefore);
      return ret;
    }
  }
  // Runs after any switch and before the read.
  if (emptyFrameBufferFirst) Device_EmptyFrameBuffer();
  const int ret = read();
  if (switched) ResumePreviewAfterCapture(statusBefore);
  return ret;
}

// Decides between a raw copy and a conversion. With a chosen format (and `rawWhenNoFormat` false),
// formats 0 and 6, or the mono-accepted formats on a mono camera, are raw: format 1 on a colour
// camera converts, on a mono camera copies. Otherwise only preview mode 0 is raw. When
// `rawWhenNoFormat` is true the chosen format is ignored.
int CDevice::ReadRawOrConverted(uint8_t* buffer, bool rawWhenNoFormat) {
  bool raw;
  if (m_bImageFormatSet && !rawWhenNoFormat) {
    raw = (m_Cap.Has(CapField::bmMono) && IsMonoImageRawFormat(m_nImageFormat)) || m_nImageFormat == 0 ||
          m_nImageFormat == 6;
  } else {
    raw = m_nPreviewMode == 0;
  }
  if (raw) return CatchRawData(buffer, false);
  // The frame is read into a scratch buffer of this call and converted into
  // the caller's buffer.
  const uint32_t bytes = m_Fov[m_nCurFov].ulTotalBytes;
  // Sized to the current field of view's total bytes, with at least one byte so a zero size still
  // allocates. The nothrow form turns a failed allocation into RET_MALLOCFAIL.
  std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[bytes > 0 ? bytes : 1]);
  if (!scratch) return RET_MALLOCFAIL;
  return CatchRgbData(scratch.get(), buffer);
}

int CDevice::CaptureRawData(uint8_t* buffer) {
  return CaptureFrame(buffer, false, [&] { return CatchRawData(buffer, false); });
}

int CDevice::CaptureRawDataAfterEmptyFrameBuffer(uint8_t* buffer) {
  return CaptureFrame(buffer, true, [&] { return CatchRawData(buffer, false); });
}

int CDevice::CaptureRgbData(uint8_t* buffer) {
  return CaptureFrame(buffer, false, [&] { return ReadRawOrConverted(buffer, false); });
}

// Width, height and bit count come from the capture field of view and GetBitCount, read after the
// capture, and are filled even when the capture failed.
int CDevice::CaptureRgbDataEx(uint8_t* buffer, int* width, int* height, int* bitCount) {
  const int ret = CaptureRgbData(buffer);
  if (width != nullptr) *width = m_Fov[kCaptureFov].nWidth;
  if (height != nullptr) *height = m_Fov[kCaptureFov].nHeight;
  if (bitCount != nullptr) *bitCount = GetBitCount();
  return ret;
}

int CDevice::StreamReadRgbData(uint8_t* buffer) {
  return CaptureFrame(buffer, false, [&] { return ReadRawOrConverted(buffer, true); });
}

int CDevice::CaptureRgbDataAfterEmptyFrameBuffer(uint8_t* buffer) {
  return CaptureFrame(buffer, true, [&] { return ReadRawOrConverted(buffer, true); });
}

// Reads the frame bytes straight into the caller's buffer: no corrections, turns or reductions.
int CDevice::StreamReadRawDataEx(uint8_t* buffer) {
  return CaptureFrame(buffer, false, [&] { return CatchOneFrame(buffer, m_Fov[m_nCurFov].ulTotalBytes); });
}

// Reads under the raw capture lock. On 8-bit data, a 16-bit format (6 and up) is refused after the
// read. On 16-bit data, a preview is turned and reduced to 8 bits in place. With no format or a
// 16-bit format, the samples stay 16-bit and are only turned. An 8-bit format gets the reduction
// without turns.
int CDevice::CatchRawData(uint8_t* buffer, bool preview) {
  if (buffer == nullptr) return RET_PARAMERROR;
  LogPrint(3, "CDevice:: ++ CatchRawData.");
  platform::CriticalSectionLock raw(m_csCatchRawData);
  const FieldOfView& fov = m_Fov[m_nCurFov];
  const int read = CatchOneFrame(buffer, fov.ulTotalBytes);
  if (read != RET_SUCCESS) return read;
  int ret = RET_SUCCESS;
  auto* samples = reinterpret_cast<uint16_t*>(buffer);
  if (!Is16BitData()) {
    if (m_bImageFormatSet && m_nImageFormat >= 6) {
      ret = RET_PARAMERROR;  // an 8-bit frame cannot fill a 16-bit format
    } else {
      RawData8_Process(buffer, fov.nWidth, fov.nHeight, fov.ulTotalBytes);
    }
  } else if (preview) {
    RawData16_FlipMirror(samples, fov.nWidth, fov.nHeight);
    RawData16_To8(samples, buffer, fov.nWidth, fov.nHeight);
  } else if (!m_bImageFormatSet || m_nImageFormat >= 6) {
    RawData16_FlipMirror(samples, fov.nWidth, fov.nHeight);
  } else {
    RawData16_To8(samples, buffer, fov.nWidth, fov.nHeight);
  }
  LogPrint(3, "CDevice:: -- CatchRawData. ( Return = %d )", ret);
  return ret;
}

int CDevice::CatchRgbData(uint8_t* scratch, uint8_t* output) {
  if (scratch == nullptr || output == nullptr) return RET_PARAMERROR;
  LogPrint(3, "CDevice:: ++ CatchRgbData.");
  // The code returned is the read's: a conversion runs only when the read succeeded.
  const int ret = CatchRawData(scratch, false);
  if (ret == RET_SUCCESS) {
    const FieldOfView& fov = m_Fov[m_nCurFov];
    if (m_bImageFormatSet) {
      RawDataToImageFormat(scratch, fov.nWidth, fov.nHeight, output);
    } else {
      RawDataToRgbData(scratch, fov.nWidth, fov.nHeight, GetBitCount(), output, false);
    }
  }
  LogPrint(3, "CDevice:: -- CatchRgbData. ( Return = %d )", ret);
  return ret;
}

// The convert lock orders conversions. A preview is always converted as 8-bit, since CatchRawData
// reduced it. 16-bit data in preview mode 0 is copied as two bytes per pixel; otherwise it goes to
// the 16-bit demosaic.
int CDevice::RawDataToRgbData(uint8_t* raw, int width, int height, int bitCount, uint8_t* output, bool preview) {
  platform::CriticalSectionLock convert(m_csConvert);
  if (preview || !Is16BitData()) return RawData8ToRgbData8(raw, width, height, bitCount, output);
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (m_nPreviewMode == 0) {
    std::copy(raw, raw + pixels * 2, output);
    return RET_SUCCESS;
  }
  return RawData16_BayerToRgb(reinterpret_cast<uint16_t*>(raw), width, height, reinterpret_cast<uint16_t*>(output));
}

int CDevice::RawData8ToRgbData8(uint8_t* raw, int width, int height, int bitCount, uint8_t* output) {
  if (m_nPreviewMode == 0) {
    std::copy(raw, raw + static_cast<size_t>(width) * static_cast<size_t>(height), output);
    return RET_SUCCESS;
  }
  // The RGB chain runs on the output after the demosaic. The answer returned is the demosaic's.
  const int ret = RawData8_BayerToRgb(raw, width, height, output);
  RgbData8_Process(output, width, height, bitCount);
  return ret;
}

int CDevice::RawDataToImageFormat(uint8_t* raw, int width, int height, uint8_t* output) {
  platform::CriticalSectionLock convert(m_csConvert);
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  // Format 0 copies one byte per pixel and format 6 two. Format 1 returns the demosaic's answer.
  // Formats 2 to 5 answer success whatever the demosaic returned. Formats 7 to 11 take the 16-bit
  // member. Any other value answers success with the output untouched.
  switch (m_nImageFormat) {
    case 0:
      std::copy(raw, raw + pixels, output);
      return RET_SUCCESS;
    case 1:
      return RawData8_BayerToImageFormat(raw, width, height, output);
    case 2:
    case 3:
    case 4:
    case 5:
      RawData8_BayerToImageFormat(raw, width, height, output);
      // White balance, colour matrix, saturation and hue join here as they
      // are built; the automatic gains and correction tables do not run on
      // this path.
      return RET_SUCCESS;
    case 6:
      std::copy(raw, raw + pixels * 2, output);
      return RET_SUCCESS;
    default:
      if (m_nImageFormat >= 7 && m_nImageFormat <= 11) {
        return RawData16_BayerToImageFormat(reinterpret_cast<uint16_t*>(raw), width, height,
                                            reinterpret_cast<uint16_t*>(output));
      }
      return RET_SUCCESS;
  }
}

// The sensor may adjust any of the six values. Any change counts as failure: a column size the
// sensor turns into another value gives RET_FAIL, though the sensor call succeeded.
int CDevice::CheckFieldOfView(int colStart, int rowStart, int colSize, int rowSize, int colMode, int rowMode) {
  int values[6] = {colStart, rowStart, colSize, rowSize, colMode, rowMode};
  const int original[6] = {colStart, rowStart, colSize, rowSize, colMode, rowMode};
  uint16_t frames = 1;
  const int ret =
      Sensor_CheckFieldOfView(&values[0], &values[1], &values[2], &values[3], &values[4], &values[5], &frames);
  if (ret != RET_SUCCESS) return ret;
  for (int i = 0; i < 6; ++i) {
    if (values[i] != original[i]) return RET_FAIL;
  }
  return RET_SUCCESS;
}

// Needs both the FPGA stream capability and stream support. A second start answers success without
// resetting. Device and USB resets precede the start command, and the flag is set only when it
// succeeds.
int CDevice::StreamStart() {
  if ((m_Cap.m_FpgaCap & kFpgaCapStreamMode) == 0 || !m_bSupportStream) return RET_NOTSUPPORT;
  if (m_bIsStreamStart) return RET_SUCCESS;
  LogPrint(3, "CDevice:: ++ StreamStart  ");
  VendorCmd_ResetDevice(1);
  UsbdCmd_Reset();
  const int ret = VendorCmd_StartStream();
  if (ret == RET_SUCCESS) m_bIsStreamStart = true;
  LogPrint(3, "CDevice:: -- StreamStart  nRet=%d ", ret);
  return ret;
}

int CDevice::StreamStop() {
  if ((m_Cap.m_FpgaCap & kFpgaCapStreamMode) == 0 || !m_bSupportStream) return RET_NOTSUPPORT;
  LogPrint(3, "CDevice:: ++ StreamStop  ");
  // Cleared before the stop command, so the flag reads stopped even when the command fails.
  m_bIsStreamStart = false;
  const int ret = VendorCmd_StopStream();
  VendorCmd_ResetDevice(1);
  UsbdCmd_Reset();
  LogPrint(3, "CDevice:: -- StreamStop  nRet=%d ", ret);
  return ret;
}

}  // namespace zvc
