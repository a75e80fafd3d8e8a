// The stored working mode's order, at construction, to start in a plain
// state.
#include "ZVCApi.h"
#include "device/device.h"
#include "device/transport/stream_stop_scope.h"
#include "platform/clock.h"

namespace zvc {

namespace {

// Stored working-mode bit 8: start without 16-bit transfer, sensitivity and
// trigger mode, whatever the FPGA kept.
constexpr uint16_t kStartPlainBit = 0x0100;

}  // namespace

bool CDevice::RewritesRegistersAtSetUp(int deviceType) {
  return deviceType == 17 || deviceType == 18 || (deviceType >= 25 && deviceType <= 32) ||
         (deviceType >= 36 && deviceType <= 45) || deviceType == 79 || deviceType == 80;
}

void CDevice::ApplyStoredWorkingMode() {
  uint16_t stored = 0;
  if (m_Eeprom.WorkingModeReadout(&stored) != RET_SUCCESS || (stored & kStartPlainBit) == 0) return;
  if (m_Cap.Has(CapField::bm16BitsTransfer)) {
    Fpga_UpdateRelateRegBits(fpga::kWorkingMode, fpga::k16BitTransferBit, 0);
  }
  if (m_Cap.Has(CapField::bmSensitivityMode)) {
    Fpga_UpdateRelateRegBits(fpga::kWorkingMode, fpga::kSensitivityBits, 0);
  }
  if ((m_FpgaReg.WorkingMode & fpga::kTriggerBits) == 0) return;
  // A trigger change takes effect between a stream stop and restart.
  StreamStopScope<CDevice> stream(*this, m_bIsStreamStart);
  Fpga_UpdateRelateRegBits(fpga::kWorkingMode, fpga::kTriggerBits, 0);
  if (RewritesRegistersAtSetUp(m_nDeviceType)) {
    Sensor_RestoreRelatedRegValue();
    VendorCmd_ResetDevice(1);
    UsbdCmd_Reset();
    platform::SleepMs(10);
  }
}

}  // namespace zvc
