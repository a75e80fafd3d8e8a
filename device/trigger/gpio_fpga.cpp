// FPGA GPIO: pin modes in register 29 (bits 0-1 the input pin, bits 8-9 the
// output pin), levels in register 30 (bit 0 read from the input, bit 8
// driven on the output), and the input filter in register 31.
#include "device/trigger/gpio_fpga.h"

#include "ZVCApi.h"
#include "device/trigger/trigger_control.h"

namespace zvc {

namespace {
constexpr uint16_t kInputModeBits = 0x0003;
constexpr uint16_t kOutputModeBits = 0x0300;
constexpr int kOutputModeShift = 8;
constexpr uint16_t kInputLevelBit = 0x0001;
constexpr uint16_t kOutputLevelBit = 0x0100;
constexpr int kPinInput = 1;          // input-pin mode: reads its line
constexpr int kPinGeneralOutput = 1;  // output-pin mode: driven by register 30

int InputMode(const FpgaRelateReg& shadow) { return shadow.IoMode & kInputModeBits; }
int OutputMode(const FpgaRelateReg& shadow) { return (shadow.IoMode & kOutputModeBits) >> kOutputModeShift; }

int WriteIoMode(TriggerControl& device, uint16_t mask, uint16_t bits) {
  return device.Host().Fpga_UpdateRelateRegBits(fpga::kIoMode, mask, bits);
}

int WriteOutputLevel(TriggerControl& device, bool high) {
  return device.Host().Fpga_UpdateRelateRegBits(fpga::kIoStatus, kOutputLevelBit, high ? kOutputLevelBit : 0);
}
}  // namespace

namespace gpio_fpga {

int SetDirection(TriggerControl& device, uint8_t direction) {
  const int ret = WriteIoMode(device, kInputModeBits, (direction & 0x01) ? 0 : kPinInput);
  if (ret != RET_SUCCESS) return ret;
  return WriteIoMode(device, kOutputModeBits,
                     static_cast<uint16_t>(((direction & 0x02) ? kPinGeneralOutput : 0) << kOutputModeShift));
}

int GetDirection(const TriggerControl& device, uint8_t* direction) {
  *direction = static_cast<uint8_t>((InputMode(device.Shadow()) != kPinInput ? 0x01 : 0) |
                                    (OutputMode(device.Shadow()) == kPinGeneralOutput ? 0x02 : 0));
  return RET_SUCCESS;
}

int SetStatus(TriggerControl& device, uint8_t status) {
  if (OutputMode(device.Shadow()) != kPinGeneralOutput) return RET_ILLEGALOPERATION;
  return WriteOutputLevel(device, (status & 0x02) != 0);
}

bool InputPinIsInput(const TriggerControl& device) { return InputMode(device.Shadow()) == kPinInput; }

}  // namespace gpio_fpga

int TriggerControl::GpioInStatusGet(uint8_t* status) {
  if (m_Cap.Has(CapField::bmReadFpgaDead)) {
    m_Log.Print(3, "%s", fpga::kReadDeadLogLine);
    return RET_NOTSUPPORT;
  }
  if (!m_Cap.Has(CapField::bmGpioNormal)) {
    m_Log.Print(3, "CDevice:: -- Fpga_RdReg. ( Not Support %s! )", FpgaRuleOf(fpga::kIoStatus).text);
    return RET_NOTSUPPORT;
  }
  // The input level is the camera's now, not the shadow's.
  uint16_t value = 0;
  const int ret = m_Host.Fpga_RdReg(fpga::kIoStatus, &value);
  if (ret != RET_SUCCESS) return ret;
  if (status != nullptr) {
    *status = static_cast<uint8_t>(((value & kInputLevelBit) ? 0x01 : 0) |
                                   ((m_FpgaReg.IoStatus & kOutputLevelBit) ? 0x02 : 0));
  }
  return RET_SUCCESS;
}

// Modes are two-bit fields: the low two bits of the value are the mode.
int TriggerControl::GpioInModeSet(int mode) {
  if (!m_Cap.Has(CapField::bmGpioNormal)) return RET_NOTSUPPORT;
  return WriteIoMode(*this, kInputModeBits, static_cast<uint16_t>(mode & 3));
}

int TriggerControl::GpioInModeGet(int* mode) {
  if (mode != nullptr) *mode = InputMode(m_FpgaReg);
  return RET_SUCCESS;
}

int TriggerControl::GpioOutModeSet(int mode) {
  if (!m_Cap.Has(CapField::bmGpioNormal)) return RET_NOTSUPPORT;
  return WriteIoMode(*this, kOutputModeBits, static_cast<uint16_t>((mode & 3) << kOutputModeShift));
}

int TriggerControl::GpioOutModeGet(int* mode) {
  if (mode != nullptr) *mode = OutputMode(m_FpgaReg) == kPinGeneralOutput ? 1 : 0;
  return RET_SUCCESS;
}

int TriggerControl::GpioOutStatusSet(uint8_t level) {
  // The pin's mode is tested first; the register write brings the
  // capability test of register 30.
  if (OutputMode(m_FpgaReg) != kPinGeneralOutput) return RET_ILLEGALOPERATION;
  return WriteOutputLevel(*this, (level & 1) != 0);
}

int TriggerControl::GpioFilterSet(uint16_t filter) {
  if (!m_Cap.Has(CapField::bmIoFilter)) return RET_NOTSUPPORT;
  // The trigger input's filter.
  const SettingHoldScope setting(m_Host.Runs());
  if (setting.Code() != RET_SUCCESS) return setting.Code();
  return m_Host.Fpga_WriteRelateRegValue(fpga::kIoFilter, filter, nullptr);
}

int TriggerControl::GpioFilterGet(uint16_t* filter) {
  if (filter != nullptr) *filter = m_FpgaReg.wIoFilter;
  return RET_SUCCESS;
}

}  // namespace zvc
