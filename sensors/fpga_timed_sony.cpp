/*
 * Implements the shared exposure, shutter-mode, strobe, flip and gain operations of the Sony
 * sensor groups whose exposure may be timed by the FPGA. With older firmware the exposure lives
 * only in the sensor's SVR and SHR fields. With newer firmware SVR is zeroed and the FPGA also
 * receives the exposure lines, the frame length and three timing values. The setters and
 * ApplyShutterMode all pass through ProgramExposureLines. LinesFromRegisters turns the programmed
 * values back into lines, which UpdateExposureTime stores as the initial exposure time.
 */
#include "sensors/fpga_timed_sony.h"

#include <algorithm>

#include "ZVCApi.h"
#include "platform/clock.h"
#include "sensors/exposure_lines.h"
#include "sensors/io_mode_strobe.h"
#include "sensors/sensor.h"

namespace zvc {

namespace {
// FPGA registers of the exposure timing (their roles beyond these values
// belong to the camera's FPGA). Every value is 16 bits.
constexpr uint8_t kFpgaFrameLines = 38;
constexpr uint8_t kFpgaTiming50 = 50, kFpgaTiming51 = 51, kFpgaTiming52 = 52;

// Old firmware allows SVR from 0 to 0xFFFF extra frames, so MaxLines is the frame length times
// 65536; a 1000-line frame gives 65,536,000 lines.
constexpr uint32_t kFramesPerExposure = 65536;
constexpr uint32_t kMaxExtraFrames = 0xFFFF;  // SVR is 16 bits
constexpr uint32_t kShutterMargin = 9;        // SHR stays at least 10 lines into the frame
constexpr uint32_t kFpgaShutterLead = 10;     // lines between the shutter and the exposure start
constexpr uint32_t kFpgaMaxLines = 0xFFF5;
constexpr uint32_t kOldMinLines = 4;
constexpr uint32_t kGlobalResetBit = 0x01;
constexpr uint32_t kFlipBit = 0x01;
constexpr int32_t kGainMax = 1957;
constexpr uint32_t kSettleMs = 50;

// Keeps only the low 16 bits, so 0x10005 becomes 5; the FPGA registers and SHR each take 16 bits.
uint16_t Low16(uint32_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
}  // namespace

// For example, 1000 clocks per line at a clock period of 0.00001 ms gives a line time of 0.01 ms.
double FpgaTimedSonyGroup::LineMs(const Sensor& d) const {
  return LineClocks(d) * static_cast<double>(d.Cap().m_fClkPeriodMs);
}

uint32_t FpgaTimedSonyGroup::MinLines(const Sensor& d) const { return NewFirmware(d) ? 1 : kOldMinLines; }

uint32_t FpgaTimedSonyGroup::MaxLines(const Sensor& d) const {
  if (NewFirmware(d)) return kFpgaMaxLines;
  // The product is taken in 64 bits so a long frame cannot wrap, then capped at UINT32_MAX.
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{FrameLines(d)} * kFramesPerExposure, UINT32_MAX));
}

bool FpgaTimedSonyGroup::InTriggerMode(const Sensor& d) const { return d.Host().TriggerModeFromShadow() != 0; }

uint32_t FpgaTimedSonyGroup::LinesFromRegisters(const Sensor& d) const {
  const Fields f = FieldsOf();
  const int64_t shr = Map().Value(d, f.shr);
  int64_t lines = 0;
  if (!NewFirmware(d)) {
    // With SVR 1, a frame of 1000 lines and SHR 200, this gives (1+1)*1000-200 = 1800 lines.
    lines = (int64_t{Map().Value(d, f.svr)} + 1) * FrameLines(d) - shr;
  } else if (InTriggerMode(d)) {
    lines = d.FpgaShadow().ExpLineValue();
  } else {
    // An FPGA frame length never programmed counts as the sensor's frame.
    const uint32_t frame = d.FpgaShadow().wReg38 != 0 ? d.FpgaShadow().wReg38 : FrameLines(d);
    // With a 1000-line FPGA frame and SHR 501, this gives 1000-501+1 = 500 lines.
    lines = int64_t{frame} - shr + 1;
  }
  // A negative difference, such as SHR past the end of the frame, reports 0 lines.
  return lines < 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(lines, UINT32_MAX));
}

void FpgaTimedSonyGroup::UpdateExposureTime(Sensor& d) const {
  d.SetInitExposureMs(static_cast<float>(LineMs(d) * LinesFromRegisters(d)));
}

void FpgaTimedSonyGroup::ReapplyExposure(Sensor& d) const {
  ProgramExposureLines(d, ExposureTimeToLines(d, d.ExposureMs()));
}

// Each call clears and handles only the first set bit, in the order readout mode, shutter mode,
// exposure; any other bits stay pending for a later call.
void FpgaTimedSonyGroup::RunFollowUps(Sensor& d, unsigned& pending) const {
  if (pending & kReadoutModeChanged) {
    pending &= ~kReadoutModeChanged;
    ReapplyExposure(d);
    ApplyShutterMode(d);
  } else if (pending & kShutterModeChanged) {
    pending &= ~kShutterModeChanged;
    ApplyShutterMode(d);
  } else if (pending & kExposureChanged) {
    pending &= ~kExposureChanged;
    UpdateExposureTime(d);
  }
}

