// The CMOS2048 group (device types 3, 7, 30, 35, 40, 68): a 3-megapixel
// Bayer sensor with 16-bit registers at 8-bit addresses, a 16-bit exposure,
// a 161-entry gain table, blanking, binning, flip and mirror. The column
// start register carries another offset in the skip modes 1, 3 and 4.
#include <algorithm>
#include <cstdint>

#include "ZVCApi.h"
#include "sensors/exposure_lines.h"
#include "sensors/gain_table.h"
#include "sensors/line_exposure_group.h"
#include "sensors/sensor.h"
#include "sensors/sensor_register_cache.h"
#include "sensors/skip_address_modes.h"
#include "sensors/window_fit.h"

namespace zvc {

namespace {

// In the order the group reads them.
enum Field {
  // Each enumerator indexes kFields and the cached values; the shutter delay only feeds the line
  // timing.
  kColumnStart,
  kRowStart,
  kColumnSize,
  kRowSize,
  kRowAddressMode,
  kColumnAddressMode,
  kHorizontalBlank,
  kVerticalBlank,
  kShutterDelay,
  kShutterWidthLower,
  kShutterWidthUpper,
  kRedGain,
  kBlueGain,
  kGreen1Gain,
  kGreen2Gain,
  kReadMode1,
  kReadMode2,
  kFieldCount
};

// ColumnSize, both address modes and the horizontal blank mark kLineTimeChanged; these are the
// registers Timing reads besides the shutter delay. Both shutter-width halves mark
// kExposureWritten.
enum FollowUp : unsigned {
  kLineTimeChanged = 1u << 0,
  kExposureWritten = 1u << 1,
};

void RunFollowUps(Sensor& sensor, unsigned& pending);

// Entries follow the Field order; the flag slot holds the follow-up bits a change to that register
// raises.
constexpr SensorRegisterField kFields[kFieldCount] = {
    {"ColumnStart", 2, 1, 0xFFFF, false, 0},
    {"RowStart", 1, 1, 0xFFFF, false, 0},
    {"ColumnSize", 4, 1, 0xFFFF, false, kLineTimeChanged},
    {"RowSize", 3, 1, 0xFFFF, false, 0},
    {"RowAddressMode", 34, 1, 0xFFFF, false, kLineTimeChanged},
    {"ColumnAddressMode", 35, 1, 0xFFFF, false, kLineTimeChanged},
    {"HorizontalBlank", 5, 1, 0xFFFF, false, kLineTimeChanged},
    {"VerticalBlank", 6, 1, 0xFFFF, false, 0},
    {"ShutterDelay", 12, 1, 0xFFFF, false, 0},
    {"ShutterWidthLower", 9, 1, 0xFFFF, false, kExposureWritten},
    {"ShutterWidthUpper", 8, 1, 0xFFFF, false, kExposureWritten},
    {"RedGain", 45, 1, 0xFFFF, false, 0},
    {"BlueGain", 44, 1, 0xFFFF, false, 0},
    {"Green1Gain", 43, 1, 0xFFFF, false, 0},
    {"Green2Gain", 46, 1, 0xFFFF, false, 0},
    {"ReadMode1", 30, 1, 0xFFFF, false, 0},
    {"ReadMode2", 32, 1, 0xFFFF, false, 0},
};

// The shutter delay is read but never sent.
constexpr uint8_t kRestoreOrder[] = {kColumnStart,       kRowStart,          kColumnSize,      kRowSize,
                                     kRowAddressMode,    kColumnAddressMode, kHorizontalBlank, kVerticalBlank,
                                     kShutterWidthLower, kShutterWidthUpper, kRedGain,         kBlueGain,
                                     kGreen1Gain,        kGreen2Gain,        kReadMode1,       kReadMode2};
// Only the restore order is set; it sends the shutter width's lower half before its upper half.
constexpr SensorMapOptions kOptions{{}, {kRestoreOrder, sizeof kRestoreOrder}, {}, SensorDumpStyle{}, nullptr};

constexpr SensorRegisterMap kMap("CMOS2048", kFields, kFieldCount, SensorAddressWidth::k8, 16, RunFollowUps, &kOptions);

// Register coordinates start 32 columns and 20 rows into the array; windows range from 1 by 1 up
// to 2048 by 1536.
constexpr SensorGeometry kGeometry{32, 20, 1, 1, 2048, 1536};
// These offsets are added to a window's start before writing and taken off when it is read back.
constexpr int32_t kColumnOffset = 32, kSkippedColumnOffset = 34, kRowOffset = 20;
// ProgramLines never goes above this, so the upper shutter-width register is always written as 0.
constexpr uint32_t kLinesMax = 0xFFFF;
// These are bits of read mode 2.
constexpr uint32_t kMirror = 1u << 14, kFlip = 1u << 15;
// BlankSet clamps into these limits, and Timing also treats any horizontal blank below 21 as 21.
constexpr uint16_t kHorizontalBlankMin = 21, kVerticalBlankMin = 3, kBlankMax = 2047;

// These are the address mode codes for modes 0..4. kCodes.For picks the row from BinState, and the
// second row also sets bit 4, which Timing reads as binning.
constexpr AddressModeCodes kCodes{{0x00, 0x01, 0x02, 0x03, 0x07}, {0x00, 0x11, 0x12, 0x13, 0x17}};

// The table therefore has 161 entries, indices 0..160.
constexpr int32_t kGainIndexMax = 160;
// 8..32, 81..96, then 96 + 256 k for k = 1..120, where every k of the form
// 16 n + 4 repeats the entry before it.
constexpr GainTable<kGainIndexMax + 1> MakeGainTable() {
  GainTable<kGainIndexMax + 1> table{};
  // Indices 0..24 hold 8..32 and 25..40 hold 81..96; from index 41 on, entries are 96 + 256 k, so
  // 41 holds 352 and 42 holds 608.
  size_t i = 0;
  for (int v = 8; v <= 32; ++v) table[i++] = static_cast<uint16_t>(v);
  for (int v = 81; v <= 96; ++v) table[i++] = static_cast<uint16_t>(v);
  // k = 4 lands on index 44 and copies 864 from index 43; the same happens for k = 20, 36, up to
  // 116, eight repeats in all.
  for (int k = 1; k <= 120; ++k, ++i) table[i] = k % 16 == 4 ? table[i - 1] : static_cast<uint16_t>(96 + 256 * k);
  return table;
}
constexpr GainTable<kGainIndexMax + 1> kGainTable = MakeGainTable();
static_assert(kGainTable[43] == 864 && kGainTable[44] == 864 && kGainTable[kGainIndexMax] == 30816,
              "repeated entries and the last one");

uint32_t Get(const Sensor& d, Field f) { return kMap.Value(d, f); }
int Write(Sensor& d, Field f, uint32_t value) { return kMap.WriteField(d, f, value); }

// Binning is kept in the sensor's group state, not read from a register; Init clears it, and it
// selects the code row of kCodes.
bool BinState(const Sensor& d) { return d.Registers().groupState != 0; }

// The column offset of a skip mode: the skipped readouts start two columns later.
int32_t ColumnOffsetOf(int32_t columnMode) {
  // A window start of 100 is written as 134 in mode 1 and as 132 in mode 2.
  return columnMode == 1 || columnMode == 3 || columnMode == 4 ? kSkippedColumnOffset : kColumnOffset;
}

// Clocks of one line and the offset the row-bin mode and shutter delay give.
struct LineTiming {
  uint32_t length;
  int32_t offset;  // clocks added to lines x length
};

LineTiming Timing(const Sensor& d) {
  static constexpr uint32_t kRowBinClocks[4] = {331, 673, 999, 331};
  static constexpr uint32_t kColumnBinClocks[4] = {38, 22, 14, 38};
  // The bin modes are bits 4-5 of each address mode register; the two-bit value 3 uses the same
  // clocks as 0.
  const uint32_t rowBin = (Get(d, kRowAddressMode) >> 4) & 3;
  const uint32_t columnMode = Get(d, kColumnAddressMode);
  const uint32_t columnBin = (columnMode >> 4) & 3;
  const uint32_t c = kRowBinClocks[rowBin];
  // The line length is the larger of a shutter-limited and a read-limited count. The shutter part
  // is at least 331 + 316 = 647 clocks, so the length is never 0.
  const uint32_t delay = Get(d, kShutterDelay) & 0x7FF;
  const uint32_t skip = columnMode & 7;
  const uint32_t shutterLimited = c + 316 * columnBin + delay + 316;
  // The readout part uses the column count divided by the skip factor and rounded down to an even
  // number.
  const uint32_t readLimited = kColumnBinClocks[columnBin] +
                               std::max<uint32_t>(Get(d, kHorizontalBlank) & 0x7FF, kHorizontalBlankMin) + c +
                               ((((Get(d, kColumnSize) & 0x7FF) + 1) / (skip + 1)) & ~1u);
  // With both modes 0, delay 0, horizontal blank 0 and column size 2047, the shutter part is 647
  // and the readout part is 38 + 21 + 331 + 2048 = 2438, giving a length of 2438 and an offset of
  // 132 - 331 = -199 clocks.
  return LineTiming{std::max(shutterLimited, readLimited), 132 - static_cast<int32_t>(delay + c)};
}

float LinesToTime(const Sensor& d, uint32_t lines) {
  const LineTiming t = Timing(d);
  // A count too short to cover the offset is no exposure, not a negative one.
  const double clocks = std::max(static_cast<double>(lines) * t.length + t.offset, 0.0);
  // In that case 100 lines are 100 * 2438 - 199 = 243601 clocks, times the clock period in ms.
  return static_cast<float>(clocks * d.Cap().m_fClkPeriodMs);
}

double LinesOf(const Sensor& d, float ms) {
  const double clk = d.Cap().m_fClkPeriodMs;
  // A zero, negative or NaN clock gives 0 lines; the line length itself needs no check.
  if (!(clk > 0)) return 0;
  const LineTiming t = Timing(d);
  // Inverts LinesToTime without rounding and without its clamp at 0.
  return (ms / clk - t.offset) / t.length;
}

// The exposure in lines is the two shutter-width halves joined, the upper half in bits 16 and up.
uint32_t RegisterLines(const Sensor& d) { return Get(d, kShutterWidthUpper) << 16 | Get(d, kShutterWidthLower); }

int ProgramLines(Sensor& d, uint32_t lines) {
  // The count is clamped to 1..65535; the upper half is zeroed first and the lower half then
  // carries all the lines, both inside one batch.
  lines = std::clamp<uint32_t>(lines, 1, kLinesMax);
  SensorWriteBatch batch(d, kMap);
  if (const int ret = Write(d, kShutterWidthUpper, 0); ret != RET_SUCCESS) return ret;
  return Write(d, kShutterWidthLower, lines);
}

constexpr LineExposure kExposure{LinesToTime, LinesOf, RegisterLines, kLinesMax, false};

// Pairs the two follow-up bits with ProgramLines for RunLineTimeFollowUp.
constexpr LineTimeFollowUps kLineTime{kLineTimeChanged, kExposureWritten, ProgramLines};

// Every pending bit is passed to the shared line-time follow-up together with the exposure
// conversions.
void RunFollowUps(Sensor& d, unsigned& pending) { RunLineTimeFollowUp(d, pending, kExposure, kLineTime); }

class Cmos2048 final : public LineExposureGroup {
 public:
  Cmos2048() : LineExposureGroup(kExposure) {}

