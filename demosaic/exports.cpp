// The exported ZVCCFA_ members: thin wrappers that fix the axes (algorithm,
// pattern, direction, order, sample width) and call the algorithm. The names
// are generated from the axes; ZVCCfa.h lists them one by one.
#include "ZVCCfa.h"

#include "demosaic/bilinear.h"
#include "demosaic/cfa_layout.h"
#include "demosaic/edge_sensing.h"
#include "demosaic/grey.h"
#include "demosaic/laplacian.h"
#include "demosaic/nearest.h"
#include "demosaic/smooth_hue.h"

namespace dm = zvc::demosaic;

#define ZVC_FOR_EACH_PATTERN(M) M(RGGB) M(BGGR) M(GRBG) M(GBRG)

#define ZVC_LAYOUT(P, DIR, RGB) dm::MakeLayout(dm::Pattern::P, dm::Direction::DIR, RGB)

// Colour members of one pattern and direction: name, then the call.
#define ZVC_COLOUR_8(NAME, CALL) \
  ZVC_EXPORT int NAME(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount) { return CALL; }

// Nearest neighbour, 8 and 16 bits: every direction, both orders.
#define ZVC_NN8(P, SUFFIX, DIR, RGB)               \
  ZVC_COLOUR_8(ZVCCFA_NearestNeighbor_##P##SUFFIX, \
               dm::NearestNeighbor8(pRaw, nWidth, nHeight, pOut, nBitCount, ZVC_LAYOUT(P, DIR, RGB)))
#define ZVC_NN16(P, SUFFIX, DIR, RGB)                                                                                 \
  ZVC_EXPORT int ZVCCFA_NearestNeighbor_##P##SUFFIX##_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut, \
                                                             uint16_t nBitCount) {                                    \
    return dm::NearestNeighbor16(pRaw, nWidth, nHeight, pOut, nBitCount, ZVC_LAYOUT(P, DIR, RGB));                    \
  }
// clang-format off
#define ZVC_NN_DIRECTIONS(M, P)                                     \
  M(P, , kPlain, false)          M(P, _RGB, kPlain, true)           \
  M(P, _Flip, kFlip, false)      M(P, _Flip_RGB, kFlip, true)       \
  M(P, _Mirror, kMirror, false)  M(P, _Mirror_RGB, kMirror, true)   \
  M(P, _FlipMirror, kFlipMirror, false) M(P, _FlipMirror_RGB, kFlipMirror, true)
// clang-format on
#define ZVC_NN8_ALL(P) ZVC_NN_DIRECTIONS(ZVC_NN8, P)
#define ZVC_NN16_ALL(P) ZVC_NN_DIRECTIONS(ZVC_NN16, P)
ZVC_FOR_EACH_PATTERN(ZVC_NN8_ALL)
ZVC_FOR_EACH_PATTERN(ZVC_NN16_ALL)

// Grey, 8 and 16 bits: the pattern in the name does not change the result.
#define ZVC_GREY8(P, SUFFIX, DIR)                                                                                   \
  ZVC_EXPORT int ZVCCFA_NearestNeighbor_##P##_Gray##SUFFIX(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut) { \
    return dm::Grey8(pRaw, nWidth, nHeight, pOut, ZVC_LAYOUT(P, DIR, false));                                       \
  }
#define ZVC_GREY16(P, SUFFIX, DIR)                                                                           \
  ZVC_EXPORT int ZVCCFA_NearestNeighbor_##P##_Gray##SUFFIX##_16Bits(uint16_t* pRaw, int nWidth, int nHeight, \
                                                                    uint16_t* pOut) {                        \
    return dm::Grey16(pRaw, nWidth, nHeight, pOut, ZVC_LAYOUT(P, DIR, false));                               \
  }
#define ZVC_GREY_DIRECTIONS(M, P) \
  M(P, , kPlain) M(P, _Flip, kFlip) M(P, _Mirror, kMirror) M(P, _FlipMirror, kFlipMirror)
#define ZVC_GREY8_ALL(P) ZVC_GREY_DIRECTIONS(ZVC_GREY8, P)
#define ZVC_GREY16_ALL(P) ZVC_GREY_DIRECTIONS(ZVC_GREY16, P)
ZVC_FOR_EACH_PATTERN(ZVC_GREY8_ALL)
ZVC_FOR_EACH_PATTERN(ZVC_GREY16_ALL)

