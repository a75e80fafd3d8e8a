// The measuring regions of the software auto exposure, focus measure and
// automatic white balance: kept as the application set them and clamped to
// the frame before each use; and the overlay that marks a region on the
// preview's display buffer.
#pragma once

#include <cstdint>

namespace zvc {

// A region clamped to a frame: rows counted from the start of the buffer.
struct RealRegion {
  int x = 0, y = 0, w = 0, h = 0;
};

// Minimum sizes of the regions in each direction.
constexpr int kAERegionMin = 3, kAFRegionMin = 5, kAWBRegionMin = 4;

// x to 0..W-m, then w to m..W and cut to the frame; the same for y and h;
// with `fromOtherEnd` the rows are counted from the frame's other end.
// False (region unchanged) when the frame is smaller than m in either
// direction: there is no region to measure then.
bool ClampRegion(int x, int y, int w, int h, int frameWidth, int frameHeight, int minimum, bool fromOtherEnd,
                 RealRegion* real);

// Darkens a region of a bottom-up bitmap whose rows are padded to four
// bytes: 10 is taken from each colour byte of every pixel in it, modulo 256
// (the three colour bytes of 24- and 32-bit pixels, the one byte of 8-bit
// pixels). The region is clamped to the bitmap first; y counts from the top
// of the image. Other bit counts draw nothing.
void ShowData_DrawRegion(uint8_t* dib, int width, int height, int bitCount, int x, int y, int w, int h);

}  // namespace zvc
