// The frame of the algorithms that make one pass over the interior.
#pragma once

#include <algorithm>

#include "demosaic/border.h"
#include "demosaic/frame.h"
#include "demosaic/row_writer.h"

namespace zvc::demosaic {

// The frame of the one-pass algorithms: per row and strip of columns, the
// border rule (with the BGGR exception) on the first and last row and column, `interior(y, xa, xb,
// planes)` for the interior columns [xa, xb), then the writer.
template <class T, class Interior>
void RunOnePass(const Frame<T>& f, const Interior& interior) {
  T buffer[3][kStripWidth];
  for (int x0 = 0; x0 < f.w; x0 += kStripWidth) {
    const int x1 = std::min(f.w, x0 + kStripWidth);
    const Planes<T> p{{buffer[0], buffer[1], buffer[2]}, x0, x1 - x0};
    for (int y = 0; y < f.h; ++y) {
      if (y == 0 || y == f.h - 1) {
        BorderRow(f, y, true, p);
      } else {
        if (x0 == 0) BorderPixel(f, 0, y, true, p);
        if (x1 == f.w) BorderPixel(f, f.w - 1, y, true, p);
        const int xa = std::max(x0, 1);
        const int xb = std::min(x1, f.w - 1);
        if (xa < xb) interior(y, xa, xb, p);
      }
      WriteRow(f, y, p);
    }
  }
}

}  // namespace zvc::demosaic
