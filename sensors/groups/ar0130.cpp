// The AR0130 group (device types 17, 18) and the MT9M031 group (62, 63,
// 79, 80): one map of 16-bit registers at 16-bit addresses. The exposure is
// coarse lines plus fine pixel clocks; the window is given by start and end
// addresses; the sensor has an auto exposure of its own, and while it runs
// the manual exposure is locked and the exposure getters report the
// sensor's live choice. The two groups differ in their window offsets and
// in how they sub-sample.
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
  kXStart,
  kYStart,
  kYEnd,
  kXEnd,
  kFrameLength,
  kLineLength,
  kCoarse,
  kFine,
  kBinning,
  kReadMode,
  kFlash,
  kGreen1Gain,
  kBlueGain,
  kRedGain,
  kGreen2Gain,
  kGlobalGain,
  kYOddInc,
  kReg302A,
  kReg301E,
  kAeAvailable,
  kReg301A,
  kAeCtrl,
  kAeTarget,
  kAeMax,
  kAeMin,
  kAeRoiX,
  kAeRoiY,
  kAeRoiWidth,
  kAeRoiHeight,
  kDigitalTest,
  kFieldCount
};

constexpr unsigned kExposureChanged = 1u << 0;  // m_fInitExposureMs from the registers

void RunFollowUps(Sensor& sensor, unsigned& pending);

constexpr SensorRegisterField Reg(const char* name, uint16_t address, unsigned followUp = 0) {
  return {name, address, 1, 0xFFFF, false, followUp};
}
// Read and restored, but refused by the write rule.
constexpr SensorRegisterField Kept(const char* name, uint16_t address) {
  return {name, address, 1, 0xFFFF, false, 0, true};
}

constexpr SensorRegisterField kFields[kFieldCount] = {
    Reg("X_ADDR_START", 0x3004),
    Reg("Y_ADDR_START", 0x3002),
    Reg("Y_ADDR_END", 0x3006),
    Reg("X_ADDR_END", 0x3008),
    Reg("FRAME_LENGTH_LINES", 0x300A),
    Reg("LINE_LENGTH_PCK", 0x300C, kExposureChanged),
    Reg("COARSE_INTEGRATION_TIME", 0x3012, kExposureChanged),
    Reg("FINE_INTEGRATION_TIME", 0x3014, kExposureChanged),
    Reg("DIGITAL_BINNING", 0x3032),
    Reg("READ_MODE", 0x3040),
    Reg("FLASH", 0x3046),
    Reg("GREEN1_GAIN", 0x3056),
    Reg("BLUE_GAIN", 0x3058),
    Reg("RED_GAIN", 0x305A),
    Reg("GREEN2_GAIN", 0x305C),
    Reg("GLOBAL_GAIN", 0x305E),
    Reg("Y_ODD_INC", 0x30A6),
    Kept("REG_302A", 0x302A),
    Kept("REG_301E", 0x301E),
    Kept("REG_3064", 0x3064),
    Kept("REG_301A", 0x301A),
    Reg("AE_CTRL_REG", 0x3100),
    Reg("AE_LUMA_TARGET_REG", 0x3102),
    Reg("AE_MAX_EXPOSURE_REG", 0x311C),
    Reg("AE_MIN_EXPOSURE_REG", 0x311E),
    Reg("AE_ROI_X_START_OFFSET", 0x3140),
    Reg("AE_ROI_Y_START_OFFSET", 0x3142),
    Reg("AE_ROI_X_SIZE", 0x3144),
    Reg("AE_ROI_Y_SIZE", 0x3146),
    Reg("DIGITAL_TEST", 0x30B0),
};

constexpr uint8_t kRestoreOrder[] = {kReg301A,  kReg302A, kReg301E,    kAeAvailable, kXStart,     kYStart,
                                     kYEnd,     kXEnd,    kLineLength, kCoarse,      kFine,       kBinning,
                                     kReadMode, kFlash,   kGlobalGain, kRedGain,     kGreen1Gain, kGreen2Gain,
                                     kBlueGain, kYOddInc, kAeCtrl,     kAeTarget,    kAeMax,      kAeMin,
                                     kAeRoiX,   kAeRoiY,  kAeRoiWidth, kAeRoiHeight, kDigitalTest};
