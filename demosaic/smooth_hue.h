// Smooth-hue demosaicing: green first, then red and blue as the site's green
// times the mean of the neighbouring colour-to-green ratios (single precision).
#pragma once

#include <cstdint>

#include "demosaic/cfa_layout.h"

namespace zvc::demosaic {

// Only the BGGR _Flip member has a pre-fill: 0x00 over w * h * 3 bytes,
// whatever the bit count (at 32 bits, element 3 of the first three quarters
// of the pixels becomes 0).
constexpr bool SmoothHueZeroPrefill(const Layout& l) { return l.pattern == Pattern::BGGR && l.flip; }

// B, G, R members; element 3 of a 32-bit pixel is left alone. A result that
// is not a number (0 / 0 ratios, or an infinite ratio times a green of 0)
// becomes 0 in every member, so that a black scene stays black.
int SmoothHue(const uint8_t* raw, int w, int h, uint8_t* out, unsigned bitCount, Layout layout);

}  // namespace zvc::demosaic
