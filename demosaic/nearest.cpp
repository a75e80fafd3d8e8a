/*
 * Nearest-neighbour entry points for 8-bit and 16-bit mosaics. Each one checks its arguments and
 * builds a frame that sets element 3 opaque. It then hands the frame to RunOnePass, whose interior
 * step walks each row with a NearestRow kernel. The rule is a template parameter, so the kernel's
 * per-site choice is fixed at compile time, and the switch in Convert picks which instantiation
 * runs.
 */
#include "demosaic/nearest.h"

#include "demosaic/one_pass.h"

namespace zvc::demosaic {

namespace {

template <class T, NearestRule R>
void Run(const Frame<T>& f) {
  const Pattern pattern = f.layout.pattern;
  // The interior step covers columns [xa, xb) of rows 1 to h - 2 only, so row y + 1 always exists
  // as the row below.
  RunOnePass(f, [&](int y, int xa, int xb, const Planes<T>& p) {
    const NearestRow<T, R> k{f.Row(y), f.Row(y + 1), TargetFor(p, pattern, y)};
    WalkRow(k, RedBlueParity(pattern, y), xa, xb);
  });
}

template <class T>
int Convert(const T* raw, int w, int h, T* out, unsigned bitCount, Layout layout, NearestRule rule) {
  const int ps = PixelElements(bitCount);
  // The call is rejected before anything is written when a pointer is null, when the bit count
  // gives no pixel size, or when SizeOk refuses the size with its 2 x 2 arguments.
  if (raw == nullptr || out == nullptr || ps == 0 || !SizeOk(w, h, 2, 2)) return kRejected;
  const Frame<T> f{raw, w, h, out, ps, layout, Alpha::kOpaque};
  switch (rule) {
    case NearestRule::kRightBelowAveraged: Run<T, NearestRule::kRightBelowAveraged>(f); break;
    case NearestRule::kRightBelow: Run<T, NearestRule::kRightBelow>(f); break;
    case NearestRule::kLeftBelow: Run<T, NearestRule::kLeftBelow>(f); break;
  }
  return kSuccess;
}

}  // namespace

int NearestNeighbor8(const uint8_t* raw, int w, int h, uint8_t* out, unsigned bitCount, Layout layout) {
  return Convert(raw, w, h, out, bitCount, layout, NearestRuleFor(layout));
}

int NearestNeighbor16(const uint16_t* raw, int w, int h, uint16_t* out, unsigned bitCount, Layout layout) {
  // The 16-bit entry always uses left-below, whatever the layout; the 16-bit AVX2 pairs kernel
  // returns 0 for any other rule.
  return Convert(raw, w, h, out, bitCount, layout, NearestRule::kLeftBelow);
}

}  // namespace zvc::demosaic
