// The MT9M001 group (device types 0, 1, 4, 5, 33, 34, 38, 39, 66, 67, 76):
// seventeen 16-bit registers at 8-bit addresses. The line time follows the
// window width, the skip mode, the horizontal blanking and the shutter
// delay; gains are indexes into a 48-entry table; the sensor has row flip,
// a strobe output and black-level calibration with its thresholds.
#include <algorithm>
#include <cstdint>

#include "ZVCApi.h"
#include "sensors/exposure_lines.h"
#include "sensors/gain_table.h"
#include "sensors/line_exposure_group.h"
#include "sensors/sensor.h"
#include "sensors/sensor_register_cache.h"
#include "sensors/window_fit.h"

namespace zvc {

namespace {

// In the order the group reads them (and dumps them).
enum Field {
  // Each enumerator is the index of its entry in kFields, so the two lists must keep the same
  // order; kFieldCount sizes the table.
  kColumnStart,
  kRowStart,
  kColumnSize,
  kRowSize,
  kHorizontalBlank,
  kVerticalBlank,
  kShutterDelay,
  kShutterWidth,
  kRedGain,
  kBlueGain,
  kGreen1Gain,
  kGreen2Gain,
  kGlobalGain,
  kReadMode1,
  kReadMode2,
  kCalCtrl,
  kCalThreshold,
  kFieldCount
};

// These bits are the follow-up flags in the sixth value of a kFields entry: writing ColumnSize,
// HorizontalBlank, ReadMode1 or ReadMode2 raises kLineTimeChanged, and writing ShutterWidth raises
// kExposureWritten; RunFollowUps receives them as `pending`.
enum FollowUp : unsigned {
  kLineTimeChanged = 1u << 0,  // the asked exposure is converted again
  kExposureWritten = 1u << 1,  // the exposure the registers give
};

// Declared ahead because kMap takes its address, and kMap is defined before the exposure helpers
// that the definition needs.
void RunFollowUps(Sensor& sensor, unsigned& pending);

// The second value of each entry is the sensor's register address; for example, ColumnStart is at
// 2 and ShutterWidth at 9. ShutterDelay is the only entry with a seventh value.
constexpr SensorRegisterField kFields[kFieldCount] = {
    {"ColumnStart", 2, 1, 0xFFFF, false, 0},
    {"RowStart", 1, 1, 0xFFFF, false, 0},
    {"ColumnSize", 4, 1, 0xFFFF, false, kLineTimeChanged},
    {"RowSize", 3, 1, 0xFFFF, false, 0},
    {"HorizontalBlank", 5, 1, 0xFFFF, false, kLineTimeChanged},
    {"VerticalBlank", 6, 1, 0xFFFF, false, 0},
    {"ShutterDelay", 12, 1, 0xFFFF, false, 0, true},
    {"ShutterWidth", 9, 1, 0xFFFF, false, kExposureWritten},
    {"RedGain", 45, 1, 0xFFFF, false, 0},
    {"BlueGain", 44, 1, 0xFFFF, false, 0},
    {"Green1Gain", 43, 1, 0xFFFF, false, 0},
    {"Green2Gain", 46, 1, 0xFFFF, false, 0},
    {"GlobalGain", 53, 1, 0xFFFF, false, 0},
    {"ReadMode1", 30, 1, 0xFFFF, false, kLineTimeChanged},
    {"ReadMode2", 32, 1, 0xFFFF, false, kLineTimeChanged},
    {"CalCtrl", 98, 1, 0xFFFF, false, 0},
    {"CalThreshold", 95, 1, 0xFFFF, false, 0},
};

// RestoreAll sends the fields in this order: window and blanking first, then exposure, gains
// (global before colour), read modes and calibration. ShutterDelay is not in the order.
constexpr uint8_t kRestoreOrder[] = {
    kColumnStart, kRowStart, kColumnSize, kRowSize,    kHorizontalBlank, kVerticalBlank, kShutterWidth, kGlobalGain,
    kRedGain,     kBlueGain, kGreen1Gain, kGreen2Gain, kReadMode1,       kReadMode2,     kCalCtrl,      kCalThreshold};

constexpr SensorMapOptions kOptions{{}, {kRestoreOrder, sizeof kRestoreOrder}, {}, {36, false}, nullptr};

// Connects the field table, the follow-up handler and the restore order into the map that every
// read and write below goes through.
constexpr SensorRegisterMap kMap("MT9M001", kFields, kFieldCount, SensorAddressWidth::k8, 16, RunFollowUps, &kOptions);

constexpr SensorGeometry kGeometry{20, 12, 1, 1, 1280, 1024};
// Application window starts count from the first active pixel, while the registers hold them plus
// these offsets. A column start of 0 is sent as 20, and GetFieldOfView subtracts the offsets
// again.
constexpr int32_t kColumnOffset = 20, kRowOffset = 12;
// This is the upper clamp for a programmed shutter width, and also the mask applied when it is
// read back.
constexpr uint32_t kLinesMax = 0x3FFF;

// ReadMode1 and ReadMode2 bits.
constexpr uint32_t kColumnSkip4 = 1u << 2, kRowSkip4 = 1u << 3, kColumnSkip8 = 1u << 4, kRowSkip8 = 1u << 5;
// The strobe uses bit 9 of ReadMode1.
constexpr uint32_t kStrobeOn = 1u << 9;
// These are ReadMode2 bits, and the same positions mean other things in ReadMode1. Bit 3 is
// ColumnSkip2 here but RowSkip4 there, and bit 4 is RowSkip2 here but ColumnSkip8 there.
constexpr uint32_t kColumnSkip2 = 1u << 3, kRowSkip2 = 1u << 4, kRowFlip = 1u << 15;

// Calibration control (register 98) and thresholds (register 95).
constexpr uint32_t kCalBit0 = 1u << 0, kCalBit1 = 1u << 1, kCalBit2 = 1u << 2;
// Register 95 layout: bits 0–5 hold the lower threshold, bit 6 is carried over unchanged, bit 7
// and bit 15 are the two manual flags, and bits 8–14 hold the upper threshold.
constexpr uint32_t kThresholdLowMask = 0x3F, kThresholdBit6 = 1u << 6, kThresholdManual = 0x80,
                   kThresholdUpperShift = 8, kThresholdUpperMask = 0x7F, kThresholdManualHigh = 0x8000;
constexpr int32_t kThresholdLowMax = 63, kThresholdUpperMax = 127;

constexpr int32_t kGainIndexMax = 47;
constexpr GainTable<kGainIndexMax + 1> MakeGainTable() {
  GainTable<kGainIndexMax + 1> table{};
  for (int i = 0; i <= kGainIndexMax; ++i) {
    // Indexes 0–24 map to 8–32, and indexes 25–47 jump to 81–103. For example, index 24 gives 32
    // and index 25 gives 81.
    table[static_cast<size_t>(i)] = static_cast<uint16_t>(i < 25 ? 8 + i : 56 + i);
  }
  return table;
}
constexpr GainTable<kGainIndexMax + 1> kGainTable = MakeGainTable();

uint32_t Get(const Sensor& d, Field f) { return kMap.Value(d, f); }
bool Has(const Sensor& d, Field f, uint32_t bit) { return (Get(d, f) & bit) != 0; }
int Write(Sensor& d, Field f, uint32_t value) { return kMap.WriteField(d, f, value); }

// Pixel clocks of one line, from the width as the skip mode reads it, the
// blanking (at least 19) and the shutter delay.
uint32_t LineLength(const Sensor& d) {
  // Only 11 bits of the size register count. A skip mode shrinks the width as the line reads it:
  // with column skip 2, a ColumnSize of 1279 becomes 1279/4*2+1 = 639.
  int32_t w = static_cast<int32_t>(Get(d, kColumnSize) & 0x7FF);
  if (Has(d, kReadMode2, kColumnSkip2)) {
    w = w / 4 * 2 + 1;
  } else if (Has(d, kReadMode1, kColumnSkip4)) {
    w = w / 8 * 2 + 1;
  } else if (Has(d, kReadMode1, kColumnSkip8)) {
    w = w / 16 * 2 + 1;
  }
  // Blanking below 19 still costs 19 clocks, even though BlankSet allows values down to 9.
  const int32_t h = std::max<int32_t>(static_cast<int32_t>(Get(d, kHorizontalBlank) & 0x7FF), 19);
  const int32_t delay = static_cast<int32_t>(Get(d, kShutterDelay) & 0x7FF);
  const int32_t e = w + h + 226;
  // Example: ColumnSize 1279, no skip, blank 9 raised to 19, delay 0. Then e = 1279+19+226 = 1524;
  // 0 is not above (1524−548)/4 = 244, so the line is 1524 clocks.
  return static_cast<uint32_t>(delay > (e - 548) / 4 ? 4 * delay + 548 - e : e);
}

uint32_t ShutterDelay(const Sensor& d) { return Get(d, kShutterDelay) & 0x7FF; }

float LinesToTime(const Sensor& d, uint32_t lines) {
  // A count too short to cover the delay is no exposure, not a wrapped one.
  const int64_t clocks = int64_t{lines} * LineLength(d) - ShutterDelay(d) - 180;
  return static_cast<float>(static_cast<double>(std::max<int64_t>(clocks, 0)) * d.Cap().m_fClkPeriodMs);
}

double LinesOf(const Sensor& d, float ms) {
  const double clk = d.Cap().m_fClkPeriodMs;
  // A clock period that is zero, negative or NaN yields 0 lines rather than a division by it.
  if (!(clk > 0)) return 0;
  // This is the inverse of LinesToTime and returns a fractional count; rounding is left to the
  // caller.
  return (ms / clk + ShutterDelay(d) + 180) / LineLength(d);
}

int ProgramLines(Sensor& d, uint32_t lines) {
  // A count of 0 is sent as 1, and 20000 is sent as 16383.
  return Write(d, kShutterWidth, std::clamp<uint32_t>(lines, 1, kLinesMax));
}

// Skip bits of an address mode: (ReadMode2 bit for skip 2, ReadMode1 bits
// for skip 4 and skip 8).
struct SkipBits {
  uint32_t skip2, skip4, skip8;
};
constexpr SkipBits kRowSkip{kRowSkip2, kRowSkip4, kRowSkip8};
constexpr SkipBits kColumnSkip{kColumnSkip2, kColumnSkip4, kColumnSkip8};

// Mode 0 means no skip, 1 means skip 2, 3 means skip 4 and 4 means skip 8. Mode 2 and any other
// value are refused before anything is written.
bool SkipModeProgrammable(int32_t mode) { return mode == 0 || mode == 1 || mode == 3 || mode == 4; }

int SetSkipMode(Sensor& d, int32_t mode, SkipBits bits) {
  if (!SkipModeProgrammable(mode)) return RET_NOTSUPPORT;
  // All skip bits of this axis are cleared first, so exactly one skip setting is left. ReadMode1
  // is written before ReadMode2, and if the first write fails the second is not sent.
  uint32_t mode1 = Get(d, kReadMode1) & ~(bits.skip4 | bits.skip8);
  uint32_t mode2 = Get(d, kReadMode2) & ~bits.skip2;
  if (mode == 1) mode2 |= bits.skip2;
  if (mode == 3) mode1 |= bits.skip4;
  if (mode == 4) mode1 |= bits.skip8;
  if (const int ret = Write(d, kReadMode1, mode1); ret != RET_SUCCESS) return ret;
  return Write(d, kReadMode2, mode2);
}

int32_t SkipModeOf(const Sensor& d, SkipBits bits) {
  // The precedence skip 2, then skip 4, then skip 8 is the same one LineLength uses, so a value
  // with several bits set reads the same way in both places.
  if (Has(d, kReadMode2, bits.skip2)) return 1;
  if (Has(d, kReadMode1, bits.skip4)) return 3;
  if (Has(d, kReadMode1, bits.skip8)) return 4;
  return 0;
}

// Writes every register and answers the first failure (the others are
// still written, as the sensor takes each on its own).
template <size_t N>
int WriteAll(Sensor& d, const Field (&fields)[N], uint16_t value) {
  int first = RET_SUCCESS;
  for (Field f : fields) {
    const int ret = Write(d, f, value);
    if (first == RET_SUCCESS) first = ret;
  }
  return first;
}

// While bit 0 or bit 1 of register 98 is set, the threshold setters and getters refuse with
// RET_NOTSUPPORT.
bool CalibrationRunning(const Sensor& d) { return (Get(d, kCalCtrl) & (kCalBit0 | kCalBit1)) != 0; }

int SetCalibrationThreshold(Sensor& d, bool automatic, int32_t lower, int32_t upper) {
  if (CalibrationRunning(d)) return RET_NOTSUPPORT;
  // Out-of-range values are clamped, not refused: a lower value of 70 becomes 63. In manual mode
  // the upper value is raised to at least the lower one, so upper 20 with lower 30 is sent as 30.
  lower = std::clamp(lower, 0, kThresholdLowMax);
  upper = std::clamp(upper, 0, kThresholdUpperMax);
  const uint32_t cached = Get(d, kCalThreshold);
  // Automatic mode clears only the two manual flags and keeps the stored thresholds.
  if (automatic) return Write(d, kCalThreshold, cached & ~(kThresholdManual | kThresholdManualHigh));
  // Only bit 6 survives from the cached value; every other bit is rebuilt from the arguments.
  const uint32_t value = static_cast<uint32_t>(lower) | (cached & kThresholdBit6) | kThresholdManual |
                         static_cast<uint32_t>(std::max(upper, lower)) << kThresholdUpperShift | kThresholdManualHigh;
  return Write(d, kCalThreshold, value);
}

uint32_t ProgrammedLines(const Sensor& d) { return Get(d, kShutterWidth) & kLinesMax; }

constexpr LineExposure kExposure{LinesToTime, LinesOf, ProgrammedLines, kLinesMax, false};

constexpr LineTimeFollowUps kLineTime{kLineTimeChanged, kExposureWritten, ProgramLines};

void RunFollowUps(Sensor& d, unsigned& pending) { RunLineTimeFollowUp(d, pending, kExposure, kLineTime); }

class Mt9m001 final : public LineExposureGroup {
 public:
  Mt9m001() : LineExposureGroup(kExposure) {}
  const SensorRegisterMap* RegisterMap() const override { return &kMap; }

