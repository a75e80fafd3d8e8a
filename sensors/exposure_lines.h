// Turning a computed exposure into a line count without ever converting a
// value the count cannot hold: the rounding and the limits are applied in
// floating point, before the narrowing.
#pragma once

#include <cmath>
#include <cstdint>

namespace zvc {

// A time the sensor can be asked for: a finite number of milliseconds.
inline bool UsableExposureMs(float ms) { return std::isfinite(ms); }

// `lines` rounded to the nearest count (halves up, truncated as the
// camera's formulas do) and held within [lowest, highest]; a count that is
// not a number gives the lowest.
inline uint32_t RoundedLines(double lines, uint32_t lowest, uint32_t highest) {
  const double rounded = std::trunc(lines + 0.5);
  if (!(rounded >= lowest)) return lowest;
  if (rounded >= highest) return highest;
  return static_cast<uint32_t>(rounded);
}

}  // namespace zvc