constexpr uint8_t kDumpOrder[] = {
    kXStart,   kYStart, kYEnd,       kXEnd,        kFrameLength, kLineLength, kCoarse,     kFine,       kBinning,
    kReadMode, kFlash,  kGreen1Gain, kBlueGain,    kRedGain,     kGreen2Gain, kGlobalGain, kYOddInc,    kAeCtrl,
    kAeTarget, kAeMax,  kAeMin,      kDigitalTest, kAeRoiX,      kAeRoiY,     kAeRoiWidth, kAeRoiHeight};
// The values of each dump line up one blank after its longest name.
constexpr SensorMapOptions kAr0130Options{
    {}, {kRestoreOrder, sizeof kRestoreOrder}, {kDumpOrder, sizeof kDumpOrder}, {43, false}};
constexpr SensorMapOptions kMt9m031Options{
    {}, {kRestoreOrder, sizeof kRestoreOrder}, {kDumpOrder, sizeof kDumpOrder}, {44, false}};

constexpr SensorRegisterMap kAr0130Map("AR0130", kFields, kFieldCount, SensorAddressWidth::k16, 16, RunFollowUps,
                                       &kAr0130Options);
constexpr SensorRegisterMap kMt9m031Map("MT9M031", kFields, kFieldCount, SensorAddressWidth::k16, 16, RunFollowUps,
                                        &kMt9m031Options);
// Both groups write through one rule over one cache layout.
const SensorRegisterMap& kMap = kAr0130Map;

constexpr uint16_t kLiveAeExposure = 0x3164;  // the lines the sensor's auto exposure chose; never cached
constexpr uint16_t kAeAvailableBits = 0x0180;
constexpr uint16_t kAeOnBit = 0x0001;
constexpr uint16_t kDigitalTestClearedBit = 0x0080;
constexpr uint16_t kBinningBits = 0x0003, kBinningOn = 0x0002;
constexpr uint16_t kFlipBit = 0x8000, kMirrorBit = 0x4000;
constexpr uint16_t kFlashOnBit = 0x0100, kFlashInvertBit = 0x0080;
constexpr uint32_t kMaxLines = 0xFFFF;
constexpr int32_t kMinGain = 1, kMaxGain = 255;
constexpr int32_t kMaxAeTarget = 0xFFFF / 16;

uint16_t Get(const Sensor& d, Field f) { return static_cast<uint16_t>(kMap.Value(d, f)); }

bool AeAvailable(const Sensor& d) { return (Get(d, kAeAvailable) & kAeAvailableBits) != 0; }
bool AeOn(const Sensor& d) { return AeAvailable(d) && (Get(d, kAeCtrl) & kAeOnBit) != 0; }

double ClockMs(const Sensor& d) { return d.Cap().m_fClkPeriodMs; }
float LinesToMs(const Sensor& d, uint32_t lines) {
  return static_cast<float>((static_cast<double>(Get(d, kLineLength)) * lines + Get(d, kFine)) * ClockMs(d));
}

int ReadLiveAeExposure(Sensor& d, uint16_t* lines) {
  *lines = 0;
  return d.Host().VendorCmd_RdSensorX(kLiveAeExposure, lines);
}

// The exposure in lines: the sensor's live choice while its auto exposure
// runs, else the coarse register.
int CurrentLines(Sensor& d, uint32_t* lines) {
  if (!AeOn(d)) {
    *lines = Get(d, kCoarse);
    return RET_SUCCESS;
  }
  uint16_t live = 0;
  const int ret = ReadLiveAeExposure(d, &live);
  *lines = live;
  return ret;
}

void UpdateExposureTime(Sensor& d) {
  uint32_t lines = 0;
  CurrentLines(d, &lines);  // 0 when the live read fails
  d.SetInitExposureMs(LinesToMs(d, lines));
}

