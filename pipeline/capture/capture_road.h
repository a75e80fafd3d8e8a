// The road of one frame from the camera to the caller's buffer: the capture
// entries (which pause a running preview and switch to the capture field of
// view around the read), the raw-or-converted choice, the raw chain (in
// place, on the frame as read), the 16-bit reductions, the demosaic dispatch
// and the RGB chain, and the image-output choices (filter mode, image
// format, preview mode) they follow.
//
// Locks, when nested, are taken in this order: capture entry
// (m_csCaptureApi), one raw capture with its post-processing
// (m_csCatchRawData), then the device's frame read; and capture entry, then
// conversion (m_csConvert). A capture pauses a running preview under the
// entry lock (docs/architecture.md has the camera's whole order).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "device/capability/capability.h"
#include "device/fpga/fpga_shadow.h"
#include "pipeline/auto/auto_controls.h"
#include "pipeline/auto/colour_pass.h"
#include "pipeline/geometry/field_of_view.h"
#include "pipeline/corrections/image_corrections.h"
#include "pipeline/preview/run_control.h"
#include "pipeline/geometry/sensor_orientation.h"
#include "pipeline/capture/watermark_header.h"
#include "platform/sync/sync.h"
#include "support/camera_log.h"

namespace zvc {

// Image formats from this one on have 16-bit samples (and need 16-bit
// transfer); the ones before it 8-bit samples.
constexpr int kFirst16BitFormat = 6;

// The settings a frame follows, read once as a step of the road starts
// (CaptureRoad::Choice): application threads may change them meanwhile,
// and the frame keeps to what it read.
struct FrameChoice {
  bool formatSet = false;  // an image format was chosen
  int format = 0;
  int previewMode = 0;
  int filterMode = 0;
  bool sixteenBit = false;  // the camera sends 16-bit samples
  SensorOrientation orientation;
};

// One capture's whole frame format, taken once under the capture entry
// lock: the output choices, the sample width and the window it reads. The
// settings that change any of it wait for the entry lock, so a capture
// reads, sizes its buffers and converts with one format.
struct FrameFormat {
  FrameChoice choice;
  FieldOfView window;
};

// What the capture road needs from the rest of the camera.
class CaptureHost {
 public:
  // One raw frame of exactly `size` bytes, with the recovery decisions after
  // a failed read.
  virtual int CatchOneFrame(uint8_t* buffer, uint32_t size) = 0;
  // The two field-of-view records (copies) and which of them the sensor has now.
  virtual FieldOfView FieldOfViewRecord(int index) const = 0;
  virtual int CurrentFieldOfViewIndex() const = 0;
  virtual int SwitchFieldOfView(int target) = 0;
  // The camera's frame buffer emptied, with the stream bracket.
  virtual int Device_EmptyFrameBuffer() = 0;
  virtual SensorOrientation Orientation() const = 0;
  // A colour camera's first image format: from then on the host flips and
  // mirrors, so the sensor stops doing it and its state goes on in the
  // software flags. The code of a sensor write that failed, else 1; after a
  // failure the next image format asks again, and the sensor only stops
  // (the flags are the caller's by then).
  virtual int HandOrientationToHost() = 0;
  // The kept 12-to-8 table (4096 entries) the camera's LUT holds too.
  virtual const uint8_t* TwelveToEightTable() const = 0;
  // The owner of the camera's runs: a capture keeps a running preview from
  // reading around its read, a change of the output stops and restarts it.
  virtual RunControl& Runs() = 0;
  // 16-bit transfer on or off (the 16-bit image formats need it).
  virtual int SetData16Bits(bool on) = 0;
  // The camera's software corrections, which the chains apply.
  virtual ImageCorrections& Corrections() = 0;
  // Auto exposure and focus on raw frames; white balance and colour matrix
  // on RGB frames; the region overlays of the preview.
  virtual AutoControls& Auto() = 0;

 protected:
  ~CaptureHost() = default;
};

class CaptureRoad {
 public:
  CaptureRoad(CaptureHost& host, const DeviceCapability& cap, const FpgaRelateReg& shadow, const CameraLog& log)
      : m_Host(host), m_Cap(cap), m_FpgaReg(shadow), m_Log(log) {}
  CaptureRoad(const CaptureRoad&) = delete;
  CaptureRoad& operator=(const CaptureRoad&) = delete;

