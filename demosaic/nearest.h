// Nearest-neighbour demosaicing: the three interior rules as one row kernel,
// which also serves the border rows of every algorithm.
#pragma once

#include <cstdint>

#include "demosaic/cfa_layout.h"
#include "demosaic/cpu_features.h"
#include "demosaic/frame.h"
#include "demosaic/kernels_avx2.h"
#include "demosaic/nearest_rule.h"

namespace zvc::demosaic {

// Interior rule of each 8-bit colour member. Some plain and _Flip members
// keep a rule of their own; every RGB-order and every mirrored member, and
// every 16-bit member, uses left-below.
constexpr NearestRule NearestRuleFor(const Layout& l) {
  if (l.rgb || l.mirror) return NearestRule::kLeftBelow;
  switch (l.pattern) {
    case Pattern::RGGB:
    case Pattern::GRBG: return NearestRule::kRightBelowAveraged;
    case Pattern::BGGR: return l.flip ? NearestRule::kRightBelowAveraged : NearestRule::kLeftBelow;
    case Pattern::GBRG: return NearestRule::kRightBelow;
  }
  return NearestRule::kLeftBelow;
}

// One row by a nearest-neighbour rule. d is the row below (the row above for
// the last row, where the border rule looks up).
template <class T, NearestRule R>
struct NearestRow {
  const T* c;
  const T* d;
  RowTarget<T> t;

  void RedBlue(int x) const {
    if constexpr (R == NearestRule::kRightBelowAveraged) {
      t.Put(x, c[x], (c[x + 1] + d[x]) >> 1, d[x + 1]);
    } else if constexpr (R == NearestRule::kRightBelow) {
      t.Put(x, c[x], c[x + 1], d[x + 1]);
    } else {
      t.Put(x, c[x], c[x - 1], d[x - 1]);
    }
  }
  void Green(int x) const {
    if constexpr (R == NearestRule::kRightBelowAveraged) {
      t.Put(x, c[x + 1], (c[x] + d[x + 1]) >> 1, d[x]);
    } else if constexpr (R == NearestRule::kRightBelow) {
      t.Put(x, c[x + 1], c[x], d[x]);
    } else {
      t.Put(x, c[x - 1], c[x], d[x]);
    }
  }
  int Pairs(int x, int n) const {
#if defined(ZVC_HAVE_AVX2_KERNELS)
    if (UseAvx2()) return avx2::NearestPairs(R, c + x, d + x, n, t.A(x), t.G(x), t.O(x));
#endif
    (void)x;
    (void)n;
    return 0;
  }
};

// Colour members: 0xFF pre-fill, border rule with the BGGR exception.
int NearestNeighbor8(const uint8_t* raw, int w, int h, uint8_t* out, unsigned bitCount, Layout layout);
int NearestNeighbor16(const uint16_t* raw, int w, int h, uint16_t* out, unsigned bitCount, Layout layout);

}  // namespace zvc::demosaic