void RunFollowUps(Sensor& d, unsigned& pending) {
  if (pending & kExposureChanged) UpdateExposureTime(d);
  pending = 0;
}

// The write rule. The sensor works out its frame length again after a new
// last row or exposure, so that register is read back then; a failing read
// is the write's answer.
int Write(Sensor& d, Field f, uint32_t value) {
  uint8_t sent = 0;
  const int ret = kMap.WriteField(d, f, value, &sent);
  if (ret != RET_SUCCESS || !sent || (f != kYEnd && f != kCoarse)) return ret;
  return kMap.ReadField(d, kFrameLength);
}

int WriteBit(Sensor& d, Field f, uint16_t bit, bool on) {
  const uint16_t value = Get(d, f);
  return Write(d, f, on ? value | bit : value & ~bit);
}

int ProgramLines(Sensor& d, uint32_t lines) {
  if (AeOn(d)) return RET_ILLEGALOPERATION;
  return Write(d, kCoarse, std::clamp<uint32_t>(lines, 1, kMaxLines));
}

// Lines of a time before rounding; none without a line length.
double LinesOf(const Sensor& d, float ms) {
  const double clk = ClockMs(d), line = Get(d, kLineLength) * clk;
  return line > 0 ? (ms - Get(d, kFine) * clk) / line : 0;
}

uint32_t ProgrammedLines(const Sensor& d) { return Get(d, kCoarse); }

constexpr LineExposure kExposure{LinesToMs, LinesOf, ProgrammedLines, kMaxLines, false};

uint16_t LimitGain(int32_t gain) { return static_cast<uint16_t>(std::clamp(gain, kMinGain, kMaxGain)); }

// The colour gains of a monochrome sensor are one global gain.
int SetGlobalGain(Sensor& d, int32_t gain) {
  const uint16_t value = LimitGain(gain);
  SensorWriteBatch batch(d, kMap);
  for (Field f : {kGlobalGain, kRedGain, kGreen1Gain, kGreen2Gain, kBlueGain}) {
    if (int ret = Write(d, f, value); ret != RET_SUCCESS) return ret;
  }
  return RET_SUCCESS;
}

class Ar0130 : public LineExposureGroup {
 public:
  Ar0130(const SensorRegisterMap& dumpMap, SensorGeometry geometry)
      : LineExposureGroup(kExposure), m_dumpMap(dumpMap), m_geometry(geometry) {}
  const SensorRegisterMap* RegisterMap() const override { return &kMap; }

  int Init(Sensor& d) const override {
    d.SetGeometry(m_geometry);
    if (int ret = kMap.ReadAll(d); ret != RET_SUCCESS) return ret;
    if (int ret = Write(d, kDigitalTest, Get(d, kDigitalTest) & ~kDigitalTestClearedBit); ret != RET_SUCCESS) {
      return ret;
    }
    m_dumpMap.Dump(d);
    UpdateExposureTime(d);
    return RET_SUCCESS;
  }

  int Restore(Sensor& d) const override { return kMap.RestoreAll(d); }

  // ---- exposure: while the sensor's own auto exposure runs, its live choice
  int ExposureLinesGetLive(Sensor& d, int32_t* lines) const override {
    uint32_t current = 0;
    const int ret = CurrentLines(d, &current);
    *lines = static_cast<int32_t>(current);
    return ret;
  }
  int SetExposureLines(Sensor& d, uint32_t lines) const override { return ProgramLines(d, lines); }
  int ExposureTimeGetLive(Sensor& d, float* ms) const override {
    if (!AeOn(d)) return ExposureTimeGet(d, ms);
    uint16_t live = 0;
    const int ret = ReadLiveAeExposure(d, &live);
    if (ret == RET_SUCCESS) *ms = LinesToMs(d, live);
    return ret;
  }

