// The EV76C560 group (device types 58, 59, 64, 65, 81-84): 16-bit registers
// at 8-bit addresses. The sensor's pixel clock comes from its own
// oscillator, PLL and clock registers and is worked out again whenever the
// oscillator is reprogrammed. Besides the usual exposure in lines it has a
// line mode, where the exposure is one line and short exposures are made by
// slowing the oscillator down.
#include <algorithm>

#include "ZVCApi.h"
#include "pipeline/geometry/field_of_view_rules.h"
#include "platform/driver/camera_variants.h"
#include "sensors/exposure_lines.h"
#include "sensors/sensor.h"
#include "sensors/sensor_group.h"
#include "sensors/sensor_register_cache.h"
#include "sensors/window_fit.h"
#include "sensors/window_rules.h"

namespace zvc {

namespace {

// In the order of the initial read and the dump.
enum Field : uint8_t {
  kLineCfg,
  kMiscel1,
  kMiscel2,
  kIntegration,
  kMonoGain,
  kRowStart,
  kHeight,
  kColStart,
  kWidth,
  kSubsampling,
  kChainCfg,
  kGreenGains,
  kBlueRedGains,
  kPixTime,
  kCtrlCfg,
  kClkCfg,
  kPllCfg,
  kLineMode,
  kOscillator,
  kFieldCount
};

enum FollowUp : unsigned {
  kClockChanged = 1u << 0,     // the pixel clock from the oscillator, PLL and clock registers
  kExposureChanged = 1u << 1,  // m_fInitExposureMs from the registers
};

void RunFollowUps(Sensor& sensor, unsigned& pending);

constexpr SensorRegisterField Reg(const char* name, uint8_t address, unsigned followUp = 0) {
  return {name, address, 1, 0xFFFF, false, followUp};
}

// Read (and dumped) only: the write rule refuses it.
constexpr SensorRegisterField ReadOnly(const char* name, uint8_t address) {
  return {name, address, 1, 0xFFFF, false, 0, true};
}

constexpr SensorRegisterField kFields[kFieldCount] = {
    Reg("LINE_CFG", 0x04, kExposureChanged),
    Reg("MISCEL1", 0x06),
    Reg("MISCEL2", 0x07),
    Reg("ROI1_T_INT_LL", 0x0E, kExposureChanged),
    Reg("ROI1_DIG_ANA_GAIN", 0x11),
    Reg("ROI1_OL_1", 0x12),
    Reg("ROI1_H_1", 0x13),
    Reg("ROI1_OC_1", 0x14),
    Reg("ROI1_W_1", 0x15),
    Reg("ROI1_SUBS_V_H", 0x1A),
    Reg("CHAIN_CFG", 0x0A),
    Reg("DIG_GAIN_GB_GR", 0x36),
    Reg("DIG_GAIN_B_R", 0x37),
    ReadOnly("PIXTIME_READ_WIDTH", 0x49),
    Reg("CTRL_CFG", 0x0B),
    ReadOnly("CLK_CFG", 0x08),
    ReadOnly("PLL_CFG", 0x09),
    Reg("LINE_MODE", 0x76),
    Reg("PRG_OSC", 0x3A, kClockChanged),
};

constexpr uint8_t kRestoreOrder[] = {kLineCfg,    kMiscel1,      kMiscel2,  kIntegration, kMonoGain, kChainCfg,
                                     kGreenGains, kBlueRedGains, kCtrlCfg,  kSubsampling, kRowStart, kHeight,
                                     kColStart,   kWidth,        kLineMode, kOscillator};
constexpr uint8_t kDumpOrder[] = {kLineCfg,  kMiscel1, kMiscel2,     kIntegration, kMonoGain,   kRowStart,     kHeight,
                                  kColStart, kWidth,   kSubsampling, kChainCfg,    kGreenGains, kBlueRedGains, kPixTime,
                                  kCtrlCfg,  kClkCfg,  kPllCfg,      kLineMode,    kOscillator};
constexpr SensorMapOptions kOptions{
    {}, {kRestoreOrder, sizeof kRestoreOrder}, {kDumpOrder, sizeof kDumpOrder}, {43, false}};

constexpr SensorRegisterMap kMap("EV76C560", kFields, kFieldCount, SensorAddressWidth::k8, 16, RunFollowUps, &kOptions);

constexpr int32_t kOffset = 6;                // first visible column and row
constexpr uint16_t kLineLengthBits = 0x07FF;  // in units of 8 clocks
constexpr uint16_t kWindowBits = 0x07FF;
constexpr int kClocksPerLineUnit = 8;
constexpr uint16_t kLineModeBit = 0x0800;
constexpr uint16_t kMaxLines = 0xFFFE;
constexpr uint16_t kShortestLineLength = 112;  // line mode: below it the oscillator slows down instead
constexpr uint16_t kOscillatorCode = 0x7F, kOscillatorNominal = 0x40;
constexpr uint16_t kFlipBit = 0x0040, kMirrorBit = 0x0080, kStrobeInvertBit = 0x4000;
constexpr uint16_t kStrobeOnBit = 0x0040, kStrobeBits = 0x00C0;
constexpr int32_t kMaxGain = 255;
constexpr uint16_t kSubsamplingCodes[] = {0x00, 0x08, 0x10, 0x18, 0x38};  // by address mode 0..4

uint16_t Get(const Sensor& d, Field f) { return static_cast<uint16_t>(kMap.Value(d, f)); }

bool LineMode(const Sensor& d) { return (Get(d, kLineMode) & kLineModeBit) != 0; }
uint16_t LineLengthUnits(const Sensor& d) { return Get(d, kLineCfg) & kLineLengthBits; }
double LineMs(const Sensor& d) {
  return static_cast<double>(LineLengthUnits(d)) * kClocksPerLineUnit * d.Cap().m_fClkPeriodMs;
}

// The clock the registers select, in Hz (single precision); 0 when they
// select none.
float PixelClockHz(const Sensor& d) {
  const uint16_t osc = Get(d, kOscillator) & kOscillatorCode, pll = Get(d, kPllCfg), clk = Get(d, kClkCfg);
  const float oscillator = 1.0f / (1e-13f * 5340400.0f / static_cast<float>(osc + 36) + 3.4e-9f);
  const float pllHz = static_cast<float>(((pll & 0xFF) + 1) * 2) /
                      static_cast<float>((((pll >> 8) & 0x1F) + 1) * 2 * (((pll >> 13) & 0x03) + 1)) * 96000000.0f;
  const auto source = [&](int select) {
    switch (select) {
      case 1: return 96000000.0f;
      case 2: return oscillator;
      case 3: return pllHz;
      default: return 0.0f;
    }
  };
  const float chosen = (clk & 0x1000) ? source((clk >> 10) & 3) : source((clk >> 8) & 3);
  const int divider = (clk >> 4) & 0x0F;
  return chosen / static_cast<float>(divider == 0 ? 1 : divider);
}

void UpdateClock(Sensor& d) {
  // A selection of no clock keeps the period in force rather than making every time infinite.
  if (const float hz = PixelClockHz(d); hz > 0.0f) d.SetClockPeriodMs(1000.0f / hz);
}

void UpdateExposureTime(Sensor& d) {
  const double line = LineMs(d);
  d.SetInitExposureMs(static_cast<float>(LineMode(d) ? line : line * Get(d, kIntegration)));
}

void RunFollowUps(Sensor& d, unsigned& pending) {
  if (pending & kClockChanged) UpdateClock(d);
  if (pending & (kClockChanged | kExposureChanged)) UpdateExposureTime(d);
  pending = 0;
}

// A time in lines, rounded and limited; none (the shortest) for a time below
// zero or without a line length.
uint32_t TimeToLines(const Sensor& d, float ms) {
  const double line = LineMs(d);
  return RoundedLines(line > 0 ? ms / line : 0, 0, kMaxLines);
}

int Write(Sensor& d, Field f, uint32_t value, uint8_t* written = nullptr) {
  return kMap.WriteField(d, f, value, written);
}

int ModeOfCode(uint8_t code) {
  for (int mode = 0; mode < 5; ++mode) {
    if (kSubsamplingCodes[mode] == code) return mode;
  }
  return 0;
}

bool Is1600Wide(int type) { return type == 64 || type == 65 || type == 83 || type == 84; }

// What the size register holds short of a sub-sampled size on cameras whose
// firmware keeps it so (0 elsewhere and at full resolution).
int32_t HeldShortBy(const Sensor& d, int mode) {
  return mode != 0 && camera::HoldsSubsampledSizesShort(d.DeviceType(), d.FirmwareVersion())
             ? camera::kSubsampledSizeHeldShortBy
             : 0;
}

// A window whose sub-sampled sizes the size registers can hold.
bool SizesHoldable(const Sensor& d, const SensorWindow& w) {
  return w.width > HeldShortBy(d, w.colMode) && w.height > HeldShortBy(d, w.rowMode);
}

class Ev76c560 final : public SensorGroup {
 public:
  const SensorRegisterMap* RegisterMap() const override { return &kMap; }
  int Init(Sensor& d) const override {
    d.SetGeometry(Is1600Wide(d.DeviceType()) ? SensorGeometry{kOffset, kOffset, 16, 1, 1600, 1200}
                                             : SensorGeometry{kOffset, kOffset, 16, 1, 1280, 1024});
    if (int ret = kMap.ReadAll(d); ret != RET_SUCCESS) return ret;
    kMap.Dump(d);
    UpdateExposureTime(d);
    return RET_SUCCESS;
  }

