#include "sensors/sony_frame_split.h"

#include <algorithm>

#include "ZVCApi.h"
#include "device/device.h"
#include "sensors/pulse_strobe.h"
#include "sensors/sensor_value_rules.h"
#include "sensors/window_rules.h"

namespace zvc {

namespace {

constexpr uint32_t kFramesPerExposure = 65536;  // VIRTUAL_SVS is 16 bits
constexpr uint32_t kMaxExtraFrames = 0xFFFF;
constexpr uint8_t kReverseFlip = 0x01, kReverseMirror = 0x02;
constexpr uint16_t kGainMax = 480;
constexpr PulseStrobeFields kStrobe{kSplitToutSel, kSplitTrigToutSel, kSplitPulse1Set};

uint32_t Get(const CDevice& d, const SonySplitModel& m, SonySplitField f) { return m.map.Value(d, f); }

double LineMs(const CDevice& d, const SonySplitModel& m) {
  return Get(d, m, kSplitHmax) * static_cast<double>(d.m_Cap.m_fClkPeriodMs);
}

// The exposure the registers give; the frame length counts with its low 16 bits.
uint32_t LinesFromRegisters(const CDevice& d, const SonySplitModel& m) {
  const int64_t lines =
      (int64_t{Get(d, m, kSplitVirtualSvs)} + 1) * (Get(d, m, kSplitVmax) & 0xFFFF) - Get(d, m, kSplitShs);
  return lines < 0 ? 0 : static_cast<uint32_t>(lines);
}

uint32_t MaxLines(const CDevice& d, const SonySplitModel& m) {
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{Get(d, m, kSplitVmax)} * kFramesPerExposure, UINT32_MAX));
}

void UpdateInitExposure(CDevice& d, const SonySplitModel& m) {
  d.m_fInitExposureMs = static_cast<float>(LineMs(d, m) * LinesFromRegisters(d, m));
}

uint32_t TimeToLines(const CDevice& d, const SonySplitModel& m, float ms) {
  return LinesOfTime(ms, LineMs(d, m), 1).value_or(1);
}

// Splits the lines into extra frames and the shutter line of the last
// frame. The time asked for (m_fExposureMs) stays as it is.
int ProgramExposureLines(CDevice& d, const SonySplitModel& m, uint32_t lines) {
  const uint32_t vmax = Get(d, m, kSplitVmax);
  if (vmax == 0) return RET_FAIL;  // the frame length was never read: nothing sensible to split
  const FrameSplit split = SplitExposure(std::clamp<uint32_t>(lines, 1, MaxLines(d, m)), vmax, kMaxExtraFrames);
  SensorWriteBatch batch(d, m.map);
  if (int ret = m.map.WriteField(d, kSplitVirtualSvs, split.extraFrames); ret != RET_SUCCESS) return ret;
  return m.map.WriteField(d, kSplitShs, split.shutterLine);
}

void UpdateStrobePulse(CDevice& d, const SonySplitModel& m) {
  m.map.WriteField(d, kSplitPulse1Dn, std::min<uint32_t>(LinesFromRegisters(d, m), 0xFFFF));
}

}  // namespace

void RunSonySplitFollowUps(CDevice& d, unsigned& pending, const SonySplitModel& m) {
  if (pending & kSplitWidthChanged) {
    pending &= ~kSplitWidthChanged;
    if (m.lineLength != nullptr) {
      m.map.WriteField(d, kSplitHmax, m.lineLength(d.m_nDeviceType, static_cast<uint16_t>(Get(d, m, kSplitRoiWh1))));
    }
  } else if (pending & kSplitHeightChanged) {
    pending &= ~kSplitHeightChanged;
    m.map.WriteField(d, kSplitVmax, static_cast<uint16_t>(Get(d, m, kSplitRoiWv1) + m.frameOverHeight));
  } else if (pending & kSplitLineOrFrame) {
    pending &= ~kSplitLineOrFrame;
    // The time asked for stays what it was: every re-application starts from it.
    ProgramExposureLines(d, m, TimeToLines(d, m, d.m_fExposureMs));
    pending |= kSplitExposureChanged;  // the line time changed even when the lines did not
  } else if (pending & kSplitExposureChanged) {
    pending &= ~kSplitExposureChanged;
    UpdateStrobePulse(d, m);
    UpdateInitExposure(d, m);
  }
}

