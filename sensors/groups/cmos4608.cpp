// The CMOS4608 family (device types 13-16, 25-27, 43-45, 54, 55, 74, 75) in
// three frame sizes: 16-bit registers at 16-bit addresses. The window is
// given by start and end addresses, sub-sampling by odd-increment registers
// mirrored in the read mode, and the exposure by coarse lines and fine
// clocks. The line length is the sensor's own: it is read back whenever it
// can change and read live where a time is worked out.
#include <algorithm>

#include "ZVCApi.h"
#include "pipeline/geometry/field_of_view_rules.h"
#include "sensors/exposure_lines.h"
#include "sensors/line_exposure_group.h"
#include "sensors/sensor.h"
#include "sensors/sensor_group.h"
#include "sensors/sensor_register_cache.h"
#include "sensors/window_fit.h"
#include "sensors/window_rules.h"

namespace zvc {

namespace {

// In the order of the initial read.
enum Field : uint8_t {
  kColStart,
  kRowStart,
  kColEnd,
  kRowEnd,
  kColIncrement,
  kRowIncrement,
  kLineLength,
  kCoarse,
  kFine,
  kRedGain,
  kBlueGain,
  kGreen1Gain,
  kGreen2Gain,
  kReadMode,
  kStrobePolarity,
  kReg301A,
  kFlash,
  kFieldCount
};

// Follow-ups, run in this order once the writes of an operation are done.
enum FollowUp : unsigned {
  kLineLengthChanged = 1u << 0,  // read the line length back
  kLineTimeChanged = 1u << 1,    // program the exposure asked for again
  kExposureChanged = 1u << 2,    // m_fInitExposureMs from the sensor
};

void RunFollowUps(Sensor& sensor, unsigned& pending);

constexpr SensorRegisterField Reg(const char* name, uint16_t address, unsigned followUp = 0) {
  return {name, address, 1, 0xFFFF, false, followUp};
}

constexpr SensorRegisterField kFields[kFieldCount] = {
    Reg("COLUMN_START", 0x3004),
    Reg("ROW_START", 0x3002, kLineLengthChanged),
    Reg("COLUMN_END", 0x3008, kLineTimeChanged),
    Reg("ROW_END", 0x3006, kLineLengthChanged),
    Reg("COLUMN_INCREMENT", 0x30A2, kLineLengthChanged | kLineTimeChanged),
    Reg("ROW_INCREMENT", 0x30A6, kLineLengthChanged | kLineTimeChanged),
    {"LINE_LENGTH", 0x300C, 1, 0xFFFF, false, 0, true},  // the sensor's to set, never written
    Reg("COARSE_EXPOSURE", 0x3012, kExposureChanged),
    Reg("FINE_EXPOSURE", 0x3014, kExposureChanged),
    Reg("RED_GAIN", 0x302C),
    Reg("BLUE_GAIN", 0x302E),
    Reg("GREEN1_GAIN", 0x302A),
    Reg("GREEN2_GAIN", 0x3030),
    Reg("READ_MODE", 0x3040),
    Reg("REG_315E", 0x315E),
    Reg("REG_301A", 0x301A),
    Reg("FLASH", 0x3046),
};

constexpr uint8_t kRestoreOrder[] = {kColStart,     kColEnd,   kRowStart,       kRowEnd,   kColIncrement,
                                     kRowIncrement, kCoarse,   kRedGain,        kBlueGain, kGreen1Gain,
                                     kGreen2Gain,   kReadMode, kStrobePolarity, kFlash};
// The family writes no register dump.
constexpr SensorMapOptions kOptions{{}, {kRestoreOrder, sizeof kRestoreOrder}, {}, {}};

constexpr SensorRegisterMap kMap("CMOS4608", kFields, kFieldCount, SensorAddressWidth::k16, 16, RunFollowUps,
                                 &kOptions);

constexpr uint16_t kFlipBit = 0x8000, kMirrorBit = 0x4000, kBinningBit = 0x0400;
constexpr uint16_t kRowIncrementBits = 0x003F, kColIncrementShift = 6, kColIncrementBits = 0x01C0;
constexpr uint16_t kFlashInvertBit = 0x0080, kStrobeNotInvertedBit = 0x0004;
constexpr uint32_t kMaxLines = 0xFFFF;
constexpr int32_t kMaxGain = 194;

struct TypeGeometry {
  int types[5];  // -1: no type
  SensorGeometry geometry;
};
constexpr TypeGeometry kGeometries[] = {
    {{13, 25, 43, -1, -1}, {0, 8, 1, 8, 3488, 2616}},
    {{14, 26, 44, 54, 75}, {8, 8, 1, 1, 3856, 2764}},
    {{27, 45, 55, 74, -1}, {8, 32, 1, 1, 4608, 3288}},
};

// The geometry of a device type, or null for the types the family refuses.
const SensorGeometry* GeometryOf(int type) {
  for (const TypeGeometry& g : kGeometries) {
    if (std::find(std::begin(g.types), std::end(g.types), type) != std::end(g.types)) return &g.geometry;
  }
  return nullptr;
}

uint16_t Get(const Sensor& d, Field f) { return static_cast<uint16_t>(kMap.Value(d, f)); }

double ClockMs(const Sensor& d) { return d.Cap().m_fClkPeriodMs; }

constexpr uint16_t kLineLengthRegister = 0x300C;

// The line length as the sensor has it now; the cached one when it cannot be read.
int ReadLineLength(Sensor& d, uint16_t* clocks) {
  uint16_t live = 0;
  const int ret = d.Host().VendorCmd_RdSensorX(kLineLengthRegister, &live);
  *clocks = ret == RET_SUCCESS ? live : Get(d, kLineLength);
  return ret;
}

double TimeOf(const Sensor& d, uint32_t lines, uint16_t lineLength) {
  return (static_cast<double>(lines) * lineLength + Get(d, kFine)) * ClockMs(d);
}

// The lines of a time at the cached line length, before rounding; none
// without a line length.
double LinesOf(const Sensor& d, float ms) {
  const double clk = ClockMs(d), line = Get(d, kLineLength) * clk;
  return line > 0 ? (ms - Get(d, kFine) * clk) / line : 0;
}
uint32_t TimeToLines(const Sensor& d, float ms) { return RoundedLines(LinesOf(d, ms), 1, kMaxLines); }
float CachedLinesToTime(const Sensor& d, uint32_t lines) {
  return static_cast<float>(TimeOf(d, lines, Get(d, kLineLength)));
}
uint32_t ProgrammedLines(const Sensor& d) { return Get(d, kCoarse); }

constexpr LineExposure kExposure{CachedLinesToTime, LinesOf, ProgrammedLines, kMaxLines, false};

void UpdateExposureTime(Sensor& d) {
  uint16_t lineLength = 0;
  ReadLineLength(d, &lineLength);
  d.SetInitExposureMs(static_cast<float>(TimeOf(d, Get(d, kCoarse), lineLength)));
}

int ProgramLines(Sensor& d, uint32_t lines) {
  return kMap.WriteField(d, kCoarse, std::clamp<uint32_t>(lines, 1, kMaxLines));
}

// A new line time: the time asked for, in lines of the new length. The
// asked time itself stays, so repeated window changes do not drift.
void ReapplyExposure(Sensor& d) { ProgramLines(d, TimeToLines(d, d.ExposureMs())); }

void RunFollowUps(Sensor& d, unsigned& pending) {
  if (pending & kLineLengthChanged) {
    pending &= ~kLineLengthChanged;
    kMap.ReadField(d, kLineLength);  // its answer does not decide
  } else if (pending & kLineTimeChanged) {
    pending &= ~kLineTimeChanged;
    ReapplyExposure(d);
    pending |= kExposureChanged;  // the time of the lines changed even when the lines did not
  } else if (pending & kExposureChanged) {
    pending &= ~kExposureChanged;
    UpdateExposureTime(d);
  }
}

// Skip modes 0, 1 and 3 read every, every second and every fourth line.
bool IncrementOfMode(int mode, uint16_t* increment) {
  switch (mode) {
    case 0: *increment = 1; return true;
    case 1: *increment = 3; return true;
    case 3: *increment = 7; return true;
    default: return false;
  }
}

int ModeOfIncrement(uint16_t increment) {
  switch (increment) {
    case 3: return 1;
    case 7: return 3;
    default: return 0;
  }
}

int SetRowSkip(Sensor& d, int mode) {
  uint16_t increment = 0;
  if (!IncrementOfMode(mode, &increment)) return RET_NOTSUPPORT;
  kMap.WriteField(d, kRowIncrement, increment);  // the read mode's copy decides
  const uint16_t readMode = Get(d, kReadMode) & ~(kRowIncrementBits | kBinningBit);
  return kMap.WriteField(d, kReadMode, readMode | increment);
}

int SetColumnSkip(Sensor& d, int mode) {
  uint16_t increment = 0;
  if (!IncrementOfMode(mode, &increment)) return RET_NOTSUPPORT;
  if (int ret = kMap.WriteField(d, kColIncrement, increment); ret != RET_SUCCESS) return ret;
  const uint16_t readMode = Get(d, kReadMode) & ~(kColIncrementBits | kBinningBit);
  return kMap.WriteField(d, kReadMode, readMode | increment << kColIncrementShift);
}

class Cmos4608 final : public LineExposureGroup {
 public:
  Cmos4608() : LineExposureGroup(kExposure) {}

