#include "pipeline/capture/demosaic_dispatch.h"

#include "ZVCCfa.h"

namespace zvc {

namespace {

// Row and column direction of a member: none, _Flip, _Mirror, _FlipMirror.
enum Direction : int { kPlain = 0, kFlip = 1, kMirror = 2, kFlipMirror = 3 };

#define ZVC_PLAIN_FLIP_ROW(F, P) \
  { ZVCCFA_##F##_##P, ZVCCFA_##F##_##P##_Flip }
#define ZVC_PLAIN_FLIP_16_ROW(P) \
  { ZVCCFA_NearestNeighbor_##P##_16Bits, ZVCCFA_NearestNeighbor_##P##_Flip_16Bits }

// The members the Bayer mode chooses from, [pattern][plain or _Flip] with
// the patterns in their numbering order: the only ones the 32-bit library
// uses, so the only ones it takes from its demosaicing library.
const Cfa8Colour kNearestByMode[4][2] = {
    ZVC_PLAIN_FLIP_ROW(NearestNeighbor, BGGR), ZVC_PLAIN_FLIP_ROW(NearestNeighbor, GRBG),
    ZVC_PLAIN_FLIP_ROW(NearestNeighbor, RGGB), ZVC_PLAIN_FLIP_ROW(NearestNeighbor, GBRG)};
const Cfa16Colour kNearest16ByMode[4][2] = {ZVC_PLAIN_FLIP_16_ROW(BGGR), ZVC_PLAIN_FLIP_16_ROW(GRBG),
                                            ZVC_PLAIN_FLIP_16_ROW(RGGB), ZVC_PLAIN_FLIP_16_ROW(GBRG)};
const Cfa8Grey kGreyByMode[2] = {ZVCCFA_NearestNeighbor_RGGB_Gray, ZVCCFA_NearestNeighbor_RGGB_Gray_Flip};
const Cfa16Grey kGrey16ByMode[2] = {ZVCCFA_NearestNeighbor_RGGB_Gray_16Bits,
                                    ZVCCFA_NearestNeighbor_RGGB_Gray_Flip_16Bits};

// [family][pattern][plain or _Flip] for the filter modes 1..5.
const Cfa8Colour kBilinear[4][2] = {ZVC_PLAIN_FLIP_ROW(Bilinear, BGGR), ZVC_PLAIN_FLIP_ROW(Bilinear, GRBG),
                                    ZVC_PLAIN_FLIP_ROW(Bilinear, RGGB), ZVC_PLAIN_FLIP_ROW(Bilinear, GBRG)};
const Cfa8Colour kFastBilinear[4][2] = {ZVC_PLAIN_FLIP_ROW(FastBilinear, BGGR), ZVC_PLAIN_FLIP_ROW(FastBilinear, GRBG),
                                        ZVC_PLAIN_FLIP_ROW(FastBilinear, RGGB), ZVC_PLAIN_FLIP_ROW(FastBilinear, GBRG)};
const Cfa8Colour kSmoothHue[4][2] = {ZVC_PLAIN_FLIP_ROW(SmoothHue, BGGR), ZVC_PLAIN_FLIP_ROW(SmoothHue, GRBG),
                                     ZVC_PLAIN_FLIP_ROW(SmoothHue, RGGB), ZVC_PLAIN_FLIP_ROW(SmoothHue, GBRG)};
// Edge sensing takes its second form for RGGB.
const Cfa8Colour kEdgeSensing[4][2] = {ZVC_PLAIN_FLIP_ROW(EdgeSensing1, BGGR), ZVC_PLAIN_FLIP_ROW(EdgeSensing1, GRBG),
                                       ZVC_PLAIN_FLIP_ROW(EdgeSensing2, RGGB), ZVC_PLAIN_FLIP_ROW(EdgeSensing1, GBRG)};
const Cfa8Colour kLaplacian[4][2] = {ZVC_PLAIN_FLIP_ROW(Laplacian, BGGR), ZVC_PLAIN_FLIP_ROW(Laplacian, GRBG),
                                     ZVC_PLAIN_FLIP_ROW(Laplacian, RGGB), ZVC_PLAIN_FLIP_ROW(Laplacian, GBRG)};

// The member family of a filter mode: 0 nearest, 1 and 5 bilinear (5 the
// fast form where the profile says so: the same images), 2 smooth hue, 3
// edge sensing, 4 Laplacian. Null for nearest or an unknown mode.
const Cfa8Colour (*FamilyOf(int filterMode, const BuildProfile& profile))[2] {
  switch (filterMode) {
    case 1: return kBilinear;
    case 5: return profile.fastBilinearForFilterMode5 ? kFastBilinear : kBilinear;
    case 2: return kSmoothHue;
    case 3: return kEdgeSensing;
    case 4: return kLaplacian;
    default: return nullptr;
  }
}

}  // namespace

Demosaic8 ChooseByBayerMode(int mode, int filterMode, const BuildProfile& profile) {
  Demosaic8 choice;
  choice.keepsRowOrder = BayerModeKeepsRowOrder(mode);
  if (mode >= 16 && mode <= 23) {
    choice.grey = kGreyByMode[BayerModeKeepsRowOrder(mode) ? kFlip : kPlain];
    choice.bitCount = 8;
    return choice;
  }
  if (mode < 0 || mode > 15) return choice;
  const int pattern = mode & 3;
  const int direction = BayerModeKeepsRowOrder(mode) ? kFlip : kPlain;
  choice.bitCount = mode < 8 ? 24 : 32;
  if (filterMode == 0) {
    choice.colour = kNearestByMode[pattern][direction];
  } else if (const auto family = FamilyOf(filterMode, profile)) {
    choice.colour = family[pattern][direction];
  }
  return choice;
}

Demosaic16 Choose16ByBayerMode(int mode) {
  Demosaic16 choice;
  if (mode >= 16 && mode <= 23) {
    choice.grey = kGrey16ByMode[mode < 20 ? kPlain : kFlip];
    choice.bitCount = 8;
    return choice;
  }
  if (mode < 0 || mode > 15) return choice;
  // The opposite row order of the 8-bit dispatcher.
  const int direction = (mode & 4) ? kFlip : kPlain;
  choice.colour = kNearest16ByMode[mode & 3][direction];
  choice.bitCount = mode < 8 ? 24 : 32;
  return choice;
}

#if defined(ZVC_DEBUG32)

// The 32-bit library has no image formats (ZVC_SetImageFormat is not among
// its exports): no member is chosen by one, and it takes none of theirs.
Demosaic8 ChooseByImageFormat(int, int, int, bool, bool) { return {}; }
Demosaic16 Choose16ByImageFormat(int, int, bool, bool) { return {}; }

#else

namespace {

#define ZVC_NN_ROW(P)                                                                                   \
  {                                                                                                     \
    ZVCCFA_NearestNeighbor_##P, ZVCCFA_NearestNeighbor_##P##_Flip, ZVCCFA_NearestNeighbor_##P##_Mirror, \
        ZVCCFA_NearestNeighbor_##P##_FlipMirror                                                         \
  }
#define ZVC_NN_RGB_ROW(P)                                                                                             \
  {                                                                                                                   \
    ZVCCFA_NearestNeighbor_##P##_RGB, ZVCCFA_NearestNeighbor_##P##_Flip_RGB, ZVCCFA_NearestNeighbor_##P##_Mirror_RGB, \
        ZVCCFA_NearestNeighbor_##P##_FlipMirror_RGB                                                                   \
  }
#define ZVC_NN16_ROW(P)                                                                            \
  {                                                                                                \
    ZVCCFA_NearestNeighbor_##P##_16Bits, ZVCCFA_NearestNeighbor_##P##_Flip_16Bits,                 \
        ZVCCFA_NearestNeighbor_##P##_Mirror_16Bits, ZVCCFA_NearestNeighbor_##P##_FlipMirror_16Bits \
  }
#define ZVC_NN16_RGB_ROW(P)                                                                                \
  {                                                                                                        \
    ZVCCFA_NearestNeighbor_##P##_RGB_16Bits, ZVCCFA_NearestNeighbor_##P##_Flip_RGB_16Bits,                 \
        ZVCCFA_NearestNeighbor_##P##_Mirror_RGB_16Bits, ZVCCFA_NearestNeighbor_##P##_FlipMirror_RGB_16Bits \
  }

// The members an image format chooses from, [pattern][direction].
const Cfa8Colour kNearest[4][4] = {ZVC_NN_ROW(BGGR), ZVC_NN_ROW(GRBG), ZVC_NN_ROW(RGGB), ZVC_NN_ROW(GBRG)};
const Cfa8Colour kNearestRgb[4][4] = {ZVC_NN_RGB_ROW(BGGR), ZVC_NN_RGB_ROW(GRBG), ZVC_NN_RGB_ROW(RGGB),
                                      ZVC_NN_RGB_ROW(GBRG)};
const Cfa16Colour kNearest16[4][4] = {ZVC_NN16_ROW(BGGR), ZVC_NN16_ROW(GRBG), ZVC_NN16_ROW(RGGB), ZVC_NN16_ROW(GBRG)};
const Cfa16Colour kNearest16Rgb[4][4] = {ZVC_NN16_RGB_ROW(BGGR), ZVC_NN16_RGB_ROW(GRBG), ZVC_NN16_RGB_ROW(RGGB),
                                         ZVC_NN16_RGB_ROW(GBRG)};
const Cfa8Grey kGrey[4] = {ZVCCFA_NearestNeighbor_RGGB_Gray, ZVCCFA_NearestNeighbor_RGGB_Gray_Flip,
                           ZVCCFA_NearestNeighbor_RGGB_Gray_Mirror, ZVCCFA_NearestNeighbor_RGGB_Gray_FlipMirror};
const Cfa16Grey kGrey16[4] = {ZVCCFA_NearestNeighbor_RGGB_Gray_16Bits, ZVCCFA_NearestNeighbor_RGGB_Gray_Flip_16Bits,
                              ZVCCFA_NearestNeighbor_RGGB_Gray_Mirror_16Bits,
                              ZVCCFA_NearestNeighbor_RGGB_Gray_FlipMirror_16Bits};

// The direction suffix of the format path: frames are read top-down and
// delivered bottom-up, so a frame without a software flip takes _Flip.
int FormatDirection(bool flipSoft, bool mirrorSoft) {
  if (flipSoft) return mirrorSoft ? kMirror : kPlain;
  return mirrorSoft ? kFlipMirror : kFlip;
}

bool ValidPattern(int pattern) { return pattern >= 0 && pattern <= 3; }

}  // namespace

Demosaic8 ChooseByImageFormat(int format, int pattern, int filterMode, bool flipSoft, bool mirrorSoft) {
  Demosaic8 choice;
  if (!ValidPattern(pattern)) return choice;
  const int direction = FormatDirection(flipSoft, mirrorSoft);
  choice.keepsRowOrder = (direction & kFlip) != 0;
  choice.reversesColumns = (direction & kMirror) != 0;
  switch (format) {
    case 1:
      choice.grey = kGrey[direction];
      choice.bitCount = 8;
      return choice;
    case 2:
    case 3: {
      choice.bitCount = format == 2 ? 24 : 32;
      const auto family = FamilyOf(filterMode, kBuild);
      if (family == nullptr) {
        // Each pattern takes its own member, so red and blue stay where the
        // sensor put them.
        choice.colour = kNearest[pattern][direction];
        return choice;
      }
      // Filter mode 5 reads the rows the other way round from mode 1.
      const bool flipped = filterMode == 5 ? flipSoft : !flipSoft;
      choice.colour = family[pattern][flipped ? 1 : 0];
      choice.keepsRowOrder = flipped;
      choice.mirrorAfter = true;
      choice.reversesColumns = mirrorSoft;
      return choice;
    }
    case 4:
    case 5:
      choice.bitCount = format == 4 ? 24 : 32;
      choice.colour = kNearestRgb[pattern][direction];
      return choice;
    default: return choice;
  }
}

Demosaic16 Choose16ByImageFormat(int format, int pattern, bool flipSoft, bool mirrorSoft) {
  Demosaic16 choice;
  if (!ValidPattern(pattern)) return choice;
  const int direction = FormatDirection(flipSoft, mirrorSoft);
  switch (format) {
    case 7:
      choice.grey = kGrey16[direction];
      choice.bitCount = 8;
      break;
    case 8:
    case 9:
      choice.colour = kNearest16[pattern][direction];
      choice.bitCount = format == 8 ? 24 : 32;
      break;
    case 10:
    case 11:
      choice.colour = kNearest16Rgb[pattern][direction];
      choice.bitCount = format == 10 ? 24 : 32;
      break;
    default: break;
  }
  return choice;
}

#endif

int RunDemosaic(const Demosaic8& choice, uint8_t* raw, int width, int height, uint8_t* out) {
  if (choice.colour != nullptr) return choice.colour(raw, width, height, out, choice.bitCount);
  if (choice.grey != nullptr) return choice.grey(raw, width, height, out);
  return -3;
}

int RunDemosaic(const Demosaic16& choice, uint16_t* raw, int width, int height, uint16_t* out) {
  if (choice.colour != nullptr) return choice.colour(raw, width, height, out, choice.bitCount);
  if (choice.grey != nullptr) return choice.grey(raw, width, height, out);
  return -3;
}

}  // namespace zvc
