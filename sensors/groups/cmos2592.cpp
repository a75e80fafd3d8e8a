// The CMOS2592 group (device types 8-11, 31, 32, 41, 42, 52, 53, 72, 73, 77,
// 78): a 5-megapixel sensor with 16-bit registers at 8-bit addresses. The
// exposure is a 32-bit line count over two registers; the line time follows
// the width, skipping, binning, horizontal blanking and shutter delay. The
// group alone has a strobe mode and a sensor mode.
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

// The global gain is last: it is cached and restored but not read.
enum Field {
  // Each enumerator indexes both kFields and the cached field array, so this order must match the
  // kFields entries one for one.
  kColumnStart,
  kRowStart,
  kColumnSize,
  kRowSize,
  kRowAddressMode,
  kColumnAddressMode,
  kShutterWidthLower,
  kShutterWidthUpper,
  kShutterDelay,
  kRedGain,
  kBlueGain,
  kGreen1Gain,
  kGreen2Gain,
  kReadMode1,
  kReadMode2,
  kHorizontalBlank,
  kVerticalBlank,
  kGlobalGain,
  kFieldCount
};

// These are the bits a field write adds to the pending set, taken from the last column of kFields;
// RunFollowUps clears each bit as it acts on it.
enum FollowUp : unsigned {
  kLineTimeChanged = 1u << 0,
  kExposureWritten = 1u << 1,
  kGlobalGainWritten = 1u << 2,  // the sensor set its four colour gains
};

void RunFollowUps(Sensor& sensor, unsigned& pending);

// Entries follow the Field order. The second value is the 8-bit address and the last is the
// follow-up bits a write raises: column size, either address mode, shutter delay and horizontal
// blank mark the line time changed, and either shutter-width half marks the exposure written.
constexpr SensorRegisterField kFields[kFieldCount] = {
    {"ColumnStart", 2, 1, 0xFFFF, false, 0},
    {"RowStart", 1, 1, 0xFFFF, false, 0},
    {"ColumnSize", 4, 1, 0xFFFF, false, kLineTimeChanged},
    {"RowSize", 3, 1, 0xFFFF, false, 0},
    {"RowAddressMode", 34, 1, 0xFFFF, false, kLineTimeChanged},
    {"ColumnAddressMode", 35, 1, 0xFFFF, false, kLineTimeChanged},
    {"ShutterWidthLower", 9, 1, 0xFFFF, false, kExposureWritten},
    {"ShutterWidthUpper", 8, 1, 0xFFFF, false, kExposureWritten},
    {"ShutterDelay", 12, 1, 0xFFFF, false, kLineTimeChanged},
    {"RedGain", 45, 1, 0xFFFF, false, 0},
    {"BlueGain", 44, 1, 0xFFFF, false, 0},
    {"Green1Gain", 43, 1, 0xFFFF, false, 0},
    {"Green2Gain", 46, 1, 0xFFFF, false, 0},
    {"ReadMode1", 30, 1, 0xFFFF, false, 0},
    {"ReadMode2", 32, 1, 0xFFFF, false, 0},
    {"HorizontalBlank", 5, 1, 0xFFFF, false, kLineTimeChanged},
    {"VerticalBlank", 6, 1, 0xFFFF, false, 0},
    {"GlobalGain", 53, 1, 0xFFFF, false, kGlobalGainWritten},
};

constexpr uint8_t kReadOrder[] = {
    kColumnStart,       kRowStart,          kColumnSize,   kRowSize,         kRowAddressMode, kColumnAddressMode,
    kShutterWidthLower, kShutterWidthUpper, kShutterDelay, kRedGain,         kBlueGain,       kGreen1Gain,
    kGreen2Gain,        kReadMode1,         kReadMode2,    kHorizontalBlank, kVerticalBlank};
// Restore writes the global gain before the four colour gains, because its write sets all four.
// The colour gains restored after it then leave each colour with its own saved value.
constexpr uint8_t kRestoreOrder[] = {
    kColumnStart,       kRowStart,          kColumnSize,   kRowSize,    kRowAddressMode,  kColumnAddressMode,
    kShutterWidthLower, kShutterWidthUpper, kShutterDelay, kGlobalGain, kRedGain,         kBlueGain,
    kGreen1Gain,        kGreen2Gain,        kReadMode1,    kReadMode2,  kHorizontalBlank, kVerticalBlank};
