// The CMOS1280 group (device types 56, 57): a 1.3-megapixel sensor with
// 16-bit registers at 16-bit addresses. The window is set in units of eight
// columns; the library computes the frame length from the window and the
// line length; binning is set in the sensor and in the FPGA's working mode;
// the sensor has its own automatic exposure.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ZVCApi.h"
#include "sensors/exposure_lines.h"
#include "sensors/line_exposure_group.h"
#include "sensors/sensor.h"
#include "sensors/sensor_register_cache.h"
#include "sensors/window_fit.h"
#include "sensors/window_rules.h"

namespace zvc {

namespace {

// In the order the group reads them.
enum Field {
  // Each enumerator indexes both kFields and the sensor's cached values; the row overhead only
  // enters the frame-length formula.
  kRowOverhead,
  kColumnWindow,
  kRowStart,
  kRowEnd,
  kControl,
  kControl2,
  kLineLength,
  kFrameLength,
  kExposure,
  kSetting1,
  kSetting2,
  kGain,
  kFieldCount
};

// These are the bits a register change can leave pending for RunFollowUps. kFields marks the
// window registers and the line length with kFrameChanged, and the line length and exposure with
// kExposureChanged.
enum FollowUp : unsigned {
  kFrameChanged = 1u << 0,  // the frame length follows the window and the line length
  kExposureChanged = 1u << 1,
};

// Declared ahead because kMap, built below, takes this function before its body appears.
void RunFollowUps(Sensor& sensor, unsigned& pending);

// Entries follow the Field order, since the map indexes them by Field; the flag slot names the
// follow-ups a change to that register calls for.
constexpr SensorRegisterField kFields[kFieldCount] = {
    {"RowOverhead", 197, 1, 0xFFFF, false, 0, true},
    {"ColumnWindow", 256, 1, 0xFFFF, false, kFrameChanged},
    {"RowStart", 257, 1, 0xFFFF, false, kFrameChanged},
    {"RowEnd", 258, 1, 0xFFFF, false, kFrameChanged},
    {"Control", 192, 1, 0xFFFF, false, 0},
    {"Control2", 194, 1, 0xFFFF, false, 0},
    {"LineLength", 199, 1, 0xFFFF, false, kFrameChanged | kExposureChanged},
    {"FrameLength", 200, 1, 0xFFFF, false, 0},
    {"Exposure", 201, 1, 0xFFFF, false, kExposureChanged},
    {"Setting1", 202, 1, 0xFFFF, false, 0},
    {"Setting2", 203, 1, 0xFFFF, false, 0},
    {"Gain", 205, 1, 0xFFFF, false, 0},
};

// The row overhead is read but never sent.
constexpr uint8_t kRestoreOrder[] = {kColumnWindow, kRowStart, kRowEnd,   kControl,  kControl2, kLineLength,
                                     kFrameLength,  kExposure, kSetting1, kSetting2, kGain};
// Only the restore order is set here; the other options stay empty.
constexpr SensorMapOptions kOptions{{}, {kRestoreOrder, sizeof kRestoreOrder}, {}, SensorDumpStyle{}, nullptr};

constexpr SensorRegisterMap kMap("CMOS1280", kFields, kFieldCount, SensorAddressWidth::k16, 16, RunFollowUps,
                                 &kOptions);

// There are no offsets; windows range from 8 columns by 1 row up to the full 1280 by 1024, the
// limits CheckFieldOfView clamps to.
constexpr SensorGeometry kGeometry{0, 0, 8, 1, 1280, 1024};
constexpr uint32_t kLinesMax = 0xFFFF;
// Columns are programmed in units of 8, while CheckFieldOfView rounds a start up to a multiple of
// 16.
constexpr int32_t kColumnUnit = 8, kColumnStartStep = 16;
// These are control register bits. SetFieldOfView sets or clears bits 7 and 8 together, BinSet and
// BinGet use bit 8 alone, GetFieldOfView reads bit 7 as the address mode, and bit 10 switches the
// sensor's own automatic exposure.
constexpr uint32_t kBinBits = (1u << 7) | (1u << 8), kBinOn = 1u << 8, kAecOn = 1u << 10;
// These are bits 13 to 15 of the FPGA working mode: cleared when unbinned, otherwise one code for
// mono cameras and another for colour ones.
constexpr uint16_t kFpgaBinBits = 0xE000, kFpgaMonoBin = 0x2000, kFpgaColourBin = 0x4000;
constexpr int32_t kGainMin = 1, kGainMax = 4095;

uint32_t Get(const Sensor& d, Field f) { return kMap.Value(d, f); }
int Write(Sensor& d, Field f, uint32_t value) { return kMap.WriteField(d, f, value); }

// One line's duration in ms is the line length register, in clocks, times the clock period.
double LineMs(const Sensor& d) { return Get(d, kLineLength) * static_cast<double>(d.Cap().m_fClkPeriodMs); }
float LinesToTime(const Sensor& d, uint32_t lines) { return static_cast<float>(lines * LineMs(d)); }
// Gives fractional lines for a time; a zero, negative or NaN line duration gives 0 instead of
// being divided by.
double LinesOf(const Sensor& d, float ms) {
  const double line = LineMs(d);
  return line > 0 ? ms / line : 0;
}

// The column window packs the first column unit in its low byte and the last one in its high byte.
uint32_t LowByte(uint32_t v) { return v & 0xFF; }
uint32_t HighByte(uint32_t v) { return (v >> 8) & 0xFF; }

// The frame length in lines: the rows with their overhead, each taking the
// time of its pixels and a fixed part, plus a fixed part per frame.
void UpdateFrameLength(Sensor& d) {
  const float clk = d.Cap().m_fClkPeriodMs;
  const float line = static_cast<float>(Get(d, kLineLength)) * clk;
  if (!(line > 0.0f)) return;  // no line length read: nothing to derive
  // Rows are counted inclusively, plus the low byte of the row overhead register; start 0, end
  // 1023 and overhead 0 give 1024.
  const int32_t rows = static_cast<int32_t>(LowByte(Get(d, kRowOverhead)) + (Get(d, kRowEnd) & 0x3FF)) -
                       static_cast<int32_t>(Get(d, kRowStart) & 0x3FF) + 1;
  const uint32_t window = Get(d, kColumnWindow);
  // Column units are inclusive too: first 0 and last 159 give (159 - 0) * 8 + 8 = 1280 columns.
  const int32_t width = (static_cast<int32_t>(HighByte(window)) - static_cast<int32_t>(LowByte(window))) * 8 + 8;
  // Adding 0.5 before the truncation below rounds to the nearest line. With 1024 rows, 1280
  // columns, a 0.00002 ms clock and a line length of 1000 clocks this is about 462.9 + 0.5,
  // written as 463.
  const float frame =
      (static_cast<float>(rows) * (static_cast<float>(width) * 0.25f * clk + 0.002212f) + 0.43933f) / line + 0.5f;
  // The frame length entry carries no follow-up flag, so this write leaves nothing new pending.
  Write(d, kFrameLength, RoundedLines(std::trunc(frame), 0, 0xFFFF));
}

// The camera's initial exposure time is the cached exposure lines times the current line duration.
void UpdateInitExposure(Sensor& d) { d.SetInitExposureMs(LinesToTime(d, Get(d, kExposure))); }

// Handles one bit per call and clears it; when both are pending the frame length goes first and
// the exposure bit stays set.
void RunFollowUps(Sensor& d, unsigned& pending) {
  if (pending & kFrameChanged) {
    pending &= ~kFrameChanged;
    UpdateFrameLength(d);
  } else if (pending & kExposureChanged) {
    pending &= ~kExposureChanged;
    UpdateInitExposure(d);
  }
}

// The exposure register holds the lines directly, with no upper word.
uint32_t ProgrammedLines(const Sensor& d) { return Get(d, kExposure); }

// Bundles the conversions and the register read for the shared line-exposure logic, with 65535
// lines as the ceiling.
constexpr LineExposure kLineExposure{LinesToTime, LinesOf, ProgrammedLines, kLinesMax, true};

class Cmos1280 final : public LineExposureGroup {
 public:
  Cmos1280() : LineExposureGroup(kLineExposure) {}
  const SensorRegisterMap* RegisterMap() const override { return &kMap; }

