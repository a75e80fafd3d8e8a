#include "sim_camera.h"

#include <cstring>

namespace zvcsim {

namespace {
constexpr uint8_t kVendorIn = 0xC0;
constexpr uint8_t kRequestDeviceInfo = 0xC9;
}  // namespace

void SimCamera::Descriptor(uint8_t out[18]) const {
  const uint8_t descriptor[18] = {18,   1,    0x00, 0x02, 0xFF, 0xFF, 0xFF, 64,
                                  static_cast<uint8_t>(m_vendorId & 0xFF), static_cast<uint8_t>(m_vendorId >> 8),
                                  static_cast<uint8_t>(m_productId & 0xFF), static_cast<uint8_t>(m_productId >> 8),
                                  0x00, 0x01, 1,    2,    0,    1};
  std::memcpy(out, descriptor, sizeof descriptor);
}

RequestResult SimCamera::ControlRequest(uint8_t requestType, uint8_t request, uint16_t, uint16_t, uint8_t* data,
                                        uint16_t length) {
  if (requestType == kVendorIn && request == kRequestDeviceInfo && length >= 5) {
    // Acknowledge, device type, serial, firmware minor, firmware major.
    data[0] = 0;
    data[1] = static_cast<uint8_t>(m_identity.deviceType);
    data[2] = static_cast<uint8_t>(m_identity.serial);
    data[3] = static_cast<uint8_t>(m_identity.firmwareVersion & 0xFF);
    data[4] = static_cast<uint8_t>((m_identity.firmwareVersion >> 8) & 0xFF);
    return RequestResult::kDone;
  }
  // A request the camera does not know is stalled, as USB devices do.
  return RequestResult::kStall;
}

}  // namespace zvcsim
