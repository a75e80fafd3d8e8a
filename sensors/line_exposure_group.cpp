/*
 * Implements the exposure operations shared by every line-exposure group, each through the group's
 * LineExposure formulas. A time becomes a count through CountOfTime, kept within 1 to maxLines,
 * and the time the registers give comes from programmedLines. RunLineTimeFollowUp handles one
 * pending bit per call, so a line-time change is followed, on a later pass, by the time update.
 */
#include "sensors/line_exposure_group.h"

#include "ZVCApi.h"
#include "sensors/exposure_lines.h"
#include "sensors/sensor.h"

namespace zvc {

namespace {
// A time below zero is the shortest exposure, whatever the group's offsets
// would make of it.
uint32_t CountOfTime(const Sensor& d, const LineExposure& e, float ms) {
  // The negative case is checked first, so the group's linesOf never sees a negative time.
  return ms < 0 ? 1 : RoundedLines(e.linesOf(d, ms), 1, e.maxLines);
}
}  // namespace

void UpdateLineExposureTime(Sensor& d, const LineExposure& e) {
  d.SetInitExposureMs(e.linesToTime(d, e.programmedLines(d)));
}

void RunLineTimeFollowUp(Sensor& d, unsigned& pending, const LineExposure& e, const LineTimeFollowUps& f) {
  if (pending & f.lineTimeChanged) {
    // The line-time bit is swapped for the exposure-written bit in one step, so a later pass
    // derives the time again even when the count stays the same.
    pending = (pending & ~f.lineTimeChanged) | f.exposureWritten;
    f.programLines(d, CountOfTime(d, e, d.ExposureMs()));
  } else if (pending & f.exposureWritten) {
    pending &= ~f.exposureWritten;
    UpdateLineExposureTime(d, e);
  }
}

float LineExposureGroup::ExposureLinesToTime(const Sensor& d, uint32_t lines) const {
  return m_exposure.linesToTime(d, lines);
}

uint32_t LineExposureGroup::ExposureTimeToLines(const Sensor& d, float ms) const {
  return CountOfTime(d, m_exposure, ms);
}

int LineExposureGroup::ExposureLinesGetRange(const Sensor&, int32_t* min, int32_t* max) const {
  return ReportRange(min, max, 1, static_cast<int32_t>(m_exposure.maxLines));
}

int LineExposureGroup::ExposureTimeGetRange(const Sensor& d, float* min, float* max) const {
  // When both outputs are required, a null one fails before either output is written.
  if (m_exposure.timeRangeNeedsBoth && (min == nullptr || max == nullptr)) return RET_PARAMERROR;
  if (min) *min = m_exposure.linesToTime(d, 1);
  if (max) *max = m_exposure.linesToTime(d, m_exposure.maxLines);
  return RET_SUCCESS;
}

int LineExposureGroup::ExposureLinesGet(const Sensor& d, int32_t* lines) const {
  return Report(lines, static_cast<int32_t>(m_exposure.programmedLines(d)));
}

int LineExposureGroup::ExposureTimeGet(const Sensor& d, float* ms) const { return Report(ms, d.InitExposureMs()); }

int LineExposureGroup::ExposureTimeSet(Sensor& d, float ms) const {
  if (!UsableExposureMs(ms)) return RET_PARAMERROR;
  // Goes through the virtual SetExposureLines, so the group's own lines setter programs the count.
  return SetExposureLines(d, ExposureTimeToLines(d, ms));
}

}  // namespace zvc