  // The geometry must be set before the registers are read. If the read fails, the method returns
  // before the exposure time is derived from the cache.
  int Init(Sensor& d) const override {
    d.SetGeometry(kGeometry);
    if (const int ret = kMap.ReadAll(d); ret != RET_SUCCESS) return ret;
    kMap.Dump(d);
    UpdateLineExposureTime(d, kExposure);
    return RET_SUCCESS;
  }
  int Restore(Sensor& d) const override { return kMap.RestoreAll(d); }

  int SetExposureLines(Sensor& d, uint32_t lines) const override { return ProgramLines(d, lines); }

  int FlashEnableSet(Sensor& d, bool on) const override { return kMap.WriteBits(d, kReadMode1, kStrobeOn, on); }
  int FlashEnableGet(const Sensor& d, bool* on) const override { return Report(on, Has(d, kReadMode1, kStrobeOn)); }
  int FlipWrite(Sensor& d, bool on) const override { return kMap.WriteBits(d, kReadMode2, kRowFlip, on); }
  int FlipRead(const Sensor& d, int32_t* on) const override { return Report(on, Has(d, kReadMode2, kRowFlip)); }

  int GetFieldOfView(const Sensor& d, FieldOfView* fov) const override {
    FillSensorFieldOfView(d,
                          SensorWindow{static_cast<int32_t>(Get(d, kColumnStart) & 0x7FF) - kColumnOffset,
                                       static_cast<int32_t>(Get(d, kRowStart) & 0x7FF) - kRowOffset,
                                       static_cast<int32_t>(Get(d, kColumnSize) & 0x7FF) + 1,
                                       static_cast<int32_t>(Get(d, kRowSize) & 0x7FF) + 1, SkipModeOf(d, kColumnSkip),
                                       SkipModeOf(d, kRowSkip)},
                          fov);
    return RET_SUCCESS;
  }
  int CheckFieldOfView(const Sensor& d, SensorWindow& w, uint16_t* frames) const override {
    return FitSkipWindow(d, w, frames, SkipWindowRule{false, false});
  }
  int SetFieldOfView(Sensor& d, const SensorWindow& w, uint8_t* reprogrammed) const override {
    // `reprogrammed` is reported as 0 on every path.
    if (reprogrammed != nullptr) *reprogrammed = 0;
    // Both checks run before any write, so a refused window leaves the registers untouched.
    if (!WindowInsideGeometry(d.Geometry(), w)) return RET_PARAMERROR;
    if (!SkipModeProgrammable(w.colMode) || !SkipModeProgrammable(w.rowMode)) return RET_NOTSUPPORT;
    SensorWriteBatch batch(d, kMap);
    // The window fields go first, then the row skip, then the column skip. A failure stops the
    // later writes, but earlier ones stay on the sensor. Sizes are stored minus one, so a width of
    // 1280 is sent as 1279.
    const int ret = kMap.WriteFields(d, {{kColumnStart, w.colStart + kColumnOffset},
                                         {kRowStart, w.rowStart + kRowOffset},
                                         {kColumnSize, w.width - 1},
                                         {kRowSize, w.height - 1}});
    if (ret != RET_SUCCESS) return ret;
    if (const int ret = SetSkipMode(d, w.rowMode, kRowSkip); ret != RET_SUCCESS) return ret;
    return SetSkipMode(d, w.colMode, kColumnSkip);
  }

