// Trigger timing: the delay from trigger to exposure, the strobe delay and
// the trigger signal period (8.8 fixed point).
#include <cmath>

#include "ZVCApi.h"
#include "device/trigger/trigger_control.h"

namespace zvc {

namespace {
constexpr double kShortestSignalPeriod = 0.005;  // this and shorter periods are refused
constexpr float kLongestSignalPeriod = 256.0f;   // the whole part has eight bits
constexpr float kFractionSteps = 256.0f;
}  // namespace

int TriggerControl::TriggerDelaySet(uint16_t delay) {
  const SettingHoldScope setting(m_Host.Runs());
  if (setting.Code() != RET_SUCCESS) return setting.Code();
  // Without the register write capability the cached write falls back to
  // the camera's direct trigger-delay request.
  return m_Host.Fpga_WriteRelateRegValue(fpga::kTriggerDelay, delay, nullptr);
}

int TriggerControl::TriggerDelayGet(uint16_t* delay) {
  if (delay != nullptr) *delay = m_FpgaReg.wTriggerDelay;
  return RET_SUCCESS;
}

int TriggerControl::TriggerDelayGetRange(uint16_t* min, uint16_t* max) {
  if (!m_Cap.Has(CapField::bmSetTriggerDelay)) return RET_NOTSUPPORT;
  if (min != nullptr) *min = 0;
  if (max != nullptr) *max = 0xFFFF;
  return RET_SUCCESS;
}

int TriggerControl::StrobeDelaySet(uint16_t delay) {
  return m_Host.Fpga_WriteRelateRegValue(fpga::kStrobeDelay, delay, nullptr);
}

int TriggerControl::StrobeDelayGet(uint16_t* delay) {
  if (delay != nullptr) *delay = m_FpgaReg.wStrobeDelay;
  return RET_SUCCESS;
}

int TriggerControl::StrobeDelayGetRange(uint16_t* min, uint16_t* max) {
  if (!m_Cap.Has(CapField::bmStrobeDelay)) return RET_NOTSUPPORT;
  if (min != nullptr) *min = 0;
  if (max != nullptr) *max = 0xFFFF;
  return RET_SUCCESS;
}

int TriggerControl::TriggerSignalPeriodSet(float period) {
  // Periods from 256 on do not fit the whole-number byte; NaN fails both tests.
  if (!(static_cast<double>(period) > kShortestSignalPeriod) || !(period < kLongestSignalPeriod)) return RET_PARAMERROR;
  const SettingHoldScope setting(m_Host.Runs());
  if (setting.Code() != RET_SUCCESS) return setting.Code();
  const float whole = std::trunc(period);
  const int fraction = static_cast<int>(std::trunc((period - whole) * kFractionSteps)) & 0xFF;
  const uint16_t value = static_cast<uint16_t>(static_cast<int>(whole) << 8 | fraction);
  return m_Host.Fpga_WriteRelateRegValue(fpga::kTrigSignalPeriod, value, nullptr);
}

int TriggerControl::TriggerSignalPeriodGet(float* period) {
  if (period != nullptr) {
    *period = static_cast<float>(m_FpgaReg.wTrigSignalPeriod & 0xFF) / kFractionSteps +
              static_cast<float>(m_FpgaReg.wTrigSignalPeriod >> 8);
  }
  return RET_SUCCESS;
}

}  // namespace zvc
