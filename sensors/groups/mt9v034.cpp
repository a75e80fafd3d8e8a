// The MT9V034 group (device types 28, 29, 36, 37, 60, 61): a wide-VGA
// global-shutter sensor with 16-bit registers at 8-bit addresses. Besides
// exposure, gain, window, blanking, flip and mirror it has its own automatic
// exposure and gain control, a strobe (LED) output, companding and binning
// by the address modes. Every register write it sends is logged.
#include <algorithm>
#include <cstdint>

#include "ZVCApi.h"
#include "sensors/exposure_lines.h"
#include "sensors/line_exposure_group.h"
#include "sensors/sensor.h"
#include "sensors/sensor_register_cache.h"
#include "sensors/window_fit.h"

namespace zvc {

namespace {

// In the order the group reads them.
enum Field {
  // Each enumerator is the index of its entry in kFields, so the two lists must keep the same
  // order; kFieldCount, last, sizes the table and is the count given to kMap.
  kColumnStart,
  kRowStart,
  kWindowWidth,
  kWindowHeight,
  kCoarseShutterWidth,
  kAnalogGain,
  kHorizontalBlanking,
  kVerticalBlanking,
  kAecAgcEnable,
  kMinimumShutterWidth,
  kMaximumShutterWidth,
  kMaxAnalogGain,
  kLedOutCtrl,
  kReadMode,
  kAdcResolutionControl,
  kFineShutterWidth,
  kAnalogControls,
  kFieldCount
};

// Bits named in the sixth column of kFields and carried in pending; RunFollowUps handles
// kBlankingMayChange itself and hands the other two to RunLineTimeFollowUp through kLineTime.
enum FollowUp : unsigned {
  kBlankingMayChange = 1u << 0,  // the sensor may adjust its blanking: read it again
  // Raised by a horizontal blanking write and by RunFollowUps after it re-reads the blanking,
  // since the line length adds the blanking to the window width.
  kLineTimeChanged = 1u << 1,
  // Raised by a coarse shutter write.
  kExposureWritten = 1u << 2,
};

// Declared ahead because kMap takes RunFollowUps as a constant expression while RunFollowUps
// itself uses kMap.
void RunFollowUps(Sensor& sensor, unsigned& pending);

// The second column is the 8-bit register address the write log prints (WINDOW_WIDTH at 4,
// READ_MODE at 13); the sixth holds the follow-up bits: window width and read mode may move the
// blanking, horizontal blanking changes the line time, and coarse shutter marks an exposure write.
constexpr SensorRegisterField kFields[kFieldCount] = {
    {"COLUMN_START_CONTEXTA", 1, 1, 0xFFFF, false, 0},
    {"ROW_START_CONTEXTA", 2, 1, 0xFFFF, false, 0},
    {"WINDOW_WIDTH_CONTEXTA", 4, 1, 0xFFFF, false, kBlankingMayChange},
    {"WINDOW_HEIGHT_CONTEXTA", 3, 1, 0xFFFF, false, 0},
    {"COARSE_SHUTTER_WIDTH_TOTAL_CONTEXTA", 11, 1, 0xFFFF, false, kExposureWritten},
    {"ANALOG_GAIN", 53, 1, 0xFFFF, false, 0},
    {"HORIZONTAL_BLANKING_CONTEXTA", 5, 1, 0xFFFF, false, kLineTimeChanged},
    {"VERTICAL_BLANKING_CONTEXTA", 6, 1, 0xFFFF, false, 0},
    {"AEC_AGC_ENABLE", 175, 1, 0xFFFF, false, 0},
    {"MINIMUM_SHUTTER_WIDTH", 172, 1, 0xFFFF, false, 0},
    {"MAXIMUM_SHUTTER_WIDTH", 173, 1, 0xFFFF, false, 0},
    {"MAX_ANALOG_GAIN", 171, 1, 0xFFFF, false, 0},
    {"LED_OUT_CTRL", 27, 1, 0xFFFF, false, 0},
    {"READ_MODE_CONTEXTA", 13, 1, 0xFFFF, false, kBlankingMayChange},
    {"ADC_RESOLUTION_CONTROL", 28, 1, 0xFFFF, false, 0},
    {"FINE_SHUTTER_WIDTH_TOTAL", 213, 1, 0xFFFF, false, 0, true},
    {"ANALOG_CONTROLS", 194, 1, 0xFFFF, false, 0},
};

// Field indices handed to the map through kOptions, counted by sizeof because each entry is one
// byte; it holds 16 of the 17 fields, leaving kFineShutterWidth out.
constexpr uint8_t kRestoreOrder[] = {
    kColumnStart,         kRowStart,           kWindowWidth,      kWindowHeight, kCoarseShutterWidth,
    kAnalogGain,          kHorizontalBlanking, kVerticalBlanking, kAecAgcEnable, kMinimumShutterWidth,
    kMaximumShutterWidth, kMaxAnalogGain,      kLedOutCtrl,       kReadMode,     kAdcResolutionControl,
    kAnalogControls};
// Also 16 fields: it adds kFineShutterWidth and leaves kMinimumShutterWidth out.
constexpr uint8_t kDumpOrder[] = {
    kColumnStart,      kRowStart,           kWindowWidth, kWindowHeight,         kHorizontalBlanking,
    kVerticalBlanking, kCoarseShutterWidth, kAnalogGain,  kAecAgcEnable,         kMaximumShutterWidth,
    kMaxAnalogGain,    kLedOutCtrl,         kReadMode,    kAdcResolutionControl, kFineShutterWidth,
    kAnalogControls};
// The format string prints each logged write as a two-digit hex address and a four-digit hex
// value, matching the 8-bit addresses and 16-bit values of kMap.
constexpr SensorMapOptions kOptions{{},
                                    {kRestoreOrder, sizeof kRestoreOrder},
                                    {kDumpOrder, sizeof kDumpOrder},
                                    {56, true},
                                    "ZVCAPI::--MT9V034_Sensor_WrRelatedRegValue:   Address: 0x%02x, Value = 0x%04x"};

// One constant map serves every sensor of the group; each call names the Sensor whose values it
// reads or writes.
constexpr SensorRegisterMap kMap("MT9V034", kFields, kFieldCount, SensorAddressWidth::k8, 16, RunFollowUps, &kOptions);

constexpr SensorGeometry kGeometry{1, 4, 1, 1, 752, 480};
// Added to the window start in SetFieldOfView and subtracted in GetFieldOfView, so a caller's
// column 0, row 0 is register value 1, 4.
constexpr int32_t kColumnOffset = 1, kRowOffset = 4;
// Upper bound of the coarse shutter width in lines, used by both line setters and given to
// kExposure.
constexpr uint32_t kLinesMax = 32765;
constexpr uint8_t kAecCurrentRegister = 187;  // the exposure the sensor's AEC chose, read live
constexpr uint8_t kAgcCurrentRegister = 186;  // the gain the sensor's AGC chose, read live

// Bits of AEC_AGC_ENABLE; Init clears both.
constexpr uint32_t kAecOn = 1u << 0, kAgcOn = 1u << 1;
// Bits of LED_OUT_CTRL; the strobe is on while kStrobeDisabled is clear, so the enable setter
// writes the bit as !on and the getter inverts it back.
constexpr uint32_t kStrobeDisabled = 1u << 0, kStrobeInverted = 1u << 1;
// Bits of READ_MODE, each set and read alone by the flip and mirror methods.
constexpr uint32_t kFlip = 1u << 4, kMirror = 1u << 5;
// READ_MODE also holds two 2-bit binning codes, rows at bits 0-1 and columns at bits 2-3; column
// code 1 with row code 2 gives 0b0110.
constexpr uint32_t kRowBinShift = 0, kColumnBinShift = 2, kBinMask = 3;
// Set in ANALOG_CONTROLS by Read on every Init, keeping the other bits as read.
constexpr uint32_t kAnalogControlsBit7 = 1u << 7;
// The low two bits of ADC_RESOLUTION_CONTROL: both set means companding on; off clears bit 0 and
// sets bit 1, giving 2.
constexpr uint32_t kCompandingBits = 3, kCompandingOff = 2;

// Library gain runs 0..48 and the register holds it plus 16, so gain 10 is written as 26 and read
// back as 10.
constexpr int32_t kGainMax = 48, kGainRegisterOffset = 16;
// Upper bound for MAXIMUM_SHUTTER_WIDTH in AECSetRange, well below kLinesMax.
constexpr uint16_t kAecShutterMax = 2047;
// Limits both reported by BlankGetRange and applied by BlankSet's clamp.
constexpr uint16_t kHorizontalBlankMin = 61, kHorizontalBlankMax = 1023;
constexpr uint16_t kVerticalBlankMin = 3, kVerticalBlankMax = 32288;

// Write goes through kMap.WriteField like every other field write of this group.
uint32_t Get(const Sensor& d, Field f) { return kMap.Value(d, f); }
int Write(Sensor& d, Field f, uint32_t value) { return kMap.WriteField(d, f, value); }

// Line length in clock periods: the low 10 bits of the window width plus the low 10 bits of the
// horizontal blanking, e.g. 752 + 94 = 846.
uint32_t LineLength(const Sensor& d) { return (Get(d, kWindowWidth) & 0x3FF) + (Get(d, kHorizontalBlanking) & 0x3FF); }
// A clock period of 0 gives a line of 0 ms, which LinesOf turns into 0 lines.
double LineMs(const Sensor& d) { return LineLength(d) * static_cast<double>(d.Cap().m_fClkPeriodMs); }

// No clamping here: 100 lines at 0.04 ms per line give 4 ms.
float LinesToTime(const Sensor& d, uint32_t lines) { return static_cast<float>(lines * LineMs(d)); }

// Programs the lines (1..32765); the time asked for stays as it is, so
// that repeated line-time changes do not drift from it.
int ProgramLines(Sensor& d, uint32_t lines) {
  // Writing the coarse shutter raises kExposureWritten; 0 is sent as 1 and 40000 as 32765.
  return Write(d, kCoarseShutterWidth, std::clamp<uint32_t>(lines, 1, kLinesMax));
}

// Programs the lines and takes their time as the time asked for.
int SetExposureLinesOf(Sensor& d, uint32_t lines) {
  // Clamped before conversion so the stored time matches what is programmed: 40000 lines are
  // stored as the time of 32765.
  d.SetExposureMs(LinesToTime(d, std::clamp<uint32_t>(lines, 1, kLinesMax)));
  return ProgramLines(d, lines);
}

// Binning codes of the read mode: 1 halves, 2 quarters.
uint32_t BinCodeOf(int32_t mode) { return mode == 1 ? 1 : mode == 3 ? 2 : 0; }
// The inverse of BinCodeOf: code 1 is mode 1, code 2 mode 3, and 0 or 3 read as mode 0.
int32_t ModeOfBinCode(uint32_t code) { return code == 1 ? 1 : code == 2 ? 3 : 0; }
// Only modes with a binning code can be written; SetFieldOfView refuses the others before any
// write.
bool BinProgrammable(int32_t mode) { return mode == 0 || mode == 1 || mode == 3; }

// The cached coarse shutter, which kExposure takes as the lines now programmed.
uint32_t ProgrammedLines(const Sensor& d) { return Get(d, kCoarseShutterWidth); }
// Unrounded: 4 ms at 0.04 ms per line is 100.0; a line time of 0 yields 0 instead of a division by
// zero.
double LinesOf(const Sensor& d, float ms) {
  const double line = LineMs(d);
  return line > 0 ? ms / line : 0;
}

// The conversions and limit given both to the LineExposureGroup base and to RunLineTimeFollowUp.
constexpr LineExposure kExposure{LinesToTime, LinesOf, ProgrammedLines, kLinesMax, true};

// Names the two bits RunLineTimeFollowUp acts on and gives it ProgramLines, which leaves the
// requested time alone.
constexpr LineTimeFollowUps kLineTime{kLineTimeChanged, kExposureWritten, ProgramLines};

// Handles one step per call: a possible blanking change becomes a line-time change, and the call
// returns with kLineTimeChanged left in pending, so the line-time step does not run in this call
// and works from the re-read blanking.
void RunFollowUps(Sensor& d, unsigned& pending) {
  if (pending & kBlankingMayChange) {
    pending = (pending & ~kBlankingMayChange) | kLineTimeChanged;
    // Read back rather than computed, since after a window width or read mode write the sensor may
    // have chosen its own blanking.
    kMap.ReadField(d, kHorizontalBlanking);
    return;
  }
  RunLineTimeFollowUp(d, pending, kExposure, kLineTime);
}

// The group holds no state of its own: methods read values through Get or kMap and write through
// kMap, except the live AEC and AGC reads, which go to the host directly.
class Mt9v034 final : public LineExposureGroup {
 public:
  // The base receives kExposure, the same conversions the follow-ups use.
  Mt9v034() : LineExposureGroup(kExposure) {}
  const SensorRegisterMap* RegisterMap() const override { return &kMap; }