  int Restore(Sensor& d) const override { return kMap.RestoreAll(d); }

  // The camera changes its strobe control with the trigger mode.
  int ApplyWorkingMode(Sensor& d) const override { return kMap.ReadField(d, kCtrlCfg); }

  // ---- exposure: lines of the integration register, or one line in line mode
  float ExposureLinesToTime(const Sensor& d, uint32_t lines) const override {
    return static_cast<float>(LineMode(d) ? LineMs(d) : LineMs(d) * lines);
  }
  uint32_t ExposureTimeToLines(const Sensor& d, float ms) const override {
    return LineMode(d) ? LineLengthUnits(d) : TimeToLines(d, ms);
  }
  int ExposureLinesGetRange(const Sensor& d, int32_t* min, int32_t* max) const override {
    return ReportRange<int32_t>(min, max, 0, LineMode(d) ? kLineLengthBits : kMaxLines);
  }
  int ExposureLinesGet(const Sensor& d, int32_t* lines) const override {
    return Report(lines, LineMode(d) ? LineLengthUnits(d) : Get(d, kIntegration));
  }
  int SetExposureLines(Sensor& d, uint32_t lines) const override {
    if (!LineMode(d)) return Write(d, kIntegration, std::min<uint32_t>(lines, kMaxLines));
    SensorWriteBatch batch(d, kMap);
    const uint16_t osc = Get(d, kOscillator), lineCfg = Get(d, kLineCfg) & ~kLineLengthBits;
    if (lines < kShortestLineLength) {
      // The shortest line, made longer in time by a slower oscillator; its write's answer does not decide.
      Write(d, kOscillator, (osc & ~kOscillatorCode) | (~lines & kOscillatorCode));
      return Write(d, kLineCfg, lineCfg | kShortestLineLength);
    }
    Write(d, kOscillator, (osc & ~kOscillatorCode) | kOscillatorNominal);
    return Write(d, kLineCfg, lineCfg | std::min<uint32_t>(lines, kLineLengthBits));
  }
  int ExposureTimeGetRange(const Sensor& d, float* min, float* max) const override {
    const float line = static_cast<float>(LineMs(d));
    return LineMode(d) ? ReportRange(min, max, line, line)
                       : ReportRange(min, max, 0.0f, static_cast<float>(LineMs(d) * kMaxLines));
  }
  int ExposureTimeGet(const Sensor& d, float* ms) const override { return Report(ms, d.InitExposureMs()); }
  // In line mode a time changes nothing: the line length is the exposure.
  int ExposureTimeSet(Sensor& d, float ms) const override {
    // A negative time is the shortest exposure (TimeToLines), never the longest.
    if (!UsableExposureMs(ms)) return RET_PARAMERROR;
    return SetExposureLines(d, LineMode(d) ? LineLengthUnits(d) : TimeToLines(d, ms));
  }