int SonyFrameSplitGroup::Init(CDevice& d) const {
  const SonySplitModel& m = ModelOf(d);
  d.m_SensorGeometry = m.geometry;
  if (int ret = m.map.ReadAll(d); ret != RET_SUCCESS) return ret;
  UpdateStrobePulse(d, m);
  m.map.Dump(d);
  UpdateInitExposure(d, m);
  return RET_SUCCESS;
}

int SonyFrameSplitGroup::Restore(CDevice& d) const { return ModelOf(d).map.RestoreAll(d); }

float SonyFrameSplitGroup::ExposureLinesToTime(const CDevice& d, uint32_t lines) const {
  return static_cast<float>(lines * LineMs(d, ModelOf(d)));
}

uint32_t SonyFrameSplitGroup::ExposureTimeToLines(const CDevice& d, float ms) const {
  return TimeToLines(d, ModelOf(d), ms);
}

int SonyFrameSplitGroup::ExposureLinesGetRange(const CDevice& d, int32_t* min, int32_t* max) const {
  if (min) *min = 1;
  if (max) *max = static_cast<int32_t>(std::min<uint32_t>(MaxLines(d, ModelOf(d)), INT32_MAX));
  return RET_SUCCESS;
}

int SonyFrameSplitGroup::ExposureLinesGet(const CDevice& d, int32_t* lines) const {
  *lines = static_cast<int32_t>(std::min<uint32_t>(LinesFromRegisters(d, ModelOf(d)), INT32_MAX));
  return RET_SUCCESS;
}

int SonyFrameSplitGroup::SetExposureLines(CDevice& d, uint32_t lines) const {
  const SonySplitModel& m = ModelOf(d);
  if (m.exposureLogName != nullptr) d.LogPrint(4, "ZVCAPI::++%s EnterCriticalSection", m.exposureLogName);
  if (Get(d, m, kSplitVmax) != 0) {
    d.m_fExposureMs = static_cast<float>(LineMs(d, m) * std::clamp<uint32_t>(lines, 1, MaxLines(d, m)));
  }
  const int ret = ProgramExposureLines(d, m, lines);
  if (ret == RET_SUCCESS && m.exposureLogName != nullptr) {
    d.LogPrint(4, "ZVCAPI::--%s LeaveCriticalSection", m.exposureLogName);
  }
  return ret;
}

int SonyFrameSplitGroup::ExposureTimeGetRange(const CDevice& d, float* min, float* max) const {
  const SonySplitModel& m = ModelOf(d);
  if (min) *min = static_cast<float>(LineMs(d, m));
  if (max) *max = static_cast<float>(LineMs(d, m) * Get(d, m, kSplitVmax) * kFramesPerExposure);
  return RET_SUCCESS;
}

int SonyFrameSplitGroup::ExposureTimeGet(const CDevice& d, float* ms) const {
  *ms = d.m_fInitExposureMs;
  return RET_SUCCESS;
}

int SonyFrameSplitGroup::ExposureTimeSet(CDevice& d, float ms) const {
  const std::optional<uint32_t> lines = LinesOfTime(ms, LineMs(d, ModelOf(d)), 1);
  return lines ? SetExposureLines(d, *lines) : RET_PARAMERROR;
}

int SonyFrameSplitGroup::FlashEnableSet(CDevice& d, bool on) const {
  return PulseStrobeEnableSet(d, ModelOf(d).map, kStrobe, on);
}
int SonyFrameSplitGroup::FlashEnableGet(const CDevice& d, bool* on) const {
  *on = PulseStrobeEnabled(d, ModelOf(d).map, kStrobe);
  return RET_SUCCESS;
}
int SonyFrameSplitGroup::FlashInvertSet(CDevice& d, bool on) const {
  return PulseStrobeInvertSet(d, ModelOf(d).map, kStrobe, on);
}
int SonyFrameSplitGroup::FlashInvertGet(const CDevice& d, bool* on) const {
  *on = PulseStrobeInverted(d, ModelOf(d).map, kStrobe);
  return RET_SUCCESS;
}