  // Geometry first, then the register read, then the exposure time from the fresh line length and
  // lines, and last both automatic controls off; Init returns Read's result, not that of the final
  // write.
  int Init(Sensor& d) const override {
    d.SetGeometry(kGeometry);
    const int ret = Read(d);
    UpdateLineExposureTime(d, kExposure);
    // The library's exposure and gain hold until the application switches
    // the sensor's own control on.
    Write(d, kAecAgcEnable, Get(d, kAecAgcEnable) & ~(kAecOn | kAgcOn));
    return ret;
  }
  int Restore(Sensor& d) const override { return kMap.RestoreAll(d); }
  // Also stores the time of the clamped lines as the time asked for.
  int SetExposureLines(Sensor& d, uint32_t lines) const override { return SetExposureLinesOf(d, lines); }

  // on = true clears kStrobeDisabled, turning the strobe output on.
  int FlashEnableSet(Sensor& d, bool on) const override { return kMap.WriteBits(d, kLedOutCtrl, kStrobeDisabled, !on); }
  int FlashEnableGet(const Sensor& d, bool* on) const override {
    return Report(on, !kMap.Bit(d, kLedOutCtrl, kStrobeDisabled));
  }
  int FlashInvertSet(Sensor& d, bool on) const override { return kMap.WriteBits(d, kLedOutCtrl, kStrobeInverted, on); }
  int FlashInvertGet(const Sensor& d, bool* on) const override {
    return Report(on, kMap.Bit(d, kLedOutCtrl, kStrobeInverted));
  }
  // Flip is READ_MODE bit 4 and mirror bit 5; each setter changes only its own bit.
  int FlipWrite(Sensor& d, bool on) const override { return kMap.WriteBits(d, kReadMode, kFlip, on); }
  int FlipRead(const Sensor& d, int32_t* on) const override { return Report(on, kMap.Bit(d, kReadMode, kFlip)); }
  int MirrorWrite(Sensor& d, bool on) const override { return kMap.WriteBits(d, kReadMode, kMirror, on); }
  int MirrorRead(const Sensor& d, int32_t* on) const override { return Report(on, kMap.Bit(d, kReadMode, kMirror)); }

