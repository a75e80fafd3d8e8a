/*
 * ZVCCfa.h - Bayer demosaicing exports (ZVCCFA_*). Included by ZVCApi.h.
 *
 * Each function is one fixed conversion: algorithm, Bayer phase (RGGB, BGGR,
 * GRBG, GBRG: the colours of the top-left 2 x 2 block in reading order),
 * direction and element order. They need no camera, keep no state, allocate
 * nothing and may run on any number of threads at once on separate buffers.
 *
 * pRaw: nWidth x nHeight samples, rows top-down and packed. nWidth and
 * nHeight are even and at least 2 (see below for exceptions).
 * pOut: nWidth x nHeight pixels of nBitCount / 8 elements (grey: one),
 * rows packed with no padding; it must not overlap pRaw. Elements 0, 1, 2
 * are B, G, R, or R, G, B in the _RGB members.
 * Directions: _Flip writes mosaic row y to output row nHeight - 1 - y,
 * _Mirror column x to nWidth - 1 - x, _FlipMirror both.
 *
 * Every function returns 0, or -1 and writes nothing for a null pointer, an
 * odd or too small size, or (colour members) nBitCount other than 24 or 32.
 */
#ifndef ZVCCFA_H
#define ZVCCFA_H

#include "ZVCDefs.h"