constexpr SensorMapOptions kOptions{
    {kReadOrder, sizeof kReadOrder}, {kRestoreOrder, sizeof kRestoreOrder}, {}, SensorDumpStyle{}, nullptr};

constexpr SensorRegisterMap kMap("CMOS2592", kFields, kFieldCount, SensorAddressWidth::k8, 16, RunFollowUps, &kOptions);

constexpr SensorGeometry kGeometry{16, 54, 1, 1, 2592, 1944};
// A register start is the window start plus the offset: a window at column 0, row 0 programs
// ColumnStart 16 and RowStart 54. GetFieldOfView subtracts the offsets again.
constexpr int32_t kColumnOffset = 16, kRowOffset = 54;
constexpr uint32_t kLinesMax = 2147483647;  // the largest count a signed 32-bit value holds

// Read mode 1: strobe mode, strobe on, strobe inverted, sensor mode.
constexpr uint32_t kStrobeModeMask = 0x000F, kStrobeOn = 1u << 4, kStrobeInvert = 1u << 5;
constexpr uint32_t kSensorModeLow = 1u << 7, kSensorModeHigh = 1u << 8;
// Read mode 2.
constexpr uint32_t kMirror = 1u << 14, kFlip = 1u << 15;

// Address-mode values by mode 0..4: skip alone, and skip with binning.
constexpr AddressModeCodes kRowCodes{{0x00, 0x01, 0x02, 0x03, 0x07}, {0x00, 0x11, 0x22, 0x33, 0x07}};
// The column codes match the row codes except in binned mode 2. There the column gets 0x02, the
// skip-only code, while the row gets 0x22.
constexpr AddressModeCodes kColumnCodes{{0x00, 0x01, 0x02, 0x03, 0x07}, {0x00, 0x11, 0x02, 0x33, 0x07}};

constexpr int32_t kGainIndexMax = 153;
// The table holds 154 register values in rising order: 8..32 (25 values), 81..96 (16 values), then
// 96 + 256 * k for k = 1..120 leaving out multiples of 16 (113 values). A gain index is a position
// in this table.
constexpr GainTable<kGainIndexMax + 1> MakeGainTable() {
  GainTable<kGainIndexMax + 1> table{};
  size_t i = 0;
  for (int v = 8; v <= 32; ++v) table[i++] = static_cast<uint16_t>(v);
  for (int v = 81; v <= 96; ++v) table[i++] = static_cast<uint16_t>(v);
  for (int k = 1; k <= 120; ++k) {
    if (k % 16 != 0) table[i++] = static_cast<uint16_t>(96 + 256 * k);
  }
  return table;
}
constexpr GainTable<kGainIndexMax + 1> kGainTable = MakeGainTable();
// The last entry, k = 120, gives 96 + 256 * 120 = 30816. The check also fails if the loops fill
// fewer entries than the table holds, since the last entry would then stay 0.
static_assert(kGainTable[kGainIndexMax] == 30816, "the table ends at 30816");

uint32_t Get(const Sensor& d, Field f) { return kMap.Value(d, f); }
int Write(Sensor& d, Field f, uint32_t value) { return kMap.WriteField(d, f, value); }

bool BinState(const Sensor& d) { return d.Registers().groupState != 0; }

// The line length and the shutter overhead, in units of two pixel clocks.
struct LineTiming {
  uint32_t length, overhead;
};