  // Column fields are masked to 10 bits and rows to 9, then the offsets removed: registers 1, 4
  // report a window at 0, 0. The column mode comes from bits 2-3, the row mode from bits 0-1.
  int GetFieldOfView(const Sensor& d, FieldOfView* fov) const override {
    const uint32_t readMode = Get(d, kReadMode);
    FillSensorFieldOfView(d,
                          SensorWindow{static_cast<int32_t>(Get(d, kColumnStart) & 0x3FF) - kColumnOffset,
                                       static_cast<int32_t>(Get(d, kRowStart) & 0x1FF) - kRowOffset,
                                       static_cast<int32_t>(Get(d, kWindowWidth) & 0x3FF),
                                       static_cast<int32_t>(Get(d, kWindowHeight) & 0x1FF),
                                       ModeOfBinCode((readMode >> kColumnBinShift) & kBinMask),
                                       ModeOfBinCode((readMode >> kRowBinShift) & kBinMask)},
                          fov);
    return RET_SUCCESS;
  }
  // Fitting is left wholly to FitSkipWindow with this group's rule.
  int CheckFieldOfView(const Sensor& d, SensorWindow& w, uint16_t* frames) const override {
    return FitSkipWindow(d, w, frames, SkipWindowRule{true, false});
  }
  // The caller drops the next frame when anything was sent.
  int SetFieldOfView(Sensor& d, const SensorWindow& w, uint8_t* reprogrammed) const override {
    // Cleared first so an early return reports that nothing was sent.
    if (reprogrammed != nullptr) *reprogrammed = 0;
    // Both checks come before any write, so a refused window or binning mode leaves the sensor as
    // it was.
    if (!WindowInsideGeometry(d.Geometry(), w)) return RET_PARAMERROR;
    if (!BinProgrammable(w.colMode) || !BinProgrammable(w.rowMode)) return RET_NOTSUPPORT;
    // The batch lives until the method returns, spanning all the writes below.
    SensorWriteBatch batch(d, kMap);
    // The starts gain their offsets on the way out, column 0 written as 1 and row 0 as 4; the
    // width write raises kBlankingMayChange.
    const int ret = kMap.WriteFields(d,
                                     {{kColumnStart, w.colStart + kColumnOffset},
                                      {kRowStart, w.rowStart + kRowOffset},
                                      {kWindowWidth, w.width},
                                      {kWindowHeight, w.height}},
                                     reprogrammed);
    if (ret != RET_SUCCESS) return ret;
    // The column code is written first and the row code in a second write built on it; colMode 1,
    // rowMode 3 sets bits 2-3 to 01, then bits 0-1 to 10. Each READ_MODE write raises
    // kBlankingMayChange.
    uint32_t readMode = Get(d, kReadMode) & ~(kBinMask << kColumnBinShift);
    readMode |= BinCodeOf(w.colMode) << kColumnBinShift;
    if (const int ret = kMap.WriteField(d, kReadMode, readMode, reprogrammed); ret != RET_SUCCESS) return ret;
    readMode = (readMode & ~(kBinMask << kRowBinShift)) | BinCodeOf(w.rowMode) << kRowBinShift;
    return kMap.WriteField(d, kReadMode, readMode, reprogrammed);
  }

