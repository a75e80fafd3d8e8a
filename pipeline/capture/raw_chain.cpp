// Corrections of a raw frame in place, the 16-bit reductions, the choice of
// demosaicing member and the RGB chain.
#include <algorithm>
#include <cstring>
#include <vector>

#include "ZVCApi.h"
#include "pipeline/capture/capture_road.h"
#include "pipeline/auto/colour_balance_kernels.h"
#include "pipeline/auto/colour_pass.h"
#include "pipeline/corrections/correction_kernels.h"
#include "pipeline/capture/demosaic_dispatch.h"
#include "pipeline/capture/segment_deinterleave.h"

namespace zvc {

namespace {
constexpr size_t kWatermarkBytes = WatermarkHeaderStore::kBytes;
constexpr char kWatermarkMagic[] = "*MARK*";

template <class T>
void FlipRows(T* buffer, int width, int height) {
  std::vector<T> row(static_cast<size_t>(width));
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    T* a = buffer + static_cast<size_t>(top) * width;
    T* b = buffer + static_cast<size_t>(bottom) * width;
    std::copy(a, a + width, row.data());
    std::copy(b, b + width, a);
    std::copy(row.data(), row.data() + width, b);
  }
}

template <class T>
void MirrorRows(T* buffer, int width, int height) {
  for (int y = 0; y < height; ++y)
    std::reverse(buffer + static_cast<size_t>(y) * width, buffer + static_cast<size_t>(y + 1) * width);
}

// Where the image made from a raw frame lies over the frame as the raw
// chain holds it after its flip and mirror.
struct ImageOverFrame {
  bool rowsFromOtherEnd, columnsFromOtherEnd;
};

ImageOverFrame DeliveredImageOverFrame(const FrameChoice& c, bool formatPath, int sensorPattern) {
  // A raw copy (raw preview mode, format 0) is the frame as a bottom-up
  // image: upside down.
  if (formatPath ? c.format == 0 : c.previewMode == 0) return {true, false};
  // A format's member flips and mirrors a frame the chain has not flipped.
  const SensorOrientation& o = c.orientation;
  const Demosaic8 member = formatPath
                               ? ChooseByImageFormat(c.format, sensorPattern, c.filterMode, o.flipSoft, o.mirrorSoft)
                               : ChooseByBayerMode(o.bayerModeEffective, c.filterMode);
  return {!member.keepsRowOrder, member.reversesColumns};
}

// A demosaicing run as the road answers it: 1 when the member wrote the
// image, -1 when it refused the frame (too small, or of odd size, for it),
// -3 when no member converts this choice.
int Converted(int runAnswer) { return runAnswer == 0 ? static_cast<int>(RET_SUCCESS) : runAnswer; }
}  // namespace

bool CaptureRoad::Is16BitData() const {
  return m_Cap.Has(CapField::bm16BitsTransfer) && (m_FpgaReg.WorkingMode & fpga::k16BitTransferBit) != 0;
}

int CaptureRoad::BitCount(const FrameChoice& c) {
  if (c.formatSet) {
    switch (c.format) {
      case 2:
      case 4: return 24;
      case 3:
      case 5: return 32;
      case 6:
      case 7: return 16;
      case 8:
      case 10: return 48;
      case 9:
      case 11: return 64;
      default: return 8;
    }
  }
  if (c.previewMode == 0) return 8;
  const int mode = c.orientation.bayerModeEffective;
  if (mode >= 8 && mode <= 15) return 32;
  if (mode >= 16 && mode <= 23) return 8;
  return 24;
}

int CaptureRoad::OutputBitCount(const FrameChoice& c) {
  // Without a chosen format a capture keeps 16-bit samples: two bytes for
  // each of the image's.
  return !c.formatSet && c.sixteenBit ? 2 * BitCount(c) : BitCount(c);
}

