// Sending one vendor request through the driver's control-request code.
#include <cstring>

#include "ZVCApi.h"
#include "platform/driver/ZVCDriver.h"
#include "support/library_state.h"
#include "device/device.h"
#include "device/transport/transport_rules.h"
#include "device/transport/vendor_cmd_pro.h"

namespace zvc {

// The direction comes from bit 7 of requestType, so 0xC0 is an IN request. The same data array of
// length bytes serves as the output buffer. The event and the overlapped record are local to each
// call, so concurrent requests never share one, unlike frame reads, which all use the device's
// single record.
bool SendControlRequest(platform::DriverHandle handle, uint8_t requestType, uint8_t request, uint16_t value,
                        uint16_t index, uint16_t length, uint8_t* data, uint32_t waitMs,
                        const std::function<void()>& accepted) {
  IO_BLOCK_EX block{};
  block.uOffset = value;
  block.uLength = length;
  block.uIndex = index;
  block.bRequest = request;
  block.bmRequestType = requestType;
  block.fTransferDirectionIn = requestType & 0x80;
  block.pbyData = data;
  platform::Event done(false, false);
  platform::Overlapped overlapped;
  overlapped.hEvent = &done;
  uint32_t returned = 0;
  // The driver completes control requests before it answers; an answer that
  // is not final counts as a failure.
  if (!platform::DriverDeviceIoControl(handle, ZVCDRV_IOCTL_CONTROL_REQUEST, &block, sizeof block, data, length,
                                       &returned, &overlapped)) {
    return false;
  }
  if (accepted) accepted();
  // The outcome of the wait does not change the answer: once the driver took the request, the
  // function returns true whether or not the event was set within waitMs.
  done.Wait(waitMs);
  return true;
}

int VendorCmdPro(platform::DriverHandle handle, uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                 uint16_t length, uint8_t* data) {
  CLog* log = UserCallLog();
  ZVCLOG_Print(log, 2, "CDevice:: ++ VendorCmdPro(0x%04X, 0x%04X, 0x%04X, 0x%04X, 0x%04X)", requestType, request, value,
               index, length);
  int ret = RET_SUCCESS;
  // A nonzero length with null data answers RET_FAIL here and is logged like a failed send,
  // whereas CDevice::VendorCmd answers RET_PARAMERROR for the same input.
  if ((length > 0 && data == nullptr) ||
      !SendControlRequest(handle, requestType, request, value, index, length, data, 200)) {
    ZVCLOG_Print(log, 2,
                 "ERROR : CDevice:: -- VendorCmdPro bmRequestType=0x%04X,  bRequest=0x%04X, wValue=0x%04X, "
                 "wIndex=0x%04X, wLength=0x%04X",
                 requestType, request, value, index, length);
    ret = RET_FAIL;
  }
  ZVCLOG_Print(log, 2, "CDevice:: -- VendorCmdPro(0x%04X, 0x%04X, 0x%04X, 0x%04X, 0x%04X) nRet = %d", requestType,
               request, value, index, length, ret);
  return ret;
}

int VendorCmd_GetDeviceInformationPro(platform::DriverHandle handle, CameraIdentity* identity) {
  CLog* log = UserCallLog();
  uint8_t reply[5];
  std::memset(reply, 0xFF, sizeof reply);
  ZVCLOG_Print(log, 4, "CDevice:: ++ VendorCmd_GetDeviceInformationPro()");
  int ret = VendorCmdPro(handle, 0xC0, 0xC9, 0, 0, sizeof reply, reply);
  // The reply starts as all 0xFF, so a failed send leaves type 0xFF, serial 0xFF and firmware
  // 0xFFFF in the identity. A sent request whose first byte is nonzero also becomes RET_FAIL.
  if (ret == RET_SUCCESS && reply[0] != 0) ret = RET_FAIL;
  identity->type = reply[1];
  identity->serial = reply[2];
  // Little-endian: reply[3] = 0x10 and reply[4] = 0x02 give firmware 0x0210.
  identity->firmware = static_cast<uint16_t>(reply[3] | reply[4] << 8);
  ZVCLOG_Print(log, 4,
               "CDevice:: -- VendorCmd_GetDeviceInformationPro() Ack=%d pusDeviceType=0x%04x, pnSerials=0x%04x, "
               "pusFirmwareVersion=0x%04x, nRet=%d",
               reply[0], identity->type, identity->serial, identity->firmware, ret);
  return ret;
}

int CDevice::VendorCmd(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                       uint8_t* data) {
  // The parameter check runs before the gate, and the ownership rule runs after the entry trace,
  // so a request refused for ownership logs its ++ line but no -- line.
  if (length > 0 && data == nullptr) return RET_PARAMERROR;
  SharedGate gate(m_Lock);
  const platform::DriverHandle handle = m_hDevice.load();
  if (handle == platform::kInvalidDriverHandle) return RET_DEVICECLOSED;
  const bool traces = kBuild.requestTraces;
  if (traces) {
    LogPrint(2, "CDevice:: ++ VendorCmd(0x%04X, 0x%04X, 0x%04X, 0x%04X, 0x%04X)", requestType, request, value, index,
             length);
  }
  if (!MaySendRequest(kBuild, OwnsCamera(), request)) return RET_DEVICECLOSED;
  const uint32_t wait = RequestWaitMs(kBuild, request);
  int ret = RET_SUCCESS;
  // The reset's lines tell of a reset the driver took.
  const auto accepted = [&] {
    if (request == 0xDB) LogPrint(9, "**** >>>>>>> Reset Device, wait for %d MS **** ", wait);
  };
  if (SendControlRequest(handle, requestType, request, value, index, length, data, wait, accepted)) {
    // This line follows the wait, so it is printed even when the reset did not complete within its
    // 1000 ms.
    if (request == 0xDB) LogPrint(9, "**** <<<<<<< Reset Device, finished **** ");
  } else {
    LogPrint(9,
             "ERROR : CDevice:: -- VendorCmd bmRequestType=0x%04X,  bRequest=0x%04X, wValue=0x%04X, wIndex=0x%04X, "
             "wLength=0x%04X",
             requestType, request, value, index, length);
    ret = RET_FAIL;
  }
  if (traces) {
    LogPrint(2, "CDevice:: -- VendorCmd(0x%04X, 0x%04X, 0x%04X, 0x%04X, 0x%04X) nRet = %d", requestType, request, value,
             index, length, ret);
  }
  return ret;
}

}  // namespace zvc
