/*
 * Runs the frame-split Sony sensors through their model's register map. A line lasts HMAX clocks
 * of the capability's clock period, and an exposure of N lines is stored as extra frames and a
 * shutter line in frames of VMAX lines. The Sensor keeps two times: the time a caller asked for
 * (ExposureMs) and the time the registers program now (the init exposure), which the time getter
 * reports. RunSonySplitFollowUps re-derives HMAX, VMAX, the exposure registers and the strobe
 * pulse end after window or timing changes.
 */
#include "sensors/sony_frame_split.h"

#include <algorithm>

#include "ZVCApi.h"
#include "sensors/exposure_lines.h"
#include "sensors/pulse_strobe.h"
#include "sensors/sensor.h"
#include "sensors/window_fit.h"
#include "sensors/window_rules.h"

namespace zvc {

namespace {

constexpr uint32_t kFramesPerExposure = 65536;  // VIRTUAL_SVS is 16 bits
constexpr uint32_t kMaxExtraFrames = 0xFFFF;
constexpr uint8_t kReverseFlip = 0x01, kReverseMirror = 0x02;
constexpr int32_t kGainMax = 480;
constexpr PulseStrobeFields kStrobe{kSplitToutSel, kSplitTrigToutSel, kSplitPulse1Set};

uint32_t Get(const Sensor& d, const SonySplitModel& m, SonySplitField f) { return m.map.Value(d, f); }

// Milliseconds per line, 0 while HMAX or the clock period is 0; TimeToLines then answers 1 line.
double LineMs(const Sensor& d, const SonySplitModel& m) {
  return Get(d, m, kSplitHmax) * static_cast<double>(d.Cap().m_fClkPeriodMs);
}

// The exposure the registers give; the frame length counts with its low 16 bits.
uint32_t LinesFromRegisters(const Sensor& d, const SonySplitModel& m) {
  // Computed in 64 bits because (SVS + 1) x VMAX can pass 32 bits; a shutter line beyond the
  // frames gives 0. Example: SVS 0, VMAX 1254, SHS 749 give 505 lines.
  const int64_t lines =
      (int64_t{Get(d, m, kSplitVirtualSvs)} + 1) * (Get(d, m, kSplitVmax) & 0xFFFF) - Get(d, m, kSplitShs);
  return lines < 0 ? 0 : static_cast<uint32_t>(lines);
}

// The longest exposure is 65536 frames of VMAX lines, capped at 32 bits: VMAX 1254 gives 82182144
// lines, and VMAX 0 gives 0.
uint32_t MaxLines(const Sensor& d, const SonySplitModel& m) {
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{Get(d, m, kSplitVmax)} * kFramesPerExposure, UINT32_MAX));
}

// The time of the registers' whole lines, which ExposureTimeGet reports.
void UpdateInitExposure(Sensor& d, const SonySplitModel& m) {
  d.SetInitExposureMs(static_cast<float>(LineMs(d, m) * LinesFromRegisters(d, m)));
}

// A negative time, or one before any line length was read, is the shortest
// exposure; an infinite or huge one the longest (the lines setter clamps).
uint32_t TimeToLines(const Sensor& d, const SonySplitModel& m, float ms) {
  const double line = LineMs(d, m);
  if (ms < 0 || !(line > 0)) return 1;
  return RoundedLines(ms / line, 1, UINT32_MAX);
}

// Splits the lines into extra frames and the shutter line of the last
// frame. The time asked for (m_fExposureMs) stays as it is.
int ProgramExposureLines(Sensor& d, const SonySplitModel& m, uint32_t lines) {
  const uint32_t vmax = Get(d, m, kSplitVmax);
  if (vmax == 0) return RET_FAIL;  // the frame length was never read: nothing sensible to split
  const FrameSplit split = SplitExposure(std::clamp<uint32_t>(lines, 1, MaxLines(d, m)), vmax, kMaxExtraFrames);
  SensorWriteBatch batch(d, m.map);
  // Extra frames are written before the shutter line; a failure here returns before SHS is
  // touched.
  if (int ret = m.map.WriteField(d, kSplitVirtualSvs, split.extraFrames); ret != RET_SUCCESS) return ret;
  return m.map.WriteField(d, kSplitShs, split.shutterLine);
}

void UpdateStrobePulse(Sensor& d, const SonySplitModel& m) {
  // The pulse ends with the exposure's lines; past 0xFFFF lines it ends at 0xFFFF.
  m.map.WriteField(d, kSplitPulse1Dn, std::min<uint32_t>(LinesFromRegisters(d, m), 0xFFFF));
}

}  // namespace

