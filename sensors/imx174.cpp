// The IMX174 group (device types 86, 87, 92, 93, 106, 107): sixteen cached
// quantities in 8-bit registers at 16-bit addresses. The line length follows
// the window width, the frame length the window height, the exposure is
// converted again when either changes, and the strobe pulse ends with the
// exposure.
#include <algorithm>
#include <cmath>

#include "ZVCApi.h"
#include "device/device.h"
#include "sensors/sensor_group.h"
#include "sensors/sensor_register_cache.h"
#include "sensors/window_rules.h"

namespace zvc {

namespace {

// Each enumerator indexes its entry in kFields, so both lists keep one order; kFieldCount sizes
// the table.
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

// Declared ahead because kMap needs RunFollowUps while RunFollowUps uses kMap.
void RunFollowUps(CDevice& device, unsigned& pending);

// The second column is the register address; the sixth names the follow-ups: HMAX and VMAX lead to
// kLineOrFrame, SHS and VIRTUAL_SVS to kExposureChanged, and the window sizes to kWidthChanged or
// kHeightChanged.
constexpr SensorRegisterField kFields[kFieldCount] = {
    {"HMAX", 0x21A, 2, 0xFF, false, kLineOrFrame},
    {"VMAX", 0x217, 2, 0x0F, false, kLineOrFrame},
    {"SHS", 0x29A, 2, 0x0F, true, kExposureChanged},
    {"VIRTUAL_SVS", 0x29C, 2, 0xFF, false, kExposureChanged},
    {"GAIN", 0x404, 2, 0x01, true, 0},
    {"BLKLEVEL", 0x458, 2, 0x01, true, 0},
    {"ROIPH1", 0x301, 2, 0x07, false, 0},
    {"ROIPV1", 0x303, 2, 0x07, false, 0},
    {"ROIWH1", 0x305, 2, 0x07, false, kWidthChanged},
    {"ROIWV1", 0x307, 2, 0x07, false, kHeightChanged},
    {"TOUTSEL", 0x22F, 1, 0xFF, false, 0},
    {"TRIG_TOUT_SEL", 0x232, 1, 0xFF, false, 0},
    {"PULSE1_SET", 0x276, 1, 0xFF, false, 0},
    {"PULSE1_UP", 0x277, 2, 0xFF, false, 0},
    {"PULSE1_DN", 0x27A, 2, 0xFF, false, 0},
    {"REVERSE", 0x216, 1, 0xFF, false, 0},
};

constexpr SensorRegisterMap kMap("IMX174", kFields, kFieldCount, SensorAddressWidth::k16, 8, RunFollowUps);

constexpr SensorGeometry kGeometry{0, 0, 96, 2, 1936, 1216};
constexpr uint32_t kFramesPerExposure = 65536;  // VIRTUAL_SVS is 16 bits
// VMAX is kept at window height + 38, so 1216 rows give 1254.
constexpr uint16_t kVmaxOverHeight = 38;
constexpr uint8_t kReverseFlip = 0x01, kReverseMirror = 0x02;
// TOUTSEL's low two bits, TRIG_TOUT_SEL's low three bits (1 when on), and PULSE1_SET's enable and
// invert bits.
constexpr uint8_t kToutSelBits = 0x03, kTrigToutSelBits = 0x07, kPulseEnable = 0x02, kPulseInvert = 0x04;
constexpr uint16_t kGainMax = 480;

uint32_t Get(const CDevice& d, Field f) { return kMap.Value(d, f); }

// One line lasts HMAX clock periods.
double LineMs(const CDevice& d) { return Get(d, kHmax) * static_cast<double>(d.m_Cap.m_fClkPeriodMs); }

// (SVS + 1) frames of VMAX lines less SHS: VMAX 1254, SVS 0, SHS 254 give 1000 lines; a negative
// result reads as 0.
uint32_t LinesFromRegisters(const CDevice& d) {
  const int64_t lines = (int64_t{Get(d, kVirtualSvs)} + 1) * Get(d, kVmax) - Get(d, kShs);
  return lines < 0 ? 0 : static_cast<uint32_t>(lines);
}

// Saturated at UINT32_MAX: VMAX 1254 allows 1254 × 65536 = 82182144 lines.
uint32_t MaxLines(const CDevice& d) {
  const uint64_t lines = uint64_t{Get(d, kVmax)} * kFramesPerExposure;
  return static_cast<uint32_t>(std::min<uint64_t>(lines, UINT32_MAX));
}

// m_fInitExposureMs holds the time the registers actually give, which ExposureTimeGet reports;
// m_fExposureMs keeps the time asked for.
void UpdateInitExposure(CDevice& d) { d.m_fInitExposureMs = static_cast<float>(LineMs(d) * LinesFromRegisters(d)); }

// Rounds to the nearest line, halves up: 10.004 ms at 0.01 ms per line is 1000. Negative and
// sub-line times give 1; a too large or NaN result gives UINT32_MAX.
uint32_t TimeToLines(const CDevice& d, float ms) {
  if (ms < 0) return 1;
  const double line = LineMs(d);
  if (!(line > 0)) return 1;  // no line length read yet: the shortest exposure
  const double lines = std::floor(ms / line + 0.5);
  if (!(lines < 4294967295.0)) return UINT32_MAX;  // the lines setter clamps further
  return lines < 1 ? 1 : static_cast<uint32_t>(lines);
}

// Splits the lines into extra frames and the shutter line of the last frame.
int ProgramExposureLines(CDevice& d, uint32_t lines) {
  const uint32_t vmax = Get(d, kVmax);
  if (vmax == 0) return RET_FAIL;  // the frame length was never read: nothing sensible to split
  lines = std::clamp<uint32_t>(lines, 1, MaxLines(d));
  // VMAX 1254 and 1000 lines give SHS 254, SVS 0; 2508 lines divide exactly and give SHS 0, SVS 1.
  // Since lines is at least 1, r == 0 implies q >= 1, so q - 1 cannot wrap.
  const uint32_t q = lines / vmax, r = lines % vmax;
  const uint32_t shs = r == 0 ? 0 : vmax - r;
  const uint32_t svs = std::min<uint32_t>(r == 0 ? q - 1 : q, 0xFFFF);
  // SVS is written before SHS, both in one batch; both writes raise kExposureChanged.
  SensorWriteBatch batch(d, kMap);
  if (int ret = kMap.WriteField(d, kVirtualSvs, svs); ret != RET_SUCCESS) return ret;
  return kMap.WriteField(d, kShs, shs);
}

// Run after a line or frame length change: the lines are recomputed from the stored time with the
// new line length.
void ReapplyExposure(CDevice& d) {
  // The time asked for stays what it was: every re-application starts from it.
  ProgramExposureLines(d, d.m_fExposureMs < 0 ? 1 : TimeToLines(d, d.m_fExposureMs));
}

// HMAX by device type: 92 and 93 take width + 24, at least 616; 86 and 87 take half the width +
// 24, at least 608; all others 608. Width 1936 gives 1960 or 992.
void UpdateHmax(CDevice& d) {
  const uint16_t width = static_cast<uint16_t>(Get(d, kRoiWh1));
  uint16_t hmax = 608;
  switch (d.m_nDeviceType) {
    case 92: case 93: hmax = std::max<uint16_t>(static_cast<uint16_t>(width + 24), 616); break;
    case 86: case 87: hmax = std::max<uint16_t>(static_cast<uint16_t>(width / 2 + 24), 608); break;
    default: break;
  }
  kMap.WriteField(d, kHmax, hmax);
}

// The sum is kept to 12 bits.
void UpdateVmax(CDevice& d) {
  kMap.WriteField(d, kVmax, static_cast<uint16_t>(Get(d, kRoiWv1) + kVmaxOverHeight) & 0x0FFF);
}

// PULSE1_DN takes the exposure's line count, capped at 0xFFFF.
void UpdateStrobePulse(CDevice& d) { kMap.WriteField(d, kPulse1Dn, std::min<uint32_t>(LinesFromRegisters(d), 0xFFFF)); }

// Runs one step per call, taking the first pending bit in enum order. A width change writes HMAX,
// which raises kLineOrFrame; that re-applies the exposure, and kExposureChanged then sets
// PULSE1_DN and the reported time.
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

// Keeps only the low byte for the single-byte fields.
int WriteByte(CDevice& d, Field f, uint32_t value) { return kMap.WriteField(d, f, value & 0xFF); }

// Derives from SensorGroup directly and supplies its own exposure conversions; all state lives in
// the device's cache and exposure fields.
class Imx174 final : public SensorGroup {
 public:
  // Read must come first: UpdateInitExposure needs HMAX, VMAX, SHS and SVS from the cache.
  int Init(CDevice& d) const override {
    d.m_SensorGeometry = kGeometry;
    if (int ret = Read(d); ret != RET_SUCCESS) return ret;
    UpdateInitExposure(d);
    return RET_SUCCESS;
  }

