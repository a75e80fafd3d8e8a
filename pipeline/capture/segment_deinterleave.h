// The rows of a segmented line-scan sensor as the camera sends them: the two
// halves of a row are read at once and their pixels leave the camera in
// turn, left half first (even-numbered pixels), right half second
// (odd-numbered pixels). This puts every row back in image order.
#pragma once

#include <cstdint>

namespace zvc {

// Rearranges each of `height` rows of `width` 8-bit pixels in place so that
// its even-numbered pixels fill the left half and its odd-numbered pixels
// the right half, each in their order. A sensor of one segment sends its
// rows in order already: with `segmentCount` 1 or less nothing changes, as
// for a null buffer or a size of zero.
void DeinterleaveSegments(uint8_t* buffer, int width, int height, int segmentCount);

}  // namespace zvc
