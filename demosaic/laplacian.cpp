#include "demosaic/laplacian.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "demosaic/border.h"
#include "demosaic/cpu_features.h"
#include "demosaic/frame.h"
#include "demosaic/kernels_avx2.h"
#include "demosaic/row_writer.h"

namespace zvc::demosaic {

namespace {

// Division rounds toward zero here, as C++'s / does; >> keeps the floor of
// sums that are never negative.
int Clamp255(int v) { return std::clamp(v, 0, 255); }

// Green pass at the interior sites, into a row of greens indexed x - gx0.
struct GreenRow {
  const uint8_t* const* r;  // mosaic rows y-2 .. y+2
  uint8_t* g;
  int gx0;

  void Green(int x) const { g[x - gx0] = r[2][x]; }
  void RedBlue(int x) const {
    const uint8_t* c = r[2];
    const int m = c[x];
    const int l = c[x - 1], rt = c[x + 1], up = r[1][x], dn = r[3][x];
    const int o = 2 * m - c[x + 2] - c[x - 2];
    const int t = 2 * m - r[0][x] - r[4][x];
    const int u = std::abs(rt - l) + std::abs(o);
    const int v = std::abs(up - dn) + std::abs(t);
    int green;
    if (u < v) {
      green = ((l + rt) >> 1) + o / 4;
    } else if (v < u) {
      green = ((up + dn) >> 1) + t / 4;
    } else {
      green = ((l + rt + up + dn) >> 2) + (o + t) / 8;
    }
    g[x - gx0] = static_cast<uint8_t>(Clamp255(green));
  }
  int Pairs(int x, int n) const {
#if defined(ZVC_HAVE_AVX2_KERNELS)
    if (UseAvx2()) {
      const uint8_t* rows[5] = {r[0] + x, r[1] + x, r[2] + x, r[3] + x, r[4] + x};
      return avx2::LaplacianGreenPairs(rows, n, g + (x - gx0));
    }
#endif
    (void)x, (void)n;
    return 0;
  }
};

// Red and blue pass at the interior sites, from the finished greens gu, gc,
// gd of rows y-1 .. y+1 (indexed x - gx0).
struct RedBlueRow {
  const uint8_t* u;
  const uint8_t* c;
  const uint8_t* d;
  const uint8_t* gu;
  const uint8_t* gc;
  const uint8_t* gd;
  int gx0;
  RowTarget<uint8_t> t;

  void Green(int x) const { t.Put(x, (c[x - 1] + c[x + 1]) >> 1, c[x], (u[x] + d[x]) >> 1); }
  void RedBlue(int x) const {
    const int i = x - gx0;
    const int g = gc[i];
    // Each diagonal pair of samples is corrected by the green along it.
    const int e = 2 * g - gu[i - 1] - gd[i + 1];
    const int f = 2 * g - gu[i + 1] - gd[i - 1];
    const int nw = u[x - 1], se = d[x + 1], ne = u[x + 1], sw = d[x - 1];
    const int a = std::abs(nw - se) + std::abs(e);
    const int b = std::abs(ne - sw) + std::abs(f);
    int other;
    if (a < b) {
      other = (nw + se + e) / 2;
    } else if (b < a) {
      other = (ne + sw + f) / 2;
    } else {
      other = (nw + se + ne + sw + e + f) / 4;
    }
    t.Put(x, c[x], g, Clamp255(other));
  }
  int Pairs(int x, int n) const {
#if defined(ZVC_HAVE_AVX2_KERNELS)
    if (UseAvx2()) {
      const int i = x - gx0;
      return avx2::LaplacianRedBluePairs(u + x, c + x, d + x, gu + i, gc + i, gd + i, n, t.A(x), t.O(x));
    }
#endif
    (void)x, (void)n;
    return 0;
  }
};

// The two-pixel border: the one-pixel border rule without the BGGR
// exception, with three phases taking one value from the right in column
// w - 2 of the interior rows.
class Border {
 public:
  explicit Border(const Frame<uint8_t>& f) : f_(f) {}

  // Green of a ring site (the value its pixel gets).
  int Green(int x, int y) const {
    const uint8_t* row = f_.Row(y);
    if (ColourAt(f_.layout.pattern, x, y) == kGreen) return row[x];
    if (RightGreen(x, y)) return row[x + 1];
    return row[x == 0 ? 1 : x - 1];
  }

  void Pixel(int x, int y, const Planes<uint8_t>& p) const {
    BorderPixel(f_, x, y, false, p);
    const int i = x - p.x0;
    if (RightGreen(x, y)) {
      p.ch[kGreen][i] = f_.Row(y)[x + 1];
    } else if (RightBelowOpposite(x, y)) {
      p.ch[Opposite(ColourAt(f_.layout.pattern, x, y))][i] = f_.Row(y + 1)[x + 1];
    }
  }

