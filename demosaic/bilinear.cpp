/*
 * Checks the inputs, then lets RunOnePass hand out row spans; for each, a BilinearRow over rows y
 * - 1, y and y + 1 fills that row's target planes, walked from the row's red/blue column parity.
 */
#include "demosaic/bilinear.h"

#include "demosaic/one_pass.h"

namespace zvc::demosaic {

int Bilinear(const uint8_t* raw, int w, int h, uint8_t* out, unsigned bitCount, Layout layout) {
  const int ps = PixelElements(bitCount);
  if (raw == nullptr || out == nullptr || ps == 0 || !SizeOk(w, h, 2, 2)) return kRejected;
  const Frame<uint8_t> f{raw, w, h, out, ps, layout, layout.flip ? Alpha::kKeep : Alpha::kOpaque};
  const Pattern pattern = layout.pattern;
  RunOnePass(f, [&](int y, int xa, int xb, const Planes<uint8_t>& p) {
    const BilinearRow k{f.Row(y - 1), f.Row(y), f.Row(y + 1), TargetFor(p, pattern, y)};
    WalkRow(k, RedBlueParity(pattern, y), xa, xb);
  });
  return kSuccess;
}

}  // namespace zvc::demosaic