  int Init(Sensor& d) const override {
    d.SetGeometry(kGeometry);
    d.Registers().groupState = 0;  // not binned
    if (const int ret = kMap.ReadAll(d); ret != RET_SUCCESS) return ret;
    // The time is derived only after every register is read, since it needs the whole line timing
    // from the cache.
    UpdateLineExposureTime(d, kExposure);
    return RET_SUCCESS;
  }
  int Restore(Sensor& d) const override { return kMap.RestoreAll(d); }
  int SetExposureLines(Sensor& d, uint32_t lines) const override { return ProgramLines(d, lines); }
  // The asked time is kept before the lines are written, so that the
  // re-derivations the writes cause start from it.
  int ExposureTimeSet(Sensor& d, float ms) const override {
    if (UsableExposureMs(ms)) d.SetExposureMs(ms);
    return LineExposureGroup::ExposureTimeSet(d, ms);
  }

  // Flip and mirror are single bits of read mode 2, changed through the cache.
  int FlipWrite(Sensor& d, bool on) const override { return kMap.WriteBits(d, kReadMode2, kFlip, on); }
  int FlipRead(const Sensor& d, int32_t* on) const override { return Report(on, kMap.Bit(d, kReadMode2, kFlip)); }
  int MirrorWrite(Sensor& d, bool on) const override { return kMap.WriteBits(d, kReadMode2, kMirror, on); }
  int MirrorRead(const Sensor& d, int32_t* on) const override { return Report(on, kMap.Bit(d, kReadMode2, kMirror)); }

