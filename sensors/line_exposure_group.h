// Sensor groups whose exposure is one count of lines, 1 to a largest count,
// at a line time of their own: the conversions both ways, the ranges, the
// time the registers give and the time setter are the same for all of them
// once the group gives its formulas. Groups whose line time follows other
// registers share how the exposure follows a change of it.
#pragma once

#include <cstdint>

#include "sensors/sensor_group.h"

namespace zvc {

struct LineExposure {
  // The time of a count of lines, and the count of a time before rounding.
  float (*linesToTime)(const Sensor& sensor, uint32_t lines);
  double (*linesOf)(const Sensor& sensor, float ms);
  // The count the registers hold.
  uint32_t (*programmedLines)(const Sensor& sensor);
  uint32_t maxLines;
  // The time range needs both outputs (-1 for a null one).
  bool timeRangeNeedsBoth;
};

// The time the exposure registers give, into m_fInitExposureMs.
void UpdateLineExposureTime(Sensor& sensor, const LineExposure& exposure);

// How a group's exposure follows its line time: the follow-up bits its map
// raises when a register of the line time changes and when the exposure
// count is written, and how it programs a count of lines.
struct LineTimeFollowUps {
  unsigned lineTimeChanged;
  unsigned exposureWritten;
  int (*programLines)(Sensor& sensor, uint32_t lines);
};

// Runs one of the two follow-ups when it is pending. After a line-time
// change the time asked for (m_fExposureMs) is programmed again in lines of
// the new length, and the time the registers give is then derived again
// even when the count stayed as it was: the same count of longer lines is
// a longer exposure. After a write of the count, that time alone.
void RunLineTimeFollowUp(Sensor& sensor, unsigned& pending, const LineExposure& exposure,
                         const LineTimeFollowUps& followUps);

class LineExposureGroup : public SensorGroup {
 public:
  explicit constexpr LineExposureGroup(const LineExposure& exposure) : m_exposure(exposure) {}

  float ExposureLinesToTime(const Sensor& d, uint32_t lines) const override;
  uint32_t ExposureTimeToLines(const Sensor& d, float ms) const override;
  int ExposureLinesGetRange(const Sensor& d, int32_t* min, int32_t* max) const override;
  int ExposureTimeGetRange(const Sensor& d, float* min, float* max) const override;
  int ExposureLinesGet(const Sensor& d, int32_t* lines) const override;
  int ExposureTimeGet(const Sensor& d, float* ms) const override;
  // The lines of the time through the group's lines setter: a time below
  // zero is one line, an infinite one the longest, one that is no number
  // refused (-1).
  int ExposureTimeSet(Sensor& d, float ms) const override;

 private:
  const LineExposure& m_exposure;
};

}  // namespace zvc