  int GainGetRange(const Sensor&, int32_t* min, int32_t* max) const override {
    return ReportRange(min, max, 0, kGainIndexMax);
  }
  int GainSet(Sensor& d, GainColour colour, int32_t index) const override {
    // Only negative indexes are refused here; a negative value would otherwise reach GainValue.
    if (index < 0) return RET_PARAMERROR;
    const uint16_t value = GainValue(kGainTable, index);
    SensorWriteBatch batch(d, kMap);
    if (d.Cap().Has(CapField::bmMono)) {
      // A mono sensor ignores `colour` and gets the same value in all five gain registers. The
      // first failure is answered, but every register is still written.
      return WriteAll(d, {kRedGain, kGreen1Gain, kGreen2Gain, kBlueGain, kGlobalGain}, value);
    }
    switch (colour) {
      case GainColour::kRed: return Write(d, kRedGain, value);
      case GainColour::kGreen: return WriteAll(d, {kGreen1Gain, kGreen2Gain}, value);
      case GainColour::kBlue: return Write(d, kBlueGain, value);
    }
    return RET_PARAMERROR;
  }
  int GainGet(const Sensor& d, GainColour colour, int32_t* index) const override {
    // Green is read from Green1 alone. On a mono sensor the global gain is read whatever colour is
    // asked for, and only its low 7 bits are looked up.
    Field f = colour == GainColour::kRed ? kRedGain : colour == GainColour::kGreen ? kGreen1Gain : kBlueGain;
    if (d.Cap().Has(CapField::bmMono)) f = kGlobalGain;
    *index = GainIndex(kGainTable, Get(d, f) & 0x7F);
    return RET_SUCCESS;
  }

