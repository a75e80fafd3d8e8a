// The CMOS3096 group (device types 88, 89, 121, 131): a 3096 x 2080 sensor
// with 8-bit registers at 16-bit addresses. Types 88 and 89 time the
// exposure in the sensor (extra frames and a shutter line) and derive line
// and frame length from the window and readout mode. Types 121 and 131 use
// one exposure-lines register and hand exposure, frame length, line length
// and window size to the FPGA as well; they cannot flip in the sensor. The
// strobe is the FPGA's.
#include <algorithm>

#include "ZVCApi.h"
#include "sensors/exposure_lines.h"
#include "sensors/io_mode_strobe.h"
#include "sensors/sensor.h"
#include "sensors/sensor_group.h"
#include "sensors/sensor_register_cache.h"
#include "sensors/window_fit.h"
#include "sensors/window_rules.h"

namespace zvc {

namespace {

// In the order the registers are read and restored; each device type uses
// either the exposure-lines register or the shutter line and extra frames.
enum Field {
  kGainRange,
  kGain,
  kFrameLength,
  kLineLength,
  kExposureLines,
  kShutterLine,
  kExtraFrames,
  kColStart,
  kWidth,
  kRowStart,
  kHeight,
  kReverse,
  kPair215,
  kMode20E,
  kMode210,
  kMode20D,
  kFieldCount
};

enum FollowUp : unsigned {
  kReadoutModeChanged = 1u << 0,  // line and frame length for the new mode
  kWidthChanged = 1u << 1,        // line length
  kHeightChanged = 1u << 2,       // frame length
  kLineOrFrame = 1u << 3,         // exposure converted again
  kExposureChanged = 1u << 4,     // the exposure the registers give
};

void RunFollowUps(Sensor& sensor, unsigned& pending);

constexpr SensorRegisterField kFields[kFieldCount] = {
    {"GAIN_RANGE", 0x21B, 1, 0xFF, false, 0},
    {"GAIN", 0x21F, 2, 0x01, true, 0},
    {"FRAME_LENGTH", 0x22C, 3, 0x01, true, kLineOrFrame},
    {"LINE_LENGTH", 0x22F, 2, 0xFF, false, kLineOrFrame},
    {"EXPOSURE_LINES", 0x237, 2, 0xFF, false, kExposureChanged},
    {"SHUTTER_LINE", 0x234, 3, 0x01, true, kExposureChanged},
    {"EXTRA_FRAMES", 0x241, 2, 0x03, true, kExposureChanged},
    {"COL_START", 0x39C, 2, 0x07, true, 0},
    {"WIDTH", 0x39E, 2, 0x0F, true, kWidthChanged},
    {"ROW_START", 0x3A0, 2, 0x0F, true, 0},
    {"HEIGHT", 0x3A2, 2, 0x1F, true, kHeightChanged},
    {"REVERSE", 0x20F, 1, 0xFF, false, 0},
    {"REG_215", 0x215, 2, 0x0F, true, 0},
    {"MODE_20E", 0x20E, 1, 0xFF, false, kReadoutModeChanged},
    {"MODE_210", 0x210, 1, 0xFF, false, 0},
    {"MODE_20D", 0x20D, 1, 0xFF, false, 0},
};

// Each device type reads and restores the exposure registers it uses; the
// gain-range flag (first in the read order) is read but never restored.
// This group writes no register dump.
constexpr uint8_t kSplitReadOrder[] = {kGainRange,   kGain,     kFrameLength, kLineLength, kShutterLine,
                                       kExtraFrames, kColStart, kWidth,       kRowStart,   kHeight,
                                       kReverse,     kPair215,  kMode20E,     kMode210,    kMode20D};
constexpr uint8_t kFpgaReadOrder[] = {kGainRange, kGain,    kFrameLength, kLineLength, kExposureLines,
                                      kColStart,  kWidth,   kRowStart,    kHeight,     kReverse,
                                      kPair215,   kMode20E, kMode210,     kMode20D};
constexpr SensorMapOptions kSplitOptions{{kSplitReadOrder, sizeof kSplitReadOrder},
                                         {kSplitReadOrder + 1, sizeof kSplitReadOrder - 1},
                                         {},
                                         SensorDumpStyle{},
                                         nullptr};
constexpr SensorMapOptions kFpgaOptions{{kFpgaReadOrder, sizeof kFpgaReadOrder},
                                        {kFpgaReadOrder + 1, sizeof kFpgaReadOrder - 1},
                                        {},
                                        SensorDumpStyle{},
                                        nullptr};
// The two maps differ only in what they read and restore.
constexpr SensorRegisterMap kMap("CMOS3096", kFields, kFieldCount, SensorAddressWidth::k16, 8, RunFollowUps,
                                 &kSplitOptions);
constexpr SensorRegisterMap kFpgaMap("CMOS3096", kFields, kFieldCount, SensorAddressWidth::k16, 8, RunFollowUps,
                                     &kFpgaOptions);

constexpr SensorGeometry kGeometry{0, 0, 376, 320, 3096, 2080};
constexpr uint32_t kMaxExtraFrames = 1023;  // the extra-frame count has 10 bits
constexpr uint32_t kFramesPerExposure = 1024;
constexpr uint32_t kMinFpgaLines = 7, kMaxFpgaLines = 0xFFFF;
constexpr uint32_t kBinnedPattern = 0x23, kPatternBits = 0x3F;  // mode register 0x20E in mode 1
constexpr uint16_t kFrameOverHeight = 30, kBinnedFrameOverHeight = 500;
constexpr uint16_t kLineOverWidth = 401, kBinnedLineLength = 556;
constexpr uint16_t kMinFpgaLineLength = 704;
constexpr uint8_t kFpgaLineLength = 37, kFpgaFrameLines = 38;
constexpr uint8_t kReverseFlip = 0x01, kReverseMirror = 0x02;
constexpr int32_t kGainMax = 480, kExtendedGainMax = 510;

uint32_t Get(const Sensor& d, Field f) { return kMap.Value(d, f); }

// Types 121 and 131: the FPGA takes part in exposure and readout.
bool FpgaTimed(const Sensor& d) { return d.DeviceType() == 121 || d.DeviceType() == 131; }

const SensorRegisterMap& ReadRestoreMap(const Sensor& d) { return FpgaTimed(d) ? kFpgaMap : kMap; }

double LineMs(const Sensor& d) { return Get(d, kLineLength) * static_cast<double>(d.Cap().m_fClkPeriodMs); }

bool Binned(const Sensor& d) { return (Get(d, kMode20E) & kPatternBits) == kBinnedPattern; }

uint32_t LinesFromRegisters(const Sensor& d) {
  if (FpgaTimed(d)) return Get(d, kExposureLines);
  const int64_t lines = (int64_t{Get(d, kExtraFrames)} + 1) * Get(d, kFrameLength) - Get(d, kShutterLine);
  return lines < 0 ? 0 : static_cast<uint32_t>(lines);
}

uint32_t MinLines(const Sensor& d) { return FpgaTimed(d) ? kMinFpgaLines : 1; }
uint32_t MaxLines(const Sensor& d) { return FpgaTimed(d) ? kMaxFpgaLines : Get(d, kFrameLength) * kFramesPerExposure; }

void UpdateExposureTime(Sensor& d) { d.SetInitExposureMs(static_cast<float>(LineMs(d) * LinesFromRegisters(d))); }

// Types 121 and 131 take fewer than 7 lines as 1 (which the setter raises to 7).
uint32_t TimeToLines(const Sensor& d, float ms) {
  const uint32_t lines = LinesOfTime(ms, LineMs(d), 1).value_or(1);
  return FpgaTimed(d) && lines < kMinFpgaLines ? 1 : lines;
}

// Types 121 and 131 time the exposure in the FPGA too: without its
// exposure register the camera takes none (-3 before anything is sent).
bool ExposureProgrammable(const Sensor& d) { return !FpgaTimed(d) || d.Host().Fpga_CanWrite(fpga::kExpLineLow); }

// The exposure registers for `lines`; the time asked for (m_fExposureMs)
// stays as it is.
int ProgramExposureLines(Sensor& d, uint32_t lines) {
  if (!ExposureProgrammable(d)) return RET_NOTSUPPORT;
  SensorWriteBatch batch(d, kMap);
  if (!FpgaTimed(d)) {
    const uint32_t frame = Get(d, kFrameLength);
    if (frame == 0) return RET_FAIL;  // the frame length was never read: nothing sensible to split
    lines = std::clamp<uint32_t>(lines, 1, MaxLines(d));
    const FrameSplit split = SplitExposure(lines, frame, kMaxExtraFrames);
    if (int ret = kMap.WriteField(d, kExtraFrames, split.extraFrames); ret != RET_SUCCESS) return ret;
    return kMap.WriteField(d, kShutterLine, split.shutterLine);
  }
  lines = std::clamp<uint32_t>(lines, kMinFpgaLines, kMaxFpgaLines);
  if (int ret = kMap.WriteField(d, kExposureLines, lines); ret != RET_SUCCESS) return ret;
  if (int ret = d.Host().Fpga_WriteRelateRegValue(fpga::kExpLineLow, static_cast<uint16_t>(lines), nullptr);
      ret != RET_SUCCESS) {
    return ret;
  }
  // The frame stretches to hold a long exposure.
  const uint32_t frame = std::max<uint32_t>(lines, Get(d, kHeight) + kFrameOverHeight);
  if (int ret = kMap.WriteField(d, kFrameLength, frame); ret != RET_SUCCESS) return ret;
  return d.Host().Fpga_WriteRelateRegValue(kFpgaFrameLines, static_cast<uint16_t>(frame), nullptr);
}

// Types 88 and 89 only: the others re-time their exposure with the window.
void ReapplyExposure(Sensor& d) {
  if (!FpgaTimed(d)) ProgramExposureLines(d, TimeToLines(d, d.ExposureMs()));
}

void UpdateLineLength(Sensor& d) {
  if (FpgaTimed(d)) return;
  kMap.WriteField(d, kLineLength,
                  Binned(d) ? kBinnedLineLength : static_cast<uint16_t>(Get(d, kWidth) / 4 + kLineOverWidth));
}

void UpdateFrameLength(Sensor& d) {
  if (FpgaTimed(d)) return;
  kMap.WriteField(d, kFrameLength,
                  static_cast<uint16_t>(Get(d, kHeight) + (Binned(d) ? kBinnedFrameOverHeight : kFrameOverHeight)));
}

void RunFollowUps(Sensor& d, unsigned& pending) {
  if (pending & (kReadoutModeChanged | kWidthChanged)) {
    pending &= ~kWidthChanged;
    UpdateLineLength(d);
    if (pending & kReadoutModeChanged) {
      pending &= ~kReadoutModeChanged;
      pending |= kHeightChanged;
    }
  } else if (pending & kHeightChanged) {
    pending &= ~kHeightChanged;
    UpdateFrameLength(d);
  } else if (pending & kLineOrFrame) {
    pending &= ~kLineOrFrame;
    ReapplyExposure(d);
    pending |= kExposureChanged;  // the line time changed even when the lines did not
  } else if (pending & kExposureChanged) {
    pending &= ~kExposureChanged;
    UpdateExposureTime(d);
  }
}

// Mode register values of a readout mode (0 full, 1 read 2 x 2) from their cached values.
struct ModeRegisters {
  uint32_t mode210, mode20D, mode20E;
};
ModeRegisters ModeRegistersFor(const Sensor& d, int mode) {
  const uint32_t m20E = Get(d, kMode20E), m20D = Get(d, kMode20D);
  if (mode == 1) return {1, m20D & ~0x03u, (m20E & ~0x1Cu) | kBinnedPattern};
  return {0, (m20D & ~0x02u) | 0x01u, m20E & 0xC0u};
}

class Cmos3096 final : public SensorGroup {
 public:
  const SensorRegisterMap* RegisterMap() const override { return &kMap; }
  int Init(Sensor& d) const override {
    d.SetGeometry(kGeometry);
    if (int ret = ReadRestoreMap(d).ReadAll(d); ret != RET_SUCCESS) return ret;
    UpdateExposureTime(d);
    return RET_SUCCESS;
  }

