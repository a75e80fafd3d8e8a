// Trigger mode and method: their working-mode bits, and the stream and
// preview bracket a change needs.
#include "ZVCApi.h"
#include "device/transport/stream_stop_scope.h"
#include "device/trigger/trigger_control.h"
#include "device/trigger/trigger_sensor_types.h"
#include "platform/clock.h"

namespace zvc {

namespace {
constexpr uint16_t kExternalBit = 0x0001;
constexpr uint16_t kHighLowBit = 0x0002;
constexpr uint16_t kSoftwareBit = 0x1000;
constexpr uint16_t kTriggerBits = kExternalBit | kHighLowBit | kSoftwareBit;
constexpr int kMethodShift = 9;
constexpr uint16_t kMethodBits = 0x3 << kMethodShift;
constexpr uint32_t kSettleAfterResetMs = 10;

constexpr CapField kModeCapability[] = {CapField::bmTriggerModeExternal, CapField::bmTriggerModeSoftware,
                                        CapField::bmTriggerModeFixedFrameRate,
                                        CapField::bmTriggerModeHighLowFixFramerate};
constexpr CapField kMethodCapability[] = {CapField::bmTriggerMethodNegedge, CapField::bmTriggerMethodPosedge,
                                          CapField::bmTriggerMethodHig, CapField::bmTriggerMethodLow};

// The trigger bits a mode sets (bits 0, 1 and 12).
uint16_t TriggerBitsOf(int mode) {
  switch (mode) {
    case 1: return kExternalBit;
    case 2: return kSoftwareBit;
    case 3: return kExternalBit | kSoftwareBit;
    case 4: return kTriggerBits;
    default: return 0;
  }
}

}  // namespace

int TriggerControl::WorkingModeToTriggerMode(uint16_t workingMode) const {
  const int external = (workingMode & kExternalBit) ? 1 : 0;
  const int software = (workingMode & kSoftwareBit) ? 1 : 0;
  if (!m_Cap.Has(CapField::bmTriggerModeHighLowFixFramerate)) return external + 2 * software;
  switch (workingMode & kTriggerBits) {
    case 0: return 0;
    case kExternalBit: return 1;
    case kSoftwareBit: return 2;
    case kTriggerBits: return 4;
    default: return 3;  // every other combination times itself
  }
}

int TriggerControl::TriggerModeSet(int mode) {
  if (mode >= 1 && mode <= 4 && !m_Cap.Has(kModeCapability[mode - 1])) return RET_NOTSUPPORT;
  const uint16_t bits = TriggerBitsOf(mode);
  if ((m_FpgaReg.WorkingMode & kTriggerBits) == bits) return RET_SUCCESS;
  return WriteWorkingModeIdle(kTriggerBits, bits);
}

int TriggerControl::TriggerModeGet(int* mode) {
  if (mode == nullptr) return RET_PARAMERROR;
  *mode = WorkingModeToTriggerMode(m_FpgaReg.WorkingMode);
  return RET_SUCCESS;
}

int TriggerControl::TriggerMethodSet(int method) {
  // Only the four methods exist; any other value would alias one of them
  // past its capability test.
  if (method < 0 || method > 3 || !m_Cap.Has(kMethodCapability[method])) return RET_NOTSUPPORT;
  const uint16_t bits = static_cast<uint16_t>(method << kMethodShift);
  if ((m_FpgaReg.WorkingMode & kMethodBits) == bits) return RET_SUCCESS;
  return WriteWorkingModeIdle(kMethodBits, bits);
}

int TriggerControl::TriggerMethodGet(int* method) {
  if (method != nullptr) *method = (m_FpgaReg.WorkingMode & kMethodBits) >> kMethodShift;
  return RET_SUCCESS;
}

int TriggerControl::TriggerStatusGet(int* status) {
  if (m_Host.FpgaVersion() == 0) return RET_NOTSUPPORT;
  uint16_t value = 0;
  // The version register is read afresh; the shadow keeps its snapshot.
  const int ret = m_Host.Fpga_RdReg(fpga::kVersion, &value);
  if (ret != RET_SUCCESS) return RET_NOTSUPPORT;
  if (status != nullptr) *status = (value & 0x000C) != 0 ? 1 : 0;
  return RET_SUCCESS;
}

int TriggerControl::WriteWorkingModeIdle(uint16_t mask, uint16_t bits) {
  PreviewChangeScope change(m_Host.Runs());
  if (change.Code() != RET_SUCCESS) return change.Code();
  StreamStopScope<TriggerHost> stream(m_Host, m_Host.IsStreamStarted());
  // The working mode is read again here, under the register lock: the
  // preview stop above waited, and another setter may have changed it.
  const int ret = m_Host.Fpga_UpdateRelateRegBits(fpga::kWorkingMode, mask, bits);
  if (SensorFollowsTriggerTiming(m_Host.DeviceType())) {
    m_Host.Sensor_RestoreRelatedRegValue();
    m_Host.VendorCmd_ResetDevice(1);
    m_Host.UsbdCmd_Reset();
    platform::SleepMs(kSettleAfterResetMs);
  }
  return ret;
}

}  // namespace zvc
