// Turning a computed exposure into a line count without ever converting a
// value the count cannot hold: the rounding and the limits are applied in
// floating point, before the narrowing. And a count of lines into the
// extra frames and shutter line of a sensor whose exposure spans frames.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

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

// Lines of a time for a line of `lineMs`, for the groups that refuse a time
// too long for any count: rounded as above, never below `minLines` (a
// negative time, or no line length known yet, gives `minLines`); nothing
// for a time that is no number or needs more lines than 32 bits hold.
inline std::optional<uint32_t> LinesOfTime(double ms, double lineMs, uint32_t minLines) {
  if (!std::isfinite(ms)) return std::nullopt;
  if (ms < 0 || !(lineMs > 0)) return minLines;
  const double lines = ms / lineMs;
  if (!(std::trunc(lines + 0.5) < 4294967296.0)) return std::nullopt;
  return RoundedLines(lines, minLines, UINT32_MAX);
}

// An exposure of `lines` (at least 1) in frames of `frameLength` lines (at
// least 1): lines = (extraFrames + 1) x frameLength - shutterLine, with the
// shutter line inside the last frame; extra frames beyond `maxExtraFrames`
// are cut.
struct FrameSplit {
  uint32_t extraFrames;
  uint32_t shutterLine;
};
constexpr FrameSplit SplitExposure(uint32_t lines, uint32_t frameLength, uint32_t maxExtraFrames) {
  const uint32_t whole = lines / frameLength, rest = lines % frameLength;
  const uint32_t extra = rest == 0 ? whole - 1 : whole;
  return FrameSplit{extra < maxExtraFrames ? extra : maxExtraFrames, rest == 0 ? 0 : frameLength - rest};
}

}  // namespace zvc