  int Init(Sensor& d) const override {
    const SensorGeometry* geometry = GeometryOf(d.DeviceType());
    if (geometry == nullptr) return RET_NOTSUPPORT;
    d.SetGeometry(*geometry);
    if (int ret = kMap.ReadAll(d); ret != RET_SUCCESS) return ret;
    UpdateExposureTime(d);
    kMap.WriteBits(d, kReadMode, kMirrorBit, false);  // starts unmirrored; its answer does not decide
    return RET_SUCCESS;
  }

  int Restore(Sensor& d) const override { return kMap.RestoreAll(d); }

  int ApplyWorkingMode(Sensor& d) const override { return kMap.ReadField(d, kReg301A); }

  // ---- exposure: times from the line length the sensor has now
  float ExposureLinesToTimeLive(Sensor& d, uint32_t lines) const override {
    uint16_t lineLength = 0;
    if (ReadLineLength(d, &lineLength) != RET_SUCCESS) return 0.0f;
    return static_cast<float>(TimeOf(d, lines, lineLength));
  }
  int SetExposureLines(Sensor& d, uint32_t lines) const override {
    lines = std::clamp<uint32_t>(lines, 1, kMaxLines);
    // The time of those lines is the one asked for from now on. Without a
    // fresh line length the cached one gives it, rather than a time of 0
    // that the next line-time change would turn into some other exposure.
    uint16_t lineLength = 0;
    ReadLineLength(d, &lineLength);
    d.SetExposureMs(static_cast<float>(TimeOf(d, lines, lineLength)));
    return ProgramLines(d, lines);
  }
  int ExposureTimeGetRangeLive(Sensor& d, float* min, float* max) const override {
    uint16_t lineLength = 0;
    if (int ret = ReadLineLength(d, &lineLength); ret != RET_SUCCESS) return ret;
    return ReportRange(min, max, static_cast<float>(TimeOf(d, 1, lineLength)),
                       static_cast<float>(TimeOf(d, kMaxLines, lineLength)));
  }