/* Nearest neighbour, 8-bit samples to B,G,R (or R,G,B with _RGB) elements.
 * nBitCount 24 or 32; 32-bit pixels get 0xFF in element 3. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_RGGB(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
/* Differs from ZVCCFA_NearestNeighbor_RGGB only in element order: at 24 bits a pixel is the bytes
   R, G, B. pOut needs nWidth * nHeight * nBitCount / 8 bytes, for example 640 * 480 * 24 / 8 =
   921600. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_RGGB_RGB(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut,
                                               uint16_t nBitCount);
/* Output row 0 comes from mosaic row nHeight - 1. Since nHeight is even that row is odd, and in
   RGGB it holds G and B samples. With nHeight 4, mosaic rows 0 to 3 land in output rows 3 to 0. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_RGGB_Flip(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut,
                                                uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_RGGB_Flip_RGB(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut,
                                                    uint16_t nBitCount);
/* With nWidth 6, mosaic columns 0 to 5 land in output columns 5 to 0. Because nWidth is even,
   output column 0 comes from an odd mosaic column, which is a G site in an RGGB top row. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_RGGB_Mirror(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut,
                                                  uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_RGGB_Mirror_RGB(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut,
                                                      uint16_t nBitCount);
/* Output pixel (x, y) corresponds to mosaic position (nWidth - 1 - x, nHeight - 1 - y). In a 4 x 4
   mosaic, output pixel (3, 3) sits at mosaic (0, 0), an R site. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_RGGB_FlipMirror(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut,
                                                      uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_RGGB_FlipMirror_RGB(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut,
                                                          uint16_t nBitCount);
/* BGGR puts B at (0, 0) and R at (1, 1), the reverse of RGGB. The samples carry no phase, so a
   mosaic of another phase still returns 0. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_BGGR(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
/* Element 0 is the R value, which in this phase comes from sites in odd rows and odd columns. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_BGGR_RGB(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut,
                                               uint16_t nBitCount);
/* Output row 0 reads mosaic row nHeight - 1, an odd row, which in BGGR holds G and R samples. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_BGGR_Flip(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut,
                                                uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_BGGR_Flip_RGB(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut,
                                                    uint16_t nBitCount);
/* With nWidth 8, mosaic column 7 becomes output column 0. In a BGGR top row, column 7 is a G site. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_BGGR_Mirror(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut,
                                                  uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_BGGR_Mirror_RGB(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut,
                                                      uint16_t nBitCount);
/* Output pixel (0, 0) sits at mosaic (nWidth - 1, nHeight - 1), odd in both, which is an R site in
   BGGR. The output's top-left 2 x 2 block therefore lines up with R, G, G, B, the order of an
   upright RGGB mosaic. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_BGGR_FlipMirror(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut,
                                                      uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_BGGR_FlipMirror_RGB(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut,
                                                          uint16_t nBitCount);
/* GRBG has G at (0, 0) and (1, 1), R at (1, 0) and B at (0, 1), which is RGGB shifted by one
   column. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GRBG(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
/* nBitCount 8 or 16 returns -1 and leaves pOut untouched; a one-element result needs the _Gray
   members. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GRBG_RGB(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut,
                                               uint16_t nBitCount);
/* Output row 0 reads mosaic row nHeight - 1, whose GRBG samples run B, G, B, G. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GRBG_Flip(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut,
                                                uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GRBG_Flip_RGB(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut,
                                                    uint16_t nBitCount);
/* Output column 0 reads odd mosaic column nWidth - 1, which holds R in even rows and G in odd
   rows. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GRBG_Mirror(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut,
                                                  uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GRBG_Mirror_RGB(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut,
                                                      uint16_t nBitCount);
/* The output's top-left block lines up with mosaic sites G, B, R, G, the order of an upright GBRG
   mosaic. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GRBG_FlipMirror(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut,
                                                      uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GRBG_FlipMirror_RGB(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut,
                                                          uint16_t nBitCount);
/* GBRG puts B at (1, 0) and R at (0, 1), the mirror image of GRBG's placement. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GBRG(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
/* A 2 x 2 mosaic is accepted here, while 3 x 2 returns -1 because 3 is odd. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GBRG_RGB(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut,
                                               uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GBRG_Flip(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut,
                                                uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GBRG_Flip_RGB(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut,
                                                    uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GBRG_Mirror(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut,
                                                  uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GBRG_Mirror_RGB(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut,
                                                      uint16_t nBitCount);
/* The output's top-left block lines up with mosaic sites G, R, B, G, the order of an upright GRBG
   mosaic. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GBRG_FlipMirror(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut,
                                                      uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GBRG_FlipMirror_RGB(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut,
                                                          uint16_t nBitCount);

/* Grey, 8-bit: the mean of each 2 x 2 window; the pattern in the name does not
 * matter. nWidth >= 4 unless mirrored. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_RGGB_Gray(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut);
/* One byte per pixel: pOut needs nWidth * nHeight bytes, 307200 for 640 x 480. There is no
   nBitCount, so the 24-or-32 check does not apply. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_RGGB_Gray_Flip(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut);
/* Mirrored grey forms, including FlipMirror, accept nWidth 2; the unmirrored ones return -1 for
   it. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_RGGB_Gray_Mirror(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_RGGB_Gray_FlipMirror(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut);
/* For the same input this gives the same result as ZVCCFA_NearestNeighbor_RGGB_Gray. For example,
   a window of 10, 20, 30 and 40 averages to 25. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_BGGR_Gray(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_BGGR_Gray_Flip(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_BGGR_Gray_Mirror(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_BGGR_Gray_FlipMirror(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut);
/* A 2 x 2 mosaic returns -1 here because this form is not mirrored. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GRBG_Gray(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GRBG_Gray_Flip(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GRBG_Gray_Mirror(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GRBG_Gray_FlipMirror(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GBRG_Gray(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut);
/* Flipping changes only which output row each window mean lands in, not the mean itself. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GBRG_Gray_Flip(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GBRG_Gray_Mirror(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GBRG_Gray_FlipMirror(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut);

/* Nearest neighbour, 16-bit samples and elements (values pass unchanged);
 * 32-bit pixels get 0xFFFF in element 3. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_RGGB_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut,
                                                  uint16_t nBitCount);
/* Elements are uint16_t, so at 24 bits a pixel is 3 elements, or 6 bytes: 640 x 480 needs 921600
   elements, or 1843200 bytes. nBitCount is still 24 or 32; 48 returns -1. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_RGGB_RGB_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut,
                                                      uint16_t nBitCount);
/* Sample values are copied without scaling, so a sample of 4095 is still 4095 in the output. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_RGGB_Flip_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut,
                                                       uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_RGGB_Flip_RGB_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut,
                                                           uint16_t nBitCount);
/* At 32 bits, element 3 is 0xFFFF whatever the direction. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_RGGB_Mirror_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut,
                                                         uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_RGGB_Mirror_RGB_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut,
                                                             uint16_t nBitCount);
/* pRaw counts uint16_t samples: a 640 x 480 mosaic is 307200 samples, or 614400 bytes. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_RGGB_FlipMirror_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut,
                                                             uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_RGGB_FlipMirror_RGB_16Bits(uint16_t* pRaw, int nWidth, int nHeight,
                                                                 uint16_t* pOut, uint16_t nBitCount);
/* As with the 8-bit forms, a null pRaw or pOut returns -1 with nothing written. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_BGGR_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut,
                                                  uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_BGGR_RGB_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut,
                                                      uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_BGGR_Flip_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut,
                                                       uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_BGGR_Flip_RGB_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut,
                                                           uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_BGGR_Mirror_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut,
                                                         uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_BGGR_Mirror_RGB_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut,
                                                             uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_BGGR_FlipMirror_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut,
                                                             uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_BGGR_FlipMirror_RGB_16Bits(uint16_t* pRaw, int nWidth, int nHeight,
                                                                 uint16_t* pOut, uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GRBG_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut,
                                                  uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GRBG_RGB_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut,
                                                      uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GRBG_Flip_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut,
                                                       uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GRBG_Flip_RGB_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut,
                                                           uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GRBG_Mirror_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut,
                                                         uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GRBG_Mirror_RGB_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut,
                                                             uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GRBG_FlipMirror_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut,
                                                             uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GRBG_FlipMirror_RGB_16Bits(uint16_t* pRaw, int nWidth, int nHeight,
                                                                 uint16_t* pOut, uint16_t nBitCount);
/* Same phase layout as the 8-bit GBRG form; only the element type differs. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GBRG_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut,
                                                  uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GBRG_RGB_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut,
                                                      uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GBRG_Flip_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut,
                                                       uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GBRG_Flip_RGB_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut,
                                                           uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GBRG_Mirror_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut,
                                                         uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GBRG_Mirror_RGB_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut,
                                                             uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GBRG_FlipMirror_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut,
                                                             uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GBRG_FlipMirror_RGB_16Bits(uint16_t* pRaw, int nWidth, int nHeight,
                                                                 uint16_t* pOut, uint16_t nBitCount);

/* Grey, 16-bit. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_RGGB_Gray_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut);
/* One uint16_t per pixel, so pOut needs nWidth * nHeight elements. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_RGGB_Gray_Flip_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_RGGB_Gray_Mirror_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_RGGB_Gray_FlipMirror_16Bits(uint16_t* pRaw, int nWidth, int nHeight,
                                                                  uint16_t* pOut);
/* The phase in the name is ignored here too; the window mean is the result. */
ZVC_EXPORT int ZVCCFA_NearestNeighbor_BGGR_Gray_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_BGGR_Gray_Flip_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_BGGR_Gray_Mirror_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_BGGR_Gray_FlipMirror_16Bits(uint16_t* pRaw, int nWidth, int nHeight,
                                                                  uint16_t* pOut);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GRBG_Gray_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GRBG_Gray_Flip_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GRBG_Gray_Mirror_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GRBG_Gray_FlipMirror_16Bits(uint16_t* pRaw, int nWidth, int nHeight,
                                                                  uint16_t* pOut);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GBRG_Gray_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GBRG_Gray_Flip_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GBRG_Gray_Mirror_16Bits(uint16_t* pRaw, int nWidth, int nHeight, uint16_t* pOut);