int CaptureRoad::RawData8_Process(const FrameChoice& c, uint8_t* buffer, int width, int height, uint32_t bytes) {
  if (buffer == nullptr || width <= 0 || height <= 0) return RET_SUCCESS;
  if ((m_FpgaReg.WaterMark & 1) && bytes >= kWatermarkBytes) m_LastFrameHeader.Store(buffer);
  if (width >= 3 && m_Cap.Has(CapField::bmFixLast1Col)) {
    for (int y = 0; y < height; ++y) {
      uint8_t* row = buffer + static_cast<size_t>(y) * width;
      row[width - 1] = row[width - 3];
    }
  }
  if (width >= 4 && m_Cap.Has(CapField::bmFixLast2Col)) {
    for (int y = 0; y < height; ++y) {
      uint8_t* row = buffer + static_cast<size_t>(y) * width;
      row[width - 2] = row[width - 4];
      row[width - 1] = row[width - 3];
    }
  }
  ImageCorrections& corrections = m_Host.Corrections();
  corrections.RawData8_BadPixel(buffer, width, height);
  const bool formatPath = c.formatSet && !m_Cap.Has(CapField::bmMono);
  const RawTurns turns = RawChainTurns(c);
  if (turns.flip) RawData8_Flip(buffer, width, height);
  if (turns.mirror) RawData8_Mirror(buffer, width, height);
  // A line-scan camera sends a row's two halves interleaved.
  if (m_bAwaibaSplitSegment) DeinterleaveSegments(buffer, width, height, m_nAwaibaSegmentNum);
  // Then the software AE and focus measure; their regions count rows from
  // the frame's other end when the frame is shown as it came (raw preview)
  // or demosaiced upside down (the colour modes 4-7 and 12-15).
  const int bayer = c.orientation.bayerModeEffective;
  const bool rowsFromOtherEnd =
      c.previewMode == 0 || (c.previewMode == 1 && ((bayer >= 4 && bayer <= 7) || (bayer >= 12 && bayer <= 15)));
  m_Host.Auto().Exposure().RawData8_Do_3A_AE(buffer, width, height, rowsFromOtherEnd);
  m_Host.Auto().Exposure().RawData8_Do_3A_AF(buffer, width, height, rowsFromOtherEnd);
  ColourCorrection& colourCorrect = corrections.ColourCorrect();
  if (colourCorrect.RawMeasurementDue()) {
    // The one-shot measurement measures the white balance's region, clamped
    // to a frame of this size (the whole frame when the frame is too small
    // for a region), where that region lies in the image made from this
    // frame: its rows and columns counted from the frame's other end where
    // the image shows the frame upside down or mirrored.
    const ImageOverFrame image =
        DeliveredImageOverFrame(c, formatPath, static_cast<int>(m_Cap.Get(CapField::bmBayerMode)));
    FrameRegion region{0, 0, width, height};
    RealRegion awb;
    if (m_Host.Auto().Balance().UpdateAWBRealRegion(width, height, image.rowsFromOtherEnd, &awb)) {
      region = {image.columnsFromOtherEnd ? width - awb.x - awb.w : awb.x, awb.y, awb.w, awb.h};
    }
    colourCorrect.RawData8_Do_ColorCorrect(buffer, width, height, bayer & 3, region);
  }
  corrections.RawData8_Lut(buffer, bytes);
  const int road = m_Host.CurrentFieldOfViewIndex();
  corrections.FlatFieldCorrection().RawData8_Do_FlatField(buffer, m_Host.FieldOfViewRecord(road), road);
  corrections.Calibration().RawData8_Do_Calibration(buffer, width, height, c.previewMode, road);
  return RET_SUCCESS;
}

void CaptureRoad::RawData8_Flip(uint8_t* buffer, int width, int height) { FlipRows(buffer, width, height); }
void CaptureRoad::RawData8_Mirror(uint8_t* buffer, int width, int height) { MirrorRows(buffer, width, height); }

int CaptureRoad::RawData16_FlipMirror(const FrameChoice& c, uint16_t* buffer, int width, int height) {
  const RawTurns turns = RawChainTurns(c);
  if (turns.mirror) MirrorRows(buffer, width, height);
  if (turns.flip) FlipRows(buffer, width, height);
  return RET_SUCCESS;
}

// A colour sensor with a chosen image format flips and mirrors in the
// demosaic, except for the raw formats; otherwise only what the sensor
// cannot do itself is done here.
CaptureRoad::RawTurns CaptureRoad::RawChainTurns(const FrameChoice& c) const {
  const bool formatPath = c.formatSet && !m_Cap.Has(CapField::bmMono);
  const bool rawFormat = c.format == 0 || c.format == 6;
  return {c.orientation.flipSoft && (formatPath ? rawFormat : !m_Cap.Has(CapField::bmFlip)),
          c.orientation.mirrorSoft && (formatPath ? rawFormat : !m_Cap.Has(CapField::bmMirror))};
}

