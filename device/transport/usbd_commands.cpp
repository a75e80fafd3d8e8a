// Driver calls on the camera's handle: descriptor, USB resets, driver version.
#include "ZVCApi.h"
#include "platform/driver/ZVCDriver.h"
#include "device/device.h"
#include "support/log.h"

namespace zvc {

namespace {
// Level of the error lines the descriptor and clear-feature calls also send
// to the debugger: a trace level, so only the 32-bit library's channel,
// which passes every level, lets them through.
constexpr int kDebuggerTraceLevel = 4;
}  // namespace

// Reads the 18-byte descriptor into the caller's array under the shared gate. An answer shorter
// than 18 bytes fails just like a rejected call. Unlike the reset calls, it makes no ownership
// test.
int CDevice::UsbdCmd_GetDeviceDesriptor(uint8_t descriptor[18]) {
  SharedGate gate(m_Lock);
  const platform::DriverHandle handle = m_hDevice.load();
  if (handle == platform::kInvalidDriverHandle) {
    ZVCDBG_Output(false, kDebuggerTraceLevel, "ZVCAPI::--UsbdCmd_GetDeviceDesriptor Error! ( Invalid Handle )");
    return RET_DEVICECLOSED;
  }
  uint32_t returned = 0;
  if (!platform::DriverDeviceIoControl(handle, ZVCDRV_IOCTL_GET_DESCRIPTOR, nullptr, 0, descriptor, 18, &returned,
                                       nullptr) ||
      returned != 18) {
    ZVCDBG_Output(false, kDebuggerTraceLevel, "ZVCAPI::--UsbdCmd_GetDeviceDesriptor Error! ( Request Fail )");
    return RET_FAIL;
  }
  return RET_SUCCESS;
}

// Shared body of the three USB resets: it logs entry, enters the gate and sends an ioctl that
// carries only its code, with no buffers. A bad handle or no ownership answers RET_DEVICECLOSED. A
// rejected ioctl answers RET_FAIL with no closing log line. Only clear-feature also echoes the
// bad-handle error to the debugger.
int CDevice::SendUsbReset(uint32_t code, const char* name, bool errorToDebugger) {
  LogPrint(4, "ZVCAPI::++%s.", name);
  SharedGate gate(m_Lock);
  const platform::DriverHandle handle = m_hDevice.load();
  if (handle == platform::kInvalidDriverHandle) {
    LogPrint(4, "ZVCAPI::--%s Error! ( Invalid Handle )", name);
    if (errorToDebugger) ZVCDBG_Output(false, kDebuggerTraceLevel, "ZVCAPI::--%s Error! ( Invalid Handle )", name);
    return RET_DEVICECLOSED;
  }
  if (!OwnsCamera()) return RET_DEVICECLOSED;
  uint32_t returned = 0;
  if (!platform::DriverDeviceIoControl(handle, code, nullptr, 0, nullptr, 0, &returned, nullptr)) return RET_FAIL;
  LogPrint(4, "ZVCAPI::--%s (Success).", name);
  return RET_SUCCESS;
}

int CDevice::UsbdCmd_ClearFeature() { return SendUsbReset(ZVCDRV_IOCTL_CLEAR_FEATURE, "UsbdCmd_ClearFeature", true); }
int CDevice::UsbdCmd_ResetPipe() { return SendUsbReset(ZVCDRV_IOCTL_RESET_PIPE, "UsbdCmd_ResetPipe", false); }
int CDevice::UsbdCmd_ResetDevice() { return SendUsbReset(ZVCDRV_IOCTL_RESET_DEVICE, "UsbdCmd_ResetDevice", false); }

// Sends clear-feature, reset-pipe and reset-device in that order without checking their results,
// so it answers RET_SUCCESS even when the handle is closed or every step failed.
int CDevice::UsbdCmd_Reset() {
  LogPrint(4, "ZVCAPI::++UsbdCmd_Reset.");
  UsbdCmd_ClearFeature();
  UsbdCmd_ResetPipe();
  UsbdCmd_ResetDevice();
  LogPrint(4, "ZVCAPI::--UsbdCmd_Reset (Success).");
  return RET_SUCCESS;
}

int CDevice::UsbdCmd_GetDriveVersion() {
  SharedGate gate(m_Lock);
  const platform::DriverHandle handle = m_hDevice.load();
  uint32_t version = 0;
  uint32_t returned = 0;
  if (handle != platform::kInvalidDriverHandle &&
      platform::DriverDeviceIoControl(handle, ZVCDRV_IOCTL_DRIVER_VERSION, nullptr, 0, &version, sizeof version,
                                      &returned, nullptr)) {
    LogPrint(8, "SYSTEM Drive Version: %d.%d.%d.%d ", version >> 24, (version >> 16) & 0xFF, (version >> 8) & 0xFF,
             version & 0xFF);
    m_bSupportStream = version > 0x07FFFFFF;
    return RET_SUCCESS;
  }
  LogPrint(8, "SYSTEM Drive is earlier to ver8.0 ");
  m_bSupportStream = false;
  return RET_FAIL;
}

}  // namespace zvc