  // ---- strobe: always on; its polarity in two registers of opposite sense
  int FlashEnableSet(Sensor&, bool) const override { return RET_SUCCESS; }
  int FlashEnableGet(const Sensor&, bool* on) const override { return Report(on, true); }
  int FlashInvertSet(Sensor& d, bool on) const override {
    kMap.WriteBits(d, kFlash, kFlashInvertBit, on);  // the polarity register's answer decides
    return kMap.WriteBits(d, kStrobePolarity, kStrobeNotInvertedBit, !on);
  }
  int FlashInvertGet(const Sensor& d, bool* on) const override {
    return Report(on, kMap.Bit(d, kFlash, kFlashInvertBit));
  }
  int FlipWrite(Sensor& d, bool on) const override { return kMap.WriteBits(d, kReadMode, kFlipBit, on); }
  int FlipRead(const Sensor& d, int32_t* on) const override { return Report(on, kMap.Bit(d, kReadMode, kFlipBit)); }
  int MirrorWrite(Sensor& d, bool on) const override { return kMap.WriteBits(d, kReadMode, kMirrorBit, on); }
  int MirrorRead(const Sensor& d, int32_t* on) const override { return Report(on, kMap.Bit(d, kReadMode, kMirrorBit)); }

  // ---- window
  int GetFieldOfView(const Sensor& d, FieldOfView* fov) const override {
    const SensorGeometry& g = d.Geometry();
    const uint16_t readMode = Get(d, kReadMode);
    const uint16_t frames = d.FpgaShadow().wMultiFrameNum == 0 ? 1 : d.FpgaShadow().wMultiFrameNum;
    return Report(fov,
                  DeriveFieldOfView(Get(d, kColStart) - g.colOffset, Get(d, kRowStart) - g.rowOffset,
                                    Get(d, kColEnd) - Get(d, kColStart) + 1, Get(d, kRowEnd) - Get(d, kRowStart) + 1,
                                    ModeOfIncrement((readMode & kColIncrementBits) >> kColIncrementShift),
                                    ModeOfIncrement(readMode & kRowIncrementBits), frames,
                                    (d.FpgaShadow().WorkingMode & fpga::k16BitTransferBit) != 0));
  }