int SonyFrameSplitGroup::FlipWrite(CDevice& d, bool on) const {
  return ModelOf(d).map.WriteBits(d, kSplitReverse, kReverseFlip, on);
}
int SonyFrameSplitGroup::FlipRead(const CDevice& d, int32_t* on) const {
  *on = (Get(d, ModelOf(d), kSplitReverse) & kReverseFlip) != 0;
  return RET_SUCCESS;
}
int SonyFrameSplitGroup::MirrorWrite(CDevice& d, bool on) const {
  return ModelOf(d).map.WriteBits(d, kSplitReverse, kReverseMirror, on);
}
int SonyFrameSplitGroup::MirrorRead(const CDevice& d, int32_t* on) const {
  *on = (Get(d, ModelOf(d), kSplitReverse) & kReverseMirror) != 0;
  return RET_SUCCESS;
}

int SonyFrameSplitGroup::GetFieldOfView(const CDevice& d, FieldOfView* fov) const {
  const SonySplitModel& m = ModelOf(d);
  FillSensorFieldOfView(d, static_cast<int32_t>(Get(d, m, kSplitRoiPh1)), static_cast<int32_t>(Get(d, m, kSplitRoiPv1)),
                        static_cast<int32_t>(Get(d, m, kSplitRoiWh1)), static_cast<int32_t>(Get(d, m, kSplitRoiWv1)),
                        fov);
  return RET_SUCCESS;
}

int SonyFrameSplitGroup::CheckFieldOfView(const CDevice& d, SensorWindow& w, uint16_t* frames) const {
  const SonySplitWindowRule& rule = ModelOf(d).window;
  // The sensor reads no mode; a skip mode still needs its capability.
  if (!AddressModeAllowed(d.m_Cap, w.colMode)) return RET_NOTSUPPORT;
  if (rule.rowModeChecked && !AddressModeAllowed(d.m_Cap, w.rowMode)) return RET_NOTSUPPORT;
  w.colStart = rule.startsUp ? AlignUp(w.colStart, rule.colStep) : AlignDown(w.colStart, rule.colStep);
  w.rowStart = rule.startsUp ? AlignUp(w.rowStart, rule.rowStep) : AlignDown(w.rowStart, rule.rowStep);
  w.width = AlignUp(w.width, rule.colStep);
  w.height = AlignUp(w.height, rule.rowStep);
  ClampWindow(d.m_SensorGeometry, w.colStart, w.rowStart, w.width, w.height);
  if (frames != nullptr) {
    *frames = LimitMultiFrames(*frames, w.width, w.height, 1, (d.m_FpgaReg.WorkingMode & fpga::k16BitTransferBit) != 0);
  }
  return RET_SUCCESS;
}

int SonyFrameSplitGroup::SetFieldOfView(CDevice& d, const SensorWindow& w, uint8_t* sizeChanged) const {
  const SensorRegisterMap& map = ModelOf(d).map;
  if (sizeChanged != nullptr) *sizeChanged = 0;
  SensorWriteBatch batch(d, map);
  if (int ret = map.WriteField(d, kSplitRoiPh1, static_cast<uint32_t>(w.colStart)); ret != RET_SUCCESS) return ret;
  if (int ret = map.WriteField(d, kSplitRoiPv1, static_cast<uint32_t>(w.rowStart)); ret != RET_SUCCESS) return ret;
  if (int ret = map.WriteField(d, kSplitRoiWh1, static_cast<uint32_t>(w.width), sizeChanged); ret != RET_SUCCESS) {
    return ret;
  }
  return map.WriteField(d, kSplitRoiWv1, static_cast<uint32_t>(w.height), sizeChanged);
}

int SonyFrameSplitGroup::GainGetRange(const CDevice&, int32_t* min, int32_t* max) const {
  if (min) *min = 0;
  if (max) *max = kGainMax;
  return RET_SUCCESS;
}
int SonyFrameSplitGroup::GainSet(CDevice& d, GainColour, int32_t gain) const {
  return ModelOf(d).map.WriteField(d, kSplitGain, LimitGain(gain, kGainMax));
}
int SonyFrameSplitGroup::GainGet(const CDevice& d, GainColour, int32_t* gain) const {
  *gain = static_cast<int32_t>(Get(d, ModelOf(d), kSplitGain));
  return RET_SUCCESS;
}

}  // namespace zvc