  int BlankGetRange(const Sensor&, bool horizontal, int32_t* min, int32_t* max) const override {
    return ReportRange(min, max, horizontal ? 9 : 25, 2047);
  }
  int BlankGet(const Sensor& d, bool horizontal, int32_t* value) const override {
    return Report(value, Get(d, horizontal ? kHorizontalBlank : kVerticalBlank) & 2047);
  }
  int BlankSet(Sensor& d, bool horizontal, uint16_t value) const override {
    const uint16_t lowest = horizontal ? 9 : 25;
    // Values are clamped: a horizontal blank of 5 becomes 9, and 3000 becomes 2047.
    const uint16_t blank = value >= 2048 ? 2047 : std::max(value, lowest);
    return Write(d, horizontal ? kHorizontalBlank : kVerticalBlank, blank);
  }

  // Black-level calibration modes 0..3 in register 98.
  int BlackLevelGetRange(const Sensor&, int32_t* min, int32_t* max) const override {
    return ReportRange(min, max, 0, 3);
  }
  int BlackLevelSet(Sensor& d, int32_t mode) const override {
    uint32_t value = Get(d, kCalCtrl);
    switch (mode) {
      // Mode 0 sets bit 1, mode 1 sets bit 2, mode 2 clears bits 0–2, and mode 3 sets bit 0 while
      // leaving bits 1 and 2 as they are.
      case 0: value = (value & ~(kCalBit0 | kCalBit2)) | kCalBit1; break;
      case 1: value = (value & ~(kCalBit0 | kCalBit1)) | kCalBit2; break;
      case 2: value &= ~(kCalBit0 | kCalBit1 | kCalBit2); break;
      case 3: value |= kCalBit0; break;
      default: break;  // the register as it is: nothing to send
    }
    return Write(d, kCalCtrl, value);
  }
  int BlackLevelGet(const Sensor& d, int32_t* mode) const override {
    const uint32_t value = Get(d, kCalCtrl);
    // Bit 0 is tested first, so any value with it set reads as mode 3 whatever bits 1 and 2 hold.
    if (value & kCalBit0) {
      *mode = 3;
    } else if ((value & (kCalBit1 | kCalBit2)) == 0) {
      *mode = 2;
    } else {
      *mode = (value & kCalBit1) == 0 ? 0 : 1;
    }
    return RET_SUCCESS;
  }
  int BlackLevelThresholdAutoGet(const Sensor& d, int32_t* automatic) const override {
    if (CalibrationRunning(d)) return RET_NOTSUPPORT;
    return Report(automatic, (Get(d, kCalThreshold) & kThresholdManual) == 0);
  }
  int CalibrationThresholdSet(Sensor& d, CalibrationThreshold which, int32_t value) const override {
    if (CalibrationRunning(d)) return RET_NOTSUPPORT;
    const uint32_t cached = Get(d, kCalThreshold);
    // The current flag and both thresholds are decoded from the cache and one of them is replaced.
    // The result is rebuilt by SetCalibrationThreshold, so the same clamping applies; for kAuto,
    // any nonzero value means automatic.
    bool automatic = (cached & kThresholdManual) == 0;
    int32_t lower = static_cast<int32_t>(cached & kThresholdLowMask);
    int32_t upper = static_cast<int32_t>((cached >> kThresholdUpperShift) & kThresholdUpperMask);
    switch (which) {
      case CalibrationThreshold::kAuto: automatic = value != 0; break;
      case CalibrationThreshold::kLower: lower = value; break;
      case CalibrationThreshold::kUpper: upper = value; break;
    }
    return SetCalibrationThreshold(d, automatic, lower, upper);
  }
  int CalibrationThresholdGet(const Sensor& d, CalibrationThreshold which, int32_t* value) const override {
    // kAuto goes to BlackLevelThresholdAutoGet, which makes the same running-calibration check.
    if (which == CalibrationThreshold::kAuto) return BlackLevelThresholdAutoGet(d, value);
    if (CalibrationRunning(d)) return RET_NOTSUPPORT;
    const uint32_t cached = Get(d, kCalThreshold);
    const uint32_t upper = (cached >> kThresholdUpperShift) & kThresholdUpperMask;
    return Report(value, which == CalibrationThreshold::kLower ? cached & kThresholdLowMask : upper);
  }
};

}  // namespace

const SensorGroup& Mt9m001Group() {
  // The group is built on the first call and shared by every later call; the language synchronises
  // its construction.
  static const Mt9m001 group;
  return group;
}

}  // namespace zvc
