// Finding the laser line in a frame: per column, the sub-pixel row of the
// line's centre.
#pragma once

#include <cstdint>
#include <vector>

namespace zvc3d {

// One 8-bit frame, rows top-down. Its first `headerBytes` bytes are not
// pixels (the camera's watermark header) and count as dark.
struct LaserFrame {
  const uint8_t* pixels;
  int width;
  int height;
  int headerBytes;
};

// Finds the line column by column: the brightest pixel above the threshold
// (the first of equals), the run of pixels above the threshold around it,
// and the centre of that run weighted by each pixel's brightness above the
// threshold. A reflection elsewhere in the column does not move the centre.
class LaserLineFinder {
 public:
  // Writes the centre row of every column into centres[frame.width], or -1
  // where no pixel is brighter than the threshold; answers the number of
  // columns with a centre.
  int FindCentres(const LaserFrame& frame, int threshold, float* centres);

 private:
  // Per column: the brightest value so far and its row (kept between calls,
  // so a conversion allocates only when the frame width grows).
  std::vector<int> m_peakValue;
  std::vector<int> m_peakRow;
};

}  // namespace zvc3d
