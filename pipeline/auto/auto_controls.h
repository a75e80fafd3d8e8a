// The software auto controls of one camera as one part: auto exposure and
// focus measure on the raw frames, white balance with its automatic gain
// loop and the colour matrix on the RGB frames, and the overlays that show
// their regions on the preview.
#pragma once

#include <cstdint>

#include "pipeline/auto/auto_exposure.h"
#include "pipeline/auto/colour_matrix.h"
#include "pipeline/auto/white_balance.h"

namespace zvc {

class AutoControls {
 public:
  AutoControls(AutoControlHost& host, const DeviceCapability& cap, const FpgaRelateReg& shadow, const CameraLog& log,
               ColourCorrection& colourCorrection)
      : m_Exposure(host, log), m_Balance(host, cap, shadow, log, colourCorrection), m_Matrix(host, cap, shadow) {}

  // Construction, once the sensor, the FPGA shadow and the capture size are
  // known: the defaults of each control and the modes the FPGA was left in.
  void Init() {
    m_Exposure.AEInit();
    m_Balance.AWBInit();
    m_Balance.WhiteBalanceInit();
    m_Exposure.AFInit();
    m_Matrix.ColorCorrectionInit();
  }

  AutoExposure& Exposure() { return m_Exposure; }
  WhiteBalance& Balance() { return m_Balance; }
  ColourMatrix& Matrix() { return m_Matrix; }

  // Darkens the AE, AF and AWB regions whose show flags are set, in that
  // order, on a bottom-up display bitmap.
  void ShowData_DrawRegions(uint8_t* dib, int width, int height, int bitCount) const {
    int x, y, w, h;
    if (m_Exposure.AEOverlay(&x, &y, &w, &h)) ShowData_DrawRegion(dib, width, height, bitCount, x, y, w, h);
    if (m_Exposure.AFOverlay(&x, &y, &w, &h)) ShowData_DrawRegion(dib, width, height, bitCount, x, y, w, h);
    if (m_Balance.AWBOverlay(&x, &y, &w, &h)) ShowData_DrawRegion(dib, width, height, bitCount, x, y, w, h);
  }

 private:
  AutoExposure m_Exposure;
  WhiteBalance m_Balance;
  ColourMatrix m_Matrix;
};

}  // namespace zvc
