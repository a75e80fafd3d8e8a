// Register and device-state exports: FPGA registers (through their
// capability gates, or raw), the USB controller's registers and reset, the
// temperature-sensor registers this library does not reach, the sensor's
// frame restart, the FPGA reset, the USB state and the reboot.
#include <type_traits>

#include "api/export_frame.h"
#include "device/device.h"

using namespace zvc;

namespace {

// The operation on the camera's device object, or through the manager's
// forwarder.
template <class Op>
int Reach(int nIndex, Op&& op) {
  if constexpr (std::is_invocable_v<Op, CDevice&>) {
    return WithDevice(nIndex, op);
  } else {
    return WithManager(nIndex, op);
  }
}

// A register write: the index, the register and the value.
template <class Op>
int RegisterWrite(const char* name, int nIndex, int reg, int value, Op&& op) {
  LogExportEntry(kLevelSetter, name, "%d, %d, %d", nIndex, reg, value);
  const int ret = Reach(nIndex, op);
  ExitLine(kLevelSetter, name, nIndex).Write(ret);
  return ret;
}

// A register read into a 16- or 8-bit out-value.
template <class T, class Op>
int RegisterRead(const char* name, int nIndex, int reg, const char* label, T* value, Op&& op) {
  LogExportEntry(kLevelGetter, name, "%d, %d, %p", nIndex, reg, P(value));
  const int ret = Reach(nIndex, op);
  ExitLine(kLevelGetter, name, nIndex).Text(" %s=%d", label, value != nullptr ? RawValue(value) : -1).Write(ret);
  return ret;
}

// The temperature sensor is not reached through this library.
int NoTemperatureSensor(CDevice&) { return RET_NOTSUPPORT; }

}  // namespace

// ---- FPGA registers

ZVC_EXPORT int ZVC_WrFpgaReg(int nIndex, uint8_t reg, uint16_t value) {
  return RegisterWrite(__func__, nIndex, reg, value, [&](CDevice& d) { return d.Fpga_WrReg(reg, value); });
}

ZVC_EXPORT int ZVC_RdFpgaReg(int nIndex, uint8_t reg, uint16_t* pwValue) {
  return RegisterRead(__func__, nIndex, reg, "pwValue", pwValue,
                      [&](CDevice& d) { return d.Fpga_RdReg(reg, pwValue); });
}

ZVC_EXPORT_CPP int ZVC_WrFpgaRegEx(int nIndex, unsigned char reg, unsigned short value) {
  // The raw write: no capability gate and no shadow.
  return RegisterWrite(__func__, nIndex, reg, value, [&](CDevice& d) { return d.VendorCmd_WrFpga(reg, value); });
}

ZVC_EXPORT_CPP int ZVC_RdFpgaRegEx(int nIndex, unsigned char reg, unsigned short* pwValue) {
  return RegisterRead(__func__, nIndex, reg, "pwValue", pwValue,
                      [&](CDeviceManager& m) { return m.MRdFpgaRegEx(nIndex, reg, pwValue); });
}

ZVC_EXPORT int ZVC_ResetFpga(int nIndex, uint8_t flag) {
  LogExportEntry(kLevelSetter, __func__, "%d, %d", nIndex, flag);
  const int ret = WithDevice(nIndex, [&](CDevice& d) { return d.VendorCmd_ResetFpga(flag); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

// ---- the USB controller

ZVC_EXPORT int ZVC_WrFx2Sfr(int nIndex, uint16_t reg, uint8_t value) {
  // Its special-function registers have 8-bit addresses.
  return RegisterWrite(__func__, nIndex, reg, value,
                       [&](CDevice& d) { return d.VendorCmd_WrFx2Sfr(static_cast<uint8_t>(reg), value); });
}

ZVC_EXPORT int ZVC_RdFx2Sfr(int nIndex, uint16_t reg, uint8_t* pbtValue) {
  return RegisterRead(__func__, nIndex, reg, "pbtValue", pbtValue,
                      [&](CDeviceManager& m) { return m.MRdFx2Sfr(nIndex, reg, pbtValue); });
}

ZVC_EXPORT int ZVC_WrFx2Reg(int nIndex, uint16_t reg, uint8_t value) {
  return RegisterWrite(__func__, nIndex, reg, value,
                       [&](CDeviceManager& m) { return m.MWrFx2Reg(nIndex, reg, value); });
}

ZVC_EXPORT int ZVC_RdFx2Reg(int nIndex, uint16_t reg, uint8_t* pbtValue) {
  return RegisterRead(__func__, nIndex, reg, "pbtValue", pbtValue,
                      [&](CDeviceManager& m) { return m.MRdFx2Reg(nIndex, reg, pbtValue); });
}

ZVC_EXPORT int ZVC_ResetFx2(int nIndex, uint8_t reset) {
  LogExportEntry(kLevelSetter, __func__, "%d, %d", nIndex, reset);
  const int ret = WithManager(nIndex, [&](CDeviceManager& m) { return m.MResetFx2(nIndex, reset); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

// ---- the temperature sensor

ZVC_EXPORT int ZVC_WrTMP101(int nIndex, uint8_t reg, uint16_t value) {
  return RegisterWrite(__func__, nIndex, reg, value, NoTemperatureSensor);
}

ZVC_EXPORT int ZVC_RdTMP101(int nIndex, uint8_t reg, uint16_t* pwValue) {
  return RegisterRead(__func__, nIndex, reg, "pwValue", pwValue, NoTemperatureSensor);
}

// ---- sensor, USB state and reboot

ZVC_EXPORT int ZVC_FrameRestart(int nIndex) {
  LogExportEntry(kLevelSetter, __func__, "%d", nIndex);
  const int ret = WithManager(nIndex, [&](CDeviceManager& m) { return m.MFrameRestart(nIndex); });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_GetUsbState(int nIndex, int* pUSBSpeed) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p", nIndex, P(pUSBSpeed));
  const int ret = WithManager(nIndex, [&](CDeviceManager& m) { return m.MGetUsbState(nIndex, pUSBSpeed); });
  ExitLine(kLevelGetter, __func__, nIndex).Out("pUSBSpeed", pUSBSpeed).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_RebootDevice(int nIndex) {
  return IndexOnlyExport(kLevelSetter, __func__, nIndex, [](CDevice& d) { return d.VendorCmd_Reboot(); });
}
