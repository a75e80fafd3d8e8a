// Control requests through the camera driver.
#include <cstring>

#include "ZVCApi.h"
#include "ZVCDriver.h"
#include "device/device.h"

namespace zvc {

// Sends one control request through the driver: the setup fields go into an IO_BLOCK_EX and the
// same data buffer serves as the IOCTL's output buffer. An invalid handle returns
// RET_DEVICECLOSED, and a nonzero length without a buffer returns RET_PARAMERROR before any
// request.
int CDevice::VendorCmd(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                       uint8_t* data) {
  if (m_hDevice == platform::kInvalidDriverHandle) return RET_DEVICECLOSED;
  if (length > 0 && data == nullptr) return RET_PARAMERROR;
  IO_BLOCK_EX block{};
  block.uOffset = value;
  block.uLength = length;
  block.uIndex = index;
  block.bRequest = request;
  block.bmRequestType = requestType;
  // Bit 7 of the request type sets the direction; 0xC0, used below, has it set, so the transfer
  // reads into data.
  block.fTransferDirectionIn = requestType & 0x80;
  block.pbyData = data;
  platform::Event done(false, false);
  platform::Overlapped overlapped;
  overlapped.hEvent = &done;
  uint32_t returned = 0;
  const bool ok = platform::DriverDeviceIoControl(m_hDevice, ZVCDRV_IOCTL_CONTROL_REQUEST, &block, sizeof block, data,
                                                  length, &returned, &overlapped);
  // Any driver failure becomes RET_FAIL, with the platform's last error logged.
  if (!ok) {
    LogPrint(9, " ===== ERROR: CDevice::VendorCmd request 0x%02x failed, error %u", request,
             platform::GetLastError());
    return RET_FAIL;
  }
  return RET_SUCCESS;
}

// Succeeds only when the driver hands back exactly 18 bytes.
int CDevice::UsbdCmd_GetDeviceDescriptor(uint8_t descriptor[18]) {
  if (m_hDevice == platform::kInvalidDriverHandle) return RET_DEVICECLOSED;
  uint32_t returned = 0;
  if (!platform::DriverDeviceIoControl(m_hDevice, ZVCDRV_IOCTL_GET_DESCRIPTOR, nullptr, 0, descriptor, 18, &returned,
                                       nullptr) ||
      returned != 18) {
    return RET_FAIL;
  }
  return RET_SUCCESS;
}

int CDevice::VendorCmd_GetDeviceInformation(int* deviceType, uint32_t* serial, uint16_t* firmwareVersion) {
  uint8_t reply[5];
  // Prefilling with 0xFF makes a status byte the device never wrote read as nonzero, which fails
  // the check below.
  std::memset(reply, 0xFF, sizeof reply);
  const int ret = VendorCmd(0xC0, 0xC9, 0, 0, sizeof reply, reply);
  if (ret != RET_SUCCESS) return ret;
  // A nonzero status byte fails the call, and no output is written.
  if (reply[0] != 0) return RET_FAIL;
  if (deviceType != nullptr) *deviceType = reply[1];
  if (serial != nullptr) *serial = reply[2];
  // Little-endian: reply[3] = 0x14 and reply[4] = 0x14 give 0x1414.
  if (firmwareVersion != nullptr) *firmwareVersion = static_cast<uint16_t>(reply[3] | reply[4] << 8);
  return RET_SUCCESS;
}

}  // namespace zvc

namespace zvc {

int CDevice::DeviceGetInformation(int* deviceType, int* serial, uint16_t* firmwareVersion) {
  LogPrint(3, "CDevice:: ++ DeviceGetInformation. [m_nCamDeviceIndex=%d]", m_nCamDeviceIndex);
  // A missing device answers success with kMissingDeviceType and zeros, without sending any
  // request.
  if (m_bMissingDevice) {
    if (deviceType != nullptr) *deviceType = kMissingDeviceType;
    if (serial != nullptr) *serial = 0;
    if (firmwareVersion != nullptr) *firmwareVersion = 0;
    LogPrint(3, "CDevice:: -- DeviceGetInformation Missing Device nRet = %d!", RET_SUCCESS);
    return RET_SUCCESS;
  }
  uint32_t serialNumber = 0;
  const int ret = VendorCmd_GetDeviceInformation(deviceType, &serialNumber, firmwareVersion);
  // The serial is one reply byte, so it is 0 to 255, and it is written only on success.
  if (ret == RET_SUCCESS && serial != nullptr) *serial = static_cast<int>(serialNumber);
  LogPrint(3, "CDevice:: -- DeviceGetInformation nRet = %d!", ret);
  return ret;
}

}  // namespace zvc
