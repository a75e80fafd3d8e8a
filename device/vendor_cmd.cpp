// Sending one vendor request through the driver's control-request code.
#include "ZVCApi.h"
#include "platform/driver/ZVCDriver.h"
#include "support/library_state.h"
#include "device/device.h"
#include "device/vendor_cmd_pro.h"

namespace zvc {

namespace {

// Requests an observer (a process that does not own the camera) may send.
bool AllowedToObserver(uint8_t request) {
  // Only these four request codes pass for a process that does not own the camera; any other code
  // is refused by VendorCmd.
  return request == 0xC0 || request == 0xC2 || request == 0xC9 || request == 0x2A;
}

// The number of milliseconds SendControlRequest waits on its completion event after the driver
// accepted the request.
uint32_t WaitFor(uint8_t request) {
  switch (request) {
    case 0xCE: return 2000;  // set working mode
    case 0xDB: return 1000;  // camera reset
    default: return 200;
  }
}

}  // namespace

bool SendControlRequest(platform::DriverHandle handle, uint8_t requestType, uint8_t request, uint16_t value,
                        uint16_t index, uint16_t length, uint8_t* data, uint32_t waitMs,
                        const std::function<void()>& accepted) {
  IO_BLOCK_EX block{};
  block.uOffset = value;
  block.uLength = length;
  block.uIndex = index;
  block.bRequest = request;
  block.bmRequestType = requestType;
  // The top bit of bmRequestType marks a device-to-host transfer, so this field is 0x80 for an IN
  // request and 0 otherwise.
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
  // The result of the wait is not checked: once the driver accepted the request, the answer is
  // true whether or not the event fires within waitMs.
  done.Wait(waitMs);
  return true;
}

// Sends through a raw handle, with no gate, no ownership test and a fixed 200 ms wait. It answers
// only RET_SUCCESS or RET_FAIL; a null buffer with a nonzero length is logged and answers
// RET_FAIL.
int VendorCmdPro(platform::DriverHandle handle, uint8_t requestType, uint8_t request, uint16_t value,
                 uint16_t index, uint16_t length, uint8_t* data) {
  CLog* log = UserCallLog();
  ZVCLOG_Print(log, 2, "CDevice:: ++ VendorCmdPro(0x%04X, 0x%04X, 0x%04X, 0x%04X, 0x%04X)", requestType, request,
               value, index, length);
  int ret = RET_SUCCESS;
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

int CDevice::VendorCmd(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                       uint8_t* data) {
  // Tested before the gate and the handle, so a bad buffer answers RET_PARAMERROR even for a
  // closed camera.
  if (length > 0 && data == nullptr) return RET_PARAMERROR;
  // The gate is held until return, across both the request and its wait.
  SharedGate gate(m_Lock);
  const platform::DriverHandle handle = m_hDevice.load();
  if (handle == platform::kInvalidDriverHandle) return RET_DEVICECLOSED;
  LogPrint(2, "CDevice:: ++ VendorCmd(0x%04X, 0x%04X, 0x%04X, 0x%04X, 0x%04X)", requestType, request, value, index,
           length);
  // A refused observer gets the opening log line but no closing one.
  if (!OwnsCamera() && !AllowedToObserver(request)) return RET_DEVICECLOSED;
  // For example, 0xCE waits up to 2000 ms and any unlisted request 200 ms.
  const uint32_t wait = WaitFor(request);
  int ret = RET_SUCCESS;
  // The reset's lines tell of a reset the driver took.
  const auto accepted = [&] {
    // The callback runs only after the driver accepted the request and before the wait, so this
    // line comes before the wait starts.
    if (request == 0xDB) LogPrint(9, "**** >>>>>>> Reset Device, wait for %d MS **** ", wait);
  };
  if (SendControlRequest(handle, requestType, request, value, index, length, data, wait, accepted)) {
    // Logged after the wait has returned, whether it ended on the event or on the timeout.
    if (request == 0xDB) LogPrint(9, "**** <<<<<<< Reset Device, finished **** ");
  } else {
    LogPrint(9,
             "ERROR : CDevice:: -- VendorCmd bmRequestType=0x%04X,  bRequest=0x%04X, wValue=0x%04X, wIndex=0x%04X, "
             "wLength=0x%04X",
             requestType, request, value, index, length);
    ret = RET_FAIL;
  }
  LogPrint(2, "CDevice:: -- VendorCmd(0x%04X, 0x%04X, 0x%04X, 0x%04X, 0x%04X) nRet = %d", requestType, request, value,
           index, length, ret);
  return ret;
}

}  // namespace zvc
