#include "camera_state.h"

namespace zvcsim {

namespace {
// Port registers and their output-enable registers, ports A to E.
constexpr uint8_t kPortSfr[ControllerRegisters::kPorts] = {0x80, 0x90, 0xA0, 0xB0, 0xB1};
constexpr uint8_t kOutputEnableSfr[ControllerRegisters::kPorts] = {0xB2, 0xB3, 0xB4, 0xB5, 0xB6};
}  // namespace

int ControllerRegisters::PortOfSfr(uint8_t sfr) {
  for (int i = 0; i < kPorts; ++i) {
    if (kPortSfr[i] == sfr) return i;
  }
  return -1;
}

uint8_t ControllerRegisters::ReadSfr(uint8_t sfr, const std::array<uint8_t, kPorts>& lineLevels) const {
  const int port = PortOfSfr(sfr);
  if (port < 0) return m_sfr[sfr];
  const uint8_t outputs = m_sfr[kOutputEnableSfr[port]];
  return static_cast<uint8_t>((m_sfr[sfr] & outputs) | (lineLevels[static_cast<std::size_t>(port)] & ~outputs));
}

}  // namespace zvcsim