  // ---- strobe, flip, mirror
  int FlashEnableSet(Sensor& d, bool on) const override { return WriteBit(d, kFlash, kFlashOnBit, on); }
  int FlashEnableGet(const Sensor& d, bool* on) const override { return Report(on, kMap.Bit(d, kFlash, kFlashOnBit)); }
  int FlashInvertSet(Sensor& d, bool on) const override { return WriteBit(d, kFlash, kFlashInvertBit, on); }
  int FlashInvertGet(const Sensor& d, bool* on) const override {
    return Report(on, kMap.Bit(d, kFlash, kFlashInvertBit));
  }
  int FlipWrite(Sensor& d, bool on) const override { return WriteBit(d, kReadMode, kFlipBit, on); }
  int FlipRead(const Sensor& d, int32_t* on) const override { return Report(on, kMap.Bit(d, kReadMode, kFlipBit)); }
  int MirrorWrite(Sensor& d, bool on) const override { return WriteBit(d, kReadMode, kMirrorBit, on); }
  int MirrorRead(const Sensor& d, int32_t* on) const override { return Report(on, kMap.Bit(d, kReadMode, kMirrorBit)); }

  // ---- window
  // The sensor bins or skips rows and columns alike: the two modes are one.
  int CheckFieldOfView(const Sensor& d, SensorWindow& w, uint16_t* frames) const override {
    if (w.colMode != w.rowMode) return RET_PARAMERROR;
    return FitSkipWindow(d, w, frames, SkipWindowRule{true, false});
  }
  bool MoveNeedsPreviewRestart() const override { return true; }

  int GetFieldOfView(const Sensor& d, FieldOfView* fov) const override {
    const int mode = (Get(d, kBinning) & kBinningBits) == kBinningOn ? 1 : 0;
    Describe(d, Get(d, kXStart), Get(d, kYStart) - 2, mode, mode, fov);
    return RET_SUCCESS;
  }

  int SetFieldOfView(Sensor& d, const SensorWindow& w, uint8_t* sizeChanged) const override {
    if (sizeChanged != nullptr) *sizeChanged = 0;
    SensorWriteBatch batch(d, kMap);
    if (int ret = WriteAddresses(d, w, 0, 2); ret != RET_SUCCESS) return ret;
    // The binning register takes the row mode and then the column mode (the same one).
    if (int ret = SetBinning(d, w.rowMode); ret != RET_SUCCESS) return ret;
    return SetBinning(d, w.colMode);
  }

  // ---- gains
  int GainGetRange(const Sensor&, int32_t* min, int32_t* max) const override {
    return ReportRange(min, max, kMinGain, kMaxGain);
  }
  int GainSet(Sensor& d, GainColour colour, int32_t gain) const override {
    if (d.Cap().Has(CapField::bmMono)) return SetGlobalGain(d, gain);
    switch (colour) {
      case GainColour::kRed: return Write(d, kRedGain, LimitGain(gain));
      case GainColour::kBlue: return Write(d, kBlueGain, LimitGain(gain));
      case GainColour::kGreen: break;
    }
    SensorWriteBatch batch(d, kMap);
    if (int ret = Write(d, kGreen1Gain, LimitGain(gain)); ret != RET_SUCCESS) return ret;
    return Write(d, kGreen2Gain, LimitGain(gain));
  }
  int GainGet(const Sensor& d, GainColour colour, int32_t* gain) const override {
    const Field f = colour == GainColour::kRed ? kRedGain : colour == GainColour::kGreen ? kGreen1Gain : kBlueGain;
    return Report(gain, Get(d, f) & 0xFF);
  }

