// The software corrections of one camera and their state: bad-pixel
// correction, the gamma, contrast and brightness tables of the raw chain,
// saturation, hue and saturation with its RGB-to-RGB table, and the colour
// correction, flat field and calibration map it holds.
//
// Settings are written by application threads and read by the threads that
// process frames. Small settings and the 256-entry tables sit behind one
// lock and a step works on a copy taken when it starts. The 48 MiB RGB table
// of hue and saturation is reserved by the setter that first needs it (so a
// failure is its return code), and filled by the converting thread before
// the first frame that uses it and again after a setting changed, never on
// the application's thread; it is kept until the camera object goes.
// Saturation needs no table: each pixel is computed directly, exactly (see
// SaturateColour), faster than a look-up in a table of 16 million colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "pipeline/corrections/calibration_map.h"
#include "pipeline/corrections/colour_correction.h"
#include "pipeline/corrections/correction_tables.h"
#include "pipeline/corrections/flat_field.h"
#include "pipeline/corrections/rgb_table.h"
#include "platform/sync/sync.h"

namespace zvc {

// What the corrections need to know of their camera.
struct CorrectionCameraTraits {
  bool mono = false;          // no colour: saturation and colour correction answer -3
  bool fpgaBadPixel = false;  // the FPGA corrects bad pixels, so the software correction never runs
};

class ImageCorrections {
 public:
  static constexpr uint8_t kDefaultBadPixelLow = 12;   // neighbours two columns away
  static constexpr uint8_t kDefaultBadPixelHigh = 24;  // neighbours four columns away

  ImageCorrections() = default;
  ImageCorrections(const ImageCorrections&) = delete;
  ImageCorrections& operator=(const ImageCorrections&) = delete;

  // Set once, when the camera's capabilities are known and before frames flow.
  void SetCameraTraits(const CorrectionCameraTraits& traits);
  const CorrectionCameraTraits& CameraTraits() const { return m_Traits; }

  // ---- bad pixel: the software side (the device keeps the FPGA side)
  // Stores both; a level of 0 resets the thresholds to 12 and 24.
  void BadPixelCorrectionStore(bool enable, int level);
  void BadPixelCorrectionStored(bool* enable, int* level) const;
  // -3 when the FPGA corrects bad pixels; else 1.
  int BadPixelCorrectionSetThreshold(uint8_t low, uint8_t high);
  int BadPixelCorrectionGetThreshold(uint8_t* low, uint8_t* high) const;

  // ---- contrast, brightness, gamma: clamped, never refused; 1
  int ProcessContrastSet(int contrast);
  int ProcessBrightnessSet(int brightness);
  int GammaSetValue(int gamma);
  int Contrast() const;
  int Brightness() const;
  int Gamma() const;

  // ---- saturation, hue and saturation
  // -128..127 and 1; 0..0 and -3 on a monochrome camera.
  int ProcessSaturationGetRange(int* min, int* max) const;
  // Compared before clamping. 1.
  int ProcessSaturationSet(int saturation);
  int Saturation() const;
  // 1; -2 when the table cannot be had on first switching on.
  int HueSaturationSetEnable(bool enable);
  bool HueSaturationEnabled() const;
  // Range 0..6 (0 every colour, 1..6 the sectors red .. magenta), else -1.
  int HueSaturationSet(int range, int hue, int saturation, int lightness);
  int HueSaturationGet(int range, int* hue, int* saturation, int* lightness) const;

  // ---- frame steps, in place
  // Hot pixels of an 8-bit raw frame, when on and the FPGA does not do it.
  void RawData8_BadPixel(uint8_t* frame, int width, int height) const;
  // Gamma, then contrast, then brightness, each when its value is not 0.
  void RawData8_Lut(uint8_t* data, size_t bytes) const;
  // Saturation and hue and saturation of 24- or 32-bit pixels (saturation
  // treats every channel alike; hue and saturation reads B, G, R or, with
  // `rgbOrder`, R, G, B). Other bit counts pass unchanged.
  void RgbData8_Do_Saturation(uint8_t* pixels, int width, int height, int bitCount);
  void RgbData8_Do_HueSaturation(uint8_t* pixels, int width, int height, int bitCount, bool rgbOrder = false);

  ColourCorrection& ColourCorrect() { return m_ColourCorrection; }
  FlatField& FlatFieldCorrection() { return m_FlatField; }
  CalibrationMap& Calibration() { return m_CalibrationMap; }

 private:
  void UpdateRawTable();  // under m_mtx

  CorrectionCameraTraits m_Traits;
  mutable platform::Mutex m_mtx{platform::LockId::kImageCorrections};
  bool m_bBadPixelCorrection = false;
  int m_nBadPixelLevel = 0;
  uint8_t m_byBadPixelThresholdLow = kDefaultBadPixelLow;
  uint8_t m_byBadPixelThresholdHigh = kDefaultBadPixelHigh;
  int m_nContrast = 0;
  int m_nBrightness = 0;
  int m_nGamma = 0;
  ByteTable m_byRawTable = {};  // gamma, contrast and brightness in one
  bool m_bRawTableActive = false;
  int m_nSaturation = 0;
  bool m_bHueSaturationEnable = false;
  int m_nHue[kHueRanges] = {};
  int m_nHueSaturation[kHueRanges] = {};
  int m_nLightness[kHueRanges] = {};
  HueSaturationScales m_HueScales;
  unsigned m_nHueSaturationVersion = 0;  // counts changes; the table is rebuilt when it lags

  // Filled and read by converting threads only, under its own lock.
  platform::Mutex m_mtxHueSaturationTable{platform::LockId::kHueSaturationTable};
  RgbTable m_HueSaturationTable;
  unsigned m_nHueSaturationBuilt = ~0u;

  ColourCorrection m_ColourCorrection;
  FlatField m_FlatField;
  CalibrationMap m_CalibrationMap;
};

}  // namespace zvc