bool FpgaTimedSonyGroup::ExposureProgrammable(const Sensor& d) const {
  // Older firmware can always be programmed, because the exposure there goes only to sensor
  // registers.
  return !NewFirmware(d) || d.Host().Fpga_CanWrite(fpga::kExpLineLow);
}

int FpgaTimedSonyGroup::SetExposureLines(Sensor& d, uint32_t lines) const {
  if (!ExposureProgrammable(d)) return RET_NOTSUPPORT;
  // The requested time is stored from the clamped line count before any register is written, so it
  // is kept even if the write then fails.
  d.SetExposureMs(static_cast<float>(LineMs(d) * std::clamp(lines, MinLines(d), MaxLines(d))));
  return ProgramExposureLines(d, lines);
}

int FpgaTimedSonyGroup::ProgramExposureLines(Sensor& d, uint32_t lines) const {
  if (!ExposureProgrammable(d)) return RET_NOTSUPPORT;
  const SensorRegisterMap& map = Map();
  const Fields f = FieldsOf();
  const uint32_t frame = FrameLines(d);
  lines = std::clamp(lines, MinLines(d), MaxLines(d));
  SensorWriteBatch batch(d, map);
  if (!NewFirmware(d)) {
    // The shutter line stays at least 10 lines into the last frame.
    const uint32_t svr = std::min((lines + kShutterMargin) / frame, kMaxExtraFrames);
    const uint32_t shr = Low16(frame * (svr + 1) - lines);
    if (int ret = map.WriteField(d, f.svr, svr); ret != RET_SUCCESS) return ret;
    // The older-firmware path returns here without calling UpdateExposureTime.
    return map.WriteField(d, f.shr, shr);
  }
  const uint32_t pre = d.PreExposureLines();
  uint32_t shr, frameLines, t50, t52;
  if (InTriggerMode(d)) {
    // With pre-exposure 0 and 500 lines: SHR=10, t50=10 and t52=510; without the global-reset bit,
    // t52 becomes 1510 for a 1000-line frame.
    shr = pre + kFpgaShutterLead;
    frameLines = frame;
    t50 = pre + kFpgaShutterLead;
    t52 = pre + kFpgaShutterLead + lines;
    // Without the global-reset shutter the readout waits one frame more.
    if ((map.Value(d, f.shutterMode) & kGlobalResetBit) == 0) t52 += frame;
  } else {
    // The frame grows once the exposure needs more than frame-9 lines. For example, 2000 lines in
    // a 1000-line frame gives frameLines 2009 and SHR 10, while 500 lines keeps 1000 and SHR 501.
    frameLines = std::max(lines + kShutterMargin, frame);
    shr = frameLines - lines + 1;
    t50 = kFpgaShutterLead;
    t52 = pre + kFpgaShutterLead + lines;
  }
  // With newer firmware the frame count is zero, because the FPGA frame length carries long
  // exposures.
  if (int ret = map.WriteField(d, f.svr, 0); ret != RET_SUCCESS) return ret;
  if (int ret = map.WriteField(d, f.shr, Low16(shr)); ret != RET_SUCCESS) return ret;
  // The line count is split into low and high 16-bit halves; every other value is cut to 16 bits
  // by Low16.
  const std::pair<uint8_t, uint32_t> fpgaWrites[] = {
      {fpga::kExpLineLow, lines}, {fpga::kExpLineHigh, lines >> 16}, {kFpgaFrameLines, frameLines},
      {kFpgaTiming50, t50},       {kFpgaTiming51, kFpgaShutterLead}, {kFpgaTiming52, t52},
  };
  for (const auto& [reg, value] : fpgaWrites) {
    // The writes stop at the first failing FPGA register, and the registers already written keep
    // their new values.
    if (int ret = d.Host().Fpga_WriteRelateRegValue(reg, Low16(value), nullptr); ret != RET_SUCCESS) return ret;
  }
  // The FPGA shadow and SHR now hold the new values, so the initial exposure time is derived from
  // them.
  UpdateExposureTime(d);
  return RET_SUCCESS;
}

int FpgaTimedSonyGroup::ApplyShutterMode(Sensor& d) const {
  if (!NewFirmware(d)) return RET_SUCCESS;
  const SensorRegisterMap& map = Map();
  const Fields f = FieldsOf();
  SensorWriteBatch batch(d, map);
  uint8_t changed = 0;
  // The global-reset shutter works only on triggered frames.
  map.WriteBits(d, f.shutterMode, kGlobalResetBit, InTriggerMode(d) && d.GlobalResetShutter(), &changed);
  // The exposure is reprogrammed with the lines the FPGA shadow already holds, so t52, SHR and the
  // frame length follow the new shutter bit and trigger mode.
  ProgramExposureLines(d, d.FpgaShadow().ExpLineValue());
  if (int ret = WriteReadoutTiming(d, &changed); ret != RET_SUCCESS) return ret;
  // The settle wait happens only when the shutter bit or a readout value was actually sent.
  if (changed) platform::SleepMs(kSettleMs);
  return RET_SUCCESS;
}