  // The initial exposure time is derived only after every read succeeded, since it needs both the
  // exposure and the line length from the cache.
  int Init(Sensor& d) const override {
    d.SetGeometry(kGeometry);
    const int ret = kMap.ReadAll(d);
    if (ret == RET_SUCCESS) UpdateInitExposure(d);
    return ret;
  }
  int Restore(Sensor& d) const override { return kMap.RestoreAll(d); }
  // The camera changes the control register with the trigger mode.
  int ApplyWorkingMode(Sensor& d) const override { return kMap.ReadField(d, kControl); }
  // The count is clamped to 1..65535, so a request for 0 lines programs 1.
  int SetExposureLines(Sensor& d, uint32_t lines) const override {
    return Write(d, kExposure, std::clamp<uint32_t>(lines, 1, kLinesMax));
  }

  int GetFieldOfView(const Sensor& d, FieldOfView* fov) const override {
    // Decodes the cached window: low byte 2 and high byte 159 give a start of 16 and a width of
    // (159 - 2) * 8 + 8 = 1264.
    const uint32_t window = Get(d, kColumnWindow);
    const int32_t rowStart = static_cast<int32_t>(Get(d, kRowStart) & 0x3FF);
    // Bit 7 stands for both address modes, matching how SetFieldOfView writes modes 0 and 1.
    const int32_t mode = (Get(d, kControl) & (1u << 7)) != 0 ? 1 : 0;
    const int32_t first = static_cast<int32_t>(LowByte(window)), last = static_cast<int32_t>(HighByte(window));
    FillSensorFieldOfView(d,
                          SensorWindow{first * kColumnUnit, rowStart, (last - first) * kColumnUnit + kColumnUnit,
                                       static_cast<int32_t>(Get(d, kRowEnd) & 0x3FF) - rowStart + 1, mode, mode},
                          fov);
    return RET_SUCCESS;
  }
  int CheckFieldOfView(const Sensor& d, SensorWindow& w, uint16_t* frames) const override {
    // Column and row modes must agree and lie in 0..4 before the camera's capabilities are asked.
    if (w.colMode != w.rowMode || w.colMode > 4) return RET_PARAMERROR;
    if (!AddressModeAllowed(d.Cap(), w.colMode)) return RET_NOTSUPPORT;
    const SensorGeometry& g = d.Geometry();
    const bool colour = !d.Cap().Has(CapField::bmMono);
    constexpr int32_t kSane = 1 << 24;  // far from overflowing while aligned
    // A start of 10 becomes 16 and a width of 100 becomes 104 before the geometry clamps.
    w.colStart = AlignUp(std::clamp(w.colStart, -kSane, kSane), kColumnStartStep);
    w.width = std::clamp(AlignUp(std::clamp(w.width, -kSane, kSane), kColumnUnit), g.minWidth, g.maxWidth);
    w.rowStart = std::clamp(w.rowStart, -kSane, kSane);
    int32_t height = std::clamp(w.height, -kSane, kSane);
    // Colour cameras get an even row start and height; mono cameras keep any row.
    if (colour) {
      w.rowStart = AlignUp(w.rowStart, 2);
      height = AlignUp(height, 2);
    }
    w.height = std::clamp(height, g.minHeight, g.maxHeight);
    // Fitting the window into the frame comes last and may leave the start on a multiple of 8 that
    // is not one of 16: a width of 1272 caps the start at 8, which SetFieldOfView still accepts.
    w.colStart = std::max(0, std::min(w.colStart, g.maxWidth - w.width));
    w.rowStart = std::max(0, std::min(w.rowStart, g.maxHeight - w.height));
    // When a frame count is asked for, it is bounded through LimitMultiFrames by the bytes one
    // frame takes at the chosen address mode.
    if (frames != nullptr) {
      const int32_t divisor = AddressModeDivisor(w.colMode);
      const uint64_t pixels = uint64_t(w.width / divisor) * uint64_t(w.height / divisor);
      *frames = LimitMultiFrames(*frames, pixels * TransferBytesPerSample(d));
    }
    return RET_SUCCESS;
  }
  int SetFieldOfView(Sensor& d, const SensorWindow& w, uint8_t* reprogrammed) const override {
    if (reprogrammed != nullptr) *reprogrammed = 0;
    // This rejects rather than fits: start and width must already be multiples of 8 and inside the
    // geometry.
    if (!WindowInsideGeometry(d.Geometry(), w) || w.colStart % kColumnUnit != 0 || w.width % kColumnUnit != 0) {
      return RET_PARAMERROR;
    }
    SensorWriteBatch batch(d, kMap);
    const uint32_t first = static_cast<uint32_t>(w.colStart / kColumnUnit);
    // The last unit is inclusive: start 16 and width 1264 give first 2 and last 159, written as 2
    // | 159 << 8.
    const uint32_t last = static_cast<uint32_t>((w.colStart + w.width) / kColumnUnit - 1);
    // Writes stop at the first failure, so registers already sent keep their new values.
    if (const int ret = Write(d, kColumnWindow, first | last << 8); ret != RET_SUCCESS) return ret;
    if (const int ret = Write(d, kRowStart, static_cast<uint32_t>(w.rowStart)); ret != RET_SUCCESS) return ret;
    if (const int ret = Write(d, kRowEnd, static_cast<uint32_t>(w.rowStart + w.height - 1)); ret != RET_SUCCESS) {
      return ret;
    }
    // Only modes 0 and 1 touch the sensor's bin bits; higher modes leave them as they are but
    // still switch the FPGA below.
    if (w.rowMode == 0 || w.rowMode == 1) {
      if (const int ret = kMap.WriteBits(d, kControl, kBinBits, w.rowMode == 1); ret != RET_SUCCESS) return ret;
    }
    // The FPGA code depends on whether the camera is mono or colour, not on which nonzero mode was
    // asked.
    const uint16_t bin = w.rowMode == 0 ? 0 : (d.Cap().Has(CapField::bmMono) ? kFpgaMonoBin : kFpgaColourBin);
    return d.Host().Fpga_UpdateRelateRegBits(fpga::kWorkingMode, kFpgaBinBits, bin);
  }
  bool MoveNeedsPreviewRestart() const override { return true; }

