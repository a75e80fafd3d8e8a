// The IMX250 (device types 94, 95, 104, 105), IMX265 (119, 120) and IMX287
// (113, 114) groups: one register map of sixteen quantities in 8-bit
// registers at 16-bit addresses. The line length follows the window width
// (not on the IMX287), the frame length the window height, the exposure is
// converted again when either changes, and the strobe pulse ends with the
// exposure. The groups differ in geometry, line and frame length, how the
// top registers are kept, and the window alignment.
#include <algorithm>

#include "ZVCApi.h"
#include "device/device.h"
#include "sensors/pulse_strobe.h"
#include "sensors/sensor_group.h"
#include "sensors/sensor_register_cache.h"
#include "sensors/sensor_value_rules.h"
#include "sensors/window_rules.h"

namespace zvc {

namespace {

enum Field {
  kHmax, kVmax, kShs, kVirtualSvs, kGain, kBlkLevel, kRoiPh1, kRoiPv1, kRoiWh1, kRoiWv1,
  kToutSel, kTrigToutSel, kPulse1Set, kPulse1Up, kPulse1Dn, kReverse, kFieldCount
};

// Follow-ups, run in this order once the writes of an operation are done.
enum FollowUp : unsigned {
  kWidthChanged = 1u << 0,    // line length from the window width
  kHeightChanged = 1u << 1,   // frame length from the window height
  kLineOrFrame = 1u << 2,     // exposure converted again
  kExposureChanged = 1u << 3  // strobe pulse end and the exposure the registers give
};

void RunFollowUps(CDevice& device, unsigned& pending);

constexpr uint8_t kStoredMasked = kSensorFieldTopStoredMasked;

// IMX250 and IMX287 keep some bits of the top registers; the 24-bit
// quantities keep bits 0-3 of their third register.
constexpr SensorRegisterField kFields250[kFieldCount] = {
    {"HMAX", 0x214, 2, 0xFF, false, kLineOrFrame},
    {"VMAX", 0x210, 3, 0x0F, false, kLineOrFrame, kStoredMasked},
    {"SHS", 0x28D, 3, 0x0F, false, kExposureChanged, kStoredMasked},
    {"VIRTUAL_SVS", 0x290, 2, 0xFF, false, kExposureChanged},
    {"GAIN", 0x404, 2, 0x01, true, 0},
    {"BLKLEVEL", 0x454, 2, 0x0F, true, 0},
    {"ROIPH1", 0x510, 2, 0x1F, false, 0},
    {"ROIPV1", 0x512, 2, 0x0F, false, 0},
    {"ROIWH1", 0x514, 2, 0x1F, false, kWidthChanged},
    {"ROIWV1", 0x516, 2, 0x0F, false, kHeightChanged},
    {"TOUTSEL", 0x226, 1, 0xFF, false, 0},
    {"TRIG_TOUT_SEL", 0x229, 1, 0xFF, false, 0},
    {"PULSE1_SET", 0x26D, 1, 0xFF, false, 0},
    {"PULSE1_UP", 0x270, 3, 0x0F, false, 0, kStoredMasked},
    {"PULSE1_DN", 0x274, 3, 0x0F, false, 0, kStoredMasked},
    {"REVERSE", 0x20E, 1, 0xFF, false, 0},
};

// IMX265 keeps whole top registers except the third of the 24-bit ones.
constexpr SensorRegisterField kFields265[kFieldCount] = {
    {"HMAX", 0x214, 2, 0xFF, false, kLineOrFrame},
    {"VMAX", 0x210, 3, 0x0F, false, kLineOrFrame, kStoredMasked},
    {"SHS", 0x28D, 3, 0x0F, false, kExposureChanged, kStoredMasked},
    {"VIRTUAL_SVS", 0x290, 2, 0xFF, false, kExposureChanged},
    {"GAIN", 0x404, 2, 0xFF, false, 0},
    {"BLKLEVEL", 0x454, 2, 0xFF, false, 0},
    {"ROIPH1", 0x510, 2, 0xFF, false, 0},
    {"ROIPV1", 0x512, 2, 0xFF, false, 0},
    {"ROIWH1", 0x514, 2, 0xFF, false, kWidthChanged},
    {"ROIWV1", 0x516, 2, 0xFF, false, kHeightChanged},
    {"TOUTSEL", 0x226, 1, 0xFF, false, 0},
    {"TRIG_TOUT_SEL", 0x229, 1, 0xFF, false, 0},
    {"PULSE1_SET", 0x26D, 1, 0xFF, false, 0},
    {"PULSE1_UP", 0x270, 3, 0x0F, false, 0, kStoredMasked},
    {"PULSE1_DN", 0x274, 3, 0x0F, false, 0, kStoredMasked},
    {"REVERSE", 0x20E, 1, 0xFF, false, 0},
};

constexpr SensorRegisterMap kMap250("IMX250", kFields250, kFieldCount, SensorAddressWidth::k16, 8, RunFollowUps);
constexpr SensorRegisterMap kMap265("IMX265", kFields265, kFieldCount, SensorAddressWidth::k16, 8, RunFollowUps);
// The IMX287 has the IMX250's registers (and so its restore) under its own name.
constexpr SensorRegisterMap kMap287("IMX287", kFields250, kFieldCount, SensorAddressWidth::k16, 8, RunFollowUps,
                                    SensorDumpStyle{36, false});

constexpr uint32_t kFramesPerExposure = 65536;  // VIRTUAL_SVS is 16 bits
constexpr uint32_t kMaxExtraFrames = 0xFFFF;
constexpr uint8_t kReverseFlip = 0x01, kReverseMirror = 0x02;
constexpr uint16_t kGainMax = 480;
constexpr PulseStrobeFields kStrobe{kToutSel, kTrigToutSel, kPulse1Set};

enum class LineLength { kImx250Narrow, kImx250Wide, kImx265, kFixed };

// What sets the three groups and the two IMX250 kinds apart.
struct Variant {
  const SensorRegisterMap& map;
  SensorGeometry geometry;
  uint16_t frameOverHeight;  // VMAX = window height + this
  LineLength lineLength;
  int colStep;               // column start down, width up to a multiple of it; 0: all four up to 4
};

const Variant kImx250Narrow{kMap250, {0, 0, 4, 4, 2464, 2056}, 38, LineLength::kImx250Narrow, 4};  // 94, 95
const Variant kImx250Wide{kMap250, {0, 0, 4, 4, 2464, 2056}, 38, LineLength::kImx250Wide, 8};      // 104, 105
const Variant kImx265{kMap265, {0, 0, 260, 4, 2064, 1544}, 32, LineLength::kImx265, 0};
const Variant kImx287{kMap287, {0, 0, 260, 4, 728, 544}, 42, LineLength::kFixed, 0};

const Variant& VariantOf(const CDevice& d) {
  switch (d.m_nDeviceType) {
    case 94: case 95: return kImx250Narrow;
    case 104: case 105: return kImx250Wide;
    case 119: case 120: return kImx265;
    default: return kImx287;
  }
}

uint32_t Get(const CDevice& d, Field f) { return VariantOf(d).map.Value(d, f); }

double LineMs(const CDevice& d) { return Get(d, kHmax) * static_cast<double>(d.m_Cap.m_fClkPeriodMs); }

// The exposure the registers give; the frame length counts with its low 16 bits here.
uint32_t LinesFromRegisters(const CDevice& d) {
  const int64_t lines = (int64_t{Get(d, kVirtualSvs)} + 1) * (Get(d, kVmax) & 0xFFFF) - Get(d, kShs);
  return lines < 0 ? 0 : static_cast<uint32_t>(lines);
}

uint32_t MaxLines(const CDevice& d) {
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{Get(d, kVmax)} * kFramesPerExposure, UINT32_MAX));
}

