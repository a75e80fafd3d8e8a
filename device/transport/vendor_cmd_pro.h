// A control request on a raw driver handle: no gate, no ownership test, a
// fixed 200 ms wait. Used while searching for a lost camera.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/driver_file.h"

namespace zvc {

int VendorCmdPro(platform::DriverHandle handle, uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                 uint16_t length, uint8_t* data);

// Sends one control request record through the driver and, once the driver
// took it, calls `accepted` (when given) and waits for its completion event
// up to waitMs. True when the driver accepted it.
bool SendControlRequest(platform::DriverHandle handle, uint8_t requestType, uint8_t request, uint16_t value,
                        uint16_t index, uint16_t length, uint8_t* data, uint32_t waitMs,
                        const std::function<void()>& accepted = nullptr);

// The identity a camera reports on a handle (device-information request
// 0xC9); 1, or -8.
struct CameraIdentity {
  int type = 0;
  uint32_t serial = 0;
  uint16_t firmware = 0;
};
int VendorCmd_GetDeviceInformationPro(platform::DriverHandle handle, CameraIdentity* identity);

}  // namespace zvc
