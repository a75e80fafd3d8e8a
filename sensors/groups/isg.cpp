// The ISG1307 (device types 117, 118), ISG4006A (111, 112) and ISG4006
// (108, 109) groups: one pattern over three register maps. Byte registers
// at 16-bit addresses, multi-byte values with their low byte at the higher
// address; an exposure in lines of three or four bytes; the rows of the
// window in the sensor and, on ISG1307 and ISG4006A, its columns in the
// FPGA. What differs between the three is data: a record per group.
#include <algorithm>
#include <cstddef>

#include "ZVCApi.h"
#include "sensors/exposure_lines.h"
#include "sensors/sensor.h"
#include "sensors/sensor_group.h"
#include "sensors/sensor_register_cache.h"
#include "sensors/window_fit.h"
#include "sensors/window_rules.h"

namespace zvc {

namespace {

// Fields every group has, first in its map.
enum CommonField : uint8_t { kStartLsb, kStartMsb, kLinesLsb, kLinesMsb, kPga };

// Follow-up bit carried by every exposure byte field. RunFollowUps tests it in the pending set to
// recompute the exposure time from the cached lines.
constexpr unsigned kExposureChanged = 1u << 0;

// Builds a one-byte field with mask 0xFF at an address the map reads as 16-bit. The follow-up bits
// it carries reach the group's follow-up function through the map.
constexpr SensorRegisterField Byte(const char* name, uint16_t address, unsigned followUp = 0) {
  return {name, address, 1, 0xFF, false, followUp};
}

// How a group fits a window: each value rounded to a multiple of its step,
// upwards for a positive step and downwards for a negative one.
struct WindowSteps {
  // A positive step of 4 turns 1023 into 1024; a step of -8 turns 1023 into 1016 (see Align).
  int32_t colStart, width, rowStart, height;
};

// One record per group; the single Isg class reads every difference between ISG1307, ISG4006A and
// ISG4006 from here.
struct IsgModel {
  const char* name;
  const SensorRegisterMap& map;
  uint8_t expFirst, expBytes, flip;  // fields: the exposure's low byte, its byte count, the flip register
  // On ISG1307 at 40 MHz a line is 321 / 4 µs = 0.08025 ms; the other two take 2580 clock periods
  // per line.
  bool lineTimeFromPixelClock;       // 321 clocks of a tenth of the pixel clock, else 2580 pixel clocks
  // expMask limits the assembled exposure, maxLines clamps every written exposure, and
  // timeRangeLines only sets the top of the reported time range.
  uint32_t expMask, maxLines, timeRangeLines;
  uint16_t rowBits;
  SensorGeometry geometry;
  // gainBits is cleared before the shifted gain is ORed in. For example, on ISG4006 a gain of 8 is
  // written as 8 << 1 = 0x10 inside mask 0x1E.
  uint8_t gainBits, gainShift, gainMax, gainReadMask;  // gain field in the PGA register; what its getter reads
  uint8_t flipBit;
  bool flipWhenClear;
  bool columnsInFpga;   // else the full width, always
  bool strobeInIoMode;  // else no strobe
  bool mirrorReadsOff;  // answers "not mirrored" rather than -3
  bool unflipAtInit;
  WindowSteps steps;
};

// Declared ahead because the register maps below point at these functions, and the functions in
// turn need the model records defined after the maps.
void Isg1307FollowUps(Sensor& d, unsigned& pending);
void Isg4006aFollowUps(Sensor& d, unsigned& pending);
void Isg4006FollowUps(Sensor& d, unsigned& pending);

// ---- ISG1307
enum Isg1307Field : uint8_t { k1307Exp0 = kPga + 1, k1307Flip = k1307Exp0 + 3, k1307Mode, k1307Count };
// The order must match the enums, because fields are indexed by them: 0 to 4 are the common
// fields, exposure bytes are 5 to 7, R_MIRROR is 8 and MODE is 9.
constexpr SensorRegisterField kIsg1307Fields[k1307Count] = {
    Byte("START1_LSB", 0x15B),
    Byte("START1_MSB", 0x15A),
    Byte("NUM_LINES_LSB", 0x159),
    Byte("NUM_LINES_MSB", 0x158),
    Byte("PGA", 0x1E),
    Byte("EXP_TIME0", 0x194, kExposureChanged),
    Byte("EXP_TIME1", 0x193, kExposureChanged),
    Byte("EXP_TIME2", 0x192, kExposureChanged),
    Byte("R_MIRROR", 0x185),
    {"MODE", 0x196, 1, 0xFF, false, 0, true},
};
// The restore leaves MODE out; the dumps of ISG4006A and ISG4006 end with a rule.
constexpr uint8_t kIsg1307Restore[] = {kStartLsb, kStartMsb,     kLinesLsb,     kLinesMsb, kPga,
                                       k1307Exp0, k1307Exp0 + 1, k1307Exp0 + 2, k1307Flip};
// ISG1307 is the only one of the three groups given a restore list, so RestoreAll rewrites just
// these nine fields here.
constexpr SensorMapOptions kIsg1307Options{{}, {kIsg1307Restore, sizeof kIsg1307Restore}, {}, {42, false}};
constexpr SensorRegisterMap kIsg1307Map("ISG1307", kIsg1307Fields, k1307Count, SensorAddressWidth::k16, 8,
                                        Isg1307FollowUps, &kIsg1307Options);

// ---- ISG4006A
enum Isg4006aField : uint8_t { k4006aExp0 = kPga + 1, k4006aFlip = k4006aExp0 + 3, k4006aCount };
// Nine fields: the common five, three exposure bytes from index 5 and MIRROR at index 8, which is
// this group's flip register.
constexpr SensorRegisterField kIsg4006aFields[k4006aCount] = {
    Byte("START1_LSB", 0x10E),
    Byte("START1_MSB", 0x10D),
    Byte("NUM_LINES_LSB", 0x10C),
    Byte("NUM_LINES_MSB", 0x10B),
    Byte("PGA", 0x17),
    Byte("EXP_TIME0", 0x146, kExposureChanged),
    Byte("EXP_TIME1", 0x145, kExposureChanged),
    Byte("EXP_TIME2", 0x144, kExposureChanged),
    Byte("MIRROR", 0x138),
};
constexpr SensorMapOptions kIsg4006aOptions{{}, {}, {}, {43, true}};
constexpr SensorRegisterMap kIsg4006aMap("ISG4006A", kIsg4006aFields, k4006aCount, SensorAddressWidth::k16, 8,
                                         Isg4006aFollowUps, &kIsg4006aOptions);

// ---- ISG4006
enum Isg4006Field : uint8_t { k4006AdcLsb = kPga + 1, k4006AdcMsb, k4006Exp0, k4006Flip = k4006Exp0 + 4, k4006Count };
// Here the two ADC fields take indices 5 and 6, which pushes the four exposure bytes to 7 through
// 10 and R_MIRROR to 11.
constexpr SensorRegisterField kIsg4006Fields[k4006Count] = {
    Byte("START1_LSB", 0x3C),
    Byte("START1_MSB", 0x3B),
    Byte("NUM_LINES_LSB", 0x3A),
    Byte("NUM_LINES_MSB", 0x39),
    Byte("PGA", 0x05),
    Byte("ADC_RGE_GAINCTRL_LSB", 0x1D),
    Byte("ADC_RGE_GAINCTRL_MSB", 0x1C),
    Byte("EXP_TIME0", 0x32, kExposureChanged),
    Byte("EXP_TIME1", 0x31, kExposureChanged),
    Byte("EXP_TIME2", 0x30, kExposureChanged),
    Byte("EXP_TIME3", 0x2F, kExposureChanged),
    Byte("R_MIRROR", 0x60),
};
constexpr SensorMapOptions kIsg4006Options{{}, {}, {}, {42, true}};
constexpr SensorRegisterMap kIsg4006Map("ISG4006", kIsg4006Fields, k4006Count, SensorAddressWidth::k16, 8,
                                        Isg4006FollowUps, &kIsg4006Options);

// ISG4006A's exposure register holds 24 bits: that is its longest exposure.
constexpr IsgModel kIsg1307{"ISG1307",
                            kIsg1307Map,
                            k1307Exp0,
                            3,
                            k1307Flip,
                            true,
                            0xFFFFFF,
                            0x7FFF,
                            0x7FFF,
                            12,
                            {0, 0, 160, 1, 1280, 1024},
                            0x1F,
                            0,
                            31,
                            0xFF,
                            0x40,
                            true,
                            true,
                            true,
                            true,
                            false,
                            {4, 4, 4, 4}};
// ISG4006A uses 2580-clock lines and a 2048 by 2048 geometry. Its gain runs 0 to 15 in mask 0x1F,
// flip means bit 0x40 clear, columns are in the FPGA, it has no strobe and no mirror, and it is
// unflipped at Init.
constexpr IsgModel kIsg4006a{"ISG4006A",
                             kIsg4006aMap,
                             k4006aExp0,
                             3,
                             k4006aFlip,
                             false,
                             0xFFFFFF,
                             0xFFFFFF,
                             0xFFFFFF,
                             12,
                             {0, 0, 8, 1, 2048, 2048},
                             0x1F,
                             0,
                             15,
                             0x1F,
                             0x40,
                             true,
                             true,
                             false,
                             false,
                             true,
                             {8, 8, 4, 4}};
// ISG4006 has a 27-bit exposure in four bytes and 13-bit rows. Its gain runs 0 to 8 shifted left
// by 1, flip means bit 0x01 set, and it keeps the full width. Its column and row starts round
// down, by 8 and 4.
constexpr IsgModel kIsg4006{"ISG4006",
                            kIsg4006Map,
                            k4006Exp0,
                            4,
                            k4006Flip,
                            false,
                            0x7FFFFFF,
                            0x3FFFFFF,
                            0x4000000,
                            13,
                            {0, 0, 2040, 1, 2040, 2048},
                            0x1E,
                            1,
                            8,
                            0x1E,
                            0x01,
                            false,
                            false,
                            false,
                            false,
                            false,
                            {-8, 4, -4, 4}};

// The strobe is on only when both 0x0300 bits are clear in the FPGA I/O mode register; 0x4000
// inverts it.
constexpr uint16_t kStrobeOffBits = 0x0300, kStrobeInvertBit = 0x4000;  // FPGA I/O mode

// Reads the map's cached copy, not the sensor, so every getter below reflects the last read or
// write.
uint32_t Cached(const IsgModel& m, const Sensor& d, int field) { return m.map.Value(d, field); }

uint32_t ExposureLines(const IsgModel& m, const Sensor& d) {
  uint32_t lines = 0;
  // Byte i goes to bits 8*i, lowest field first. For example, cached bytes 0x10, 0x27, 0x00 give
  // 0x2710 = 10000 lines.
  for (int i = 0; i < m.expBytes; ++i) lines |= Cached(m, d, m.expFirst + i) << (8 * i);
  // On ISG4006 the mask 0x7FFFFFF drops the top five bits of EXP_TIME3; on the other two it keeps
  // all 24 bits.
  return lines & m.expMask;
}

// A 12- or 13-bit row value kept in an LSB and an MSB register.
uint16_t RowValue(const IsgModel& m, const Sensor& d, int lsb) {
  // Relies on the MSB field sitting right after the LSB field. With 12 row bits, LSB 0x00 and MSB
  // 0x14 give 0x1400 & 0xFFF = 0x400 = 1024.
  return static_cast<uint16_t>((Cached(m, d, lsb) | Cached(m, d, lsb + 1) << 8) & ((1u << m.rowBits) - 1));
}

double LineMs(const IsgModel& m, const Sensor& d) {
  if (m.lineTimeFromPixelClock) {
    const double mhz = d.Cap().m_fPixClkMHz;
    // A pixel clock of zero or less gives a line time of 0, which every caller turns into zero
    // time or the shortest exposure.
    return mhz > 0.0 ? 321.0 / (mhz / 10.0) / 1000.0 : 0.0;
  }
  return 2580.0 * d.Cap().m_fClkPeriodMs;
}

void RunFollowUps(const IsgModel& m, Sensor& d, unsigned& pending) {
  // Runs after register writes that carried kExposureChanged, so the kept exposure time follows
  // the cached lines.
  if (pending & kExposureChanged) d.SetInitExposureMs(static_cast<float>(LineMs(m, d) * ExposureLines(m, d)));
  // Every pending bit is cleared, including any this group does not test.
  pending = 0;
}
void Isg1307FollowUps(Sensor& d, unsigned& pending) { RunFollowUps(kIsg1307, d, pending); }
void Isg4006aFollowUps(Sensor& d, unsigned& pending) { RunFollowUps(kIsg4006a, d, pending); }
void Isg4006FollowUps(Sensor& d, unsigned& pending) { RunFollowUps(kIsg4006, d, pending); }

// Align(1023, -8) is AlignDown(1023, 8) = 1016, and Align(1023, 4) is AlignUp(1023, 4) = 1024.
int32_t Align(int32_t value, int32_t step) { return step < 0 ? AlignDown(value, -step) : AlignUp(value, step); }

// One class for all three groups; each method branches on the record m rather than on a device
// type.
class Isg final : public SensorGroup {
 public:
  explicit Isg(const IsgModel& model) : m(model) {}