  // ---- the sensor's own auto exposure
  int AECSetEnable(Sensor& d, bool on) const override {
    if (!AeAvailable(d)) return RET_NOTSUPPORT;
    const uint16_t ctrl = Get(d, kAeCtrl);
    if (((ctrl & kAeOnBit) != 0) == on) return RET_SUCCESS;
    if (int ret = Write(d, kAeCtrl, ctrl ^ kAeOnBit); ret != RET_SUCCESS) return ret;
    if (on) return RET_SUCCESS;
    // Switched off: the exposure the sensor had reached becomes the manual one.
    uint16_t reached = 0;
    if (int ret = ReadLiveAeExposure(d, &reached); ret != RET_SUCCESS) return ret;
    return ProgramLines(d, reached);
  }
  int AECGetEnable(const Sensor& d, bool* on) const override {
    if (!AeAvailable(d)) return RET_NOTSUPPORT;
    return Report(on, (Get(d, kAeCtrl) & kAeOnBit) != 0);
  }
  int AECSetRange(Sensor& d, uint16_t min, uint16_t max) const override {
    if (!AeAvailable(d)) return RET_NOTSUPPORT;
    SensorWriteBatch batch(d, kMap);
    if (int ret = Write(d, kAeMin, min); ret != RET_SUCCESS) return ret;
    return Write(d, kAeMax, max);
  }
  int AECGetRange(const Sensor& d, uint16_t* min, uint16_t* max) const override {
    if (!AeAvailable(d)) return RET_NOTSUPPORT;
    *min = Get(d, kAeMin);
    return Report(max, Get(d, kAeMax));
  }
  int AECGetCur(Sensor& d, uint16_t* lines) const override {
    if (!AeAvailable(d)) return RET_NOTSUPPORT;
    return ReadLiveAeExposure(d, lines);
  }
  int AECSetTarget(Sensor& d, int32_t target) const override {
    if (!AeAvailable(d)) return RET_NOTSUPPORT;
    if (target < 0 || target > kMaxAeTarget) return RET_PARAMERROR;  // the register holds target x 16
    return Write(d, kAeTarget, static_cast<uint32_t>(target) * 16);
  }
  int AECGetTarget(const Sensor& d, int32_t* target) const override {
    if (!AeAvailable(d)) return RET_NOTSUPPORT;
    return Report(target, Get(d, kAeTarget) / 16);
  }
  int AESetRegion(Sensor& d, int32_t x, int32_t y, int32_t width, int32_t height) const override {
    if (!AeAvailable(d)) return RET_NOTSUPPORT;
    for (int32_t v : {x, y, width, height}) {
      if (v < 0 || v > 0xFFFF) return RET_PARAMERROR;
    }
    SensorWriteBatch batch(d, kMap);
    const std::pair<Field, int32_t> values[] = {
        {kAeRoiX, x}, {kAeRoiY, y}, {kAeRoiWidth, width}, {kAeRoiHeight, height}};
    for (const auto& [f, v] : values) {
      if (int ret = Write(d, f, static_cast<uint32_t>(v) & ~1u); ret != RET_SUCCESS) return ret;
    }
    return RET_SUCCESS;
  }
  int AEGetRegion(const Sensor& d, int32_t* x, int32_t* y, int32_t* width, int32_t* height) const override {
    if (!AeAvailable(d)) return RET_NOTSUPPORT;
    if (x) *x = Get(d, kAeRoiX) & 0x7FF;
    if (y) *y = Get(d, kAeRoiY) & 0x3FF;
    if (width) *width = Get(d, kAeRoiWidth) & 0x7FF;
    if (height) *height = Get(d, kAeRoiHeight) & 0x3FF;
    return RET_SUCCESS;
  }

