// Which demosaicing member converts a frame: by the effective Bayer mode
// and filter mode (previews, captures without a chosen image format), or by
// the chosen image format with the sensor's pattern, the filter mode and the
// software flip and mirror flags.
#pragma once

#include <cstdint>

#include "ZVCDefs.h"
#include "support/build_profile.h"

namespace zvc {

using Cfa8Colour = int(ZVC_STDCALL*)(uint8_t*, int, int, uint8_t*, uint16_t);
using Cfa8Grey = int(ZVC_STDCALL*)(uint8_t*, int, int, uint8_t*);
using Cfa16Colour = int(ZVC_STDCALL*)(uint16_t*, int, int, uint16_t*, uint16_t);
using Cfa16Grey = int(ZVC_STDCALL*)(uint16_t*, int, int, uint16_t*);

// Bayer patterns by their number: the sensor word's Bayer field and the low
// two bits of a Bayer mode.
enum BayerPattern : int { kBGGR = 0, kGRBG = 1, kRGGB = 2, kGBRG = 3 };

struct Demosaic8 {
  Cfa8Colour colour = nullptr;  // one of colour or grey is set
  Cfa8Grey grey = nullptr;
  uint16_t bitCount = 0;     // 24 or 32 (8 for grey)
  bool mirrorAfter = false;  // the software mirror runs on the output
  // How the bottom-up image lies over the mosaic: the mosaic's first row
  // becomes its top row (else its bottom row), and its columns run the
  // other way (by the member or by the mirror after it).
  bool keepsRowOrder = false;
  bool reversesColumns = false;
  bool Found() const { return colour != nullptr || grey != nullptr; }
};

struct Demosaic16 {
  Cfa16Colour colour = nullptr;
  Cfa16Grey grey = nullptr;
  uint16_t bitCount = 0;
  bool Found() const { return colour != nullptr || grey != nullptr; }
};

// Whether the 8-bit member of a Bayer mode (0..23) keeps the mosaic's row
// order in the bottom-up image it writes (the mosaic's first row becomes
// the image's top row): modes 0-3, 8-11 and 16-19; the others deliver the
// mosaic upside down.
constexpr bool BayerModeKeepsRowOrder(int effectiveBayerMode) { return (effectiveBayerMode & 4) == 0; }

// Filter mode 5 takes the fast bilinear members in the 32-bit library (the
// same images as the bilinear ones, which the 64-bit library takes).
Demosaic8 ChooseByBayerMode(int effectiveBayerMode, int filterMode, const BuildProfile& profile = kBuild);
Demosaic16 Choose16ByBayerMode(int effectiveBayerMode);
// The 32-bit library has no image formats: there these choose nothing.
Demosaic8 ChooseByImageFormat(int imageFormat, int pattern, int filterMode, bool flipSoft, bool mirrorSoft);
Demosaic16 Choose16ByImageFormat(int imageFormat, int pattern, bool flipSoft, bool mirrorSoft);

// Runs a choice; -3 when there was none.
int RunDemosaic(const Demosaic8& choice, uint8_t* raw, int width, int height, uint8_t* out);
int RunDemosaic(const Demosaic16& choice, uint16_t* raw, int width, int height, uint16_t* out);

}  // namespace zvc