  int GainGetRange(const Sensor&, int32_t* min, int32_t* max) const override {
    return ReportRange(min, max, 0, kGainMax);
  }
  // While the sensor controls its own gain the library's is refused.
  int GainSet(Sensor& d, GainColour, int32_t gain) const override {
    // The AGC check comes before the value check, so any gain is refused while AGC is on.
    if (Get(d, kAecAgcEnable) & kAgcOn) return RET_ILLEGALOPERATION;
    if (gain < 0) return RET_PARAMERROR;
    // Values above 48 are clipped: 60 is written as 64, the same as 48.
    return Write(d, kAnalogGain, static_cast<uint32_t>(std::min(gain, kGainMax) + kGainRegisterOffset));
  }
  int GainGet(const Sensor& d, GainColour, int32_t* gain) const override {
    // Only the low 7 bits count: a register of 26 reads as gain 10.
    return Report(gain, static_cast<uint16_t>((Get(d, kAnalogGain) & 0x7F) - kGainRegisterOffset));
  }

  int BlankGetRange(const Sensor&, bool horizontal, int32_t* min, int32_t* max) const override {
    return horizontal ? ReportRange<int32_t>(min, max, kHorizontalBlankMin, kHorizontalBlankMax)
                      : ReportRange<int32_t>(min, max, kVerticalBlankMin, kVerticalBlankMax);
  }
  int BlankGet(const Sensor& d, bool horizontal, int32_t* value) const override {
    // Horizontal blanking is read from 10 bits, vertical from 15.
    return Report(value, horizontal ? Get(d, kHorizontalBlanking) & 1023 : Get(d, kVerticalBlanking) & 0x7FFF);
  }
  int BlankSet(Sensor& d, bool horizontal, uint16_t value) const override {
    if (horizontal) {
      // Clamped, not refused: 40 becomes 61 and 2000 becomes 1023; this write raises
      // kLineTimeChanged.
      return Write(d, kHorizontalBlanking, std::clamp<uint16_t>(value, kHorizontalBlankMin, kHorizontalBlankMax));
    }
    return Write(d, kVerticalBlanking, std::clamp<uint16_t>(value, kVerticalBlankMin, kVerticalBlankMax));
  }

