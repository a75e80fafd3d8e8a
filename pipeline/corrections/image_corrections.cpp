/*
 * Keeps a camera's correction settings behind m_mtx and runs each frame step on a copy taken under
 * it, so the work itself runs unlocked. Contrast, brightness and gamma setters rebuild one
 * composed 256-entry raw table at once. Hue-and-saturation setters only bump a version counter;
 * the converting thread rebuilds the RGB table under its own lock once its built version lags.
 * Saturation uses no table. m_Traits is read without any lock.
 */
#include "pipeline/corrections/image_corrections.h"

#include <algorithm>
#include <cstring>

#include "ZVCApi.h"
#include "pipeline/corrections/correction_kernels.h"

namespace zvc {

namespace {

// Only 3- and 4-byte pixels are processed; the stride passed on is bitCount / 8.
bool ColourBitCount(int bitCount) { return bitCount == 24 || bitCount == 32; }

// Has the untyped signature Fill takes, casting the context pointer back to the scales copied by
// the caller.
void HueSaturateEntry(uint8_t bgr[3], const void* scales) {
  HueSaturateColour(bgr, *static_cast<const HueSaturationScales*>(scales));
}

}  // namespace

void ImageCorrections::SetCameraTraits(const CorrectionCameraTraits& traits) {
  m_Traits = traits;
  // Passes the monochrome trait on, so the colour correction answers as this object does.
  m_ColourCorrection.SetMonochrome(traits.mono);
}

void ImageCorrections::BadPixelCorrectionStore(bool enable, int level) {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  m_bBadPixelCorrection = enable;
  m_nBadPixelLevel = level;
  // Only level 0 touches the thresholds; any other level is merely stored and leaves the
  // thresholds as last set.
  if (level == 0) {
    m_byBadPixelThresholdLow = kDefaultBadPixelLow;
    m_byBadPixelThresholdHigh = kDefaultBadPixelHigh;
  }
}

void ImageCorrections::BadPixelCorrectionStored(bool* enable, int* level) const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  if (enable != nullptr) *enable = m_bBadPixelCorrection;
  if (level != nullptr) *level = m_nBadPixelLevel;
}

int ImageCorrections::BadPixelCorrectionSetThreshold(uint8_t low, uint8_t high) {
  // Checked before taking the lock, since m_Traits is not guarded by m_mtx.
  if (m_Traits.fpgaBadPixel) return RET_NOTSUPPORT;
  std::lock_guard<platform::Mutex> lock(m_mtx);
  m_byBadPixelThresholdLow = low;
  m_byBadPixelThresholdHigh = high;
  return RET_SUCCESS;
}

int ImageCorrections::BadPixelCorrectionGetThreshold(uint8_t* low, uint8_t* high) const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  if (low != nullptr) *low = m_byBadPixelThresholdLow;
  if (high != nullptr) *high = m_byBadPixelThresholdHigh;
  return RET_SUCCESS;
}

void ImageCorrections::UpdateRawTable() {
  // The three tables applied one after the other are one table; a table
  // whose value is 0 is the identity, so composing all three is exact.
  ByteTable gamma, contrast, brightness;
  BuildGammaTable(m_nGamma, gamma);
  BuildContrastTable(m_nContrast, contrast);
  BuildBrightnessTable(m_nBrightness, brightness);
  // Applies gamma first, then contrast, then brightness. Example: contrast 64 and brightness -64,
  // gamma 0: entry 200 goes to 128 + 72 x 192 / 128 = 236, then 236 x 64 / 128 = 118.
  for (int i = 0; i < 256; ++i) m_byRawTable[i] = brightness[contrast[gamma[i]]];
  // When false, the composed table is the identity, and RawData8_Lut skips the frame.
  m_bRawTableActive = m_nGamma != 0 || m_nContrast != 0 || m_nBrightness != 0;
}

int ImageCorrections::ProcessContrastSet(int contrast) {
  contrast = std::clamp(contrast, kContrastMin, kContrastMax);
  std::lock_guard<platform::Mutex> lock(m_mtx);
  // Compared after clamping: with 127 stored, a request of 200 clamps to 127 and skips the
  // rebuild.
  if (contrast == m_nContrast) return RET_SUCCESS;
  m_nContrast = contrast;
  UpdateRawTable();
  return RET_SUCCESS;
}

int ImageCorrections::ProcessBrightnessSet(int brightness) {
  brightness = std::clamp(brightness, kBrightnessMin, kBrightnessMax);
  std::lock_guard<platform::Mutex> lock(m_mtx);
  if (brightness == m_nBrightness) return RET_SUCCESS;
  m_nBrightness = brightness;
  UpdateRawTable();
  return RET_SUCCESS;
}

int ImageCorrections::GammaSetValue(int gamma) {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  // With 9 stored, a request of 20 differs, clamps back to 9 and rebuilds an identical table.
  if (gamma == m_nGamma) return RET_SUCCESS;  // compared before clamping
  m_nGamma = std::clamp(gamma, kGammaMin, kGammaMax);
  UpdateRawTable();
  return RET_SUCCESS;
}

int ImageCorrections::Contrast() const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  return m_nContrast;
}

int ImageCorrections::Brightness() const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  return m_nBrightness;
}

int ImageCorrections::Gamma() const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  return m_nGamma;
}

int ImageCorrections::ProcessSaturationGetRange(int* min, int* max) const {
  const bool mono = m_Traits.mono;
  if (min != nullptr) *min = mono ? 0 : kSaturationMin;
  if (max != nullptr) *max = mono ? 0 : kSaturationMax;
  return mono ? RET_NOTSUPPORT : RET_SUCCESS;
}