  int Restore(CDevice& d) const override { return kMap.RestoreAll(d); }

  // No clamping or rounding: 1000 lines at 0.01 ms give 10 ms.
  float ExposureLinesToTime(const CDevice& d, uint32_t lines) const override {
    return static_cast<float>(lines * LineMs(d));
  }
  uint32_t ExposureTimeToLines(const CDevice& d, float ms) const override { return TimeToLines(d, ms); }
  int ExposureLinesGetRange(const CDevice& d, int32_t* min, int32_t* max) const override {
    if (min) *min = 1;
    // MaxLines is capped to fit int32_t.
    if (max) *max = static_cast<int32_t>(std::min<uint32_t>(MaxLines(d), INT32_MAX));
    return RET_SUCCESS;
  }
  // Read back from the registers, not from the request.
  int ExposureLinesGet(const CDevice& d, int32_t* lines) const override {
    *lines = static_cast<int32_t>(LinesFromRegisters(d));
    return RET_SUCCESS;
  }
  int SetExposureLines(CDevice& d, uint32_t lines) const override {
    d.LogPrint(4, "ZVCAPI::++IMX174_SetExposureLines EnterCriticalSection");
    // With VMAX known the lines are clamped and their time stored as the time asked for; with VMAX
    // 0 nothing is stored and ProgramExposureLines fails.
    if (Get(d, kVmax) != 0) {
      lines = std::clamp<uint32_t>(lines, 1, MaxLines(d));
      d.m_fExposureMs = static_cast<float>(LineMs(d) * lines);
    }
    const int ret = ProgramExposureLines(d, lines);
    // The leave line is logged only on success.
    if (ret == RET_SUCCESS) d.LogPrint(4, "ZVCAPI::--IMX174_SetExposureLines LeaveCriticalSection");
    return ret;
  }
  int ExposureTimeGetRange(const CDevice& d, float* min, float* max) const override {
    if (min) *min = static_cast<float>(LineMs(d));
    // From one line up to VMAX × 65536 lines, the bound of MaxLines without its saturation.
    if (max) *max = static_cast<float>(LineMs(d) * Get(d, kVmax) * kFramesPerExposure);
    return RET_SUCCESS;
  }
  // Refreshed by the kExposureChanged follow-up, so it can differ from the time asked for by
  // rounding or clamping.
  int ExposureTimeGet(const CDevice& d, float* ms) const override {
    *ms = d.m_fInitExposureMs;
    return RET_SUCCESS;
  }
  // The stored time becomes that of the rounded lines: 10.004 ms is kept as 10 ms at 0.01 ms per
  // line.
  int ExposureTimeSet(CDevice& d, float ms) const override { return SetExposureLines(d, TimeToLines(d, ms)); }

