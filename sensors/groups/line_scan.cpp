// The line-scan group's register cache and write rule, exposure with the
// line period that follows it, gains and black levels, and the fixed frame.
#include "sensors/groups/line_scan.h"

#include <algorithm>
#include <cmath>

#include "ZVCApi.h"
#include "sensors/groups/line_scan_registers.h"
#include "sensors/sensor.h"
#include "sensors/window_rules.h"

namespace zvc {

using namespace line_scan;

namespace {

// Exposure is clamped to this range. For example, a request of 100 lines becomes 171; 65445 still
// fits the 16-bit register.
constexpr uint32_t kMinLines = 171, kMaxLines = 65445;
// The top of both the gain range and the black-level range, and the base of the inverted gain
// register.
constexpr int32_t kLevelMax = 255;
// Column modes above this fall back to 0 in CheckFieldOfView.
constexpr int kMaxAddressMode = 4;

// Rows of a frame and segments of the sensor by device type.
struct LineScanType {
  int32_t rows;
  int segments;
};

LineScanType TypeOf(int deviceType) {
  // Type 98 gives 2 rows and 2 segments, 99 gives 1 and 1, 100 gives 2 and 4, and any other type
  // gives 1 row and 2 segments.
  switch (deviceType) {
    case 98: return {2, 2};
    case 99: return {1, 1};
    case 100: return {2, 4};
    default: return {1, 2};  // 101
  }
}

// Register 3 holds the gain inverted; a gain above the range is the highest.
uint16_t InvertedGain(int32_t gain) { return static_cast<uint16_t>(gain >= 256 ? 0 : 255 - gain); }

// Negative segments and those at or past SegmentCount(d) are out, so setters return RET_NOTSUPPORT
// and getters give 0.
bool SegmentInUse(const Sensor& d, int segment) { return segment >= 0 && segment < SegmentCount(d); }

// One exposure line lasts one clock period, so lines times this is milliseconds.
double ClockMs(const Sensor& d) { return d.Cap().m_fClkPeriodMs; }

}  // namespace

// ---- registers

int LineScanGroup::WriteRegister(Sensor& d, uint8_t address, uint16_t value) const {
  const int field = FieldOfAddress(address);
  // An address with no cache field is refused before anything is locked or written.
  if (field < 0) return RET_NOTSUPPORT;
  // Fields from kReg112Field on (registers 112 to 114) cache all 16 bits; segment registers cache
  // only the low byte.
  const bool global = field >= kReg112Field;
  // The lock covers the compare, the write, the cache update and the latch together.
  RegisterScope sensor(d.Locks());
  uint32_t& cached = d.Registers().field[static_cast<size_t>(field)];
  // Register 9 compares only the low byte, so a value differing only in its high byte is not
  // written.
  const bool unchanged = RegisterOf(address) == 9 ? (value & 0xFF) == cached : value == cached;
  if (unchanged) return RET_SUCCESS;
  if (int ret = d.Host().VendorCmd_WrSensor(address, value); ret != RET_SUCCESS) return ret;
  // Writing 0x1234 to a segment register caches 0x34.
  cached = global ? value : value & 0xFFu;
  // For example, 1000 lines at a 0.01 ms clock keeps 10 ms as the exposure time.
  if (field == kReg112Field) d.SetInitExposureMs(static_cast<float>(value * ClockMs(d)));
  // A segment register takes effect only after its segment's latch, which is skipped for segments
  // not in use.
  if (!global && SegmentInUse(d, SegmentOf(address))) Latch(d, SegmentOf(address));
  return RET_SUCCESS;
}

// Writes register 1 of the segment with bit 0 set on top of its cached value; the cache is left
// unchanged.
void LineScanGroup::Latch(Sensor& d, int segment) const {
  // Not kept in the cache: the latch bit is a command.
  d.Host().VendorCmd_WrSensor(Address(segment, 1), static_cast<uint16_t>(Cached(d, segment, 1) | 1));
}

int LineScanGroup::Rewrite(Sensor& d) const {
  RegisterScope sensor(d.Locks());
  // Every cached segment register is written back, with a latch after each one.
  for (int segment = 0; segment < SegmentCount(d); ++segment) {
    for (int r = 1; r <= kSegmentRegisters; ++r) {
      if (int ret = d.Host().VendorCmd_WrSensorX(Address(segment, r), static_cast<uint16_t>(Cached(d, segment, r)));
          ret != RET_SUCCESS) {
        return ret;
      }
      Latch(d, segment);
    }
  }
  // The search bit is cleared in the cache before register 114 is written, so the sensor and the
  // cache agree afterwards.
  d.Registers().field[kReg114Field] &= ~uint32_t{kSearchBit};
  for (int field : {kReg112Field, kReg113Field, kReg114Field}) {
    const uint16_t value = static_cast<uint16_t>(d.Registers().field[static_cast<size_t>(field)]);
    // Relies on the three global fields following each other in the same order as registers 112 to
    // 114.
    if (int ret = d.Host().VendorCmd_WrSensorX(static_cast<uint16_t>(kReg112 + field - kReg112Field), value);
        ret != RET_SUCCESS) {
      return ret;
    }
  }
  return RET_SUCCESS;
}

int LineScanGroup::ReadRegisters(Sensor& d) const {
  d.Log().Print(3, "ZVCAPI::++%s_Sensor_RdRelatedRegValue", m_model.name);
  // Zeroing first means that fields of segments this type lacks read as 0.
  d.Registers().field.fill(0);
  for (int segment = 0; segment < SegmentCount(d); ++segment) {
    for (int r = 1; r <= kSegmentRegisters; ++r) {
      uint16_t value = 0;
      // Returns at the first failed read, leaving a partly filled cache.
      if (int ret = d.Host().VendorCmd_RdSensor(Address(segment, r), &value); ret != RET_SUCCESS) return ret;
      d.Registers().field[static_cast<size_t>(FieldOf(segment, r))] = value & 0xFFu;
    }
  }
  for (int field : {kReg112Field, kReg113Field, kReg114Field}) {
    uint16_t value = 0;
    if (int ret = d.Host().VendorCmd_RdSensor(static_cast<uint8_t>(kReg112 + field - kReg112Field), &value);
        ret != RET_SUCCESS) {
      return ret;
    }
    d.Registers().field[static_cast<size_t>(field)] = value;
  }
  d.Log().Print(3, "ZVCAPI::--%s_Sensor_RdRelatedRegValue", m_model.name);
  return RET_SUCCESS;
}

int LineScanGroup::Init(Sensor& d) const {
  d.Log().Print(3, "ZVCAPI::++%s_Init", m_model.name);
  const LineScanType type = TypeOf(d.DeviceType());
  // The frame is the model's full width by the type's rows, with no margin between the smallest
  // and largest window.
  d.SetGeometry(SensorGeometry{0, 0, m_model.width, type.rows, m_model.width, type.rows});
  d.Host().SetLineScanSegmentCount(type.segments);  // the raw chain's de-interleave reads it
  const int ret = ReadRegisters(d);
  // The exposure time is set only when every register was read.
  if (ret == RET_SUCCESS) d.SetInitExposureMs(static_cast<float>(d.Registers().field[kReg112Field] * ClockMs(d)));
  d.Log().Print(3, "ZVCAPI::--%s_Init", m_model.name);
  return ret;
}

int LineScanGroup::ApplyWorkingMode(Sensor& d) const {
  // Bit 0 of the control register tells the sensor that a trigger mode is on.
  const uint32_t control = d.Registers().field[kReg114Field];
  // Bit 0 is 1 whenever the host's shadow reports any trigger mode.
  const uint32_t triggered = d.Host().TriggerModeFromShadow() != 0 ? 1u : 0u;
  // WriteRegister skips the write when the value already matches; its result does not change this
  // method's RET_SUCCESS.
  WriteRegister(d, kReg114, static_cast<uint16_t>((control & ~1u) | triggered));
  return RET_SUCCESS;
}

// ---- exposure: lines, with the line period never below the exposure

float LineScanGroup::ExposureLinesToTime(const Sensor& d, uint32_t lines) const {
  // For example, 1000 lines at a 0.01 ms clock is 10 ms.
  return static_cast<float>(lines * ClockMs(d));
}

uint32_t LineScanGroup::ExposureTimeToLines(const Sensor& d, float ms) const {
  // Rounds half up. For example, 2.5 lines gives 3.
  const double lines = std::floor(ms / ClockMs(d) + 0.5);
  // Negative times and NaN (such as 0 ms over a zero clock) give 0 lines.
  if (!(lines >= 0)) return 0;
  // Results too large for 32 bits, including infinity from a zero clock, saturate at UINT32_MAX.
  return lines >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(lines);
}

int LineScanGroup::ExposureLinesGetRange(const Sensor&, int32_t* min, int32_t* max) const {
  // Null pointers are skipped; only the non-null ones are filled.
  if (min) *min = kMinLines;
  if (max) *max = kMaxLines;
  return RET_SUCCESS;
}

int LineScanGroup::ExposureLinesGet(const Sensor& d, int32_t* lines) const {
  *lines = static_cast<int32_t>(d.Registers().field[kReg112Field]);
  return RET_SUCCESS;
}

// Takes lines rather than time, so both time setters end here.
int LineScanGroup::SetExposureLines(Sensor& d, uint32_t lines) const {
  lines = std::clamp(lines, kMinLines, kMaxLines);
  const uint16_t exposure = static_cast<uint16_t>(lines);
  // The period comes from LinePeriodFor for the clamped exposure.
  const uint16_t period = LinePeriodFor(lines);
  RegisterScope sensor(d.Locks());
  // A shorter exposure first, a longer one after its longer period.
  const bool shrinks = d.Registers().field[kReg112Field] >= lines;
  // When shrinking, the shorter exposure is written first; when growing, the longer period goes
  // first. Either way no new exposure runs against an old, shorter period.
  if (shrinks) {
    if (int ret = WriteRegister(d, kReg112, exposure); ret != RET_SUCCESS) return ret;
    return WriteRegister(d, kReg113, period);
  }
  if (int ret = WriteRegister(d, kReg113, period); ret != RET_SUCCESS) return ret;
  return WriteRegister(d, kReg112, exposure);
}

int LineScanGroup::ExposureTimeGetRange(const Sensor& d, float* min, float* max) const {
  // For example, at a 0.01 ms clock this is 1.71 ms to 654.45 ms.
  if (min) *min = static_cast<float>(kMinLines * ClockMs(d));
  if (max) *max = static_cast<float>(kMaxLines * ClockMs(d));
  return RET_SUCCESS;
}

int LineScanGroup::ExposureTimeGet(const Sensor& d, float* ms) const {
  *ms = d.InitExposureMs();
  return RET_SUCCESS;
}

int LineScanGroup::ExposureTimeSet(Sensor& d, float ms) const {
  // A negative or NaN time gives 0 lines, which SetExposureLines raises to 171.
  return SetExposureLines(d, ExposureTimeToLines(d, ms));
}

// ---- the fixed frame

int LineScanGroup::GetFieldOfView(const Sensor& d, FieldOfView* fov) const {
  // Always the whole frame from the origin, whatever window was requested.
  FillSensorFieldOfView(d, 0, 0, d.Geometry().maxWidth, d.Geometry().maxHeight, fov);
  return RET_SUCCESS;
}

int LineScanGroup::CheckFieldOfView(const Sensor& d, SensorWindow& w, uint16_t* frames) const {
  if (w.colMode < 0) return RET_PARAMERROR;
  // Modes 5 and above are treated as mode 0, and rows always follow the column mode.
  if (w.colMode > kMaxAddressMode) w.colMode = 0;
  w.rowMode = w.colMode;
  if (!AddressModeAllowed(d.Cap(), w.colMode)) return RET_NOTSUPPORT;
  const SensorGeometry& g = d.Geometry();
  w.width = std::clamp(w.width, g.minWidth, g.maxWidth);
  w.height = std::clamp(w.height, g.minHeight, g.maxHeight);
  // Width is clamped before start. For example, with maxWidth 2048, a width of 3000 becomes 2048
  // and a start of 100 becomes 0.
  w.colStart = std::max(0, std::min(w.colStart, g.maxWidth - w.width));
  w.rowStart = std::max(0, std::min(w.rowStart, g.maxHeight - w.height));
  if (frames != nullptr) {
    const int divisor = AddressModeDivisor(w.colMode);
    // Each axis is divided by the address mode's divisor; 16-bit transfer doubles the byte count.
    const uint64_t pixels = uint64_t(w.width / divisor) * uint64_t(w.height / divisor);
    *frames = LimitMultiFrames(*frames, pixels * ((d.FpgaShadow().WorkingMode & fpga::k16BitTransferBit) ? 2 : 1));
  }
  return RET_SUCCESS;
}

int LineScanGroup::SetFieldOfView(Sensor&, const SensorWindow&, uint8_t* reprogrammed) const {
  // Nothing is written, because the frame is fixed.
  if (reprogrammed != nullptr) *reprogrammed = 0;
  return RET_SUCCESS;
}

// ---- gains and black levels

int LineScanGroup::GainGetRange(const Sensor&, int32_t* min, int32_t* max) const {
  if (min) *min = 0;
  if (max) *max = kLevelMax;
  return RET_SUCCESS;
}

int LineScanGroup::GainSet(Sensor& d, GainColour colour, int32_t gain) const {
  // Negative gains are refused; gains above 255 are written as 0, the highest gain.
  if (gain < 0) return RET_PARAMERROR;  // the range starts at 0: a negative value is no gain
  if (m_model.gainPerColour) {
    // With per-colour gain the colour's index is used as the segment number.
    const int segment = static_cast<int>(colour);
    if (!SegmentInUse(d, segment)) return RET_NOTSUPPORT;
    // For example, a gain of 200 is written as 255 - 200 = 55.
    return WriteRegister(d, Address(segment, 3), InvertedGain(gain));
  }
  RegisterScope sensor(d.Locks());
  // Without per-colour gain, one value is written to every segment under one lock; the first
  // failure ends the loop.
  for (int segment = 0; segment < SegmentCount(d); ++segment) {
    if (int ret = WriteRegister(d, Address(segment, 3), InvertedGain(gain)); ret != RET_SUCCESS) return ret;
  }
  return RET_SUCCESS;
}

int LineScanGroup::GainGet(const Sensor& d, GainColour colour, int32_t* gain) const {
  const int segment = m_model.gainPerColour ? static_cast<int>(colour) : 0;
  *gain = SegmentInUse(d, segment) ? kLevelMax - static_cast<int32_t>(Cached(d, segment, 3)) : 0;
  return RET_SUCCESS;
}

int LineScanGroup::SegmentGainSet(Sensor& d, int32_t segment, int32_t gain) const {
  if (!SegmentInUse(d, segment)) return RET_NOTSUPPORT;
  // Only the low 16 bits count. For example, 65546 acts as 10 and is written as 245, and -1 acts
  // as 0xFFFF and is written as 0.
  const uint16_t low = static_cast<uint16_t>(gain);  // the low 16 bits count
  return WriteRegister(d, Address(segment, 3), static_cast<uint16_t>(low >= 256 ? 0 : 255 - low));
}

int LineScanGroup::SegmentGainGet(const Sensor& d, int segment, int32_t* gain) const {
  if (!SegmentInUse(d, segment)) {
    // An unused segment still sets the output to 0 before returning RET_NOTSUPPORT.
    if (gain) *gain = 0;
    return RET_NOTSUPPORT;
  }
  if (gain) *gain = kLevelMax - static_cast<int32_t>(Cached(d, segment, 3));
  return RET_SUCCESS;
}

int LineScanGroup::SegmentBlackLevelSet(Sensor& d, int segment, uint16_t level) const {
  if (!SegmentInUse(d, segment)) return RET_NOTSUPPORT;
  // Levels above 255 are written as 255.
  return WriteRegister(d, Address(segment, 4), std::min<uint16_t>(level, kLevelMax));
}

int LineScanGroup::SegmentBlackLevelGet(const Sensor& d, int segment, int32_t* level) const {
  if (!SegmentInUse(d, segment)) return RET_NOTSUPPORT;
  if (level) *level = static_cast<int32_t>(Cached(d, segment, 4));
  return RET_SUCCESS;
}

int LineScanGroup::BlackLevelGetRange(const Sensor&, int32_t* min, int32_t* max) const {
  if (min) *min = 0;
  if (max) *max = kLevelMax;
  return RET_SUCCESS;
}

// The single black level is segment 0's, though BlackLevelSet writes it to all segments.
int LineScanGroup::BlackLevelGet(const Sensor& d, int32_t* level) const { return SegmentBlackLevelGet(d, 0, level); }

int LineScanGroup::BlackLevelSet(Sensor& d, int32_t level) const {
  // Clamped at both ends. For example, -5 becomes 0 and 300 becomes 255.
  const uint16_t value = static_cast<uint16_t>(std::clamp(level, 0, kLevelMax));
  RegisterScope sensor(d.Locks());
  for (int segment = 0; segment < SegmentCount(d); ++segment) {
    if (int ret = WriteRegister(d, Address(segment, 4), value); ret != RET_SUCCESS) return ret;
  }
  return RET_SUCCESS;
}

// ---- the two sensors

const LineScanGroup* LineScanGroupOf(int deviceType) {
  // The strings are the model's log formats; only the name, width and gainPerColour are read in
  // this file.
  static constexpr LineScanModel kDr2k{"DR2K",
                                       2048,
                                       1,
                                       false,
                                       "ZVCAPI::++DR2K_AutoBlackLevelSeg. ( SegIndex = %d )",
                                       "ZVCAPI::DR2K_AutoBlackLevel Not Find BlackLevel.",
                                       "ZVCAPI::DR2K_AutoBlackLevel Find BlackLevel = %d.",
                                       "ZVCAPI::--DR2K_AutoBlackLevelSeg"};
  static constexpr LineScanModel kDr4k{"DR4K",
                                       4096,
                                       2,
                                       true,
                                       "ZVCAPI::++DR4K_AutoBlackLevelSeg SegIndex = %d",
                                       "ZVCAPI::DR4K_AutoBlackLevel Not Find Seg0 BlackLevel.",
                                       "ZVCAPI::DR4K_AutoBlackLevel Find Seg0 BlackLevel = %d.",
                                       "ZVCAPI::--DR4K_AutoBlackLevelSeg0"};
  // Built on first call and shared by every later caller.
  static const LineScanGroup kDr2kGroup(kDr2k), kDr4kGroup(kDr4k);
  // Types 98 and 99 share the DR2K group and 100 and 101 share DR4K; any other type gets nullptr.
  switch (deviceType) {
    case 98:
    case 99: return &kDr2kGroup;
    case 100:
    case 101: return &kDr4kGroup;
    default: return nullptr;
  }
}

}  // namespace zvc