  int CheckFieldOfView(const Sensor& d, SensorWindow& w, uint16_t* frames) const override {
    w.rowStart = AlignDown(w.rowStart, 2);  // only the row start is made even
    return FitSkipWindow(d, w, frames, SkipWindowRule{true, false});
  }
  bool MoveNeedsPreviewRestart() const override { return true; }

  int SetFieldOfView(Sensor& d, const SensorWindow& w, uint8_t* sizeChanged) const override {
    if (sizeChanged != nullptr) *sizeChanged = 0;
    const SensorGeometry& g = d.Geometry();
    if (!WindowInsideGeometry(g, w)) return RET_PARAMERROR;
    SensorWriteBatch batch(d, kMap);
    const int ret = kMap.WriteFields(d, {{kColStart, g.colOffset + w.colStart},
                                         {kColEnd, g.colOffset + w.colStart + w.width - 1},
                                         {kRowStart, g.rowOffset + w.rowStart},
                                         {kRowEnd, g.rowOffset + w.rowStart + w.height - 1}});
    if (ret != RET_SUCCESS) return ret;
    if (int ret = SetRowSkip(d, w.rowMode); ret != RET_SUCCESS) return ret;
    return SetColumnSkip(d, w.colMode);
  }

  // ---- gains
  int GainGetRange(const Sensor&, int32_t* min, int32_t* max) const override {
    return ReportRange(min, max, 0, kMaxGain);
  }
  int GainSet(Sensor& d, GainColour colour, int32_t gain) const override {
    if (gain < 0) return RET_PARAMERROR;  // no gain is below the range's 0
    const uint16_t value = static_cast<uint16_t>(std::min(gain, kMaxGain));
    switch (colour) {
      case GainColour::kRed: return kMap.WriteField(d, kRedGain, value);
      case GainColour::kBlue: return kMap.WriteField(d, kBlueGain, value);
      case GainColour::kGreen: break;
    }
    SensorWriteBatch batch(d, kMap);
    if (int ret = kMap.WriteField(d, kGreen1Gain, value); ret != RET_SUCCESS) return ret;
    return kMap.WriteField(d, kGreen2Gain, value);
  }
  int GainGet(const Sensor& d, GainColour colour, int32_t* gain) const override {
    return Report(gain, Get(d, colour == GainColour::kRed     ? kRedGain
                               : colour == GainColour::kGreen ? kGreen1Gain
                                                              : kBlueGain));
  }
};

}  // namespace

const SensorGroup& Cmos4608Group() {
  static const Cmos4608 group;
  return group;
}

}  // namespace zvc
