// One simulated camera: its identity, USB descriptor and the vendor
// requests it answers.
#pragma once

#include <cstdint>

namespace zvcsim {

struct CameraIdentity {
  int deviceType;
  int serial;
  int firmwareVersion;
  int fpgaVersion;
};

// Outcome of a control request as the USB bus reports it.
enum class RequestResult { kDone, kStall };

class SimCamera {
 public:
  explicit SimCamera(const CameraIdentity& identity) : m_identity(identity) {}

  const CameraIdentity& Identity() const { return m_identity; }
  void SetUsbIds(uint16_t vendorId, uint16_t productId) {
    m_vendorId = vendorId;
    m_productId = productId;
  }
  uint32_t DriverVersion() const { return m_driverVersion; }
  void SetDriverVersion(uint32_t version) { m_driverVersion = version; }

  // The standard 18-byte USB device descriptor.
  void Descriptor(uint8_t out[18]) const;

  // Executes one vendor request. IN requests fill `data` (length bytes).
  RequestResult ControlRequest(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                               uint16_t length);

 private:
  CameraIdentity m_identity;
  uint16_t m_vendorId = 0x1CE6;
  uint16_t m_productId = 0x0001;
  uint32_t m_driverVersion = 0x08000000;
};

}  // namespace zvcsim
