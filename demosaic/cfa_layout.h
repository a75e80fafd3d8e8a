// The axes every demosaicing member is a combination of: Bayer phase, row and
// column direction, element order. Also the colour of a mosaic site.
#pragma once

#include <cstdint>

namespace zvc::demosaic {

// Named by the colours of the top-left 2 x 2 block in reading order.
enum class Pattern : uint8_t { RGGB, BGGR, GRBG, GBRG };

// Channel index of the planar rows the algorithms fill; the writer turns them
// into the member's element order.
enum Channel : int { kRed = 0, kGreen = 1, kBlue = 2 };

constexpr Channel Opposite(Channel c) { return c == kRed ? kBlue : kRed; }

// Colour of site (x, y): the pattern letter at 2 * (y mod 2) + (x mod 2).
constexpr Channel ColourAt(Pattern p, int x, int y) {
  constexpr Channel kTable[4][4] = {
      {kRed, kGreen, kGreen, kBlue},  // RGGB
      {kBlue, kGreen, kGreen, kRed},  // BGGR
      {kGreen, kRed, kBlue, kGreen},  // GRBG
      {kGreen, kBlue, kRed, kGreen},  // GBRG
  };
  return kTable[static_cast<int>(p)][2 * (y & 1) + (x & 1)];
}

// Column parity of the red/blue sites of row y; the other parity is green.
constexpr int RedBlueParity(Pattern p, int y) { return ColourAt(p, 0, y) == kGreen ? 1 : 0; }

// Colour of the red/blue sites of row y (the colour of its horizontal pairs).
constexpr Channel RowColour(Pattern p, int y) { return ColourAt(p, RedBlueParity(p, y), y); }

enum class Direction : uint8_t { kPlain, kFlip, kMirror, kFlipMirror };

// Where a member writes the result for a site, and in which element order.
struct Layout {
  Pattern pattern = Pattern::RGGB;
  bool flip = false;    // mosaic row y goes to output row h - 1 - y
  bool mirror = false;  // mosaic column x goes to output column w - 1 - x
  bool rgb = false;     // elements R, G, B instead of B, G, R
};

constexpr Layout MakeLayout(Pattern p, Direction d, bool rgb) {
  return Layout{p, d == Direction::kFlip || d == Direction::kFlipMirror,
                d == Direction::kMirror || d == Direction::kFlipMirror, rgb};
}

}  // namespace zvc::demosaic