  int Restore(Sensor& d) const override { return ReadRestoreMap(d).RestoreAll(d); }

  float ExposureLinesToTime(const Sensor& d, uint32_t lines) const override {
    return static_cast<float>(lines * LineMs(d));
  }
  uint32_t ExposureTimeToLines(const Sensor& d, float ms) const override { return TimeToLines(d, ms); }
  int ExposureLinesGetRange(const Sensor& d, int32_t* min, int32_t* max) const override {
    return ReportRange<int32_t>(min, max, static_cast<int32_t>(MinLines(d)),
                                static_cast<int32_t>(std::min<uint32_t>(MaxLines(d), INT32_MAX)));
  }
  int ExposureLinesGet(const Sensor& d, int32_t* lines) const override {
    return Report(lines, std::min<uint32_t>(LinesFromRegisters(d), INT32_MAX));
  }
  int SetExposureLines(Sensor& d, uint32_t lines) const override {
    if (!ExposureProgrammable(d)) return RET_NOTSUPPORT;
    if (FpgaTimed(d) || Get(d, kFrameLength) != 0) {
      d.SetExposureMs(static_cast<float>(LineMs(d) * std::clamp(lines, MinLines(d), MaxLines(d))));
    }
    return ProgramExposureLines(d, lines);
  }
  int ExposureTimeGetRange(const Sensor& d, float* min, float* max) const override {
    return ReportRange(min, max, static_cast<float>(LineMs(d) * MinLines(d)),
                       static_cast<float>(LineMs(d) * MaxLines(d)));
  }
  int ExposureTimeGet(const Sensor& d, float* ms) const override { return Report(ms, d.InitExposureMs()); }
  // A negative time is the shortest exposure; one too long for any count is refused.
  int ExposureTimeSet(Sensor& d, float ms) const override {
    if (!ExposureProgrammable(d)) return RET_NOTSUPPORT;
    if (!LinesOfTime(ms, LineMs(d), 1)) return RET_PARAMERROR;
    d.SetExposureMs(ms);
    return ProgramExposureLines(d, TimeToLines(d, ms));
  }