  int Init(Sensor& d) const override {
    d.Log().Print(3, "ZVCAPI::++%s_Init.", m.name);
    d.SetGeometry(m.geometry);
    // On a failed read Init returns before any exposure time is computed or the flip is changed.
    if (int ret = m.map.ReadAll(d); ret != RET_SUCCESS) {
      d.Log().Print(3, "ZVCAPI::--%s_Init %s_Sensor_RdRelatedRegValue Fail!", m.name, m.name);
      return ret;
    }
    m.map.Dump(d);
    // Exposure starts from the registers just read into the cache: lines times the line time.
    d.SetInitExposureMs(static_cast<float>(LineMs(m, d) * ExposureLines(m, d)));
    if (m.unflipAtInit) FlipWrite(d, false);  // its answer does not decide
    d.Log().Print(3, "ZVCAPI::--%s_Init Success.", m.name);
    return RET_SUCCESS;
  }

  int Restore(Sensor& d) const override { return m.map.RestoreAll(d); }

  // ---- exposure
  float ExposureLinesToTime(const Sensor& d, uint32_t lines) const override {
    return static_cast<float>(LineMs(m, d) * lines);
  }
  uint32_t ExposureTimeToLines(const Sensor& d, float ms) const override { return TimeToLines(d, ms); }
  int ExposureLinesGetRange(const Sensor&, int32_t* min, int32_t* max) const override {
    return ReportRange<int32_t>(min, max, 1, static_cast<int32_t>(m.maxLines));
  }
  int ExposureLinesGet(const Sensor& d, int32_t* lines) const override {
    return Report(lines, static_cast<int32_t>(ExposureLines(m, d)));
  }
  int SetExposureLines(Sensor& d, uint32_t lines) const override {
    // Requests of 0 become 1, and anything above maxLines becomes maxLines, before the time is
    // recorded.
    lines = std::clamp<uint32_t>(lines, 1, m.maxLines);
    // The time is recorded before any byte is written, so it is set even when a later write
    // returns an error.
    d.SetExposureMs(static_cast<float>(LineMs(m, d) * lines));
    SensorWriteBatch batch(d, m.map);
    for (int i = 0; i < m.expBytes; ++i) {
      // For example, 70000 = 0x011170 gives bytes 0x70, 0x11 and 0x01, lowest field first.
      uint32_t byte = (lines >> (8 * i)) & 0xFF;
      // A fourth byte keeps its bits above the exposure's.
      if (i == 3) byte = (Cached(m, d, m.expFirst + 3) & ~(m.expMask >> 24)) | (byte & (m.expMask >> 24));
      // Stops at the first failing byte; the bytes written before it stay written.
      if (int ret = m.map.WriteField(d, m.expFirst + i, byte); ret != RET_SUCCESS) return ret;
    }
    return RET_SUCCESS;
  }
  int ExposureTimeGetRange(const Sensor& d, float* min, float* max) const override {
    // From one line to timeRangeLines lines. For example, with a 0.258 ms line on ISG4006A, this
    // is 0.258 ms up to 0xFFFFFF lines.
    return ReportRange(min, max, static_cast<float>(LineMs(m, d)), static_cast<float>(LineMs(m, d) * m.timeRangeLines));
  }
  // Reports the time kept by Init and RunFollowUps rather than reading the exposure registers.
  int ExposureTimeGet(const Sensor& d, float* ms) const override { return Report(ms, d.InitExposureMs()); }
  int ExposureTimeSet(Sensor& d, float ms) const override {
    // A negative time is the shortest exposure (TimeToLines), never the longest.
    if (!UsableExposureMs(ms)) return RET_PARAMERROR;
    return SetExposureLines(d, TimeToLines(d, ms));
  }