ZVC_EXPORT int ZVCCFA_NearestNeighbor_GBRG_Gray_FlipMirror_16Bits(uint16_t* pRaw, int nWidth, int nHeight,
                                                                  uint16_t* pOut);

/* Bilinear. Without _Flip, 32-bit pixels get 0xFF in element 3; with _Flip it
 * keeps the caller's value. FastBilinear gives the same results. */
ZVC_EXPORT int ZVCCFA_Bilinear_RGGB(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
/* Element 3 is not written, so a caller who wants opaque 32-bit pixels must fill it first, for
   example with 0xFF. */
ZVC_EXPORT int ZVCCFA_Bilinear_RGGB_Flip(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
/* Bilinear has no _Mirror or _RGB forms, so elements 0, 1 and 2 are B, G and R in every bilinear
   member. */
ZVC_EXPORT int ZVCCFA_Bilinear_BGGR(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_Bilinear_BGGR_Flip(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
/* Only the general size rule applies: both sizes even and at least 2. */
ZVC_EXPORT int ZVCCFA_Bilinear_GRBG(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_Bilinear_GRBG_Flip(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_Bilinear_GBRG(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_Bilinear_GBRG_Flip(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
/* Gives the same output as ZVCCFA_Bilinear_RGGB for the same input, so either call can replace the
   other. */
ZVC_EXPORT int ZVCCFA_FastBilinear_RGGB(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
/* Like ZVCCFA_Bilinear_RGGB_Flip, this leaves element 3 of 32-bit pixels as the caller set it. */
ZVC_EXPORT int ZVCCFA_FastBilinear_RGGB_Flip(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_FastBilinear_BGGR(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_FastBilinear_BGGR_Flip(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_FastBilinear_GRBG(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_FastBilinear_GRBG_Flip(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_FastBilinear_GBRG(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_FastBilinear_GBRG_Flip(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);

/* Edge sensing (element 3 of 32-bit pixels keeps the caller's value). The
 * second form also picks the flatter diagonal for the opposite colour;
 * ZVCCFA_EdgeSensing1_RGGB(_Flip) gives the second form's results. */
ZVC_EXPORT int ZVCCFA_EdgeSensing1_RGGB(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
/* Element 3 is left alone in both directions here, unlike the unflipped bilinear forms, which set
   it to 0xFF. */
ZVC_EXPORT int ZVCCFA_EdgeSensing1_RGGB_Flip(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
/* Only RGGB has a second edge-sensing form; for BGGR, GRBG and GBRG the EdgeSensing1 calls are the
   only edge-sensing calls. */
ZVC_EXPORT int ZVCCFA_EdgeSensing1_BGGR(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_EdgeSensing1_BGGR_Flip(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_EdgeSensing1_GRBG(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_EdgeSensing1_GRBG_Flip(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_EdgeSensing1_GBRG(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_EdgeSensing1_GBRG_Flip(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
/* At R and B sites the missing opposite colour comes from the flatter of the two diagonals. */
ZVC_EXPORT int ZVCCFA_EdgeSensing2_RGGB(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_EdgeSensing2_RGGB_Flip(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);

/* Laplacian-corrected, nWidth and nHeight >= 4; 32-bit pixels get 0xFF in
 * element 3. */
ZVC_EXPORT int ZVCCFA_Laplacian_RGGB(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
/* A 2 x 2 or 2 x 4 mosaic returns -1 here, although the other algorithms accept it; 4 x 4 is the
   smallest accepted size. */
ZVC_EXPORT int ZVCCFA_Laplacian_RGGB_Flip(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
/* Element 3 is 0xFF in both directions, unlike the bilinear _Flip forms, which leave it alone. */
ZVC_EXPORT int ZVCCFA_Laplacian_BGGR(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_Laplacian_BGGR_Flip(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_Laplacian_GRBG(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_Laplacian_GRBG_Flip(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_Laplacian_GBRG(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_Laplacian_GBRG_Flip(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);

/* Smooth hue (single-precision ratios). Element 3 of 32-bit pixels keeps the
 * caller's value, except that ZVCCFA_SmoothHue_BGGR_Flip first zeroes the
 * first nWidth x nHeight x 3 bytes. */
ZVC_EXPORT int ZVCCFA_SmoothHue_RGGB(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
/* A caller who wants opaque 32-bit pixels must set element 3 before the call. */
ZVC_EXPORT int ZVCCFA_SmoothHue_RGGB_Flip(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_SmoothHue_BGGR(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
/* The zeroing covers nWidth * nHeight * 3 bytes whatever nBitCount is: at 24 bits that is the
   whole buffer, at 32 bits the first three quarters. For a 4 x 2 image at 32 bits, pixels 0 to 5
   end with element 3 at 0, while pixels 6 and 7 keep the caller's value. */
ZVC_EXPORT int ZVCCFA_SmoothHue_BGGR_Flip(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
/* No zeroing happens here, so element 3 keeps the caller's value in every pixel. */
ZVC_EXPORT int ZVCCFA_SmoothHue_GRBG(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_SmoothHue_GRBG_Flip(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_SmoothHue_GBRG(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);
ZVC_EXPORT int ZVCCFA_SmoothHue_GBRG_Flip(uint8_t* pRaw, int nWidth, int nHeight, uint8_t* pOut, uint16_t nBitCount);

#ifdef ZVC_DECLARE_CPP_EXPORTS
/* The same conversion as ZVCCFA_Laplacian_RGGB, exported with C++ linkage so
 * that its symbol carries the parameter types. */
ZVC_EXPORT_CPP int ZVCCFA_Laplacian2_RGGB(unsigned char* pRaw, int nWidth, int nHeight, unsigned char* pOut,
                                          unsigned short nBitCount);
#endif

#endif /* ZVCCFA_H */