  // Binning is a window mode here; it is only reported.
  int BinGetRange(const Sensor&, int32_t* min, int32_t* max) const override { return ReportRange(min, max, 1, 1); }
  // Reports 1 whatever binning the window uses.
  int BinGet(const Sensor&, int32_t* on) const override { return Report(on, 1); }

  int CompandingSet(Sensor& d, bool on) const override {
    const uint32_t value = Get(d, kAdcResolutionControl);
    // Read-modify-write keeping the upper bits: 0x0002 turned on becomes 0x0003, and 0x0003 turned
    // off becomes 0x0002.
    return Write(d, kAdcResolutionControl, on ? value | kCompandingBits : (value & ~1u) | kCompandingOff);
  }
  int CompandingGet(const Sensor& d, int32_t* on) const override {
    // Both low bits must be set; 1 or 2 read as off.
    return Report(on, (Get(d, kAdcResolutionControl) & kCompandingBits) == kCompandingBits);
  }

  // Switching the sensor's control off keeps the exposure it had reached.
  int AECSetEnable(Sensor& d, bool on) const override {
    // Already in the asked state, nothing is written and the exposure is not re-read.
    if (((Get(d, kAecAgcEnable) & kAecOn) != 0) == on) return RET_SUCCESS;
    SensorWriteBatch batch(d, kMap);
    const int ret = kMap.WriteBits(d, kAecAgcEnable, kAecOn, on);
    // Only after a successful switch-off is the live AEC exposure read and taken as the library's
    // lines and time; if that read fails the exposure stays as it was and the switch-off still
    // returns its own result.
    if (ret == RET_SUCCESS && !on) {
      uint16_t reached = 0;
      if (d.Host().VendorCmd_RdSensor(kAecCurrentRegister, &reached) == RET_SUCCESS) SetExposureLinesOf(d, reached);
    }
    return ret;
  }
  int AECGetEnable(const Sensor& d, bool* on) const override { return Report(on, kMap.Bit(d, kAecAgcEnable, kAecOn)); }
  int AECSetRange(Sensor& d, uint16_t min, uint16_t max) const override {
    SensorWriteBatch batch(d, kMap);
    // The maximum is written first, capped at 2047; a minimum of 0 is written as 1.
    if (const int ret = Write(d, kMaximumShutterWidth, std::min(max, kAecShutterMax)); ret != RET_SUCCESS) return ret;
    return Write(d, kMinimumShutterWidth, min == 0 ? 1 : min);
  }
  // Both values come from the map's cache, as last read or written.
  int AECGetRange(const Sensor& d, uint16_t* min, uint16_t* max) const override {
    *min = static_cast<uint16_t>(Get(d, kMinimumShutterWidth));
    *max = static_cast<uint16_t>(Get(d, kMaximumShutterWidth));
    return RET_SUCCESS;
  }
  // Read live from the sensor, since the AEC changes it on its own.
  int AECGetCur(Sensor& d, uint16_t* lines) const override {
    return d.Host().VendorCmd_RdSensor(kAecCurrentRegister, lines);
  }
  // The gain control: its switch, the largest gain it may choose (16 = 1x,
  // at most 64) and the gain it chose, read live.
  int AGCSetEnable(Sensor& d, bool on) const override { return kMap.WriteBits(d, kAecAgcEnable, kAgcOn, on); }
  int AGCGetEnable(const Sensor& d, bool* on) const override { return Report(on, kMap.Bit(d, kAecAgcEnable, kAgcOn)); }
  int AGCSetMax(Sensor& d, uint16_t max) const override {
    // Clipped as in GainSet: 100 becomes 48, written as 64.
    return Write(d, kMaxAnalogGain, static_cast<uint32_t>(std::min<int32_t>(max, kGainMax) + kGainRegisterOffset));
  }
  int AGCGetMax(const Sensor& d, uint16_t* max) const override {
    // Decoded like GainGet: low 7 bits less 16.
    return Report(max, static_cast<uint16_t>((Get(d, kMaxAnalogGain) & 0x7F) - kGainRegisterOffset));
  }
  int AGCGetCur(Sensor& d, uint16_t* gain) const override {
    uint16_t value = 0;
    const int ret = d.Host().VendorCmd_RdSensor(kAgcCurrentRegister, &value);
    // *gain is left untouched when the read fails; a register of 32 reports 16.
    if (ret == RET_SUCCESS) *gain = static_cast<uint16_t>(value - kGainRegisterOffset);
    return ret;
  }

 private:
  // The cache, the analog-controls bit the sensor needs set, and the dump.
  static int Read(Sensor& d) {
    // The cache is filled first so the analog-controls write starts from the sensor's own value;
    // the dump follows the write and so shows the bit set.
    if (const int ret = kMap.ReadAll(d); ret != RET_SUCCESS) return ret;
    const int ret = Write(d, kAnalogControls, Get(d, kAnalogControls) | kAnalogControlsBit7);
    kMap.Dump(d);
    return ret;
  }
};

}  // namespace

// A function-local static: one group object, built on the first call and shared by all callers.
const SensorGroup& Mt9v034Group() {
  static const Mt9v034 group;
  return group;
}

}  // namespace zvc