// Each call clears and carries out only the first pending bit, in the order width, height,
// conversion, exposure change, so bits still set need further calls. The conversion step sets the
// exposure-change bit for a later call.
void RunSonySplitFollowUps(Sensor& d, unsigned& pending, const SonySplitModel& m) {
  if (pending & kSplitWidthChanged) {
    pending &= ~kSplitWidthChanged;
    if (m.lineLength != nullptr) {
      // HMAX comes from the model's rule for the device type and the window width WH1 as the map
      // holds it.
      m.map.WriteField(d, kSplitHmax, m.lineLength(d.DeviceType(), static_cast<uint16_t>(Get(d, m, kSplitRoiWh1))));
    }
  } else if (pending & kSplitHeightChanged) {
    pending &= ~kSplitHeightChanged;
    // VMAX is the window height plus the model's margin, truncated to 16 bits.
    m.map.WriteField(d, kSplitVmax, static_cast<uint16_t>(Get(d, m, kSplitRoiWv1) + m.frameOverHeight));
  } else if (pending & kSplitLineOrFrame) {
    pending &= ~kSplitLineOrFrame;
    // The time asked for stays what it was: every re-application starts from it.
    ProgramExposureLines(d, m, TimeToLines(d, m, d.ExposureMs()));
    pending |= kSplitExposureChanged;  // the line time changed even when the lines did not
  } else if (pending & kSplitExposureChanged) {
    pending &= ~kSplitExposureChanged;
    // Both read back the registers the conversion step wrote.
    UpdateStrobePulse(d, m);
    UpdateInitExposure(d, m);
  }
}

int SonyFrameSplitGroup::Init(Sensor& d) const {
  const SonySplitModel& m = ModelOf(d);
  d.SetGeometry(m.geometry);
  // A failed read returns before anything is written; the pulse end and init exposure below are
  // derived from the registers just read.
  if (int ret = m.map.ReadAll(d); ret != RET_SUCCESS) return ret;
  UpdateStrobePulse(d, m);
  m.map.Dump(d);
  UpdateInitExposure(d, m);
  return RET_SUCCESS;
}

int SonyFrameSplitGroup::Restore(Sensor& d) const { return ModelOf(d).map.RestoreAll(d); }

float SonyFrameSplitGroup::ExposureLinesToTime(const Sensor& d, uint32_t lines) const {
  // Lines outside the range convert as they are, without a clamp.
  return static_cast<float>(lines * LineMs(d, ModelOf(d)));
}

uint32_t SonyFrameSplitGroup::ExposureTimeToLines(const Sensor& d, float ms) const {
  return TimeToLines(d, ModelOf(d), ms);
}

int SonyFrameSplitGroup::ExposureLinesGetRange(const Sensor& d, int32_t* min, int32_t* max) const {
  // The upper end is capped at INT32_MAX for the signed report.
  return ReportRange<int32_t>(min, max, 1,
                              static_cast<int32_t>(std::min<uint32_t>(MaxLines(d, ModelOf(d)), INT32_MAX)));
}

int SonyFrameSplitGroup::ExposureLinesGet(const Sensor& d, int32_t* lines) const {
  return Report(lines, std::min<uint32_t>(LinesFromRegisters(d, ModelOf(d)), INT32_MAX));
}

int SonyFrameSplitGroup::SetExposureLines(Sensor& d, uint32_t lines) const {
  const SonySplitModel& m = ModelOf(d);
  if (m.exposureLogName != nullptr) d.Log().Print(4, "ZVCAPI::++%s EnterCriticalSection", m.exposureLogName);
  // With VMAX known, the asked time becomes the clamped lines' time, so a later re-conversion
  // reprograms these lines; 0 lines store one line's time. With VMAX 0 the time stays and
  // ProgramExposureLines answers RET_FAIL.
  if (Get(d, m, kSplitVmax) != 0) {
    d.SetExposureMs(static_cast<float>(LineMs(d, m) * std::clamp<uint32_t>(lines, 1, MaxLines(d, m))));
  }
  const int ret = ProgramExposureLines(d, m, lines);
  if (ret == RET_SUCCESS && m.exposureLogName != nullptr) {
    d.Log().Print(4, "ZVCAPI::--%s LeaveCriticalSection", m.exposureLogName);
  }
  return ret;
}

int SonyFrameSplitGroup::ExposureTimeGetRange(const Sensor& d, float* min, float* max) const {
  const SonySplitModel& m = ModelOf(d);
  // From one line up to 65536 frames of VMAX lines; both ends are 0 while no line length is known.
  return ReportRange(min, max, static_cast<float>(LineMs(d, m)),
                     static_cast<float>(LineMs(d, m) * Get(d, m, kSplitVmax) * kFramesPerExposure));
}

// The time the registers give, not the time asked for, so a setting reads back rounded to whole
// lines.
int SonyFrameSplitGroup::ExposureTimeGet(const Sensor& d, float* ms) const { return Report(ms, d.InitExposureMs()); }

int SonyFrameSplitGroup::ExposureTimeSet(Sensor& d, float ms) const {
  // SetExposureLines then replaces the stored time with the rounded lines' time.
  return SetExposureLines(d, TimeToLines(d, ModelOf(d), ms));
}