  // ---- strobe (FPGA I/O mode), flip
  int FlashEnableSet(Sensor& d, bool on) const override {
    if (!m.strobeInIoMode) return RET_NOTSUPPORT;
    // Turning the strobe on clears both 0x0300 bits; turning it off sets both.
    return d.Host().Fpga_UpdateRelateRegBits(fpga::kIoMode, kStrobeOffBits, on ? 0 : kStrobeOffBits);
  }
  int FlashEnableGet(const Sensor& d, bool* on) const override {
    if (!m.strobeInIoMode) return RET_NOTSUPPORT;
    // Reads the host's shadow of the I/O mode register, not the FPGA itself.
    return Report(on, (d.FpgaShadow().IoMode & kStrobeOffBits) == 0);
  }
  int FlashInvertSet(Sensor& d, bool on) const override {
    if (!m.strobeInIoMode) return RET_NOTSUPPORT;
    return d.Host().Fpga_UpdateRelateRegBits(fpga::kIoMode, kStrobeInvertBit, on ? kStrobeInvertBit : 0);
  }
  int FlashInvertGet(const Sensor& d, bool* on) const override {
    if (!m.strobeInIoMode) return RET_NOTSUPPORT;
    return Report(on, (d.FpgaShadow().IoMode & kStrobeInvertBit) != 0);
  }
  int FlipWrite(Sensor& d, bool on) const override {
    const uint32_t value = Cached(m, d, m.flip);
    // The bit is set when the request differs from flipWhenClear. For example, on ISG1307
    // (flipWhenClear) a flip clears 0x40, and on ISG4006 it sets 0x01.
    const bool setBit = on != m.flipWhenClear;
    return m.map.WriteField(d, m.flip, setBit ? value | m.flipBit : value & ~uint32_t{m.flipBit});
  }
  int FlipRead(const Sensor& d, int32_t* on) const override {
    // Reverses FlipWrite's mapping, so a read straight after a write returns the requested state.
    return Report(on, ((Cached(m, d, m.flip) & m.flipBit) != 0) != m.flipWhenClear);
  }
  int MirrorRead(const Sensor&, int32_t* on) const override {
    // Only ISG1307 answers, and it always answers 0.
    if (!m.mirrorReadsOff) return RET_NOTSUPPORT;
    return Report(on, 0);
  }