  int FlashEnableSet(CDevice& d, bool on) const override {
    SensorWriteBatch batch(d, kMap);
    // All three values are taken before any write, and the writes stop at the first failure.
    const uint32_t tout = Get(d, kToutSel), trig = Get(d, kTrigToutSel), pulse = Get(d, kPulse1Set);
    if (int ret = WriteByte(d, kToutSel, on ? tout | kToutSelBits : tout & ~kToutSelBits); ret != RET_SUCCESS) return ret;
    if (int ret = WriteByte(d, kTrigToutSel, on ? (trig & ~kTrigToutSelBits) | 1 : trig & ~kTrigToutSelBits);
        ret != RET_SUCCESS) {
      return ret;
    }
    return WriteByte(d, kPulse1Set, on ? pulse | kPulseEnable : pulse & ~kPulseEnable);
  }
  // On only when all three registers hold their on-state.
  int FlashEnableGet(const CDevice& d, bool* on) const override {
    *on = (Get(d, kToutSel) & kToutSelBits) == kToutSelBits && (Get(d, kTrigToutSel) & kTrigToutSelBits) == 1 &&
          (Get(d, kPulse1Set) & kPulseEnable) != 0;
    return RET_SUCCESS;
  }
  int FlashInvertSet(CDevice& d, bool on) const override { return WriteBit(d, kPulse1Set, kPulseInvert, on); }
  int FlashInvertGet(const CDevice& d, bool* on) const override {
    *on = (Get(d, kPulse1Set) & kPulseInvert) != 0;
    return RET_SUCCESS;
  }

  int FlipWrite(CDevice& d, bool on) const override { return WriteBit(d, kReverse, kReverseFlip, on); }
  int FlipRead(const CDevice& d, int32_t* on) const override {
    *on = (Get(d, kReverse) & kReverseFlip) != 0;
    return RET_SUCCESS;
  }
  int MirrorWrite(CDevice& d, bool on) const override { return WriteBit(d, kReverse, kReverseMirror, on); }
  int MirrorRead(const CDevice& d, int32_t* on) const override {
    *on = (Get(d, kReverse) & kReverseMirror) != 0;
    return RET_SUCCESS;
  }