float FpgaTimedSonyGroup::ExposureLinesToTime(const Sensor& d, uint32_t lines) const {
  return static_cast<float>(lines * LineMs(d));
}

uint32_t FpgaTimedSonyGroup::ExposureTimeToLines(const Sensor& d, float ms) const {
  // A time that LinesOfTime cannot convert falls back to the minimum line count.
  return LinesOfTime(ms, LineMs(d), MinLines(d)).value_or(MinLines(d));
}

int FpgaTimedSonyGroup::ExposureLinesGetRange(const Sensor& d, int32_t* min, int32_t* max) const {
  // The maximum is capped at INT32_MAX, because old-firmware MaxLines can exceed the signed range.
  return ReportRange<int32_t>(min, max, static_cast<int32_t>(MinLines(d)),
                              static_cast<int32_t>(std::min<uint32_t>(MaxLines(d), INT32_MAX)));
}

int FpgaTimedSonyGroup::ExposureLinesGet(const Sensor& d, int32_t* lines) const {
  return Report(lines, std::min<uint32_t>(LinesFromRegisters(d), INT32_MAX));
}

int FpgaTimedSonyGroup::ExposureTimeGetRange(const Sensor& d, float* min, float* max) const {
  return ReportRange(min, max, static_cast<float>(LineMs(d) * MinLines(d)),
                     static_cast<float>(LineMs(d) * MaxLines(d)));
}

// Reports the time derived from the registers, not the requested time.
int FpgaTimedSonyGroup::ExposureTimeGet(const Sensor& d, float* ms) const { return Report(ms, d.InitExposureMs()); }

int FpgaTimedSonyGroup::ExposureTimeSet(Sensor& d, float ms) const {
  const std::optional<uint32_t> lines = LinesOfTime(ms, LineMs(d), MinLines(d));
  // The requested time is not stored here; only the registers and the derived initial time change.
  return lines ? ProgramExposureLines(d, *lines) : RET_PARAMERROR;
}

int FpgaTimedSonyGroup::PreExposureRangeGet(const Sensor& d, int32_t* min, int32_t* max) const {
  if (!NewFirmware(d)) return RET_NOTSUPPORT;
  return ReportRange<int32_t>(min, max, 0, kFpgaMaxLines);
}

float FpgaTimedSonyGroup::PreExposureLineMs(const Sensor& d) const { return static_cast<float>(LineMs(d)); }

int FpgaTimedSonyGroup::GlobalResetShutterSet(Sensor& d) const {
  // The on/off value is not passed in; ApplyShutterMode reads the request from the sensor.
  if (!NewFirmware(d) || !InTriggerMode(d)) return RET_NOTSUPPORT;
  ApplyShutterMode(d);
  return RET_SUCCESS;
}

int FpgaTimedSonyGroup::GlobalResetShutterGet(const Sensor& d, bool* on) const {
  if (!NewFirmware(d) || !InTriggerMode(d)) return RET_NOTSUPPORT;
  return Report(on, Map().Bit(d, FieldsOf().shutterMode, kGlobalResetBit));
}

int FpgaTimedSonyGroup::FlashEnableSet(Sensor& d, bool on) const { return IoModeStrobeEnableSet(d, on); }
int FpgaTimedSonyGroup::FlashEnableGet(const Sensor& d, bool* on) const { return Report(on, IoModeStrobeEnabled(d)); }
int FpgaTimedSonyGroup::FlashInvertSet(Sensor& d, bool on) const { return IoModeStrobeInvertSet(d, on); }
int FpgaTimedSonyGroup::FlashInvertGet(const Sensor& d, bool* on) const { return Report(on, IoModeStrobeInverted(d)); }

int FpgaTimedSonyGroup::FlipWrite(Sensor& d, bool on) const {
  return Map().WriteBits(d, FieldsOf().mdvrev, kFlipBit, on);
}
int FpgaTimedSonyGroup::FlipRead(const Sensor& d, int32_t* on) const {
  return Report(on, Map().Bit(d, FieldsOf().mdvrev, kFlipBit));
}

int FpgaTimedSonyGroup::GainGetRange(const Sensor&, int32_t* min, int32_t* max) const {
  return ReportRange(min, max, 0, kGainMax);
}
// Above the range the gain is the largest; a negative value is no gain.
int FpgaTimedSonyGroup::GainSet(Sensor& d, GainColour, int32_t gain) const {
  if (gain < 0) return RET_PARAMERROR;
  // For example, a request of 3000 writes 1957.
  return Map().WriteField(d, FieldsOf().pgc, static_cast<uint32_t>(std::min(gain, kGainMax)));
}
int FpgaTimedSonyGroup::GainGet(const Sensor& d, GainColour, int32_t* gain) const {
  return Report(gain, Map().Value(d, FieldsOf().pgc));
}

}  // namespace zvc