// Row binning comes from bits 4-5 of the row address mode, and the column skip comes from the low
// three bits of the column mode, which divide the column count. Example with no skip or bin,
// ColumnSize 2591, blank 0 and delay 0: columns = 2592 / 2 + 1 = 1297, g = (430 + 20) / 2 + 410 =
// 635, length = max(486, 635 + 1297) = 1932, overhead = 213.
LineTiming Timing(const Sensor& d) {
  const uint32_t rowBin = (Get(d, kRowAddressMode) >> 4) & 3;
  const uint32_t columnMode = Get(d, kColumnAddressMode);
  const uint32_t columns = (Get(d, kColumnSize) + 1) / ((columnMode & 7) * 2 + 2) + 1;
  const uint32_t delayTerm = rowBin == 1 ? 776 : rowBin == 3 ? 1468 : 430;
  const uint32_t g = 346 * rowBin + ((columnMode & 0x30) != 0 ? delayTerm : delayTerm + 20) / 2 + 410;
  const uint32_t m = std::max(g, Get(d, kHorizontalBlank) + 1) + columns;
  const uint32_t delay = Get(d, kShutterDelay);
  // A shutter delay of 1503 or more counts as 1503, so the delay part of the overhead tops out at
  // 1716.
  return LineTiming{std::max(346 * rowBin + 486, m), (delay < 1503 ? delay + 213 : 1716) + 208 * rowBin};
}

// Each line adds `length` units and the overhead is taken off once. With the example timing, one
// line is 1932 - 213 = 1719 units, which is 3438 pixel clocks.
float LinesToTime(const Sensor& d, uint32_t lines) {
  const LineTiming t = Timing(d);
  // A count too short to cover the overhead is no exposure, not a negative one.
  const double units = std::max(static_cast<double>(t.length) * lines - t.overhead, 0.0);
  return static_cast<float>(units * 2 * d.Cap().m_fClkPeriodMs);
}

// This inverts LinesToTime and returns the line count unrounded. A clock period that is zero,
// negative or NaN yields 0 lines.
double LinesOf(const Sensor& d, float ms) {
  const double clk2 = 2.0 * d.Cap().m_fClkPeriodMs;
  const LineTiming t = Timing(d);
  if (!(clk2 > 0)) return 0;
  return (ms + t.overhead * clk2) / (t.length * clk2);
}

uint32_t RegisterLines(const Sensor& d) { return Get(d, kShutterWidthUpper) << 16 | Get(d, kShutterWidthLower); }

// A count of 0 is raised to 1. The upper half is written first, inside one SensorWriteBatch; if
// that write fails, the lower register is not written.
int ProgramLines(Sensor& d, uint32_t lines) {
  lines = std::clamp<uint32_t>(lines, 1, kLinesMax);
  SensorWriteBatch batch(d, kMap);
  if (const int ret = Write(d, kShutterWidthUpper, lines >> 16); ret != RET_SUCCESS) return ret;
  return Write(d, kShutterWidthLower, lines & 0xFFFF);
}

// On a mono camera every colour goes to the global gain register. A negative index is refused
// before any write.
int WriteGain(Sensor& d, Field colourField, int32_t index) {
  if (index < 0) return RET_PARAMERROR;
  return Write(d, d.Cap().Has(CapField::bmMono) ? kGlobalGain : colourField, GainValue(kGainTable, index));
}

constexpr LineExposure kExposure{LinesToTime, LinesOf, RegisterLines, kLinesMax, false};

constexpr LineTimeFollowUps kLineTime{kLineTimeChanged, kExposureWritten, ProgramLines};

// A global-gain write is handled on its own: its bit is cleared and the function returns, leaving
// any other pending bits set. Otherwise pending goes to RunLineTimeFollowUp with the line-time
// hooks.
void RunFollowUps(Sensor& d, unsigned& pending) {
  if (pending & kGlobalGainWritten) {
    pending &= ~kGlobalGainWritten;
    const uint32_t gain = Get(d, kGlobalGain);
    // Only the cached colour gains are set, with no register writes, so GainGet then reports the
    // global value for each colour.
    for (Field f : {kRedGain, kBlueGain, kGreen1Gain, kGreen2Gain}) d.Registers().field[f] = gain;
    return;
  }
  RunLineTimeFollowUp(d, pending, kExposure, kLineTime);
}

class Cmos2592 final : public LineExposureGroup {
 public:
  Cmos2592() : LineExposureGroup(kExposure) {}

  int Init(Sensor& d) const override {
    d.SetGeometry(kGeometry);
    d.Registers().groupState = 1;  // the sensor starts binned
    // Geometry and bin state are set before the registers are read. The exposure time is worked
    // out only afterwards, because Timing and RegisterLines read the cached values.
    if (const int ret = kMap.ReadAll(d); ret != RET_SUCCESS) return ret;
    UpdateLineExposureTime(d, kExposure);
    return RET_SUCCESS;
  }
  int Restore(Sensor& d) const override { return kMap.RestoreAll(d); }
  int SetExposureLines(Sensor& d, uint32_t lines) const override { return ProgramLines(d, lines); }
  // The count is a signed 32-bit value: a negative one is the largest.
  bool NegativeLinesAreLongest() const override { return true; }