  // The ROI registers map straight to the window, with no offsets.
  int GetFieldOfView(const CDevice& d, FieldOfView* fov) const override {
    FillSensorFieldOfView(d, static_cast<int32_t>(Get(d, kRoiPh1)), static_cast<int32_t>(Get(d, kRoiPv1)),
                          static_cast<int32_t>(Get(d, kRoiWh1)), static_cast<int32_t>(Get(d, kRoiWv1)), fov);
    return RET_SUCCESS;
  }

  int CheckFieldOfView(const CDevice& d, SensorWindow& w, uint16_t* frames) const override {
    // Only the column mode needs a capability: the sensor itself reads no mode.
    if (!AddressModeAllowed(d.m_Cap, w.colMode)) return RET_NOTSUPPORT;
    // Starts are aligned down and sizes up, to 8 columns and 2 rows, the sizes clamped to the
    // geometry; then each start is pulled back so the window fits. Width 1001 becomes 1008.
    const SensorGeometry& g = d.m_SensorGeometry;
    w.colStart = AlignDown(w.colStart, 8);
    w.width = std::clamp(AlignUp(w.width, 8), g.minWidth, g.maxWidth);
    w.rowStart = AlignDown(w.rowStart, 2);
    w.height = std::clamp(AlignUp(w.height, 2), g.minHeight, g.maxHeight);
    w.colStart = std::max(0, std::min(w.colStart, g.maxWidth - w.width));
    w.rowStart = std::max(0, std::min(w.rowStart, g.maxHeight - w.height));
    if (frames != nullptr) {
      // The 16-bit transfer bit of the FPGA working mode doubles the bytes per pixel.
      const uint64_t bytes = uint64_t(w.width) * uint64_t(w.height) * ((d.m_FpgaReg.WorkingMode & fpga::k16BitTransferBit) ? 2 : 1);
      *frames = LimitMultiFrames(*frames, bytes);
    }
    return RET_SUCCESS;
  }

  int SetFieldOfView(CDevice& d, const SensorWindow& w, uint8_t* sizeChanged) const override {
    if (sizeChanged != nullptr) *sizeChanged = 0;
    // Starts are written first, then sizes; only the size writes can set sizeChanged, and they
    // raise the width and height follow-ups.
    SensorWriteBatch batch(d, kMap);
    if (int ret = kMap.WriteField(d, kRoiPh1, static_cast<uint32_t>(w.colStart)); ret != RET_SUCCESS) return ret;
    if (int ret = kMap.WriteField(d, kRoiPv1, static_cast<uint32_t>(w.rowStart)); ret != RET_SUCCESS) return ret;
    if (int ret = kMap.WriteField(d, kRoiWh1, static_cast<uint32_t>(w.width), sizeChanged); ret != RET_SUCCESS) {
      return ret;
    }
    return kMap.WriteField(d, kRoiWv1, static_cast<uint32_t>(w.height), sizeChanged);
  }

  int GainGetRange(const CDevice&, int32_t* min, int32_t* max) const override {
    if (min) *min = 0;
    if (max) *max = kGainMax;
    return RET_SUCCESS;
  }
  int GainSet(CDevice& d, GainColour, int32_t gain) const override {
    // Above the range the gain is the largest; a negative value is no gain.
    if (gain < 0) return RET_PARAMERROR;
    // 600 is written as 480.
    return kMap.WriteField(d, kGain, static_cast<uint32_t>(std::min<int32_t>(gain, kGainMax)));
  }
  int GainGet(const CDevice& d, GainColour, int32_t* gain) const override {
    *gain = static_cast<int32_t>(Get(d, kGain));
    return RET_SUCCESS;
  }

 private:
  static int Read(CDevice& d) {
    if (int ret = kMap.ReadAll(d); ret != RET_SUCCESS) return ret;
    // Set from the exposure just read, before the dump, so the dump shows it.
    UpdateStrobePulse(d);
    kMap.Dump(d);
    return RET_SUCCESS;
  }
  // Read-modify-write of a single bit, sent as one byte.
  static int WriteBit(CDevice& d, Field f, uint32_t bit, bool on) {
    const uint32_t value = Get(d, f);
    return WriteByte(d, f, on ? value | bit : value & ~bit);
  }
};

}  // namespace

// One group object, built on the first call and shared by all callers.
const SensorGroup& Imx174Group() {
  static const Imx174 group;
  return group;
}

}  // namespace zvc
