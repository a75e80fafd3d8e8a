#include "demosaic/border.h"

#include "demosaic/nearest.h"

namespace zvc::demosaic {

template <class T>
void BorderPixel(const Frame<T>& f, int x, int y, bool withBggrException, const Planes<T>& p) {
  const Pattern pattern = f.layout.pattern;
  const int hx = x == 0 ? 1 : x - 1;
  const int vy = y == f.h - 1 ? f.h - 2 : y + 1;
  const T* row = f.Row(y);
  const T* vrow = f.Row(vy);
  const Channel own = ColourAt(pattern, x, y);
  const int i = x - p.x0;
  p.ch[own][i] = row[x];
  if (own == kGreen) {
    const Channel h = ColourAt(pattern, hx, y);
    p.ch[h][i] = row[hx];
    p.ch[Opposite(h)][i] = vrow[x];
  } else {
    p.ch[kGreen][i] = row[hx];
    const bool exception = withBggrException && pattern == Pattern::BGGR && y == 0 && own == kBlue;
    p.ch[Opposite(own)][i] = exception ? vrow[x + 1] : vrow[hx];
  }
}

// Away from column 0 the border rule is the left-below rule with the
// vertical neighbour's row as the row below, so it runs as that kernel.
template <class T>
void BorderRow(const Frame<T>& f, int y, bool withBggrException, const Planes<T>& p) {
  const int x1 = p.x0 + p.n;
  const int vy = y == f.h - 1 ? f.h - 2 : y + 1;
  if (p.x0 == 0) BorderPixel(f, 0, y, withBggrException, p);
  const int xa = p.x0 == 0 ? 1 : p.x0;
  const NearestRow<T, NearestRule::kLeftBelow> k{f.Row(y), f.Row(vy), TargetFor(p, f.layout.pattern, y)};
  WalkRow(k, RedBlueParity(f.layout.pattern, y), xa, x1);
  if (withBggrException && f.layout.pattern == Pattern::BGGR && y == 0) {
    // BGGR row 0 holds blue at even columns; their red comes from below right.
    const T* below = f.Row(1);
    T* red = p.ch[kRed];
    for (int x = (xa + 1) & ~1; x < x1; x += 2) red[x - p.x0] = below[x + 1];
  }
}

template void BorderPixel(const Frame<uint8_t>&, int, int, bool, const Planes<uint8_t>&);
template void BorderPixel(const Frame<uint16_t>&, int, int, bool, const Planes<uint16_t>&);
template void BorderRow(const Frame<uint8_t>&, int, bool, const Planes<uint8_t>&);
template void BorderRow(const Frame<uint16_t>&, int, bool, const Planes<uint16_t>&);

}  // namespace zvc::demosaic
