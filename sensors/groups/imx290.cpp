// The IMX290 group (device types 115, 116): thirteen cached quantities in
// 8-bit registers at 16-bit addresses. The exposure is VMAX - SHS - 1
// lines: a short exposure keeps the frame at the window's minimum length, a
// long one stretches the frame. A new window height programs the exposure
// again so that the frame follows it. The sensor drives no strobe.
#include <algorithm>

#include "ZVCApi.h"
#include "sensors/exposure_lines.h"
#include "sensors/sensor.h"
#include "sensors/sensor_group.h"
#include "sensors/sensor_register_cache.h"
#include "sensors/window_fit.h"
#include "sensors/window_rules.h"

namespace zvc {

namespace {

enum Field {
  kHmax,
  kVmax,
  kShs,
  kGain,
  kBlkLevel,
  kWinwvOb,
  kRoiPh1,
  kRoiPv1,
  kRoiWh1,
  kRoiWv1,
  kYOutSize,
  kXOutSize,
  kReverse,
  kFieldCount
};

enum FollowUp : unsigned {
  kHeightChanged = 1u << 0,   // frame length and shutter line for the new height
  kExposureChanged = 1u << 1  // the exposure the registers give
};

void RunFollowUps(Sensor& sensor, unsigned& pending);

constexpr SensorRegisterField kFields[kFieldCount] = {
    {"HMAX", 0x21C, 2, 0xFF, false, 0},
    {"VMAX", 0x218, 3, 0xFF, false, kExposureChanged},
    {"SHS", 0x220, 3, 0xFF, false, kExposureChanged},
    {"GAIN", 0x214, 1, 0xFF, false, 0},
    {"BLKLEVEL", 0x20A, 2, 0xFF, false, 0},
    {"WINWV_OB", 0x23A, 1, 0xFF, false, 0},
    {"ROIPH1", 0x240, 2, 0xFF, false, 0},
    {"ROIPV1", 0x23C, 2, 0xFF, false, 0},
    {"ROIWH1", 0x242, 2, 0xFF, false, 0},
    {"ROIWV1", 0x23E, 2, 0xFF, false, kHeightChanged},
    {"Y_OUT_SIZE", 0x618, 2, 0xFF, false, 0},
    {"X_OUT_SIZE", 0x672, 2, 0xFF, false, 0},
    {"REVERSE", 0x207, 1, 0xFF, false, 0},
};

constexpr SensorMapOptions kOptions{{}, {}, {}, SensorDumpStyle{36, false}, nullptr};
constexpr SensorRegisterMap kMap("IMX290", kFields, kFieldCount, SensorAddressWidth::k16, 8, RunFollowUps, &kOptions);

constexpr SensorGeometry kGeometry{0, 0, 368, 304, 1944, 1096};
constexpr uint32_t kLineBits = 0x3FFFF;  // VMAX and SHS count 18 bits
constexpr uint32_t kMaxLines = 0x3FFFD;
constexpr uint32_t kWindowBits = 0x7FF;    // the window registers count 11 bits
constexpr uint32_t kObRowBits = 0x0F;      // of WINWV_OB, the rows that add to the frame
constexpr uint32_t kFrameOverWindow = 13;  // lines a frame needs beyond the window and OB rows
constexpr uint8_t kReverseFlip = 0x01, kReverseMirror = 0x02;
constexpr int32_t kGainMax = 210;

uint32_t Get(const Sensor& d, Field f) { return kMap.Value(d, f); }

double LineMs(const Sensor& d) { return Get(d, kHmax) * static_cast<double>(d.Cap().m_fClkPeriodMs); }

// VMAX - SHS - 1; registers that do not form an exposure (SHS past the frame) give 0.
uint32_t LinesFromRegisters(const Sensor& d) {
  const int64_t lines = int64_t{Get(d, kVmax) & kLineBits} - (Get(d, kShs) & kLineBits) - 1;
  return lines < 0 ? 0 : static_cast<uint32_t>(lines);
}

void UpdateInitExposure(Sensor& d) { d.SetInitExposureMs(static_cast<float>(LineMs(d) * LinesFromRegisters(d))); }

// The frame of a short exposure is the window's minimum frame; a longer
// exposure stretches it to its lines + 2 with the shutter on line 1.
int ProgramExposureLines(Sensor& d, uint32_t lines) {
  lines = std::clamp<uint32_t>(lines, 1, kMaxLines);
  d.SetExposureMs(static_cast<float>(LineMs(d) * lines));
  const uint32_t minFrame = (Get(d, kRoiWv1) & kWindowBits) + (Get(d, kWinwvOb) & kObRowBits) + kFrameOverWindow;
  const bool stretched = lines > minFrame - 2;
  const uint32_t vmax = stretched ? lines + 2 : minFrame;
  const uint32_t shs = stretched ? 1 : minFrame - lines - 1;
  SensorWriteBatch batch(d, kMap);
  if (int ret = kMap.WriteField(d, kVmax, vmax); ret != RET_SUCCESS) return ret;
  return kMap.WriteField(d, kShs, shs);
}

void RunFollowUps(Sensor& d, unsigned& pending) {
  if (pending & kHeightChanged) {
    pending &= ~kHeightChanged;
    ProgramExposureLines(d, LinesFromRegisters(d));  // the same lines in the new frame
  } else if (pending & kExposureChanged) {
    pending &= ~kExposureChanged;
    UpdateInitExposure(d);
  }
}

class Imx290 final : public SensorGroup {
 public:
  int Init(Sensor& d) const override {
    d.SetGeometry(kGeometry);
    if (int ret = kMap.ReadAll(d); ret != RET_SUCCESS) return ret;
    kMap.Dump(d);
    UpdateInitExposure(d);
    return RET_SUCCESS;
  }