  int GetFieldOfView(const Sensor& d, FieldOfView* fov) const override {
    // Modes are decoded from the address mode codes, and the column offset taken off depends on
    // the column skip mode.
    const int32_t columnMode = SkipModeOfCode(Get(d, kColumnAddressMode));
    FillSensorFieldOfView(d,
                          SensorWindow{static_cast<int32_t>(Get(d, kColumnStart) & 0xFFF) - ColumnOffsetOf(columnMode),
                                       static_cast<int32_t>(Get(d, kRowStart) & 0x7FF) - kRowOffset,
                                       static_cast<int32_t>(Get(d, kColumnSize) & 0x7FF) + 1,
                                       static_cast<int32_t>(Get(d, kRowSize) & 0x7FF) + 1, columnMode,
                                       SkipModeOfCode(Get(d, kRowAddressMode))},
                          fov);
    return RET_SUCCESS;
  }
  int CheckFieldOfView(const Sensor& d, SensorWindow& w, uint16_t* frames) const override {
    return FitSkipWindow(d, w, frames, SkipWindowRule{true, true});
  }
  int SetFieldOfView(Sensor& d, const SensorWindow& w, uint8_t* reprogrammed) const override {
    if (reprogrammed != nullptr) *reprogrammed = 0;
    // A window outside the geometry is rejected rather than fitted.
    if (!WindowInsideGeometry(d.Geometry(), w)) return RET_PARAMERROR;
    // For a full frame, start 0, 0 and a size of 2048 by 1536 in mode 0 write column start 32, row
    // start 20 and sizes 2047 and 1535.
    return kMap.WriteFields(d, {{kColumnStart, w.colStart + ColumnOffsetOf(w.colMode)},
                                {kRowStart, w.rowStart + kRowOffset},
                                {kColumnSize, w.width - 1},
                                {kRowSize, w.height - 1},
                                {kRowAddressMode, kCodes.For(w.rowMode, BinState(d))},
                                {kColumnAddressMode, kCodes.For(w.colMode, BinState(d))}});
  }