void UpdateInitExposure(CDevice& d) { d.m_fInitExposureMs = static_cast<float>(LineMs(d) * LinesFromRegisters(d)); }

uint32_t TimeToLines(const CDevice& d, float ms) { return LinesOfTime(ms, LineMs(d), 1).value_or(1); }

// Splits the lines into extra frames and the shutter line of the last
// frame. The time asked for (m_fExposureMs) stays as it is.
int ProgramExposureLines(CDevice& d, uint32_t lines) {
  const Variant& v = VariantOf(d);
  const uint32_t vmax = Get(d, kVmax);
  if (vmax == 0) return RET_FAIL;  // the frame length was never read: nothing sensible to split
  lines = std::clamp<uint32_t>(lines, 1, MaxLines(d));
  const FrameSplit split = SplitExposure(lines, vmax, kMaxExtraFrames);
  SensorWriteBatch batch(d, v.map);
  if (int ret = v.map.WriteField(d, kVirtualSvs, split.extraFrames); ret != RET_SUCCESS) return ret;
  return v.map.WriteField(d, kShs, split.shutterLine);
}

void ReapplyExposure(CDevice& d) {
  // The time asked for stays what it was: every re-application starts from it.
  ProgramExposureLines(d, TimeToLines(d, d.m_fExposureMs));
}

