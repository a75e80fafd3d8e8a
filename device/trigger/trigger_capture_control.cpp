// Capture control of line-scan captures: how a capture starts and ends,
// the software start, the start delay and filter, and lines per capture.
#include "ZVCApi.h"
#include "device/trigger/trigger_control.h"
#include "device/trigger/trigger_sensor_types.h"

namespace zvc {

namespace {
constexpr uint8_t kCapStartFilter = 66;
constexpr uint8_t kCapStartDelay = 67;
constexpr uint16_t kSoftwareStartBit = 0x8000;  // a command, never kept
constexpr uint16_t kKeptModeBits = 0x7F00;      // bits 8-14 belong to the camera

// Low byte of register 65 for start/end modes 0..5; others are mode 0.
constexpr uint8_t kStartEndModeBytes[] = {0x00, 0x02, 0x42, 0xA2, 0xD2, 0x01};

int StartEndModeOf(uint16_t value) {
  switch (value & 0x0F) {
    case 0x1: return 5;
    case 0x2: return 1 + ((value >> 6) & 0x3);
    default: return 0;
  }
}

bool HasCaptureControl(const DeviceCapability& cap) { return (cap.m_FpgaCap & kFpgaCapCaptureControl) != 0; }

}  // namespace

int TriggerControl::StartEndModeSet(int mode) {
  if (!HasCaptureControl(m_Cap)) return RET_NOTSUPPORT;
  const SettingHoldScope setting(m_Host.Runs());
  if (setting.Code() != RET_SUCCESS) return setting.Code();
  const uint8_t low = (mode >= 0 && mode <= 5) ? kStartEndModeBytes[mode] : kStartEndModeBytes[0];
  return m_Host.Fpga_UpdateRelateRegBits(fpga::kStartEndMode, static_cast<uint16_t>(~kKeptModeBits), low);
}

int TriggerControl::StartEndModeGet(int* mode) {
  if (!HasCaptureControl(m_Cap)) return RET_NOTSUPPORT;
  if (mode != nullptr) *mode = StartEndModeOf(m_FpgaReg.wStartEndMode);
  return RET_SUCCESS;
}

int TriggerControl::CaptureSoftwareStart() {
  if (!HasCaptureControl(m_Cap)) return RET_NOTSUPPORT;
  // The shadow never holds the command bit (the cached write stores the
  // register without it), so every start is sent.
  return m_Host.Fpga_UpdateRelateRegBits(fpga::kStartEndMode, kSoftwareStartBit, kSoftwareStartBit);
}

int TriggerControl::CaptureStartDelaySet(uint16_t delay) {
  if (!HasCaptureControl(m_Cap)) return RET_NOTSUPPORT;
  const SettingHoldScope setting(m_Host.Runs());
  if (setting.Code() != RET_SUCCESS) return setting.Code();
  return m_Host.Fpga_WriteRelateRegValue(kCapStartDelay, delay, nullptr);
}

int TriggerControl::CaptureStartDelayGet(uint16_t* delay) {
  if (!HasCaptureControl(m_Cap)) return RET_NOTSUPPORT;
  if (delay != nullptr) *delay = m_FpgaReg.wCapStartDelay;
  return RET_SUCCESS;
}

int TriggerControl::CaptureStartFilterSet(uint16_t filter) {
  if (!HasCaptureControl(m_Cap)) return RET_NOTSUPPORT;
  const SettingHoldScope setting(m_Host.Runs());
  if (setting.Code() != RET_SUCCESS) return setting.Code();
  return m_Host.Fpga_WriteRelateRegValue(kCapStartFilter, filter, nullptr);
}

int TriggerControl::CaptureStartFilterGet(uint16_t* filter) {
  if (!HasCaptureControl(m_Cap)) return RET_NOTSUPPORT;
  if (filter != nullptr) *filter = m_FpgaReg.wCapStartFilter;
  return RET_SUCCESS;
}

int TriggerControl::CaptureMultiLineSet(uint16_t lines) {
  if (!HasCaptureControl(m_Cap)) return RET_NOTSUPPORT;
  const SettingHoldScope setting(m_Host.Runs());
  if (setting.Code() != RET_SUCCESS) return setting.Code();
  // No frame read may run while the frame length changes.
  FrameReadScope bus(m_Host.Locks());
  const int ret = m_Host.Fpga_WriteRelateRegValue(fpga::kMultiLine, lines, nullptr);
  if (SensorFollowsTriggerTiming(m_Host.DeviceType())) {
    m_Host.Sensor_RestoreRelatedRegValue();
    m_Host.VendorCmd_ResetDevice(1);
    m_Host.UsbdCmd_Reset();
  }
  return ret;
}

int TriggerControl::CaptureMultiLineGet(uint16_t* lines) {
  if (!HasCaptureControl(m_Cap)) return RET_NOTSUPPORT;
  if (lines != nullptr) *lines = m_FpgaReg.wMultiLine;
  return RET_SUCCESS;
}

int TriggerControl::CaptureControlGetRange(uint16_t* min, uint16_t* max) {
  if (!HasCaptureControl(m_Cap)) return RET_NOTSUPPORT;
  if (min != nullptr) *min = 0;
  if (max != nullptr) *max = 0xFFFF;
  return RET_SUCCESS;
}

}  // namespace zvc