  // ---- strobe, flip, mirror
  int FlashEnableSet(Sensor& d, bool on) const override {
    return Write(d, kCtrlCfg, (Get(d, kCtrlCfg) & ~kStrobeBits) | (on ? kStrobeOnBit : 0));
  }
  int FlashEnableGet(const Sensor& d, bool* on) const override {
    return Report(on, (Get(d, kCtrlCfg) & 0xFF) >= kStrobeOnBit);
  }
  int FlashInvertSet(Sensor& d, bool on) const override { return kMap.WriteBits(d, kMiscel2, kStrobeInvertBit, on); }
  int FlashInvertGet(const Sensor& d, bool* on) const override {
    return Report(on, kMap.Bit(d, kMiscel2, kStrobeInvertBit));
  }
  int FlipWrite(Sensor& d, bool on) const override { return kMap.WriteBits(d, kMiscel2, kFlipBit, on); }
  int FlipRead(const Sensor& d, int32_t* on) const override { return Report(on, kMap.Bit(d, kMiscel2, kFlipBit)); }
  int MirrorWrite(Sensor& d, bool on) const override { return kMap.WriteBits(d, kMiscel2, kMirrorBit, on); }
  int MirrorRead(const Sensor& d, int32_t* on) const override { return Report(on, kMap.Bit(d, kMiscel2, kMirrorBit)); }

