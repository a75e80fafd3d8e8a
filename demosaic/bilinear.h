// Bilinear demosaicing: each missing colour is the floor of the mean of the
// nearest samples of that colour.
#pragma once

#include <cstdint>

#include "demosaic/cfa_layout.h"
#include "demosaic/cpu_features.h"
#include "demosaic/frame.h"
#include "demosaic/kernels_avx2.h"

namespace zvc::demosaic {

struct BilinearRow {
  const uint8_t* u;  // row above
  const uint8_t* c;
  const uint8_t* d;  // row below
  RowTarget<uint8_t> t;

  void RedBlue(int x) const {
    t.Put(x, c[x], (c[x - 1] + c[x + 1] + u[x] + d[x]) >> 2, (u[x - 1] + u[x + 1] + d[x - 1] + d[x + 1]) >> 2);
  }
  // Also the green sites of edge sensing.
  void Green(int x) const { t.Put(x, (c[x - 1] + c[x + 1]) >> 1, c[x], (u[x] + d[x]) >> 1); }
  int Pairs(int x, int n) const {
#if defined(ZVC_HAVE_AVX2_KERNELS)
    if (UseAvx2()) return avx2::BilinearPairs(u + x, c + x, d + x, n, t.A(x), t.G(x), t.O(x));
#endif
    (void)x, (void)n;
    return 0;
  }
};

// B, G, R members. Those without _Flip pre-fill 0xFF, the _Flip ones leave
// element 3 of a 32-bit pixel alone.
int Bilinear(const uint8_t* raw, int w, int h, uint8_t* out, unsigned bitCount, Layout layout);

}  // namespace zvc::demosaic
