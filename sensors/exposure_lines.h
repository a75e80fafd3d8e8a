// Turning an exposure time into a whole number of lines without letting a
// broken input reach a float-to-integer conversion.
#pragma once

#include <cmath>
#include <cstdint>

namespace zvc {

// (ms - offsetMs) / lineMs rounded to the nearest line. A time below the
// offset, a time that is not a number and a line time that is not positive
// (a line length never read) give 0, which every lines setter turns into
// its shortest exposure; a count too large to hold gives UINT32_MAX, which
// the setter limits to its longest.
inline uint32_t RoundedLines(double ms, double lineMs, double offsetMs = 0.0) {
  if (!(lineMs > 0.0)) return 0;
  const double lines = (ms - offsetMs) / lineMs;
  if (!(lines >= 0.0)) return 0;
  const double rounded = std::floor(lines + 0.5);
  return rounded >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(rounded);
}

}  // namespace zvc
