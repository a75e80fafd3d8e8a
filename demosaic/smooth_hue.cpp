#include "demosaic/smooth_hue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "demosaic/border.h"
#include "demosaic/cpu_features.h"
#include "demosaic/frame.h"
#include "demosaic/kernels_avx2.h"
#include "demosaic/row_writer.h"

namespace zvc::demosaic {

namespace {

// Ratio rows hold one value per column pair: that of the pair's red/blue site.
constexpr int kRatiosPerStrip = kStripWidth / 2 + 2;

// A zero green gives an infinite ratio (or 0 / 0, not a number); the result
// conversion deals with both, so there is no test here.
float Ratio(int sample, int green) {
  if (green == 0) return sample == 0 ? std::nanf("") : HUGE_VALF;
  return static_cast<float>(sample) / static_cast<float>(green);
}

uint8_t ToByte(float f) {
  if (std::isnan(f)) return 0;
  if (f > 255.0f) return 255;
  return static_cast<uint8_t>(static_cast<int>(f));
}

// Greens of the interior sites of a row (4-neighbour mean at red/blue sites)
// and the ratios of its red/blue sites.
struct GreenRow {
  const uint8_t* u;
  const uint8_t* c;
  const uint8_t* d;
  uint8_t* g;  // indexed x - gx0
  float* q;    // indexed x / 2 - qx0
  int gx0;
  int qx0;

  void Green(int x) const { g[x - gx0] = c[x]; }
  void RedBlue(int x) const {
    const int green = (c[x + 1] + c[x - 1] + d[x] + u[x]) >> 2;
    g[x - gx0] = static_cast<uint8_t>(green);
    q[x / 2 - qx0] = Ratio(c[x], green);
  }
  int Pairs(int x, int n) const {
#if defined(ZVC_HAVE_AVX2_KERNELS)
    if (UseAvx2()) return avx2::SmoothHueGreenPairs(u + x, c + x, d + x, n, g + (x - gx0), q + (x / 2 - qx0));
#endif
    (void)x, (void)n;
    return 0;
  }
};

// The ratio pass over the interior sites of row y; qm, q0, qp are the ratio
// rows of y-1, y, y+1.
struct RatioRow {
  const uint8_t* c;
  const uint8_t* g;  // finished greens of row y, indexed x - gx0
  const float* qm;
  const float* q0;
  const float* qp;
  int gx0;
  int qx0;
  RowTarget<uint8_t> t;

  float R(const float* q, int x) const { return q[x / 2 - qx0]; }