  // ---- image output choices: set on application threads, read by the
  // frame threads once per step through Choice(). The image format changes
  // under the capture entry lock too, so a capture keeps one format.
  // The demosaicing family (ZVC_FILTER_MODE); set under the conversion lock.
  int FilterMode() const { return m_nFilterMode; }
  void SetFilterMode(int mode) { m_nFilterMode = mode; }
  // The image format, and whether one was chosen (captures follow it from
  // then on).
  int ImageFormat() const { return m_nImageFormat; }
  bool ImageFormatChosen() const { return m_bImageFormatSet; }
  // The preview mode (0 raw, 1 colour); set under the display and
  // conversion locks.
  int PreviewMode() const { return m_nPreviewMode; }
  void SetPreviewMode(int mode) { m_nPreviewMode = mode; }
  // The camera's own image format and preview mode at construction, before
  // any choice.
  void SetOutputDefaults(int imageFormat, int previewMode) {
    m_nImageFormat = imageFormat;
    m_nPreviewMode = previewMode;
  }
  // Line-scan segments the raw chain puts back in image order.
  bool SplitSegments() const { return m_bAwaibaSplitSegment; }
  void SetSplitSegments(bool split) { m_bAwaibaSplitSegment = split; }
  int SegmentCount() const { return m_nAwaibaSegmentNum; }
  void SetSegmentCount(int count) { m_nAwaibaSegmentNum = count; }
  // The output choices and orientation as they are now.
  FrameChoice Choice() const;
  // Chooses the image format of captures (0..11; -1 otherwise); a running
  // preview stops around the change.
  int SetImageFormat(int format);
  // Bits per pixel of the image a colour capture delivers now (what the
  // size exports report), and whether the camera sends 16-bit samples.
  int GetBitCount() const { return OutputBitCount(Choice()); }
  static int OutputBitCount(const FrameChoice& choice);
  // Bits per pixel of the image by the image format, or without one by the
  // preview mode and Bayer mode: the 8-bit chain's image.
  static int BitCount(const FrameChoice& choice);
  bool Is16BitData() const;
  // Capture width and height, output bit count and bits per sample (16 or
  // 8). Always 1; null pointers are skipped.
  int CaptureGetSizeExEx(int* width, int* height, int* bitCount, int* bitsPerSample);

  // ---- capture entries: one frame into the caller's buffer
  int CaptureRawData(uint8_t* buffer);
  int CaptureRgbData(uint8_t* buffer);
  int CaptureRgbDataEx(uint8_t* buffer, int* width, int* height, int* bitCount);
  int StreamReadRgbData(uint8_t* buffer);
  // A colour capture into a buffer that `bufferFor` makes once the capture's
  // window and output bit count are known, so they describe the frame; a
  // null answer (no memory) is -2.
  int CaptureRgbDataSized(const std::function<uint8_t*(const FieldOfView& fov, int bitCount)>& bufferFor);
  int StreamReadRawDataEx(uint8_t* buffer);
  int CaptureRawDataAfterEmptyFrameBuffer(uint8_t* buffer);
  int CaptureRgbDataAfterEmptyFrameBuffer(uint8_t* buffer);
  // One raw frame of a run that has the camera's frames (the 3D
  // acquisition), read and post-processed with the frame format the run
  // started with, so it always fits the run's buffers. The capture entries
  // answer -6 meanwhile, so it takes no entry lock.
  int ReadRunFrame(uint8_t* buffer, const FrameFormat& run);

  // ---- the road's steps, also run by the preview engines. The engines'
  // entries read the settings once (Choice()) and hand them to the steps.
  // One read of a frame of `fov` (the capture window, a preview run's
  // window) plus raw post-processing in place.
  int CatchRawData(const FrameChoice& choice, uint8_t* buffer, const FieldOfView& fov, bool preview);
  // One read of the current window with the settings as they are now.
  int CatchRawData(uint8_t* buffer, bool preview) {
    return CatchRawData(Choice(), buffer, CurrentFieldOfView(), preview);
  }
  // A read into the scratch buffer and its conversion into the output.
  int CatchRgbData(const FrameFormat& format, uint8_t* scratch, uint8_t* output);
  int RawDataToRgbData(const FrameChoice& choice, uint8_t* raw, int width, int height, int bitCount, uint8_t* output,
                       bool preview);
  int RawDataToImageFormat(const FrameChoice& choice, uint8_t* raw, int width, int height, uint8_t* output);
  int RawData8ToRgbData8(const FrameChoice& choice, uint8_t* raw, int width, int height, int bitCount, uint8_t* output);
  // Raw and RGB chains.
  int RawData8_Process(const FrameChoice& choice, uint8_t* buffer, int width, int height, uint32_t bytes);
  void RawData8_Flip(uint8_t* buffer, int width, int height);
  void RawData8_Mirror(uint8_t* buffer, int width, int height);
  int RawData16_FlipMirror(const FrameChoice& choice, uint16_t* buffer, int width, int height);
  void RawData16_To8(const uint16_t* source, uint8_t* destination, int width, int height);
  int RawData8_BayerToRgb(const FrameChoice& choice, uint8_t* raw, int width, int height, uint8_t* output);
  int RawData8_BayerToImageFormat(const FrameChoice& choice, uint8_t* raw, int width, int height, uint8_t* output);
  int RawData16_BayerToRgb(const FrameChoice& choice, uint16_t* raw, int width, int height, uint16_t* output);
  int RawData16_BayerToImageFormat(const FrameChoice& choice, uint16_t* raw, int width, int height, uint16_t* output);
  int RgbData8_Process(const FrameChoice& choice, uint8_t* buffer, int width, int height, int bitCount);
  // The colour steps of a chosen image format (2 to 5): pixels in B, G, R
  // order, or R, G, B for formats 4 and 5.
  void RgbData8_ProcessImageFormat(uint8_t* buffer, int width, int height, int bitCount, bool rgbOrder);
  // Reverses the pixels of every row when `mirror` is set (24 and 32 bits).
  void RgbData8_Mirror(uint8_t* buffer, int width, int height, int bitCount, bool mirror);
  // The watermark of the last frame: -3 with watermarks off, -8 without one.
  int WaterMarkGetInfo(uint16_t* id, uint32_t* timeLow, uint32_t* timeHigh);
  // The same with the extended header's id high half (in *id), trigger
  // counter and further value (0 without the extended watermark).
  int WaterMarkGetInfoEx(uint32_t* id, uint32_t* timeLow, uint32_t* timeHigh, uint32_t* counter, uint16_t* value);