int ImageCorrections::ProcessSaturationSet(int saturation) {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  if (saturation == m_nSaturation) return RET_SUCCESS;  // compared before clamping
  m_nSaturation = std::clamp(saturation, kSaturationMin, kSaturationMax);
  return RET_SUCCESS;
}

int ImageCorrections::Saturation() const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  return m_nSaturation;
}

int ImageCorrections::HueSaturationSetEnable(bool enable) {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  if (enable == m_bHueSaturationEnable) return RET_SUCCESS;
  // Once reserved, the table is kept: switching off never frees it. A failed reserve leaves the
  // switch off.
  if (enable && !m_HueSaturationTable.Reserved() && !m_HueSaturationTable.Reserve()) return RET_MALLOCFAIL;
  m_bHueSaturationEnable = enable;
  if (enable) ++m_nHueSaturationVersion;  // built again before its next use
  return RET_SUCCESS;
}

bool ImageCorrections::HueSaturationEnabled() const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  return m_bHueSaturationEnable;
}

int ImageCorrections::HueSaturationSet(int range, int hue, int saturation, int lightness) {
  if (range < 0 || range >= kHueRanges) return RET_PARAMERROR;
  hue = std::clamp(hue, kHueMin, kHueMax);
  saturation = std::clamp(saturation, kHueSaturationMin, kHueSaturationMax);
  lightness = std::clamp(lightness, kLightnessMin, kLightnessMax);
  std::lock_guard<platform::Mutex> lock(m_mtx);
  // An unchanged setting leaves the version alone, so the table is not rebuilt.
  if (hue == m_nHue[range] && saturation == m_nHueSaturation[range] && lightness == m_nLightness[range]) {
    return RET_SUCCESS;
  }
  m_nHue[range] = hue;
  m_nHueSaturation[range] = saturation;
  m_nLightness[range] = lightness;
  // These scales are what HueSaturateColour reads. For example, hue 90 gives 0.5 and saturation
  // -50 gives -0.5.
  m_HueScales.hue[range] = hue / 180.0;
  m_HueScales.saturation[range] = saturation / 100.0;
  m_HueScales.lightness[range] = lightness / 100.0;
  ++m_nHueSaturationVersion;
  return RET_SUCCESS;
}

int ImageCorrections::HueSaturationGet(int range, int* hue, int* saturation, int* lightness) const {
  if (range < 0 || range >= kHueRanges) return RET_PARAMERROR;
  std::lock_guard<platform::Mutex> lock(m_mtx);
  if (hue != nullptr) *hue = m_nHue[range];
  if (saturation != nullptr) *saturation = m_nHueSaturation[range];
  if (lightness != nullptr) *lightness = m_nLightness[range];
  return RET_SUCCESS;
}

void ImageCorrections::RawData8_BadPixel(uint8_t* frame, int width, int height) const {
  if (frame == nullptr || m_Traits.fpgaBadPixel) return;
  uint8_t low, high;
  {
    // Both thresholds are copied under the lock, so CorrectHotPixels runs unlocked on a consistent
    // pair.
    std::lock_guard<platform::Mutex> lock(m_mtx);
    if (!m_bBadPixelCorrection) return;
    low = m_byBadPixelThresholdLow;
    high = m_byBadPixelThresholdHigh;
  }
  CorrectHotPixels(frame, width, height, low, high);
}

void ImageCorrections::RawData8_Lut(uint8_t* data, size_t bytes) const {
  if (data == nullptr) return;
  ByteTable table;
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    if (!m_bRawTableActive) return;
    // Copies the 256 bytes, so a setter that rebuilds the table meanwhile cannot change it in the
    // middle of a frame.
    std::memcpy(table, m_byRawTable, sizeof table);
  }
  LookUpBytes(data, bytes, table);
}

void ImageCorrections::RgbData8_Do_Saturation(uint8_t* pixels, int width, int height, int bitCount) {
  if (pixels == nullptr || width <= 0 || height <= 0 || !ColourBitCount(bitCount)) return;
  const int saturation = Saturation();
  // A setting of 0 gives factor 1: c' = floor((256c + 128) / 256) = c, so the pass would change
  // nothing.
  if (saturation != 0)
    Saturate(pixels, static_cast<size_t>(width) * static_cast<size_t>(height), bitCount / 8, saturation);
}

void ImageCorrections::RgbData8_Do_HueSaturation(uint8_t* pixels, int width, int height, int bitCount, bool rgbOrder) {
  if (pixels == nullptr || width <= 0 || height <= 0 || !ColourBitCount(bitCount)) return;
  HueSaturationScales scales;
  unsigned version;
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    if (!m_bHueSaturationEnable) return;
    scales = m_HueScales;
    // m_mtx is released before the table lock is taken, so a setter never waits for a fill, and
    // the two locks are never held together.
    version = m_nHueSaturationVersion;
  }
  std::lock_guard<platform::Mutex> table(m_mtxHueSaturationTable);
  // m_nHueSaturationBuilt starts at ~0u, so the first enabled frame builds the table.
  if (m_nHueSaturationBuilt != version) {
    m_HueSaturationTable.Fill(HueSaturateEntry, &scales);
    // Records the version of the copied scales. A setter that ran during the fill leaves the
    // counter ahead, so the next frame builds the table again.
    m_nHueSaturationBuilt = version;
  }
  // rgbOrder selects whether the table is read with the channels as R, G, B or as B, G, R.
  LookUpRgb(pixels, static_cast<size_t>(width) * static_cast<size_t>(height), bitCount / 8, m_HueSaturationTable.Data(),
            rgbOrder);
}

}  // namespace zvc
