/*
 * Edge-sensing demosaicing reuses the bilinear row kernel's row pointers, target and green-site
 * rule, and replaces only the red/blue-site rule and the AVX2 hand-off. The form decides how the
 * opposite colour at red/blue sites is found. Rows run through RunOnePass as in bilinear.
 */
#include "demosaic/edge_sensing.h"

#include <cstdlib>

#include "demosaic/bilinear.h"
#include "demosaic/cpu_features.h"
#include "demosaic/frame.h"
#include "demosaic/kernels_avx2.h"
#include "demosaic/one_pass.h"

namespace zvc::demosaic {

namespace {

// Mean of the pair that differs less; of all four on a tie.
int FlatterMean(int a1, int a2, int b1, int b2) {
  // For left 10, right 30, up 20 and down 22: da is 20 and db is 2, so the result is (20 + 22) >>
  // 1 = 21.
  const int da = std::abs(a1 - a2);
  const int db = std::abs(b1 - b2);
  if (da < db) return (a1 + a2) >> 1;
  if (db < da) return (b1 + b2) >> 1;
  return (a1 + a2 + b1 + b2) >> 2;
}

struct EdgeSensingRow : BilinearRow {
  EdgeSensingForm form;

  void RedBlue(int x) const {
    const int g = FlatterMean(c[x - 1], c[x + 1], u[x], d[x]);
    // The choice form pairs the diagonals as up-left with down-right and up-right with down-left.
    const int o = form == EdgeSensingForm::kDiagonalChoice ? FlatterMean(u[x - 1], d[x + 1], u[x + 1], d[x - 1])
                                                           : (u[x - 1] + u[x + 1] + d[x - 1] + d[x + 1]) >> 2;
    t.Put(x, c[x], g, o);
  }
  int Pairs(int x, int n) const {
#if defined(ZVC_HAVE_AVX2_KERNELS)
    if (UseAvx2()) {
      // The form is passed as a bool, and the AVX2 side picks its template instance from it.
      return avx2::EdgeSensingPairs(form == EdgeSensingForm::kDiagonalChoice, u + x, c + x, d + x, n, t.A(x), t.G(x),
                                    t.O(x));
    }
#endif
    (void)x, (void)n;
    return 0;
  }
};

}  // namespace

int EdgeSensing(const uint8_t* raw, int w, int h, uint8_t* out, unsigned bitCount, Layout layout,
                EdgeSensingForm form) {
  const int ps = PixelElements(bitCount);
  if (raw == nullptr || out == nullptr || ps == 0 || !SizeOk(w, h, 2, 2)) return kRejected;
  const Frame<uint8_t> f{raw, w, h, out, ps, layout, Alpha::kKeep};
  const Pattern pattern = layout.pattern;
  RunOnePass(f, [&](int y, int xa, int xb, const Planes<uint8_t>& p) {
    const EdgeSensingRow k{{f.Row(y - 1), f.Row(y), f.Row(y + 1), TargetFor(p, pattern, y)}, form};
    WalkRow(k, RedBlueParity(pattern, y), xa, xb);
  });
  return kSuccess;
}

}  // namespace zvc::demosaic
