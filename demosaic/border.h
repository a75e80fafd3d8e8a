// The one-pixel border rule shared by nearest neighbour, bilinear, edge
// sensing and smooth hue (and, without the BGGR exception, by the
// Laplacian's two-pixel border).
#pragma once

#include "demosaic/frame.h"

namespace zvc::demosaic {

// The one-pixel border rule at one site: horizontal neighbour on the left
// (right in column 0), vertical neighbour below (above in the last row).
// withBggrException: in the BGGR pattern, R at the blue sites of row 0 comes
// from (x + 1, 1), below right (every algorithm but the Laplacian).
template <class T>
void BorderPixel(const Frame<T>& f, int x, int y, bool withBggrException, const Planes<T>& p);

// The border rule along all of row y within the planes' columns (used for the
// first and last rows, and for the Laplacian's two-row border).
template <class T>
void BorderRow(const Frame<T>& f, int y, bool withBggrException, const Planes<T>& p);

}  // namespace zvc::demosaic