  // ---- window: rows in the sensor, columns in the FPGA (or the whole width)
  int GetFieldOfView(const Sensor& d, FieldOfView* fov) const override {
    // Without FPGA columns, the window spans the whole geometry width from its column offset.
    const int32_t colStart = m.columnsInFpga ? d.FpgaShadow().usXStart : d.Geometry().colOffset;
    const int32_t width = m.columnsInFpga ? d.FpgaShadow().usXSize : d.Geometry().maxWidth;
    // Rows come from the cached START1 and NUM_LINES pairs, masked to rowBits.
    FillSensorFieldOfView(d, colStart, RowValue(m, d, kStartLsb), width, RowValue(m, d, kLinesLsb), fov);
    return RET_SUCCESS;
  }

  int CheckFieldOfView(const Sensor& d, SensorWindow& w, uint16_t* frames) const override {
    // Only full-resolution column and row modes pass; the result of that check is returned
    // unchanged.
    if (const int ret = FullResolutionOnly(w.colMode, w.rowMode); ret != RET_SUCCESS) return ret;
    w.colStart = Align(w.colStart, m.steps.colStart);
    w.width = Align(w.width, m.steps.width);
    w.rowStart = Align(w.rowStart, m.steps.rowStart);
    w.height = Align(w.height, m.steps.height);
    // Clamping follows the rounding, so the values passed on fit the sensor geometry.
    ClampToGeometry(d.Geometry(), w);
    // The caller's frame count is lowered to what a window of this size allows; a null pointer
    // skips this.
    if (frames != nullptr) *frames = LimitFramesOfSize(d, *frames, w.width, w.height);
    return RET_SUCCESS;
  }