  // ---- window
  int GetFieldOfView(const Sensor& d, FieldOfView* fov) const override {
    const uint16_t codes = Get(d, kSubsampling);
    const int colMode = ModeOfCode(static_cast<uint8_t>(codes >> 8)), rowMode = ModeOfCode(codes & 0xFF);
    const int32_t colSize = (Get(d, kWidth) & kWindowBits) + HeldShortBy(d, colMode);
    const int32_t rowSize = (Get(d, kHeight) & kWindowBits) + HeldShortBy(d, rowMode);
    const uint16_t frames = d.FpgaShadow().wMultiFrameNum == 0 ? 1 : d.FpgaShadow().wMultiFrameNum;
    return Report(fov, DeriveFieldOfView((Get(d, kColStart) & kWindowBits) - kOffset,
                                         (Get(d, kRowStart) & kWindowBits) - kOffset, colSize, rowSize, colMode,
                                         rowMode, frames, (d.FpgaShadow().WorkingMode & fpga::k16BitTransferBit) != 0));
  }

  int CheckFieldOfView(const Sensor& d, SensorWindow& w, uint16_t* frames) const override {
    if (w.colMode < 0 || w.colMode > 4 || w.rowMode < 0 || w.rowMode > 4) return RET_PARAMERROR;
    if (!AddressModeAllowed(d.Cap(), w.colMode)) return RET_NOTSUPPORT;  // the row mode is not tested
    if (!d.Cap().Has(CapField::bmMono)) {  // a colour window starts on a whole filter cell
      w.colStart = AlignDown(w.colStart, 2);
      w.rowStart = AlignDown(w.rowStart, 2);
      w.height = AlignUp(w.height, 2);
    }
    CutSizesToModes(w);
    ClampToGeometry(d.Geometry(), w);
    if (!SizesHoldable(d, w)) return RET_PARAMERROR;
    if (frames != nullptr) {
      *frames = LimitFramesOfSize(d, *frames, w.width / AddressModeDivisor(w.colMode),
                                  w.height / AddressModeDivisor(w.rowMode));
    }
    return RET_SUCCESS;
  }