void UpdateHmax(CDevice& d) {
  const Variant& v = VariantOf(d);
  const uint16_t width = static_cast<uint16_t>(Get(d, kRoiWh1));
  uint16_t hmax = 0;
  switch (v.lineLength) {
    case LineLength::kImx250Narrow:
      hmax = static_cast<uint16_t>(width / 2 + (width < 1024 ? 200 : 24));
      break;
    case LineLength::kImx250Wide:
      hmax = std::max<uint16_t>(static_cast<uint16_t>((width / 8 + 12) * 2), 519);
      break;
    case LineLength::kImx265:
      hmax = std::max<uint16_t>(static_cast<uint16_t>((width / 4 + 16) * 2), 519);
      break;
    case LineLength::kFixed:
      return;  // the line length keeps the value the sensor started with
  }
  v.map.WriteField(d, kHmax, hmax);
}

void UpdateVmax(CDevice& d) {
  const Variant& v = VariantOf(d);
  v.map.WriteField(d, kVmax, static_cast<uint16_t>(Get(d, kRoiWv1) + v.frameOverHeight));
}

void UpdateStrobePulse(CDevice& d) {
  VariantOf(d).map.WriteField(d, kPulse1Dn, std::min<uint32_t>(LinesFromRegisters(d), 0xFFFF));
}

void RunFollowUps(CDevice& d, unsigned& pending) {
  if (pending & kWidthChanged) {
    pending &= ~kWidthChanged;
    UpdateHmax(d);
  } else if (pending & kHeightChanged) {
    pending &= ~kHeightChanged;
    UpdateVmax(d);
  } else if (pending & kLineOrFrame) {
    pending &= ~kLineOrFrame;
    ReapplyExposure(d);
    pending |= kExposureChanged;  // the line time changed even when the lines did not
  } else if (pending & kExposureChanged) {
    pending &= ~kExposureChanged;
    UpdateStrobePulse(d);
    UpdateInitExposure(d);
  }
}

class Imx250Family final : public SensorGroup {
 public:
  int Init(CDevice& d) const override {
    const Variant& v = VariantOf(d);
    d.m_SensorGeometry = v.geometry;
    if (int ret = v.map.ReadAll(d); ret != RET_SUCCESS) return ret;
    UpdateStrobePulse(d);
    v.map.Dump(d);
    UpdateInitExposure(d);
    return RET_SUCCESS;
  }

  int Restore(CDevice& d) const override { return VariantOf(d).map.RestoreAll(d); }

  float ExposureLinesToTime(const CDevice& d, uint32_t lines) const override {
    return static_cast<float>(lines * LineMs(d));
  }
  uint32_t ExposureTimeToLines(const CDevice& d, float ms) const override { return TimeToLines(d, ms); }
  int ExposureLinesGetRange(const CDevice& d, int32_t* min, int32_t* max) const override {
    if (min) *min = 1;
    if (max) *max = static_cast<int32_t>(std::min<uint32_t>(MaxLines(d), INT32_MAX));
    return RET_SUCCESS;
  }
  int ExposureLinesGet(const CDevice& d, int32_t* lines) const override {
    *lines = static_cast<int32_t>(std::min<uint32_t>(LinesFromRegisters(d), INT32_MAX));
    return RET_SUCCESS;
  }
  int SetExposureLines(CDevice& d, uint32_t lines) const override {
    if (Get(d, kVmax) != 0) d.m_fExposureMs = static_cast<float>(LineMs(d) * std::clamp<uint32_t>(lines, 1, MaxLines(d)));
    return ProgramExposureLines(d, lines);
  }
  int ExposureTimeGetRange(const CDevice& d, float* min, float* max) const override {
    if (min) *min = static_cast<float>(LineMs(d));
    if (max) *max = static_cast<float>(LineMs(d) * Get(d, kVmax) * kFramesPerExposure);
    return RET_SUCCESS;
  }
  int ExposureTimeGet(const CDevice& d, float* ms) const override {
    *ms = d.m_fInitExposureMs;
    return RET_SUCCESS;
  }
  int ExposureTimeSet(CDevice& d, float ms) const override {
    const std::optional<uint32_t> lines = LinesOfTime(ms, LineMs(d), 1);
    return lines ? ProgramExposureLines(d, *lines) : RET_PARAMERROR;
  }