  int SetFieldOfView(Sensor& d, const SensorWindow& w, uint8_t* sizeChanged) const override {
    // This group never reports a size change, even when the window was written.
    if (sizeChanged != nullptr) *sizeChanged = 0;
    const int32_t rowMask = (1 << m.rowBits) - 1;
    for (int32_t v : {w.rowStart, w.height}) {
      // All values are checked before any write. With 12 row bits, 4095 passes and 4096 is
      // rejected.
      if (v < 0 || v > rowMask) return RET_PARAMERROR;  // not a window of this sensor
    }
    if (m.columnsInFpga) {
      for (int32_t v : {w.colStart, w.width}) {
        if (v < 0 || v > 0xFFFF) return RET_PARAMERROR;
      }
    }
    {
      // The batch scope closes before the FPGA writes, so the row registers are finished first.
      SensorWriteBatch batch(d, m.map);
      if (int ret = WriteRowValue(d, kStartLsb, w.rowStart); ret != RET_SUCCESS) return ret;
      if (int ret = WriteRowValue(d, kLinesLsb, w.height); ret != RET_SUCCESS) return ret;
    }
    if (!m.columnsInFpga) return RET_SUCCESS;
    // The column start is written before the width; if it fails, the width is left as it was.
    if (int ret = d.Host().Fpga_WriteRelateRegValue(fpga::kXStart, static_cast<uint16_t>(w.colStart), nullptr);
        ret != RET_SUCCESS) {
      return ret;
    }
    return d.Host().Fpga_WriteRelateRegValue(fpga::kXSize, static_cast<uint16_t>(w.width), nullptr);
  }

