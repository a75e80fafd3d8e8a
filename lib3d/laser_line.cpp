#include "laser_line.h"

#include <cstddef>

namespace zvc3d {

namespace {

int PixelAt(const LaserFrame& frame, int row, int column) {
  const size_t index = static_cast<size_t>(row) * static_cast<size_t>(frame.width) + static_cast<size_t>(column);
  return index < static_cast<size_t>(frame.headerBytes) ? 0 : frame.pixels[index];
}

// Centre of the run of pixels above the threshold that holds `peakRow`.
float RunCentre(const LaserFrame& frame, int column, int peakRow, int threshold) {
  int first = peakRow, last = peakRow;
  while (first > 0 && PixelAt(frame, first - 1, column) > threshold) --first;
  while (last + 1 < frame.height && PixelAt(frame, last + 1, column) > threshold) ++last;
  double weight = 0.0, moment = 0.0;
  for (int row = first; row <= last; ++row) {
    // In double: a threshold far below every pixel (down to the lowest
    // int) weighs each one more than an int holds.
    const double w = static_cast<double>(PixelAt(frame, row, column)) - threshold;
    weight += w;
    moment += w * row;
  }
  return static_cast<float>(moment / weight);
}

}  // namespace

int LaserLineFinder::FindCentres(const LaserFrame& frame, int threshold, float* centres) {
  const size_t width = static_cast<size_t>(frame.width);
  m_peakValue.assign(width, threshold);
  m_peakRow.assign(width, -1);
  // Row by row, so the frame is read in memory order.
  for (int row = 0; row < frame.height; ++row) {
    for (int column = 0; column < frame.width; ++column) {
      const int value = PixelAt(frame, row, column);
      if (value > m_peakValue[static_cast<size_t>(column)]) {
        m_peakValue[static_cast<size_t>(column)] = value;
        m_peakRow[static_cast<size_t>(column)] = row;
      }
    }
  }
  int found = 0;
  for (int column = 0; column < frame.width; ++column) {
    const int peakRow = m_peakRow[static_cast<size_t>(column)];
    if (peakRow < 0) {
      centres[column] = -1.0f;
      continue;
    }
    centres[column] = RunCentre(frame, column, peakRow, threshold);
    ++found;
  }
  return found;
}

}  // namespace zvc3d