int SonyFrameSplitGroup::FlashEnableSet(Sensor& d, bool on) const {
  // The pulse-strobe helpers work on the TOUT_SEL, TRIG_TOUT_SEL and PULSE1_SET fields of this
  // map.
  return PulseStrobeEnableSet(d, ModelOf(d).map, kStrobe, on);
}
int SonyFrameSplitGroup::FlashEnableGet(const Sensor& d, bool* on) const {
  return Report(on, PulseStrobeEnabled(d, ModelOf(d).map, kStrobe));
}
int SonyFrameSplitGroup::FlashInvertSet(Sensor& d, bool on) const {
  return PulseStrobeInvertSet(d, ModelOf(d).map, kStrobe, on);
}
int SonyFrameSplitGroup::FlashInvertGet(const Sensor& d, bool* on) const {
  return Report(on, PulseStrobeInverted(d, ModelOf(d).map, kStrobe));
}

int SonyFrameSplitGroup::FlipWrite(Sensor& d, bool on) const {
  // Flip and mirror share the REVERSE field: flip in bit 0, mirror in bit 1.
  return ModelOf(d).map.WriteBits(d, kSplitReverse, kReverseFlip, on);
}
int SonyFrameSplitGroup::FlipRead(const Sensor& d, int32_t* on) const {
  return Report(on, ModelOf(d).map.Bit(d, kSplitReverse, kReverseFlip));
}
int SonyFrameSplitGroup::MirrorWrite(Sensor& d, bool on) const {
  return ModelOf(d).map.WriteBits(d, kSplitReverse, kReverseMirror, on);
}
int SonyFrameSplitGroup::MirrorRead(const Sensor& d, int32_t* on) const {
  return Report(on, ModelOf(d).map.Bit(d, kSplitReverse, kReverseMirror));
}

int SonyFrameSplitGroup::GetFieldOfView(const Sensor& d, FieldOfView* fov) const {
  const SonySplitModel& m = ModelOf(d);
  // The start comes from PH1/PV1 and the size from WH1/WV1 as the map holds them.
  FillSensorFieldOfView(d, static_cast<int32_t>(Get(d, m, kSplitRoiPh1)), static_cast<int32_t>(Get(d, m, kSplitRoiPv1)),
                        static_cast<int32_t>(Get(d, m, kSplitRoiWh1)), static_cast<int32_t>(Get(d, m, kSplitRoiWv1)),
                        fov);
  return RET_SUCCESS;
}

int SonyFrameSplitGroup::CheckFieldOfView(const Sensor& d, SensorWindow& w, uint16_t* frames) const {
  const SonySplitWindowRule& rule = ModelOf(d).window;
  // Any skip mode is refused before the window is touched.
  if (const int ret = FullResolutionOnly(w.colMode, w.rowMode); ret != RET_SUCCESS) return ret;
  // Example with step 4: a start of 103 becomes 100, or 104 when the rule starts up; a width of
  // 1001 becomes 1004.
  w.colStart = rule.startsUp ? AlignUp(w.colStart, rule.colStep) : AlignDown(w.colStart, rule.colStep);
  w.rowStart = rule.startsUp ? AlignUp(w.rowStart, rule.rowStep) : AlignDown(w.rowStart, rule.rowStep);
  w.width = AlignUp(w.width, rule.colStep);
  w.height = AlignUp(w.height, rule.rowStep);
  ClampToGeometry(d.Geometry(), w);
  // Without skips, the delivered frame is the whole window.
  if (frames != nullptr) *frames = LimitFramesOfSize(d, *frames, w.width, w.height);
  return RET_SUCCESS;
}

int SonyFrameSplitGroup::SetFieldOfView(Sensor& d, const SensorWindow& w, uint8_t* sizeChanged) const {
  const SensorRegisterMap& map = ModelOf(d).map;
  // Only the width and height writes are given the flag, so moving the window alone leaves it 0.
  if (sizeChanged != nullptr) *sizeChanged = 0;
  SensorWriteBatch batch(d, map);
  // Writes stop at the first failure and leave the later fields as they were.
  if (int ret = map.WriteField(d, kSplitRoiPh1, static_cast<uint32_t>(w.colStart)); ret != RET_SUCCESS) return ret;
  if (int ret = map.WriteField(d, kSplitRoiPv1, static_cast<uint32_t>(w.rowStart)); ret != RET_SUCCESS) return ret;
  if (int ret = map.WriteField(d, kSplitRoiWh1, static_cast<uint32_t>(w.width), sizeChanged); ret != RET_SUCCESS) {
    return ret;
  }
  return map.WriteField(d, kSplitRoiWv1, static_cast<uint32_t>(w.height), sizeChanged);
}

int SonyFrameSplitGroup::GainGetRange(const Sensor&, int32_t* min, int32_t* max) const {
  return ReportRange(min, max, 0, kGainMax);
}
// Above the range the gain is the largest; a negative value is refused.
int SonyFrameSplitGroup::GainSet(Sensor& d, GainColour, int32_t gain) const {
  if (gain < 0) return RET_PARAMERROR;
  // One gain serves every colour, because the colour argument is not used; for example, 600 writes
  // 480.
  return ModelOf(d).map.WriteField(d, kSplitGain, static_cast<uint32_t>(std::min(gain, kGainMax)));
}
int SonyFrameSplitGroup::GainGet(const Sensor& d, GainColour, int32_t* gain) const {
  // The register value as the map holds it.
  return Report(gain, Get(d, ModelOf(d), kSplitGain));
}

}  // namespace zvc