  int SetFieldOfView(Sensor& d, const SensorWindow& w, uint8_t* sizeChanged) const override {
    if (sizeChanged != nullptr) *sizeChanged = 0;
    if (!WindowInsideGeometry(d.Geometry(), w) || !SizesHoldable(d, w)) return RET_PARAMERROR;
    const int32_t colAddress = w.colStart + kOffset, rowAddress = w.rowStart + kOffset;
    SensorWriteBatch batch(d, kMap);
    uint8_t* resized = sizeChanged;  // raised by a write of the sub-sampling or the sizes that was sent
    const auto withCode = [&](int mode, int shift) {
      const uint16_t codes = Get(d, kSubsampling);
      return static_cast<uint16_t>((codes & ~(0xFF << shift)) | (kSubsamplingCodes[mode] << shift));
    };
    if (int ret = Write(d, kSubsampling, withCode(w.rowMode, 0), resized); ret != RET_SUCCESS) return ret;
    if (int ret = Write(d, kSubsampling, withCode(w.colMode, 8), resized); ret != RET_SUCCESS) return ret;
    if (int ret = Write(d, kColStart, static_cast<uint32_t>(colAddress)); ret != RET_SUCCESS) return ret;
    if (int ret = Write(d, kRowStart, static_cast<uint32_t>(rowAddress)); ret != RET_SUCCESS) return ret;
    // Sizes as the firmware holds them: the read adds back what it keeps short.
    const int32_t width = w.width - HeldShortBy(d, w.colMode), height = w.height - HeldShortBy(d, w.rowMode);
    if (int ret = Write(d, kWidth, static_cast<uint32_t>(width), resized); ret != RET_SUCCESS) return ret;
    return Write(d, kHeight, static_cast<uint32_t>(height), resized);
  }

  // ---- gains: one analog gain on a monochrome camera, digital gains per colour otherwise
  int GainGetRange(const Sensor&, int32_t* min, int32_t* max) const override {
    return ReportRange(min, max, 0, kMaxGain);
  }
  int GainSet(Sensor& d, GainColour colour, int32_t gain) const override {
    if (gain < 0) return RET_PARAMERROR;  // no gain is below the range's 0
    const uint16_t value = static_cast<uint16_t>(std::min(gain, kMaxGain));
    if (d.Cap().Has(CapField::bmMono)) return Write(d, kMonoGain, (Get(d, kMonoGain) & 0xFF00) | value);
    const uint16_t blueRed = Get(d, kBlueRedGains);
    switch (colour) {
      case GainColour::kRed: return Write(d, kBlueRedGains, (blueRed & 0xFF00) | value);
      case GainColour::kBlue: return Write(d, kBlueRedGains, (blueRed & 0x00FF) | value << 8);
      case GainColour::kGreen: return Write(d, kGreenGains, value * 257u);
    }
    return RET_NOTSUPPORT;
  }
  int GainGet(const Sensor& d, GainColour colour, int32_t* gain) const override {
    if (d.Cap().Has(CapField::bmMono)) {
      *gain = Get(d, kMonoGain) & 0xFF;
    } else {
      switch (colour) {
        case GainColour::kRed: *gain = Get(d, kBlueRedGains) & 0xFF; break;
        case GainColour::kGreen: *gain = Get(d, kGreenGains) & 0xFF; break;
        case GainColour::kBlue: *gain = Get(d, kBlueRedGains) >> 8; break;
      }
    }
    return RET_SUCCESS;
  }
};

}  // namespace

const SensorGroup& Ev76c560Group() {
  static const Ev76c560 group;
  return group;
}

}  // namespace zvc