  int FlashEnableSet(CDevice& d, bool on) const override {
    return PulseStrobeEnableSet(d, VariantOf(d).map, kStrobe, on);
  }
  int FlashEnableGet(const CDevice& d, bool* on) const override {
    *on = PulseStrobeEnabled(d, VariantOf(d).map, kStrobe);
    return RET_SUCCESS;
  }
  int FlashInvertSet(CDevice& d, bool on) const override {
    return PulseStrobeInvertSet(d, VariantOf(d).map, kStrobe, on);
  }
  int FlashInvertGet(const CDevice& d, bool* on) const override {
    *on = PulseStrobeInverted(d, VariantOf(d).map, kStrobe);
    return RET_SUCCESS;
  }

  int FlipWrite(CDevice& d, bool on) const override { return VariantOf(d).map.WriteBits(d, kReverse, kReverseFlip, on); }
  int FlipRead(const CDevice& d, int32_t* on) const override {
    *on = (Get(d, kReverse) & kReverseFlip) != 0;
    return RET_SUCCESS;
  }
  int MirrorWrite(CDevice& d, bool on) const override {
    return VariantOf(d).map.WriteBits(d, kReverse, kReverseMirror, on);
  }
  int MirrorRead(const CDevice& d, int32_t* on) const override {
    *on = (Get(d, kReverse) & kReverseMirror) != 0;
    return RET_SUCCESS;
  }

  int GetFieldOfView(const CDevice& d, FieldOfView* fov) const override {
    FillSensorFieldOfView(d, static_cast<int32_t>(Get(d, kRoiPh1)), static_cast<int32_t>(Get(d, kRoiPv1)),
                          static_cast<int32_t>(Get(d, kRoiWh1)), static_cast<int32_t>(Get(d, kRoiWv1)), fov);
    return RET_SUCCESS;
  }

  int CheckFieldOfView(const CDevice& d, SensorWindow& w, uint16_t* frames) const override {
    // The sensor reads no mode; a skip mode still needs its capability.
    if (!AddressModeAllowed(d.m_Cap, w.colMode) || !AddressModeAllowed(d.m_Cap, w.rowMode)) return RET_NOTSUPPORT;
    const Variant& v = VariantOf(d);
    if (v.colStep == 0) {
      w.colStart = AlignUp(w.colStart, 4);
      w.width = AlignUp(w.width, 4);
      w.rowStart = AlignUp(w.rowStart, 4);
    } else {
      w.colStart = AlignDown(w.colStart, v.colStep);
      w.width = AlignUp(w.width, v.colStep);
      w.rowStart = AlignDown(w.rowStart, 4);
    }
    w.height = AlignUp(w.height, 4);
    ClampWindow(d.m_SensorGeometry, w.colStart, w.rowStart, w.width, w.height);
    if (frames != nullptr) *frames = LimitMultiFrames(*frames, w.width, w.height, 1, SixteenBitSamples(d));
    return RET_SUCCESS;
  }

  int SetFieldOfView(CDevice& d, const SensorWindow& w, uint8_t* sizeChanged) const override {
    const SensorRegisterMap& map = VariantOf(d).map;
    if (sizeChanged != nullptr) *sizeChanged = 0;
    SensorWriteBatch batch(d, map);
    if (int ret = map.WriteField(d, kRoiPh1, static_cast<uint32_t>(w.colStart)); ret != RET_SUCCESS) return ret;
    if (int ret = map.WriteField(d, kRoiPv1, static_cast<uint32_t>(w.rowStart)); ret != RET_SUCCESS) return ret;
    if (int ret = map.WriteField(d, kRoiWh1, static_cast<uint32_t>(w.width), sizeChanged); ret != RET_SUCCESS) {
      return ret;
    }
    return map.WriteField(d, kRoiWv1, static_cast<uint32_t>(w.height), sizeChanged);
  }

  int GainGetRange(const CDevice&, int32_t* min, int32_t* max) const override {
    if (min) *min = 0;
    if (max) *max = kGainMax;
    return RET_SUCCESS;
  }
  int GainSet(CDevice& d, GainColour, int32_t gain) const override {
    return VariantOf(d).map.WriteField(d, kGain, LimitGain(gain, kGainMax));
  }
  int GainGet(const CDevice& d, GainColour, int32_t* gain) const override {
    *gain = static_cast<int32_t>(Get(d, kGain));
    return RET_SUCCESS;
  }

 private:
  static bool SixteenBitSamples(const CDevice& d) { return (d.m_FpgaReg.WorkingMode & fpga::k16BitTransferBit) != 0; }
};

}  // namespace

const SensorGroup& Imx250FamilyGroup() {
  static const Imx250Family group;
  return group;
}

}  // namespace zvc