  int GainGetRange(const Sensor&, int32_t* min, int32_t* max) const override {
    return ReportRange(min, max, 0, kGainIndexMax);
  }
  int GainSet(Sensor& d, GainColour colour, int32_t index) const override {
    // Only negative indices are refused here; the register value comes from the 161-entry table.
    if (index < 0) return RET_PARAMERROR;
    const uint16_t value = GainValue(kGainTable, index);
    switch (colour) {
      case GainColour::kRed: return Write(d, kRedGain, value);
      case GainColour::kBlue: return Write(d, kBlueGain, value);
      case GainColour::kGreen: break;
    }
    // Both greens follow the first: nothing is sent while it holds the value.
    if (Get(d, kGreen1Gain) == value) return RET_SUCCESS;
    SensorWriteBatch batch(d, kMap);
    // Green1 is written first; if it fails, nothing is sent to Green2.
    if (const int ret = Write(d, kGreen1Gain, value); ret != RET_SUCCESS) return ret;
    return Write(d, kGreen2Gain, value);
  }
  int GainGet(const Sensor& d, GainColour colour, int32_t* index) const override {
    // Green reads back from Green1 only, and an index whose value repeats, such as 43 and 44,
    // reads back as just one of them.
    const Field f = colour == GainColour::kRed ? kRedGain : colour == GainColour::kGreen ? kGreen1Gain : kBlueGain;
    *index = GainIndex(kGainTable, Get(d, f));
    return RET_SUCCESS;
  }

  int BlankGetRange(const Sensor&, bool horizontal, int32_t* min, int32_t* max) const override {
    // The horizontal range is 21..2047 and the vertical range is 3..2047.
    return ReportRange<int32_t>(min, max, horizontal ? kHorizontalBlankMin : kVerticalBlankMin, kBlankMax);
  }
  int BlankGet(const Sensor& d, bool horizontal, int32_t* value) const override {
    // Only the low 11 bits are reported.
    return Report(value, Get(d, horizontal ? kHorizontalBlank : kVerticalBlank) & kBlankMax);
  }
  int BlankSet(Sensor& d, bool horizontal, uint16_t value) const override {
    const uint16_t lowest = horizontal ? kHorizontalBlankMin : kVerticalBlankMin;
    // A horizontal blank of 5 is written as 21, while a vertical one of 5 stays 5.
    return Write(d, horizontal ? kHorizontalBlank : kVerticalBlank, std::clamp<uint16_t>(value, lowest, kBlankMax));
  }

  int BinGetRange(const Sensor&, int32_t* min, int32_t* max) const override { return ReportRange(min, max, 0, 1); }
  // Reports the group state, not a register bit.
  int BinGet(const Sensor& d, int32_t* on) const override { return Report(on, BinState(d)); }
  int BinSet(Sensor& d, bool on) const override {
    // Both address mode registers are switched through the same code table.
    return SetSkipBinning(d, kMap, kRowAddressMode, kCodes, kColumnAddressMode, kCodes, on);
  }
};

}  // namespace

// The group is constructed once, on the first call; its methods are const and work on the Sensor
// they are given.
const SensorGroup& Cmos2048Group() {
  static const Cmos2048 group;
  return group;
}

}  // namespace zvc