 private:
  bool InnerRowOfLastButOneColumn(int x, int y) const { return x == f_.w - 2 && y >= 2 && y <= f_.h - 3; }
  bool RightGreen(int x, int y) const {
    return InnerRowOfLastButOneColumn(x, y) && f_.layout.pattern == Pattern::RGGB &&
           ColourAt(Pattern::RGGB, x, y) == kRed;
  }
  bool RightBelowOpposite(int x, int y) const {
    if (!InnerRowOfLastButOneColumn(x, y)) return false;
    const Channel own = ColourAt(f_.layout.pattern, x, y);
    return (f_.layout.pattern == Pattern::GRBG && own == kBlue) || (f_.layout.pattern == Pattern::GBRG && own == kRed);
  }

  const Frame<uint8_t>& f_;
};

// Finished greens of row y over columns [gx0, gx1).
void FillGreens(const Frame<uint8_t>& f, const Border& border, int y, int gx0, int gx1, uint8_t* g) {
  if (y < 2 || y >= f.h - 2) {
    for (int x = gx0; x < gx1; ++x) g[x - gx0] = static_cast<uint8_t>(border.Green(x, y));
    return;
  }
  const int xa = std::max(gx0, 2);
  const int xb = std::min(gx1, f.w - 2);
  for (int x = gx0; x < std::min(xa, gx1); ++x) g[x - gx0] = static_cast<uint8_t>(border.Green(x, y));
  for (int x = std::max(xb, gx0); x < gx1; ++x) g[x - gx0] = static_cast<uint8_t>(border.Green(x, y));
  if (xa < xb) {
    const uint8_t* rows[5] = {f.Row(y - 2), f.Row(y - 1), f.Row(y), f.Row(y + 1), f.Row(y + 2)};
    WalkRow(GreenRow{rows, g, gx0}, RedBlueParity(f.layout.pattern, y), xa, xb);
  }
}

}  // namespace

int Laplacian(const uint8_t* raw, int w, int h, uint8_t* out, unsigned bitCount, Layout layout) {
  const int ps = PixelElements(bitCount);
  if (raw == nullptr || out == nullptr || ps == 0 || !SizeOk(w, h, 4, 4)) return kRejected;
  const Frame<uint8_t> f{raw, w, h, out, ps, layout, Alpha::kOpaque};
  const Border border(f);
  const Pattern pattern = layout.pattern;

  uint8_t planes[3][kStripWidth];
  // The red/blue pass needs the finished greens of the rows above and below:
  // a ring of three green rows, each covering the strip and one column more
  // on either side.
  uint8_t greens[3][kStripWidth + 2];
  for (int x0 = 0; x0 < w; x0 += kStripWidth) {
    const int x1 = std::min(w, x0 + kStripWidth);
    const int gx0 = std::max(x0 - 1, 0);
    const int gx1 = std::min(x1 + 1, w);
    const Planes<uint8_t> p{{planes[0], planes[1], planes[2]}, x0, x1 - x0};
    int ringRow[3] = {-1, -1, -1};
    for (int y = 0; y < h; ++y) {
      if (y < 2 || y >= h - 2) {
        BorderRow(f, y, false, p);
        WriteRow(f, y, p);
        continue;
      }
      for (int yy = y - 1; yy <= y + 1; ++yy) {
        if (ringRow[yy % 3] != yy) {
          FillGreens(f, border, yy, gx0, gx1, greens[yy % 3]);
          ringRow[yy % 3] = yy;
        }
      }
      const uint8_t* gu = greens[(y - 1) % 3];
      const uint8_t* gc = greens[y % 3];
      const uint8_t* gd = greens[(y + 1) % 3];
      std::memcpy(p.ch[kGreen], gc + (x0 - gx0), static_cast<size_t>(p.n));
      for (int x : {0, 1, w - 2, w - 1}) {
        if (x >= x0 && x < x1) border.Pixel(x, y, p);
      }
      const int xa = std::max(x0, 2);
      const int xb = std::min(x1, w - 2);
      if (xa < xb) {
        const RedBlueRow k{f.Row(y - 1), f.Row(y), f.Row(y + 1), gu, gc, gd, gx0, TargetFor(p, pattern, y)};
        WalkRow(k, RedBlueParity(pattern, y), xa, xb);
      }
      WriteRow(f, y, p);
    }
  }
  return kSuccess;
}

}  // namespace zvc::demosaic