 private:
  // The locks of the road (see the top of this file) are taken outside it
  // only through these scopes.
  friend class CaptureEntryScope;
  friend class ConversionScope;
  // Tests set an image format without the setter's stops and starts.
  friend class DevicePeer;

  // The colour steps of a frame: the white balance's (after its own
  // measurement and report), then the colour matrix and saturation.
  ColourSteps PrepareWhiteBalance(const uint8_t* buffer, int width, int height, int bitCount, bool rgbOrder,
                                  ColourStepSettings& settings);
  void PrepareMatrixAndSaturation(ColourStepSettings& settings, ColourSteps& steps);
  // One copy of the last frame's watermark header into `header`, with its
  // id and time stamp (null outputs skipped): -3 with watermarks off, -8
  // when the frame had none.
  int LastWatermark(uint8_t* header, uint16_t* id, uint32_t* timeLow, uint32_t* timeHigh) const;

  // The capture entry frame: pause a preview and switch to the capture field
  // of view around `read`, which gets the capture's frame format
  // (CaptureInto for a caller's buffer, -1 when null).
  template <class Read>
  int CaptureFrame(bool emptyFrameBufferFirst, Read&& read);
  template <class Read>
  int CaptureInto(uint8_t* buffer, bool emptyFrameBufferFirst, Read&& read);
  // Raw read or conversion, by the capture entry's rule.
  int ReadRawOrConverted(const FrameFormat& format, uint8_t* buffer, bool rawWhenNoFormat);
  FieldOfView CurrentFieldOfView() const { return m_Host.FieldOfViewRecord(m_Host.CurrentFieldOfViewIndex()); }
  // The flip and mirror the raw chain does on a frame of `choice`.
  struct RawTurns {
    bool flip, mirror;
  };
  RawTurns RawChainTurns(const FrameChoice& choice) const;

  CaptureHost& m_Host;
  const DeviceCapability& m_Cap;
  const FpgaRelateReg& m_FpgaReg;
  const CameraLog& m_Log;
  platform::CriticalSection m_csCaptureApi{platform::LockId::kCaptureApi};
  platform::CriticalSection m_csCatchRawData{platform::LockId::kCatchRawData};
  platform::CriticalSection m_csConvert{platform::LockId::kConvert};

  std::atomic<int> m_nFilterMode{5};
  std::atomic<bool> m_bImageFormatSet{false};
  bool m_bOrientationOnHost = false;  // the sensor handed its flip and mirror over (under m_csCatchRawData)
  std::atomic<int> m_nImageFormat{0};
  std::atomic<int> m_nPreviewMode{0};
  int m_nDataDepth = 12;  // significant bits of 16-bit samples
  bool m_bAwaibaSplitSegment = false;
  int m_nAwaibaSegmentNum = 1;
  WatermarkHeaderStore m_LastFrameHeader;  // watermark header of the last 8-bit frame
};

// The road's capture entry lock, held for the scope's life: a whole
// capture, a start or stop of the preview, a window programmed beside them.
class CaptureEntryScope {
 public:
  explicit CaptureEntryScope(CaptureRoad& road) : m_lock(road.m_csCaptureApi) {}
  CaptureEntryScope(const CaptureEntryScope&) = delete;
  CaptureEntryScope& operator=(const CaptureEntryScope&) = delete;

 private:
  platform::CriticalSectionLock m_lock;
};

// The road's conversion lock, held for the scope's life: no conversion
// runs while the filter, preview or Bayer mode it follows changes.
class ConversionScope {
 public:
  explicit ConversionScope(CaptureRoad& road) : m_lock(road.m_csConvert) {}
  ConversionScope(const ConversionScope&) = delete;
  ConversionScope& operator=(const ConversionScope&) = delete;

 private:
  platform::CriticalSectionLock m_lock;
};

}  // namespace zvc
