// Vector forms of the row kernels, compiled with AVX2 in the *_avx2.cpp files
// and called only after cpu_features.h said the processor has it.
//
// This header declares functions only: the AVX2 files must not share inline
// code with the rest of the library, or the linker could hand the AVX2 copy
// of it to code that runs on any processor.
//
// Row kernels work on pairs of sites (a red/blue site, the green site right of
// it). Row pointers point at the first red/blue site; plane pointers at its
// slot. Each returns the number of pairs done (whole blocks, possibly 0); the
// caller finishes the rest with the scalar form. No kernel reads outside the
// columns from the first site's left neighbour (two to the left for the
// Laplacian green pass) to the last site's right neighbour (two to the right).
#pragma once

#include <cstdint>

#include "demosaic/nearest_rule.h"

namespace zvc::demosaic::avx2 {

int NearestPairs(NearestRule rule, const uint8_t* c, const uint8_t* d, int pairs, uint8_t* a, uint8_t* g, uint8_t* o);
// 16-bit samples know only the left-below rule (0 pairs done for the others).
int NearestPairs(NearestRule rule, const uint16_t* c, const uint16_t* d, int pairs, uint16_t* a, uint16_t* g,
                 uint16_t* o);

int BilinearPairs(const uint8_t* u, const uint8_t* c, const uint8_t* d, int pairs, uint8_t* a, uint8_t* g, uint8_t* o);

// diagonalChoice: pick the flatter diagonal for the opposite colour (second form).
int EdgeSensingPairs(bool diagonalChoice, const uint8_t* u, const uint8_t* c, const uint8_t* d, int pairs, uint8_t* a,
                     uint8_t* g, uint8_t* o);

// Green of every site of the pairs; rows[0..4] are mosaic rows y-2 .. y+2.
int LaplacianGreenPairs(const uint8_t* const rows[5], int pairs, uint8_t* g);

// Own and opposite colours; gu, gc, gd are the finished greens of rows y-1 .. y+1.
int LaplacianRedBluePairs(const uint8_t* u, const uint8_t* c, const uint8_t* d, const uint8_t* gu, const uint8_t* gc,
                          const uint8_t* gd, int pairs, uint8_t* a, uint8_t* o);

// Green of every site of the pairs of an interior row, and the ratio
// sample / green of each red/blue site into q[0 .. pairs).
int SmoothHueGreenPairs(const uint8_t* u, const uint8_t* c, const uint8_t* d, int pairs, uint8_t* g, float* q);

// Own and opposite colours from the ratios. qm, q0, qp are ratio rows of
// y-1, y, y+1, each pointing at the ratio that belongs to the first pair:
// qm[j], qp[j] sit right of site j (x+1), qm[j-1], qp[j-1] left of it (x-1),
// q0[j] at the site, q0[j+1] at the next red/blue site. A result that is not
// a number becomes 0.
int SmoothHueRatioPairs(const uint8_t* c, const uint8_t* g, const float* qm, const float* q0, const float* qp,
                        int pairs, uint8_t* a, uint8_t* o);

// The mean of the window right and below of x, for x in [0, done), into g[x]
// or, when reversed, into g[n - 1 - x].
int GreyRow(const uint8_t* r0, const uint8_t* r1, int n, bool reversed, uint8_t* g);

// Interleaves three planes into 3- or 4-element pixels; returns pixels done.
// With 4 elements, element 3 is set to 0xFF, or left as it was when keepAlpha.
int Interleave3(const uint8_t* e0, const uint8_t* e1, const uint8_t* e2, int n, uint8_t* dst);
int Interleave4(const uint8_t* e0, const uint8_t* e1, const uint8_t* e2, int n, bool keepAlpha, uint8_t* dst);
int Interleave3(const uint16_t* e0, const uint16_t* e1, const uint16_t* e2, int n, uint16_t* dst);
int Interleave4(const uint16_t* e0, const uint16_t* e1, const uint16_t* e2, int n, bool keepAlpha, uint16_t* dst);

// Reverses the first `done` elements of src[0, n) into dst, so that
// dst[n - 1 - i] = src[i] for i < done; returns done.
int Reverse(const uint8_t* src, int n, uint8_t* dst);
int Reverse(const uint16_t* src, int n, uint16_t* dst);

}  // namespace zvc::demosaic::avx2