  int Restore(Sensor& d) const override { return kMap.RestoreAll(d); }

  float ExposureLinesToTime(const Sensor& d, uint32_t lines) const override {
    return static_cast<float>(lines * LineMs(d));
  }
  uint32_t ExposureTimeToLines(const Sensor& d, float ms) const override {
    return LinesOfTime(ms, LineMs(d), 1).value_or(1);
  }
  int ExposureLinesGetRange(const Sensor&, int32_t* min, int32_t* max) const override {
    return ReportRange<int32_t>(min, max, 1, kMaxLines);
  }
  int ExposureLinesGet(const Sensor& d, int32_t* lines) const override { return Report(lines, LinesFromRegisters(d)); }
  int SetExposureLines(Sensor& d, uint32_t lines) const override { return ProgramExposureLines(d, lines); }
  int ExposureTimeGetRange(const Sensor& d, float* min, float* max) const override {
    return ReportRange(min, max, static_cast<float>(LineMs(d)), static_cast<float>(LineMs(d) * kMaxLines));
  }
  int ExposureTimeGet(const Sensor& d, float* ms) const override { return Report(ms, d.InitExposureMs()); }
  // A negative time is the shortest exposure (not the longest); one too
  // long for any count is refused.
  int ExposureTimeSet(Sensor& d, float ms) const override {
    const std::optional<uint32_t> lines = LinesOfTime(ms, LineMs(d), 1);
    return lines ? ProgramExposureLines(d, *lines) : RET_PARAMERROR;
  }

  int FlipWrite(Sensor& d, bool on) const override { return kMap.WriteBits(d, kReverse, kReverseFlip, on); }
  int FlipRead(const Sensor& d, int32_t* on) const override { return Report(on, kMap.Bit(d, kReverse, kReverseFlip)); }
  int MirrorWrite(Sensor& d, bool on) const override { return kMap.WriteBits(d, kReverse, kReverseMirror, on); }
  int MirrorRead(const Sensor& d, int32_t* on) const override {
    return Report(on, kMap.Bit(d, kReverse, kReverseMirror));
  }

  int GetFieldOfView(const Sensor& d, FieldOfView* fov) const override {
    FillSensorFieldOfView(
        d, static_cast<int32_t>(Get(d, kRoiPh1) & kWindowBits), static_cast<int32_t>(Get(d, kRoiPv1) & kWindowBits),
        static_cast<int32_t>(Get(d, kRoiWh1) & kWindowBits), static_cast<int32_t>(Get(d, kRoiWv1) & kWindowBits), fov);
    return RET_SUCCESS;
  }

  int CheckFieldOfView(const Sensor& d, SensorWindow& w, uint16_t* frames) const override {
    if (const int ret = FullResolutionOnly(w.colMode, w.rowMode); ret != RET_SUCCESS) return ret;
    w.colStart = AlignUp(w.colStart, 4);
    w.width = AlignUp(w.width, 4);
    w.rowStart = AlignUp(w.rowStart, 4);
    w.height = AlignUp(w.height, 4);
    ClampToGeometry(d.Geometry(), w);
    if (frames != nullptr) *frames = LimitFramesOfSize(d, *frames, w.width, w.height);
    return RET_SUCCESS;
  }

  // Each value takes the low 11 bits of its registers; the bits above keep
  // what the sensor had.
  int SetFieldOfView(Sensor& d, const SensorWindow& w, uint8_t* sizeChanged) const override {
    if (sizeChanged != nullptr) *sizeChanged = 0;
    auto window = [&](Field f, int32_t value) {
      return (Get(d, f) & ~kWindowBits) | (static_cast<uint32_t>(value) & kWindowBits);
    };
    SensorWriteBatch batch(d, kMap);
    if (int ret = kMap.WriteField(d, kRoiPh1, window(kRoiPh1, w.colStart)); ret != RET_SUCCESS) return ret;
    if (int ret = kMap.WriteField(d, kRoiPv1, window(kRoiPv1, w.rowStart)); ret != RET_SUCCESS) return ret;
    if (int ret = kMap.WriteField(d, kRoiWh1, window(kRoiWh1, w.width), sizeChanged); ret != RET_SUCCESS) return ret;
    return kMap.WriteField(d, kRoiWv1, window(kRoiWv1, w.height), sizeChanged);
  }

  int GainGetRange(const Sensor&, int32_t* min, int32_t* max) const override {
    return ReportRange(min, max, 0, kGainMax);
  }
  // Above the range the gain is the largest; a negative value is no gain.
  int GainSet(Sensor& d, GainColour, int32_t gain) const override {
    if (gain < 0) return RET_PARAMERROR;
    return kMap.WriteField(d, kGain, static_cast<uint32_t>(std::min(gain, kGainMax)));
  }
  int GainGet(const Sensor& d, GainColour, int32_t* gain) const override { return Report(gain, Get(d, kGain)); }
};

}  // namespace

const SensorGroup& Imx290Group() {
  static const Imx290 group;
  return group;
}

}  // namespace zvc