  int FlashEnableSet(Sensor& d, bool on) const override { return kMap.WriteBits(d, kReadMode1, kStrobeOn, on); }
  int FlashEnableGet(const Sensor& d, bool* on) const override {
    return Report(on, kMap.Bit(d, kReadMode1, kStrobeOn));
  }
  int FlashInvertSet(Sensor& d, bool on) const override { return kMap.WriteBits(d, kReadMode1, kStrobeInvert, on); }
  int FlashInvertGet(const Sensor& d, bool* on) const override {
    return Report(on, kMap.Bit(d, kReadMode1, kStrobeInvert));
  }
  // Only modes 1 and 2 are kept; any other value, such as 5 or -1, writes strobe mode 0. The other
  // ReadMode1 bits are preserved.
  int FlashSetMode(Sensor& d, int32_t mode) const override {
    const uint32_t strobeMode = (mode == 1 || mode == 2) ? static_cast<uint32_t>(mode) : 0;
    return Write(d, kReadMode1, (Get(d, kReadMode1) & ~kStrobeModeMask) | strobeMode);
  }
  int FlashGetMode(const Sensor& d, int32_t* mode) const override {
    const uint32_t strobeMode = Get(d, kReadMode1) & kStrobeModeMask;
    *mode = strobeMode <= 2 ? static_cast<int32_t>(strobeMode) : 0;
    // Register values 3..15 report mode 0 but return RET_NOTSUPPORT, so the mode is only
    // meaningful on success.
    return strobeMode <= 2 ? RET_SUCCESS : RET_NOTSUPPORT;
  }
  // Mode 0 sets the high bit alone and mode 2 sets both bits. Any other mode clears both, which
  // SensorModeGet reads back as mode 1.
  int SensorModeSet(Sensor& d, int32_t mode) const override {
    uint32_t value = Get(d, kReadMode1) & ~(kSensorModeLow | kSensorModeHigh);
    if (mode == 0) value |= kSensorModeHigh;
    if (mode == 2) value |= kSensorModeLow | kSensorModeHigh;
    return Write(d, kReadMode1, value);
  }
  int SensorModeGet(const Sensor& d, int32_t* mode) const override {
    const uint32_t bits = Get(d, kReadMode1) & (kSensorModeLow | kSensorModeHigh);
    // The low bit alone matches no mode that SensorModeSet writes, so it is reported as
    // unsupported and *mode is left unset.
    if (bits == kSensorModeLow) return RET_NOTSUPPORT;
    *mode = bits == kSensorModeHigh ? 0 : bits == 0 ? 1 : 2;
    return RET_SUCCESS;
  }

  int FlipWrite(Sensor& d, bool on) const override { return kMap.WriteBits(d, kReadMode2, kFlip, on); }
  int FlipRead(const Sensor& d, int32_t* on) const override { return Report(on, kMap.Bit(d, kReadMode2, kFlip)); }
  int MirrorWrite(Sensor& d, bool on) const override { return kMap.WriteBits(d, kReadMode2, kMirror, on); }
  int MirrorRead(const Sensor& d, int32_t* on) const override { return Report(on, kMap.Bit(d, kReadMode2, kMirror)); }