void CaptureRoad::RawData16_To8(const uint16_t* source, uint8_t* destination, int width, int height) {
  const size_t samples = static_cast<size_t>(width) * static_cast<size_t>(height);
  const uint16_t mode = m_FpgaReg.WorkingMode;
  if (mode & 0x0800) {
    LookUp16To8(source, destination, samples, m_Host.TwelveToEightTable());
    return;
  }
  const int selector = (mode >> 5) & 7;
  int shift;
  if (m_nDataDepth == 12) {
    if (selector > 4) return;  // no rule for this selector
    shift = 4 - selector;
  } else if (m_nDataDepth == 10) {
    if (selector > 2) return;
    shift = 2 - selector;
  } else {
    shift = 0;
  }
  // Forward order is safe in place: destination byte i never passes source sample i.
  for (size_t i = 0; i < samples; ++i) {
    destination[i] = static_cast<uint8_t>(std::min<unsigned>(source[i] >> shift, 255u));
  }
}

int CaptureRoad::RawData8_BayerToRgb(const FrameChoice& c, uint8_t* raw, int width, int height, uint8_t* output) {
  const Demosaic8 member = ChooseByBayerMode(c.orientation.bayerModeEffective, c.filterMode);
  return Converted(RunDemosaic(member, raw, width, height, output));
}

int CaptureRoad::RawData8_BayerToImageFormat(const FrameChoice& c, uint8_t* raw, int width, int height,
                                             uint8_t* output) {
  const int pattern = static_cast<int>(m_Cap.Get(CapField::bmBayerMode));
  const SensorOrientation& o = c.orientation;
  const Demosaic8 member = ChooseByImageFormat(c.format, pattern, c.filterMode, o.flipSoft, o.mirrorSoft);
  const int ret = Converted(RunDemosaic(member, raw, width, height, output));
  if (ret == RET_SUCCESS && member.mirrorAfter) RgbData8_Mirror(output, width, height, member.bitCount, o.mirrorSoft);
  return ret;
}

int CaptureRoad::RawData16_BayerToRgb(const FrameChoice& c, uint16_t* raw, int width, int height, uint16_t* output) {
  return Converted(RunDemosaic(Choose16ByBayerMode(c.orientation.bayerModeEffective), raw, width, height, output));
}

int CaptureRoad::RawData16_BayerToImageFormat(const FrameChoice& c, uint16_t* raw, int width, int height,
                                              uint16_t* output) {
  const int pattern = static_cast<int>(m_Cap.Get(CapField::bmBayerMode));
  const SensorOrientation& o = c.orientation;
  return Converted(
      RunDemosaic(Choose16ByImageFormat(c.format, pattern, o.flipSoft, o.mirrorSoft), raw, width, height, output));
}

int CaptureRoad::RgbData8_Process(const FrameChoice& c, uint8_t* buffer, int width, int height, int bitCount) {
  if (buffer == nullptr || width <= 0 || height <= 0) return RET_SUCCESS;
  ImageCorrections& corrections = m_Host.Corrections();
  AutoControls& autoControls = m_Host.Auto();
  autoControls.Balance().RgbData8_Do_AWB(buffer, width, height, bitCount);
  // White balance, colour correction, colour matrix and saturation in one
  // sweep over the frame (colour_pass.h), each with its settings of now.
  ColourStepSettings settings;
  ColourSteps steps = PrepareWhiteBalance(buffer, width, height, bitCount, false, settings);
  // A colour correction of mode 4 takes its tables from one white-balance
  // measurement of the white-balanced frame; the white balance's own gains
  // stay and act once.
  if (corrections.ColourCorrect().TakeWhiteBalanceMeasurement(bitCount)) {
    if (steps.gainRed != nullptr) {
      ApplyGainTables(buffer, width, height, bitCount, false, steps.gainRed, steps.gainGreen, steps.gainBlue);
      steps.gainRed = steps.gainGreen = steps.gainBlue = nullptr;
    }
    autoControls.Balance().RgbData8_MeasureForColourCorrection(buffer, width, height, bitCount);
  }
  if (corrections.ColourCorrect().ActiveTables(settings.correct)) {
    for (int k = 0; k < 3; ++k) steps.correct[k] = settings.correct[k];
  }
  PrepareMatrixAndSaturation(settings, steps);
  ApplyColourSteps(buffer, width, height, bitCount, false, steps);
  corrections.RgbData8_Do_HueSaturation(buffer, width, height, bitCount);
  corrections.Calibration().RgbData8_Do_Calibration(buffer, width, height, bitCount, c.previewMode,
                                                    m_Host.CurrentFieldOfViewIndex());
  return RET_SUCCESS;
}

