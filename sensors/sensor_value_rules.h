// Rules the sensor groups share when they turn a caller's value into
// register values: an exposure time into lines, lines into the extra frames
// and shutter line of a frame-based sensor, and a gain into its range.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

namespace zvc {

// Lines of an exposure time for a line of `lineMs`: ms / lineMs + 0.5,
// truncated, never below `minLines` (a negative time, or no line length
// known yet, gives `minLines`). A time that is no number, or that needs more
// lines than 32 bits hold, gives nothing: there is no sensible exposure to
// program for it.
inline std::optional<uint32_t> LinesOfTime(double ms, double lineMs, uint32_t minLines) {
  if (!std::isfinite(ms)) return std::nullopt;
  if (ms < 0 || !(lineMs > 0)) return minLines;
  const double lines = std::floor(ms / lineMs + 0.5);
  if (!(lines < 4294967296.0)) return std::nullopt;
  const uint32_t whole = static_cast<uint32_t>(lines);
  return whole < minLines ? minLines : whole;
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

// A gain for a register range 0..max: the camera reads the value as
// unsigned, so a negative one is above every limit as well.
constexpr uint16_t LimitGain(int32_t gain, uint16_t max) {
  return gain < 0 || gain > max ? max : static_cast<uint16_t>(gain);
}

}  // namespace zvc