  int GetFieldOfView(const Sensor& d, FieldOfView* fov) const override {
    // The size registers hold size - 1 and the start registers include the offsets, so both are
    // undone here.
    FillSensorFieldOfView(
        d,
        SensorWindow{static_cast<int32_t>(Get(d, kColumnStart)) - kColumnOffset,
                     static_cast<int32_t>(Get(d, kRowStart)) - kRowOffset,
                     static_cast<int32_t>(Get(d, kColumnSize)) + 1, static_cast<int32_t>(Get(d, kRowSize)) + 1,
                     SkipModeOfCode(Get(d, kColumnAddressMode)), SkipModeOfCode(Get(d, kRowAddressMode))},
        fov);
    return RET_SUCCESS;
  }
  int CheckFieldOfView(const Sensor& d, SensorWindow& w, uint16_t* frames) const override {
    return FitSkipWindow(d, w, frames, SkipWindowRule{true, true});
  }
  // The address modes are programmed with their binned values whatever the
  // bin state: the sensor bins where it skips.
  int SetFieldOfView(Sensor& d, const SensorWindow& w, uint8_t* reprogrammed) const override {
    if (reprogrammed != nullptr) *reprogrammed = 0;
    // The window is checked before anything is written, so a refused window changes no register
    // and reprogrammed stays 0. Example: column 0 with width 2592 programs ColumnStart 16 and
    // ColumnSize 2591.
    if (!WindowInsideGeometry(d.Geometry(), w)) return RET_PARAMERROR;
    return kMap.WriteFields(d, {{kColumnStart, w.colStart + kColumnOffset},
                                {kRowStart, w.rowStart + kRowOffset},
                                {kColumnSize, w.width - 1},
                                {kRowSize, w.height - 1},
                                {kRowAddressMode, kRowCodes.binned[w.rowMode]},
                                {kColumnAddressMode, kColumnCodes.binned[w.colMode]}});
  }

  int GainGetRange(const Sensor&, int32_t* min, int32_t* max) const override {
    return ReportRange(min, max, 0, kGainIndexMax);
  }
  int GainSet(Sensor& d, GainColour colour, int32_t index) const override {
    switch (colour) {
      case GainColour::kRed: return WriteGain(d, kRedGain, index);
      case GainColour::kBlue: return WriteGain(d, kBlueGain, index);
      case GainColour::kGreen: break;
    }
    if (index < 0) return RET_PARAMERROR;
    if (d.Cap().Has(CapField::bmMono)) return Write(d, kGlobalGain, GainValue(kGainTable, index));
    // Both greens are written in one batch, Green1 first; if that write fails, Green2 is not
    // written.
    SensorWriteBatch batch(d, kMap);
    if (const int ret = Write(d, kGreen1Gain, GainValue(kGainTable, index)); ret != RET_SUCCESS) return ret;
    return Write(d, kGreen2Gain, GainValue(kGainTable, index));
  }
  int GainGet(const Sensor& d, GainColour colour, int32_t* index) const override {
    // Green reports Green1 only. On a mono camera each colour reports the global gain.
    Field f = colour == GainColour::kRed ? kRedGain : colour == GainColour::kGreen ? kGreen1Gain : kBlueGain;
    if (d.Cap().Has(CapField::bmMono)) f = kGlobalGain;
    *index = GainIndex(kGainTable, Get(d, f));
    return RET_SUCCESS;
  }

  int BlankGetRange(const Sensor&, bool horizontal, int32_t* min, int32_t* max) const override {
    return ReportRange(min, max, horizontal ? 0 : 8, horizontal ? 4095 : 2047);
  }
  int BlankGet(const Sensor& d, bool horizontal, int32_t* value) const override {
    return Report(value, Get(d, horizontal ? kHorizontalBlank : kVerticalBlank));
  }
  int BlankSet(Sensor& d, bool horizontal, uint16_t value) const override {
    if (horizontal) return Write(d, kHorizontalBlank, std::min<uint16_t>(value, 4095));
    // Out-of-range values are clamped, not refused. A vertical value of 3 becomes 8 and 5000
    // becomes 2047; a horizontal value of 5000 becomes 4095.
    return Write(d, kVerticalBlank, value >= 2048 ? 2047 : std::max<uint16_t>(value, 8));
  }

  int BinGetRange(const Sensor&, int32_t* min, int32_t* max) const override { return ReportRange(min, max, 0, 1); }
  int BinGet(const Sensor& d, int32_t* on) const override { return Report(on, BinState(d)); }
  int BinSet(Sensor& d, bool on) const override {
    return SetSkipBinning(d, kMap, kRowAddressMode, kRowCodes, kColumnAddressMode, kColumnCodes, on);
  }
};

}  // namespace

const SensorGroup& Cmos2592Group() {
  static const Cmos2592 group;
  return group;
}

}  // namespace zvc