// The other algorithms: B, G, R order, plain and _Flip.
#define ZVC_PLAIN_AND_FLIP(M, P) M(P, , kPlain) M(P, _Flip, kFlip)

#define ZVC_BILINEAR(P, SUFFIX, DIR)        \
  ZVC_COLOUR_8(ZVCCFA_Bilinear_##P##SUFFIX, \
               dm::Bilinear(pRaw, nWidth, nHeight, pOut, nBitCount, ZVC_LAYOUT(P, DIR, false)))
// The bilinear conversion again: the -1 for a bit count other than 24 or 32
// that these members are known for is what every colour member answers here.
#define ZVC_FAST_BILINEAR(P, SUFFIX, DIR)       \
  ZVC_COLOUR_8(ZVCCFA_FastBilinear_##P##SUFFIX, \
               dm::Bilinear(pRaw, nWidth, nHeight, pOut, nBitCount, ZVC_LAYOUT(P, DIR, false)))
#define ZVC_EDGE_SENSING1(P, SUFFIX, DIR)                                                         \
  ZVC_COLOUR_8(ZVCCFA_EdgeSensing1_##P##SUFFIX,                                                   \
               dm::EdgeSensing(pRaw, nWidth, nHeight, pOut, nBitCount, ZVC_LAYOUT(P, DIR, false), \
                               dm::EdgeSensing1FormFor(dm::Pattern::P)))
#define ZVC_EDGE_SENSING2(P, SUFFIX, DIR)                                                         \
  ZVC_COLOUR_8(ZVCCFA_EdgeSensing2_##P##SUFFIX,                                                   \
               dm::EdgeSensing(pRaw, nWidth, nHeight, pOut, nBitCount, ZVC_LAYOUT(P, DIR, false), \
                               dm::EdgeSensingForm::kDiagonalChoice))
#define ZVC_LAPLACIAN(P, SUFFIX, DIR)        \
  ZVC_COLOUR_8(ZVCCFA_Laplacian_##P##SUFFIX, \
               dm::Laplacian(pRaw, nWidth, nHeight, pOut, nBitCount, ZVC_LAYOUT(P, DIR, false)))
#define ZVC_SMOOTH_HUE(P, SUFFIX, DIR)       \
  ZVC_COLOUR_8(ZVCCFA_SmoothHue_##P##SUFFIX, \
               dm::SmoothHue(pRaw, nWidth, nHeight, pOut, nBitCount, ZVC_LAYOUT(P, DIR, false)))

#define ZVC_BILINEAR_ALL(P) ZVC_PLAIN_AND_FLIP(ZVC_BILINEAR, P)
#define ZVC_FAST_BILINEAR_ALL(P) ZVC_PLAIN_AND_FLIP(ZVC_FAST_BILINEAR, P)
#define ZVC_EDGE_SENSING1_ALL(P) ZVC_PLAIN_AND_FLIP(ZVC_EDGE_SENSING1, P)
#define ZVC_LAPLACIAN_ALL(P) ZVC_PLAIN_AND_FLIP(ZVC_LAPLACIAN, P)
#define ZVC_SMOOTH_HUE_ALL(P) ZVC_PLAIN_AND_FLIP(ZVC_SMOOTH_HUE, P)
ZVC_FOR_EACH_PATTERN(ZVC_BILINEAR_ALL)
ZVC_FOR_EACH_PATTERN(ZVC_FAST_BILINEAR_ALL)
ZVC_FOR_EACH_PATTERN(ZVC_EDGE_SENSING1_ALL)
ZVC_PLAIN_AND_FLIP(ZVC_EDGE_SENSING2, RGGB)
ZVC_FOR_EACH_PATTERN(ZVC_LAPLACIAN_ALL)
ZVC_FOR_EACH_PATTERN(ZVC_SMOOTH_HUE_ALL)

// The one member with C++ linkage, so that its symbol carries its parameter
// types; the same conversion as ZVCCFA_Laplacian_RGGB.
int ZVCCFA_Laplacian2_RGGB(unsigned char* pRaw, int nWidth, int nHeight, unsigned char* pOut,
                           unsigned short nBitCount) {
  return dm::Laplacian(pRaw, nWidth, nHeight, pOut, nBitCount, ZVC_LAYOUT(RGGB, kPlain, false));
}
