// The 3x3 colour matrix of one colour camera: applied in software (mode 1
// preset, mode 2 manual) or by the camera's FPGA (mode 3 preset, mode 4
// manual). Rows are the output R, G, B, columns the input R, G, B.
// Setters run on application threads, the frame step on the converting
// thread; one lock keeps the mode and matrix whole between them.
#pragma once

#include <cstdint>
#include <mutex>

#include "device/capability/capability.h"
#include "device/fpga/fpga_shadow.h"
#include "pipeline/auto/auto_control_host.h"
#include "platform/sync/sync.h"

namespace zvc {

class ColourMatrix {
 public:
  enum Mode : int { kOff = 0, kSoftPreset = 1, kSoftManual = 2, kFpgaPreset = 3, kFpgaManual = 4 };

  ColourMatrix(AutoControlHost& host, const DeviceCapability& cap, const FpgaRelateReg& shadow)
      : m_Host(host), m_Cap(cap), m_FpgaReg(shadow) {}
  ColourMatrix(const ColourMatrix&) = delete;
  ColourMatrix& operator=(const ColourMatrix&) = delete;

  // Construction: the mode the FPGA was left in with its matrix, or off
  // with preset 0 of the camera's family.
  void ColorCorrectionInit();

  // -3 on a monochrome camera. A mode outside 0..4 answers 1 and changes
  // nothing; mode 1 with a stored index that has no preset answers -1, and
  // so does mode 4 with a matrix the FPGA cannot hold (nothing sent).
  int ColorCorrectionSet(int mode);
  // Modes 1 (-1 for an index without a preset) and 3 (FPGA code); -6 otherwise.
  int ColorCorrectionPresettingSet(int preset);
  // Modes 2 and 4 (FPGA code); other modes answer 1 and keep the matrix.
  // -1 for a null matrix, and in mode 4 for one the FPGA cannot hold.
  int ColorCorrectionMatrixSet(const float matrix[9]);
  // The readers write their value, then answer -3 on a monochrome camera.
  int ColorCorrectionGet(int* mode) const;
  int ColorCorrectionPresettingGet(int* preset) const;
  int ColorCorrectionMatrixGet(float matrix[9]) const;

  // The software matrix over 24- or 32-bit pixels (B, G, R; R, G, B with
  // rgbOrder) in modes 1 and 2.
  void RgbData8_Do_CCM(uint8_t* pixels, int width, int height, int bitCount, bool rgbOrder = false);
  // True in modes 1 and 2, with the matrix the step applies.
  bool ActiveMatrix(float matrix[9]) const;

 private:
  bool Mono() const { return m_Cap.Has(CapField::bmMono); }
  int ReadBackLocked();

  AutoControlHost& m_Host;
  const DeviceCapability& m_Cap;
  const FpgaRelateReg& m_FpgaReg;
  mutable platform::Mutex m_mtx{platform::LockId::kColourMatrix};
  int m_nCCMMode = kOff;
  int m_nCCMPresetting = 0;
  float m_fCCMMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

}  // namespace zvc
