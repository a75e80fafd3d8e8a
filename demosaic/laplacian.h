// Laplacian-corrected demosaicing: edge-directed interpolation plus a
// second-order correction, from the samples two sites away for green and from
// the interpolated greens for red and blue. Its border is two pixels wide.
#pragma once

#include <cstdint>

#include "demosaic/cfa_layout.h"

namespace zvc::demosaic {

// B, G, R members; 0xFF pre-fill; sizes of at least 4 x 4.
int Laplacian(const uint8_t* raw, int w, int h, uint8_t* out, unsigned bitCount, Layout layout);

}  // namespace zvc::demosaic
