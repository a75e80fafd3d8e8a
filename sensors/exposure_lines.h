// Turning a computed exposure into a line count without ever converting a
// value the count cannot hold: the rounding and the limits are applied in
// floating point, before the narrowing.
#pragma once

#include <cmath>
#include <cstdint>

namespace zvc {

// A time the sensor can be asked for: any number of milliseconds, an
// infinite one being the longest exposure; NaN is no time at all.
inline bool UsableExposureMs(float ms) { return !std::isnan(ms); }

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
