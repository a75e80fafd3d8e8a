// The data every colour member works on: the caller's buffers, the argument
// checks, and the planar row the algorithms fill.
//
// Every algorithm fills, for one mosaic row and a run of columns, three planar
// rows (R, G, B); only the row writer knows flip, mirror, element order, pixel
// size and element 3. So each algorithm exists once, whatever the member.
#pragma once

#include <cstddef>
#include <cstdint>

#include "demosaic/cfa_layout.h"

namespace zvc::demosaic {

inline constexpr int kSuccess = 0;
inline constexpr int kRejected = -1;

// Widest run of columns handled at once; bounds what lives on the stack.
inline constexpr int kStripWidth = 2048;

// What element 3 of a 32-bit pixel ends up holding. kOpaque stands for the
// 0xFF pre-fill: at 24 bits every pre-filled byte is overwritten anyway, at
// 32 bits only element 3 survives it, so writing all-ones there is the same.
enum class Alpha : uint8_t { kKeep, kOpaque };

// Elements per output pixel for a bit count: 3, 4, or 0 when unsupported.
constexpr int PixelElements(unsigned bitCount) { return bitCount == 24 ? 3 : bitCount == 32 ? 4 : 0; }

// Even sizes of at least the given minimum.
constexpr bool SizeOk(int w, int h, int minW, int minH) { return w >= minW && h >= minH && w % 2 == 0 && h % 2 == 0; }

template <class T>
struct Frame {
  const T* raw;
  int w;
  int h;
  T* out;
  int ps;  // elements per output pixel
  Layout layout;
  Alpha alpha;

  const T* Row(int y) const { return raw + static_cast<size_t>(y) * w; }
  T* OutRow(int y) const {
    const int oy = layout.flip ? h - 1 - y : y;
    return out + static_cast<size_t>(oy) * w * ps;
  }
};

// One row of results by channel for columns [x0, x0 + n).
template <class T>
struct Planes {
  T* ch[3];
  int x0;
  int n;
};

// The same row seen from its red/blue sites: `a` is their own colour (and
// the horizontal colour of the green sites), `o` the opposite one.
template <class T>
struct RowTarget {
  T* a;
  T* g;
  T* o;
  int x0;

  void Put(int x, int av, int gv, int ov) const {
    a[x - x0] = static_cast<T>(av);
    g[x - x0] = static_cast<T>(gv);
    o[x - x0] = static_cast<T>(ov);
  }
  // Plane pointers at column x, for the vector kernels.
  T* A(int x) const { return a + (x - x0); }
  T* G(int x) const { return g + (x - x0); }
  T* O(int x) const { return o + (x - x0); }
};

template <class T>
RowTarget<T> TargetFor(const Planes<T>& p, Pattern pattern, int y) {
  const Channel c = RowColour(pattern, y);
  return RowTarget<T>{p.ch[c], p.ch[kGreen], p.ch[Opposite(c)], p.x0};
}

// Fills columns [xa, xb) of a row whose red/blue sites have column parity
// rbParity: the kernel's vector form takes whole blocks of (red/blue, green)
// pairs, its scalar site functions take the rest.
template <class Kernel>
void WalkRow(const Kernel& k, int rbParity, int xa, int xb) {
  int x = xa;
  if (x < xb && (x & 1) != rbParity) k.Green(x++);
  if (xb - x >= 2) x += 2 * k.Pairs(x, (xb - x) / 2);
  for (; x < xb; ++x) {
    if ((x & 1) == rbParity) {
      k.RedBlue(x);
    } else {
      k.Green(x);
    }
  }
}

}  // namespace zvc::demosaic