  // The strobe needs its capabilities on this group alone.
  int FlashEnableSet(Sensor& d, bool on) const override {
    return d.Cap().Has(CapField::bmFlashEnable) ? IoModeStrobeEnableSet(d, on) : RET_NOTSUPPORT;
  }
  int FlashEnableGet(const Sensor& d, bool* on) const override {
    if (!d.Cap().Has(CapField::bmFlashEnable)) return RET_NOTSUPPORT;
    return Report(on, IoModeStrobeEnabled(d));
  }
  int FlashInvertSet(Sensor& d, bool on) const override {
    return d.Cap().Has(CapField::bmFlashInvert) ? IoModeStrobeInvertSet(d, on) : RET_NOTSUPPORT;
  }
  int FlashInvertGet(const Sensor& d, bool* on) const override {
    if (!d.Cap().Has(CapField::bmFlashInvert)) return RET_NOTSUPPORT;
    return Report(on, IoModeStrobeInverted(d));
  }

  int FlipWrite(Sensor& d, bool on) const override {
    if (FpgaTimed(d)) return RET_NOTSUPPORT;
    return kMap.WriteBits(d, kReverse, kReverseFlip, on);
  }
  int FlipRead(const Sensor& d, int32_t* on) const override { return Report(on, kMap.Bit(d, kReverse, kReverseFlip)); }
  int MirrorWrite(Sensor& d, bool on) const override { return kMap.WriteBits(d, kReverse, kReverseMirror, on); }
  int MirrorRead(const Sensor& d, int32_t* on) const override {
    return Report(on, kMap.Bit(d, kReverse, kReverseMirror));
  }