  int GainGetRange(const Sensor&, int32_t* min, int32_t* max) const override {
    return ReportRange(min, max, kGainMin, kGainMax);
  }
  // Every colour writes the same gain register, clamped to 1..4095.
  int GainSet(Sensor& d, GainColour, int32_t gain) const override {
    return Write(d, kGain, static_cast<uint32_t>(std::clamp(gain, kGainMin, kGainMax)));
  }
  int GainGet(const Sensor& d, GainColour, int32_t* gain) const override { return Report(gain, Get(d, kGain)); }

  int BinGetRange(const Sensor&, int32_t* min, int32_t* max) const override { return ReportRange(min, max, 0, 1); }
  // Bin state is read from bit 8 alone, although SetFieldOfView also sets bit 7.
  int BinGet(const Sensor& d, int32_t* on) const override { return Report(on, kMap.Bit(d, kControl, kBinOn)); }
  int BinSet(Sensor& d, bool on) const override { return kMap.WriteBits(d, kControl, kBinOn, on); }

  // Only bit 10 changes; the other control bits keep their cached values.
  int AECSetEnable(Sensor& d, bool on) const override { return kMap.WriteBits(d, kControl, kAecOn, on); }
  int AECGetEnable(const Sensor& d, bool* on) const override { return Report(on, kMap.Bit(d, kControl, kAecOn)); }
};

}  // namespace

// The group is constructed once, on the first call; its methods are const and work on the Sensor
// they are given.
const SensorGroup& Cmos1280Group() {
  static const Cmos1280 group;
  return group;
}

}  // namespace zvc
