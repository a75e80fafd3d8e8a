/*
 * Holds one colour camera's matrix state (mode, preset index and nine coefficients) under one
 * lock, and mirrors it to the FPGA in modes 3 and 4. Mode changes go through the host's FPGA calls
 * first and store the new mode only after those calls are accepted. FPGA preset changes read the
 * matrix back so the stored copy matches the camera. The frame step copies the matrix out in
 * ActiveMatrix and applies it only in the two software modes.
 */
#include "pipeline/auto/colour_matrix.h"

#include <algorithm>

#include "ZVCApi.h"
#include "pipeline/auto/colour_balance_kernels.h"
#include "pipeline/auto/colour_fixed_point.h"
#include "pipeline/auto/colour_presets.h"

namespace zvc {

namespace {
constexpr uint16_t kFpgaMatrixOn = 0x0100;
constexpr float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
}  // namespace

void ColourMatrix::ColorCorrectionInit() {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  m_nCCMMode = kOff;
  m_nCCMPresetting = 0;
  std::copy(kIdentity, kIdentity + 9, m_fCCMMatrix);
  const uint16_t colourMode = m_FpgaReg.ColorMode;
  // The shadowed colour-mode word holds the matrix-on bit 0x0100, the kind in bits 9..10 and the
  // preset in bits 11..15: 0x2900 is on, kind 0, preset 5. Kinds 1 and 2 fall to the software
  // default.
  const int kind = (colourMode >> 9) & 3;
  if (!Mono() && (colourMode & kFpgaMatrixOn) != 0 && (kind == 0 || kind == 3)) {
    // The FPGA matrix was left on: take its mode and matrix.
    m_nCCMMode = kind == 0 ? kFpgaPreset : kFpgaManual;
    if (kind == 0) m_nCCMPresetting = (colourMode >> 11) & 31;
    ReadBackLocked();
  } else {
    // Preset 0's matrix is stored while the mode stays off, so a later switch to mode 2 starts
    // from it.
    GetColorCorrectionPreset(m_Host.DeviceType(), 0, m_fCCMMatrix);
  }
}

int ColourMatrix::ReadBackLocked() {
  float matrix[9];
  const int ret = m_Host.Fpga_CcmMatrixGet(matrix);
  if (ret == RET_SUCCESS) std::copy(matrix, matrix + 9, m_fCCMMatrix);
  return ret;
}

int ColourMatrix::ColorCorrectionSet(int mode) {
  if (Mono()) return RET_NOTSUPPORT;
  std::lock_guard<platform::Mutex> lock(m_mtx);
  // A host answer of not supported counts as done, so a software mode still takes effect.
  auto accepted = [](int ret) { return ret == RET_SUCCESS || ret == RET_NOTSUPPORT; };
  switch (mode) {
    case kOff:
    case kSoftPreset: {
      float preset[9];
      // The preset is fetched before any FPGA call, so an index without a preset changes neither
      // the FPGA nor the stored state.
      if (mode == kSoftPreset &&
          GetColorCorrectionPreset(m_Host.DeviceType(), m_nCCMPresetting, preset) != RET_SUCCESS) {
        return RET_PARAMERROR;
      }
      if (m_Cap.Has(CapField::bmSetColorMode)) {
        const int ret = m_Host.ColorModeUpdate(kFpgaMatrixOn, 0);
        if (!accepted(ret)) return ret;
      }
      if (mode == kSoftPreset) std::copy(preset, preset + 9, m_fCCMMatrix);
      m_nCCMMode = mode;
      return RET_SUCCESS;
    }
    // Mode 2 starts from whatever matrix the previous mode left stored: a preset, a read-back or a
    // manual one.
    case kSoftManual: {
      const int ret = m_Host.Fpga_CcmDisable();
      if (!accepted(ret)) return ret;
      m_nCCMMode = mode;
      return RET_SUCCESS;
    }
    case kFpgaPreset: {
      int ret = m_Host.Fpga_CcmDisable();
      if (ret != RET_SUCCESS) return ret;
      ret = m_Host.Fpga_CcmPresettingSet(m_nCCMPresetting);
      if (ret != RET_SUCCESS) return ret;
      m_nCCMMode = mode;
      // The mode is committed before the read-back, so a failed read-back returns its code with
      // mode 3 set and the previous matrix kept.
      return ReadBackLocked();
    }
    case kFpgaManual: {
      // A matrix the FPGA cannot hold is refused before anything is sent.
      if (!colour_fixed_point::CoefficientsFit(m_fCCMMatrix, 9)) return RET_PARAMERROR;
      int ret = m_Host.Fpga_CcmDisable();
      if (ret != RET_SUCCESS) return ret;
      ret = m_Host.Fpga_CcmMatrixSet(m_fCCMMatrix);
      if (ret != RET_SUCCESS) return ret;
      m_nCCMMode = mode;
      return RET_SUCCESS;
    }
    default: return RET_SUCCESS;  // an unknown mode changes nothing
  }
}

int ColourMatrix::ColorCorrectionPresettingSet(int preset) {
  if (Mono()) return RET_NOTSUPPORT;
  std::lock_guard<platform::Mutex> lock(m_mtx);
  // The lookup comes first, so a bad index keeps both the old matrix and the old index.
  if (m_nCCMMode == kSoftPreset) {
    float matrix[9];
    const int ret = GetColorCorrectionPreset(m_Host.DeviceType(), preset, matrix);
    if (ret != RET_SUCCESS) return ret;
    std::copy(matrix, matrix + 9, m_fCCMMatrix);
    m_nCCMPresetting = preset;
    return RET_SUCCESS;
  }
  if (m_nCCMMode == kFpgaPreset) {
    const int ret = m_Host.Fpga_CcmPresettingSet(preset);
    if (ret != RET_SUCCESS) return ret;
    m_nCCMPresetting = preset;
    return ReadBackLocked();
  }
  // Modes 0, 2 and 4 have no preset to change.
  return RET_ILLEGALOPERATION;
}

int ColourMatrix::ColorCorrectionMatrixSet(const float matrix[9]) {
  if (Mono()) return RET_NOTSUPPORT;
  // Checked before taking the lock; the fixed-point range check for mode 4 comes later, inside it.
  if (matrix == nullptr || !AllFinite(matrix, 9)) return RET_PARAMERROR;
  std::lock_guard<platform::Mutex> lock(m_mtx);
  if (m_nCCMMode == kSoftManual) {
    std::copy(matrix, matrix + 9, m_fCCMMatrix);
    return RET_SUCCESS;
  }
  if (m_nCCMMode == kFpgaManual) {
    if (!colour_fixed_point::CoefficientsFit(matrix, 9)) return RET_PARAMERROR;
    std::copy(matrix, matrix + 9, m_fCCMMatrix);
    // The stored copy changes before the FPGA write, so a write error is returned with the new
    // matrix already stored.
    return m_Host.Fpga_CcmMatrixSet(m_fCCMMatrix);
  }
  return RET_SUCCESS;
}

int ColourMatrix::ColorCorrectionGet(int* mode) const {
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    if (mode != nullptr) *mode = m_nCCMMode;
  }
  return Mono() ? RET_NOTSUPPORT : RET_SUCCESS;
}

int ColourMatrix::ColorCorrectionPresettingGet(int* preset) const {
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    if (preset != nullptr) *preset = m_nCCMPresetting;
  }
  return Mono() ? RET_NOTSUPPORT : RET_SUCCESS;
}

int ColourMatrix::ColorCorrectionMatrixGet(float matrix[9]) const {
  if (matrix == nullptr) return RET_PARAMERROR;
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    std::copy(m_fCCMMatrix, m_fCCMMatrix + 9, matrix);
  }
  return Mono() ? RET_NOTSUPPORT : RET_SUCCESS;
}

void ColourMatrix::RgbData8_Do_CCM(uint8_t* pixels, int width, int height, int bitCount, bool rgbOrder) {
  float matrix[9];
  // The matrix is copied out under the lock and applied without it, so setters never wait for a
  // whole frame.
  if (ActiveMatrix(matrix)) ApplyColourMatrix(pixels, width, height, bitCount, rgbOrder, matrix);
}

bool ColourMatrix::ActiveMatrix(float matrix[9]) const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  if (m_nCCMMode != kSoftPreset && m_nCCMMode != kSoftManual) return false;
  std::copy(m_fCCMMatrix, m_fCCMMatrix + 9, matrix);
  return true;
}

}  // namespace zvc