  // The readout mode is the sensor's own: a camera left reading 2 x 2 by an
  // earlier session keeps sending the halved frame until it is told otherwise.
  int GetFieldOfView(const Sensor& d, FieldOfView* fov) const override {
    const int32_t mode = Binned(d) ? 1 : 0;
    FillSensorFieldOfView(
        d,
        SensorWindow{static_cast<int32_t>(Get(d, kColStart)), static_cast<int32_t>(Get(d, kRowStart)),
                     static_cast<int32_t>(Get(d, kWidth)), static_cast<int32_t>(Get(d, kHeight)), mode, mode},
        fov);
    return RET_SUCCESS;
  }

  int CheckFieldOfView(const Sensor& d, SensorWindow& w, uint16_t* frames) const override {
    if (w.colMode != w.rowMode || w.colMode > 4) return RET_PARAMERROR;
    if (!AddressModeAllowed(d.Cap(), w.colMode)) return RET_NOTSUPPORT;
    w.colStart = AlignDown(w.colStart, 4);
    w.rowStart = AlignDown(w.rowStart, 2);
    w.width = AlignUp(w.width, 4);
    w.height = AlignUp(w.height, 2);
    ClampToGeometry(d.Geometry(), w);
    if (frames != nullptr) {
      const int divisor = AddressModeDivisor(w.colMode);
      *frames = LimitFramesOfSize(d, *frames, w.width / divisor, w.height / divisor);
    }
    return RET_SUCCESS;
  }