 protected:
  // The record of the programmed window, starting at the given column and row.
  static void Describe(const Sensor& d, int32_t colStart, int32_t rowStart, int colMode, int rowMode,
                       FieldOfView* fov) {
    const uint16_t frames = d.FpgaShadow().wMultiFrameNum == 0 ? 1 : d.FpgaShadow().wMultiFrameNum;
    *fov =
        DeriveFieldOfView(colStart, rowStart, Get(d, kXEnd) - Get(d, kXStart) + 1, Get(d, kYEnd) - Get(d, kYStart) + 1,
                          colMode, rowMode, frames, (d.FpgaShadow().WorkingMode & fpga::k16BitTransferBit) != 0);
  }
  // Start and end addresses of a window on the sensor, its first pixel at
  // (colOffset, rowOffset); -1 for one that is not, or whose two modes
  // differ (the sensor has one for both directions).
  static int WriteAddresses(Sensor& d, const SensorWindow& w, int32_t colOffset, int32_t rowOffset) {
    if (!WindowInsideGeometry(d.Geometry(), w) || w.colMode != w.rowMode) return RET_PARAMERROR;
    const std::pair<Field, int32_t> addresses[] = {{kXStart, w.colStart + colOffset},
                                                   {kXEnd, w.colStart + colOffset + w.width - 1},
                                                   {kYStart, w.rowStart + rowOffset},
                                                   {kYEnd, w.rowStart + rowOffset + w.height - 1}};
    for (const auto& [field, value] : addresses) {
      if (int ret = Write(d, field, static_cast<uint32_t>(value)); ret != RET_SUCCESS) return ret;
    }
    return RET_SUCCESS;
  }
  static int SetBinning(Sensor& d, int mode) {
    const uint16_t others = Get(d, kBinning) & ~kBinningBits;
    switch (mode) {
      case 0: return Write(d, kBinning, others);
      case 1: return Write(d, kBinning, others | kBinningOn);
      default: return RET_NOTSUPPORT;
    }
  }

 private:
  const SensorRegisterMap& m_dumpMap;
  SensorGeometry m_geometry;
};

// MT9M031: the window sits two columns and four rows into the address
// space, and sub-sampling is programmed from the row mode (the column mode
// is the same).
class Mt9m031 final : public Ar0130 {
 public:
  Mt9m031() : Ar0130(kMt9m031Map, SensorGeometry{2, 4, 1, 1, 1280, 960}) {}

  int GetFieldOfView(const Sensor& d, FieldOfView* fov) const override {
    const int mode = ModeOfRowIncrement(d);
    Describe(d, Get(d, kXStart) - 2, Get(d, kYStart) - 4, mode, mode, fov);
    return RET_SUCCESS;
  }

  int SetFieldOfView(Sensor& d, const SensorWindow& w, uint8_t* sizeChanged) const override {
    if (sizeChanged != nullptr) *sizeChanged = 0;
    SensorWriteBatch batch(d, kMap);
    if (int ret = WriteAddresses(d, w, 2, 4); ret != RET_SUCCESS) return ret;
    return SetSubsampling(d, w.rowMode);
  }

  // Binning is reported, and programmed through the field-of-view modes.
  int BinGet(const Sensor&, int32_t* on) const override { return Report(on, 1); }

 private:
  static constexpr uint16_t kRowIncrement[] = {1, 0, 0, 7, 15};  // by mode; 0: none of its own

  // Skipping 1 in 2 rows is done by binning; 3 in 4 and 7 in 8 by the row increment.
  static int SetSubsampling(Sensor& d, int mode) {
    switch (mode) {
      case 0:
        SetBinning(d, 0);  // its answer does not decide
        return Write(d, kYOddInc, kRowIncrement[0]);
      case 1:
        if (int ret = SetBinning(d, 1); ret != RET_SUCCESS) return ret;
        return Write(d, kYOddInc, kRowIncrement[0]);
      case 3:
      case 4: return Write(d, kYOddInc, kRowIncrement[mode]);
      default: return RET_NOTSUPPORT;
    }
  }

  // The mode that the increment (or, without one, the binning) programs.
  static int ModeOfRowIncrement(const Sensor& d) {
    switch (Get(d, kYOddInc)) {
      case 3: return 1;
      case 7: return 3;
      case 15: return 4;
      default: return (Get(d, kBinning) & kBinningBits) == kBinningOn ? 1 : 0;
    }
  }
};

}  // namespace

const SensorGroup& Ar0130Group() {
  static const Ar0130 group(kAr0130Map, SensorGeometry{0, 2, 320, 2, 1280, 960});
  return group;
}

const SensorGroup& Mt9m031Group() {
  static const Mt9m031 group;
  return group;
}

}  // namespace zvc