void CaptureRoad::RgbData8_ProcessImageFormat(uint8_t* buffer, int width, int height, int bitCount, bool rgbOrder) {
  // White balance, colour matrix and saturation in one sweep.
  ColourStepSettings settings;
  ColourSteps steps = PrepareWhiteBalance(buffer, width, height, bitCount, rgbOrder, settings);
  PrepareMatrixAndSaturation(settings, steps);
  ApplyColourSteps(buffer, width, height, bitCount, rgbOrder, steps);
  m_Host.Corrections().RgbData8_Do_HueSaturation(buffer, width, height, bitCount, rgbOrder);
}

ColourSteps CaptureRoad::PrepareWhiteBalance(const uint8_t* buffer, int width, int height, int bitCount, bool rgbOrder,
                                             ColourStepSettings& settings) {
  ColourSteps steps;
  if (m_Host.Auto().Balance().RgbData8_PrepareWhiteBalance(buffer, width, height, bitCount, rgbOrder,
                                                           settings.gainTables, settings.gains)) {
    steps.gainRed = settings.gainTables[0];
    steps.gainGreen = settings.gainTables[1];
    steps.gainBlue = settings.gainTables[2];
    steps.gains = settings.gains;
  }
  return steps;
}

void CaptureRoad::PrepareMatrixAndSaturation(ColourStepSettings& settings, ColourSteps& steps) {
  if (m_Host.Auto().Matrix().ActiveMatrix(settings.matrix)) steps.matrix = settings.matrix;
  steps.saturation = m_Host.Corrections().Saturation();
}

void CaptureRoad::RgbData8_Mirror(uint8_t* buffer, int width, int height, int bitCount, bool mirror) {
  if (!mirror || (bitCount != 24 && bitCount != 32)) return;
  const int bytes = bitCount / 8;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = buffer + static_cast<size_t>(y) * width * bytes;
    for (int left = 0, right = width - 1; left < right; ++left, --right) {
      std::swap_ranges(row + left * bytes, row + (left + 1) * bytes, row + right * bytes);
    }
  }
}

int CaptureRoad::LastWatermark(uint8_t* header, uint16_t* id, uint32_t* timeLow, uint32_t* timeHigh) const {
  if ((m_FpgaReg.WaterMark & 1) == 0) return RET_NOTSUPPORT;
  // One copy of the header: every field a getter answers is of one frame.
  m_LastFrameHeader.Load(header);
  if (std::memcmp(header, kWatermarkMagic, 6) != 0) return RET_FAIL;
  if (id != nullptr) std::memcpy(id, header + 6, sizeof *id);
  if (timeLow != nullptr) std::memcpy(timeLow, header + 8, sizeof *timeLow);
  if (timeHigh != nullptr) std::memcpy(timeHigh, header + 12, sizeof *timeHigh);
  return RET_SUCCESS;
}

int CaptureRoad::WaterMarkGetInfo(uint16_t* id, uint32_t* timeLow, uint32_t* timeHigh) {
  uint8_t header[kWatermarkBytes];
  return LastWatermark(header, id, timeLow, timeHigh);
}

int CaptureRoad::WaterMarkGetInfoEx(uint32_t* id, uint32_t* timeLow, uint32_t* timeHigh, uint32_t* counter,
                                    uint16_t* value) {
  uint8_t header[kWatermarkBytes];
  uint16_t idLow = 0;
  const int ret = LastWatermark(header, &idLow, timeLow, timeHigh);
  if (ret != RET_SUCCESS) return ret;
  const bool extended = (m_Cap.m_FpgaCap & kFpgaCapExtendedWaterMark) != 0;
  uint16_t idHigh = 0, further = 0;
  uint32_t triggers = 0;
  if (extended) {
    std::memcpy(&idHigh, header + 16, sizeof idHigh);
    std::memcpy(&triggers, header + 18, sizeof triggers);
    std::memcpy(&further, header + 22, sizeof further);
  }
  if (id != nullptr) *id = static_cast<uint32_t>(idHigh) << 16 | idLow;
  if (counter != nullptr) *counter = triggers;
  if (value != nullptr) *value = further;
  return RET_SUCCESS;
}

}  // namespace zvc