  int SetFieldOfView(Sensor& d, const SensorWindow& w, uint8_t* sizeChanged) const override {
    if (sizeChanged != nullptr) *sizeChanged = 0;
    // The sensor reads full or 2 x 2; the row mode decides (the check keeps both equal).
    if (w.rowMode != 0 && w.rowMode != 1) return RET_NOTSUPPORT;
    uint8_t resized = 0;
    {
      SensorWriteBatch batch(d, kMap);
      if (int ret = kMap.WriteField(d, kColStart, static_cast<uint32_t>(w.colStart)); ret != RET_SUCCESS) return ret;
      if (int ret = kMap.WriteField(d, kRowStart, static_cast<uint32_t>(w.rowStart)); ret != RET_SUCCESS) return ret;
      if (int ret = kMap.WriteField(d, kWidth, static_cast<uint32_t>(w.width), &resized); ret != RET_SUCCESS) {
        return ret;
      }
      if (int ret = kMap.WriteField(d, kHeight, static_cast<uint32_t>(w.height), &resized); ret != RET_SUCCESS) {
        return ret;
      }
      const ModeRegisters mode = ModeRegistersFor(d, w.rowMode);
      if (int ret = kMap.WriteField(d, kMode210, mode.mode210, &resized); ret != RET_SUCCESS) return ret;
      if (int ret = kMap.WriteField(d, kMode20D, mode.mode20D, &resized); ret != RET_SUCCESS) return ret;
      if (int ret = kMap.WriteField(d, kMode20E, mode.mode20E, &resized); ret != RET_SUCCESS) return ret;
    }
    if (sizeChanged != nullptr) *sizeChanged = resized;
    return FpgaTimed(d) ? ProgramFpgaReadout(d, w) : RET_SUCCESS;
  }

  int GainGetRange(const Sensor& d, int32_t* min, int32_t* max) const override {
    return ReportRange(min, max, 0, GainMax(d));
  }
  // Above the range the gain is the largest; a negative value is no gain.
  int GainSet(Sensor& d, GainColour, int32_t gain) const override {
    if (gain < 0) return RET_PARAMERROR;
    return kMap.WriteField(d, kGain, static_cast<uint32_t>(std::min(gain, GainMax(d))));
  }
  int GainGet(const Sensor& d, GainColour, int32_t* gain) const override { return Report(gain, Get(d, kGain)); }

 private:
  static int32_t GainMax(const Sensor& d) { return Get(d, kGainRange) != 0 ? kExtendedGainMax : kGainMax; }

  // Window size, line length, exposure and frame length in sensor and FPGA.
  static int ProgramFpgaReadout(Sensor& d, const SensorWindow& w) {
    auto failed = [](int ret) { return ret != RET_SUCCESS && ret != RET_NOTSUPPORT; };
    if (int ret = d.Host().Fpga_WriteRelateRegValue(fpga::kXSize, static_cast<uint16_t>(w.width), nullptr);
        failed(ret)) {
      return ret;
    }
    if (int ret = d.Host().Fpga_WriteRelateRegValue(fpga::kYSize, static_cast<uint16_t>(w.height), nullptr);
        failed(ret)) {
      return ret;
    }
    const uint16_t lineLength = std::max<uint16_t>(static_cast<uint16_t>((w.width / 4 + 16) * 2), kMinFpgaLineLength);
    {
      SensorWriteBatch batch(d, kMap);
      if (int ret = kMap.WriteField(d, kLineLength, lineLength); failed(ret)) return ret;
    }
    if (int ret = d.Host().Fpga_WriteRelateRegValue(kFpgaLineLength, lineLength, nullptr); failed(ret)) return ret;
    ProgramExposureLines(d, TimeToLines(d, d.ExposureMs()));
    const uint32_t frame = std::max<uint32_t>(Get(d, kExposureLines), Get(d, kHeight) + kFrameOverHeight);
    {
      SensorWriteBatch batch(d, kMap);
      if (int ret = kMap.WriteField(d, kFrameLength, frame); failed(ret)) return ret;
    }
    if (int ret = d.Host().Fpga_WriteRelateRegValue(kFpgaFrameLines, static_cast<uint16_t>(frame), nullptr);
        failed(ret)) {
      return ret;
    }
    d.Host().Device_EmptyFrameBuffer();
    return RET_SUCCESS;
  }
};

}  // namespace

const SensorGroup& Cmos3096Group() {
  static const Cmos3096 group;
  return group;
}

}  // namespace zvc
