// Low-level exports: raw control requests, sensor registers, USB resets,
// cancelling a read, opening and closing the driver handle.
#include "api/export_frame.h"
#include "device/device.h"

using namespace zvc;

// The null check on pSetup sits inside the device call, so a null setup is refused only after a
// device is found at nIndex. The five setup fields are passed on one by one.
ZVC_EXPORT int ZVC_VendorCmd(int nIndex, const ZVC_SETUP_PACKET* pSetup, uint8_t* pData) {
  LogExportEntry(kLevelSetter, __func__, "%d, %p, %p", nIndex, static_cast<const void*>(pSetup),
                 static_cast<void*>(pData));
  const int ret = WithDevice(nIndex, [&](CDevice& device) {
    if (pSetup == nullptr) return static_cast<int>(RET_PARAMERROR);
    return device.VendorCmd(pSetup->bmRequestType, pSetup->bRequest, pSetup->wValue, pSetup->wIndex, pSetup->wLength,
                            pData);
  });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

// The request type is fixed at 0xC0, so callers choose only bRequest, wValue, wIndex and wLength.
ZVC_EXPORT_CPP int ZVC_VendorCmdEx(int nIndex, unsigned char bRequest, unsigned short wValue, unsigned short wIndex,
                                   unsigned short wLength, unsigned char* pData) {
  LogExportEntry(kLevelSetter, __func__, "%d, %d, %d, %d, %d, %p", nIndex, bRequest, wValue, wIndex, wLength,
                 static_cast<void*>(pData));
  // Works only on device objects that exist already; builds none.
  const int ret = GuardExport([&]() -> int {
    const ManagerCall call;
    CDeviceManager* manager = call.Manager();
    // The index is checked against DeviceNum before PeekDevice. An index of -1, one at or past
    // DeviceNum, or an empty slot all give RET_DEVICENOTINIT, and no device object is created on
    // the way.
    CDevice* device =
        manager != nullptr && nIndex >= 0 && nIndex < manager->DeviceNum() ? manager->PeekDevice(nIndex) : nullptr;
    if (device == nullptr) return RET_DEVICENOTINIT;
    // A device object without its camera is refused before any request goes out.
    if (!device->OwnsCamera()) return RET_DEVICECLOSED;
    return device->VendorCmd(0xC0, bRequest, wValue, wIndex, wLength, pData);
  });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

namespace {

// Shared frame of the two register reads: the entry line shows the address as unsigned, so the
// 8-bit and 16-bit forms log alike, and the exit line shows the value read.
template <class Op>
int SensorRead(const char* name, int nIndex, unsigned address, uint16_t* pwValue, Op&& op) {
  LogExportEntry(kLevelGetter, name, "%d, %u, %p", nIndex, address, static_cast<void*>(pwValue));
  const int ret = WithDevice(nIndex, op);
  ExitLine(kLevelGetter, name, nIndex).Out("pwValue", pwValue).Write(ret);
  return ret;
}

}  // namespace

// The plain register calls take an 8-bit address; the X forms below take a 16-bit one.
ZVC_EXPORT int ZVC_WrSensorReg(int nIndex, uint8_t address, uint16_t value) {
  return PairSetterExport(__func__, nIndex, address, value,
                          [&](CDevice& device) { return device.VendorCmd_WrSensor(address, value); });
}

ZVC_EXPORT int ZVC_RdSensorReg(int nIndex, uint8_t address, uint16_t* pwValue) {
  return SensorRead(__func__, nIndex, address, pwValue,
                    [&](CDevice& device) { return device.VendorCmd_RdSensor(address, pwValue); });
}

ZVC_EXPORT int ZVC_WrSensorRegX(int nIndex, uint16_t address, uint16_t value) {
  return PairSetterExport(__func__, nIndex, address, value,
                          [&](CDevice& device) { return device.VendorCmd_WrSensorX(address, value); });
}

ZVC_EXPORT int ZVC_RdSensorRegX(int nIndex, uint16_t address, uint16_t* pwValue) {
  return SensorRead(__func__, nIndex, address, pwValue,
                    [&](CDevice& device) { return device.VendorCmd_RdSensorX(address, pwValue); });
}

// The reset request is always sent with the argument 0.
ZVC_EXPORT int ZVC_ResetDevice(int nIndex) {
  return IndexOnlyExport(kLevelLifeCycle, __func__, nIndex, [](CDevice& d) { return d.VendorCmd_ResetDevice(0); });
}
ZVC_EXPORT int ZVC_ReconnectDevice(int nIndex) {
  return IndexOnlyExport(kLevelLifeCycle, __func__, nIndex, [](CDevice& d) { return d.VendorCmd_ReconnectDevice(); });
}
ZVC_EXPORT int ZVC_ResetHost(int nIndex) {
  return IndexOnlyExport(kLevelLifeCycle, __func__, nIndex, [](CDevice& d) { return d.UsbdCmd_Reset(); });
}
ZVC_EXPORT int ZVC_SendPktEnd(int nIndex) {
  return IndexOnlyExport(kLevelLifeCycle, __func__, nIndex, [](CDevice& d) { return d.VendorCmd_SendPktEnd(); });
}
ZVC_EXPORT int ZVC_CancelIo(int nIndex) {
  return IndexOnlyExport(kLevelLifeCycle, __func__, nIndex, [](CDevice& d) { return d.CancelIo(); });
}
ZVC_EXPORT int ZVC_ClearFeature(int nIndex) {
  return IndexOnlyExport(kLevelLifeCycle, __func__, nIndex, [](CDevice& d) { return d.UsbdCmd_ClearFeature(); });
}
ZVC_EXPORT int ZVC_ResetPipe(int nIndex) {
  return IndexOnlyExport(kLevelLifeCycle, __func__, nIndex, [](CDevice& d) { return d.UsbdCmd_ResetPipe(); });
}
ZVC_EXPORT int ZVC_UsbHostResetDevice(int nIndex) {
  return IndexOnlyExport(kLevelLifeCycle, __func__, nIndex, [](CDevice& d) { return d.UsbdCmd_ResetDevice(); });
}
ZVC_EXPORT int ZVC_Open(int nIndex) {
  return IndexOnlyExport(kLevelLifeCycle, __func__, nIndex, [](CDevice& d) { return d.Open(); });
}
ZVC_EXPORT int ZVC_Close(int nIndex) {
  // Closing always passes 1000 to Close; callers cannot choose it.
  return IndexOnlyExport(kLevelLifeCycle, __func__, nIndex, [](CDevice& d) { return d.Close(1000); });
}

ZVC_EXPORT int ZVC_CaptureSetTimeOut(int nIndex, uint32_t timeOutMs) {
  // The unsigned timeout is logged through long so that %ld matches the argument type.
  LogExportEntry(kLevelSetter, __func__, "%d, %ld", nIndex, static_cast<long>(timeOutMs));
  const int ret = WithDevice(nIndex, [&](CDevice& device) {
    // The device stores the timeout as int, and the getter below converts it back to uint32_t.
    device.SetCaptureTimeOutMs(static_cast<int>(timeOutMs));
    return static_cast<int>(RET_SUCCESS);
  });
  ExitLine(kLevelSetter, __func__, nIndex).Write(ret);
  return ret;
}

ZVC_EXPORT int ZVC_CaptureGetTimeOut(int nIndex, uint32_t* pdwTimeOut) {
  LogExportEntry(kLevelGetter, __func__, "%d, %p", nIndex, static_cast<void*>(pdwTimeOut));
  const int ret = WithDevice(nIndex, [&](CDevice& device) {
    if (pdwTimeOut != nullptr) *pdwTimeOut = static_cast<uint32_t>(device.CaptureTimeOutMs());
    return static_cast<int>(RET_SUCCESS);
  });
  // The timeout output has its own exit-line writer, OutTimeOut, rather than the plain Out used
  // for other outputs.
  ExitLine(kLevelGetter, __func__, nIndex).OutTimeOut("pdwTimeOut", pdwTimeOut).Write(ret);
  return ret;
}
