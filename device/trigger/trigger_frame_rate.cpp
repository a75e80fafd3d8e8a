// The fixed frame rate: a frame period in FPGA clocks (extended, two
// registers), in 1 us steps or in 50 us steps, chosen by the camera's
// capability. All arithmetic is single precision, as the camera's own
// tools compute it.
#include <cmath>

#include "ZVCApi.h"
#include "device/trigger/trigger_control.h"

namespace zvc {

namespace {
constexpr float kMicrosecondsPerSecond = 1000000.0f;
constexpr float kCoarseStepUs = 50.0f;
constexpr float kLargest16BitPeriod = 65535.0f;

enum class RateEncoding { kFpgaClocks, kMicroseconds, kCoarseSteps };

RateEncoding EncodingOf(const DeviceCapability& cap) {
  if (cap.m_FpgaCap & kFpgaCapFixedFrameRateExt) return RateEncoding::kFpgaClocks;
  if (cap.Has(CapField::bmFixeFrameRateStep1uS)) return RateEncoding::kMicroseconds;
  return RateEncoding::kCoarseSteps;
}

struct RateRange {
  float min, max;
};

// The slowest rates are those of the largest 16-bit periods.
RateRange RangeOf(RateEncoding encoding) {
  switch (encoding) {
    case RateEncoding::kFpgaClocks: return {1.0f, kMicrosecondsPerSecond};
    case RateEncoding::kMicroseconds: return {kMicrosecondsPerSecond / kLargest16BitPeriod, kMicrosecondsPerSecond};
    case RateEncoding::kCoarseSteps:
      return {kMicrosecondsPerSecond / (kLargest16BitPeriod * kCoarseStepUs), kMicrosecondsPerSecond / kCoarseStepUs};
  }
  return {0.0f, 0.0f};
}

// A 16-bit period; a zero period means "as fast as possible" to the camera
// only in the extended form, so it becomes one step. Rounding at the slow
// end of the range never wraps past the largest period.
uint16_t SixteenBitPeriod(float steps) {
  const float truncated = std::trunc(steps);
  if (truncated >= kLargest16BitPeriod) return 0xFFFF;
  const uint16_t period = static_cast<uint16_t>(truncated);
  return period == 0 ? 1 : period;
}
}  // namespace

int TriggerControl::GetFixedFrameRateRang(float* min, float* max) {
  const RateRange range = RangeOf(EncodingOf(m_Cap));
  if (min != nullptr) *min = range.min;
  if (max != nullptr) *max = range.max;
  return RET_SUCCESS;
}

int TriggerControl::SetFixedFrameRateEx(float fps) {
  if (!m_Cap.Has(CapField::bmSetTriggerFixFrameRate) && !m_Cap.Has(CapField::bmTriggerModeHighLowFixFramerate))
    return RET_NOTSUPPORT;
  const RateEncoding encoding = EncodingOf(m_Cap);
  const RateRange range = RangeOf(encoding);
  if (!(fps >= range.min && fps <= range.max)) return RET_PARAMERROR;  // NaN too
  const SettingHoldScope setting(m_Host.Runs());
  if (setting.Code() != RET_SUCCESS) return setting.Code();
  switch (encoding) {
    case RateEncoding::kFpgaClocks: {
      const float clocks = std::trunc(m_Cap.m_fFpgaClkMHz * kMicrosecondsPerSecond / fps);
      uint32_t period = clocks >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(clocks);
      if (period == 0) period = 1;
      // The high half first; only the low half's result counts. Both
      // halves are of one rate, also when another thread sets one.
      RegisterScope registers(m_Host.Locks());
      m_Host.Fpga_WriteRelateRegValue(fpga::kFixedFrameRateExt, static_cast<uint16_t>(period >> 16), nullptr);
      return m_Host.Fpga_WriteRelateRegValue(fpga::kFixedFrameRate, static_cast<uint16_t>(period & 0xFFFF), nullptr);
    }
    case RateEncoding::kMicroseconds:
      return m_Host.Fpga_WriteRelateRegValue(fpga::kFixedFrameRate, SixteenBitPeriod(kMicrosecondsPerSecond / fps),
                                             nullptr);
    case RateEncoding::kCoarseSteps:
      return m_Host.Fpga_WriteRelateRegValue(fpga::kFixedFrameRate,
                                             SixteenBitPeriod(kMicrosecondsPerSecond / fps / kCoarseStepUs), nullptr);
  }
  return RET_NOTSUPPORT;
}

int TriggerControl::GetFixedFrameRateEx(float* fps) {
  if (!m_Cap.Has(CapField::bmSetTriggerFixFrameRate) && !m_Cap.Has(CapField::bmTriggerModeHighLowFixFramerate))
    return RET_NOTSUPPORT;
  float rate = 0.0f;
  switch (EncodingOf(m_Cap)) {
    case RateEncoding::kFpgaClocks: {
      // A period that is a multiple of 65536 leaves register 28 at zero and
      // is still a rate; only a zero period is none.
      RegisterScope registers(m_Host.Locks());
      const uint32_t period = static_cast<uint32_t>(m_FpgaReg.wFixedFrameRateExt) << 16 | m_FpgaReg.wFixedFrameRate;
      if (period == 0) return RET_FAIL;
      rate = m_Cap.m_fFpgaClkMHz * kMicrosecondsPerSecond / static_cast<float>(period);
      break;
    }
    case RateEncoding::kMicroseconds:
      if (m_FpgaReg.wFixedFrameRate == 0) return RET_FAIL;
      rate = kMicrosecondsPerSecond / static_cast<float>(m_FpgaReg.wFixedFrameRate);
      break;
    case RateEncoding::kCoarseSteps:
      if (m_FpgaReg.wFixedFrameRate == 0) return RET_FAIL;
      rate = kMicrosecondsPerSecond / (static_cast<float>(m_FpgaReg.wFixedFrameRate) * kCoarseStepUs);
      break;
  }
  if (fps != nullptr) *fps = rate;
  return RET_SUCCESS;
}

}  // namespace zvc