  // Horizontal colour from the ratios left and right, vertical from above and below.
  void Green(int x) const {
    const float half = static_cast<float>(c[x]) * 0.5f;
    const float horizontal = (R(q0, x + 1) + R(q0, x - 1)) * half;
    const float vertical = (R(qm, x) + R(qp, x)) * half;
    t.Put(x, ToByte(horizontal), c[x], ToByte(vertical));
  }
  void RedBlue(int x) const {
    const int green = g[x - gx0];
    const float quarter = static_cast<float>(green) * 0.25f;
    const float sum = ((R(qm, x + 1) + R(qm, x - 1)) + R(qp, x - 1)) + R(qp, x + 1);
    t.Put(x, c[x], green, ToByte(sum * quarter));
  }
  int Pairs(int x, int n) const {
#if defined(ZVC_HAVE_AVX2_KERNELS)
    if (UseAvx2()) {
      return avx2::SmoothHueRatioPairs(c + x, g + (x - gx0), qm + ((x + 1) / 2 - qx0), q0 + (x / 2 - qx0),
                                       qp + ((x + 1) / 2 - qx0), n, t.A(x), t.O(x));
    }
#endif
    (void)x, (void)n;
    return 0;
  }
};

// Greens and ratios of row y over columns [gx0, gx1); border sites take the
// border rule's green.
void FillRow(const Frame<uint8_t>& f, int y, int gx0, int gx1, uint8_t* g, float* q) {
  const Pattern pattern = f.layout.pattern;
  const int qx0 = gx0 / 2;
  const uint8_t* row = f.Row(y);
  const auto border = [&](int x) {
    if (ColourAt(pattern, x, y) == kGreen) {
      g[x - gx0] = row[x];
    } else {
      const int green = row[x == 0 ? 1 : x - 1];
      g[x - gx0] = static_cast<uint8_t>(green);
      q[x / 2 - qx0] = Ratio(row[x], green);
    }
  };
  if (y == 0 || y == f.h - 1) {
    for (int x = gx0; x < gx1; ++x) border(x);
    return;
  }
  const int xa = std::max(gx0, 1);
  const int xb = std::min(gx1, f.w - 1);
  if (gx0 == 0) border(0);
  if (gx1 == f.w) border(f.w - 1);
  if (xa < xb) {
    const GreenRow k{f.Row(y - 1), row, f.Row(y + 1), g, q, gx0, qx0};
    WalkRow(k, RedBlueParity(pattern, y), xa, xb);
  }
}

}  // namespace

int SmoothHue(const uint8_t* raw, int w, int h, uint8_t* out, unsigned bitCount, Layout layout) {
  const int ps = PixelElements(bitCount);
  if (raw == nullptr || out == nullptr || ps == 0 || !SizeOk(w, h, 2, 2)) return kRejected;
  // At 24 bits the zero pre-fill is overwritten everywhere; at 32 bits it
  // leaves element 3 zero in the first three quarters of the buffer.
  if (SmoothHueZeroPrefill(layout) && ps == 4) std::memset(out, 0, static_cast<size_t>(w) * h * 3);
  const Frame<uint8_t> f{raw, w, h, out, ps, layout, Alpha::kKeep};
  const Pattern pattern = layout.pattern;

  uint8_t planes[3][kStripWidth];
  // The ratio pass needs the ratios of the rows above and below: a ring of
  // three rows of greens and ratios covering the strip and one column more
  // on either side.
  uint8_t greens[3][kStripWidth + 2];
  float ratios[3][kRatiosPerStrip];
  for (int x0 = 0; x0 < w; x0 += kStripWidth) {
    const int x1 = std::min(w, x0 + kStripWidth);
    const int gx0 = std::max(x0 - 1, 0);
    const int gx1 = std::min(x1 + 1, w);
    const Planes<uint8_t> p{{planes[0], planes[1], planes[2]}, x0, x1 - x0};
    int ringRow[3] = {-1, -1, -1};
    for (int y = 0; y < h; ++y) {
      if (y == 0 || y == h - 1) {
        BorderRow(f, y, true, p);
        WriteRow(f, y, p);
        continue;
      }
      for (int yy = y - 1; yy <= y + 1; ++yy) {
        if (ringRow[yy % 3] != yy) {
          FillRow(f, yy, gx0, gx1, greens[yy % 3], ratios[yy % 3]);
          ringRow[yy % 3] = yy;
        }
      }
      const uint8_t* gc = greens[y % 3];
      std::memcpy(p.ch[kGreen], gc + (x0 - gx0), static_cast<size_t>(p.n));
      if (x0 == 0) BorderPixel(f, 0, y, true, p);
      if (x1 == w) BorderPixel(f, w - 1, y, true, p);
      const int xa = std::max(x0, 1);
      const int xb = std::min(x1, w - 1);
      if (xa < xb) {
        const RatioRow k{f.Row(y), gc,      ratios[(y - 1) % 3],     ratios[y % 3], ratios[(y + 1) % 3],
                         gx0,      gx0 / 2, TargetFor(p, pattern, y)};
        WalkRow(k, RedBlueParity(pattern, y), xa, xb);
      }
      WriteRow(f, y, p);
    }
  }
  return kSuccess;
}

}  // namespace zvc::demosaic