  // ---- gain: one field of the PGA register for every colour
  int GainGetRange(const Sensor&, int32_t* min, int32_t* max) const override {
    return ReportRange<int32_t>(min, max, 0, m.gainMax);
  }
  int GainSet(Sensor& d, GainColour, int32_t gain) const override {
    if (gain < 0) return RET_PARAMERROR;  // no gain is below the range's 0
    // A gain above gainMax is written as gainMax. For example, 10 on ISG4006 becomes 8, shifted to
    // 0x10.
    const uint32_t value = static_cast<uint32_t>(std::min<int32_t>(gain, m.gainMax)) << m.gainShift;
    // Bits of the PGA register outside gainBits keep their cached values.
    return m.map.WriteField(d, kPga, (Cached(m, d, kPga) & ~uint32_t{m.gainBits}) | value);
  }
  int GainGet(const Sensor& d, GainColour, int32_t* gain) const override {
    // Masks with gainReadMask, which can be wider than gainBits, and then undoes the shift.
    return Report(gain, static_cast<int32_t>((Cached(m, d, kPga) & m.gainReadMask) >> m.gainShift));
  }

 private:
  // A time in lines, rounded and limited; the shortest for a time below zero
  // or without a line time.
  uint32_t TimeToLines(const Sensor& d, float ms) const {
    const double line = LineMs(m, d);
    // For example, 1 ms with a 0.258 ms line is 3.876, which is rounded and kept within 1 to
    // maxLines.
    return RoundedLines(line > 0 ? ms / line : 0, 1, m.maxLines);
  }

  // The value replaces the row bits of the cached pair; LSB first.
  int WriteRowValue(Sensor& d, int lsb, int32_t value) const {
    // Bits above rowBits in the MSB register are kept. On ISG4006, for example, the top three bits
    // of the 16-bit pair survive.
    const uint32_t mask = (1u << m.rowBits) - 1;
    const uint32_t cached = Cached(m, d, lsb) | Cached(m, d, lsb + 1) << 8;
    const uint32_t pair = (cached & ~mask) | (static_cast<uint32_t>(value) & mask);
    if (int ret = m.map.WriteField(d, lsb, pair & 0xFF); ret != RET_SUCCESS) return ret;
    return m.map.WriteField(d, lsb + 1, pair >> 8);
  }

  // Refers to one of the three static constexpr records, which outlive every group.
  const IsgModel& m;
};

}  // namespace

const SensorGroup& Isg1307Group() {
  // A function-local static: it is built on first call and shared by every later caller.
  static const Isg group(kIsg1307);
  return group;
}

const SensorGroup& Isg4006aGroup() {
  static const Isg group(kIsg4006a);
  return group;
}

const SensorGroup& Isg4006Group() {
  static const Isg group(kIsg4006);
  return group;
}

}  // namespace zvc
