#include "camera_state.h"

#include <algorithm>

namespace zvcsim {

namespace {
// Port registers and their output-enable registers, ports A to E.
constexpr uint8_t kPortSfr[ControllerRegisters::kPorts] = {0x80, 0x90, 0xA0, 0xB0, 0xB1};
constexpr uint8_t kOutputEnableSfr[ControllerRegisters::kPorts] = {0xB2, 0xB3, 0xB4, 0xB5, 0xB6};
constexpr uint32_t kOneSignal = 256;  // in the 8.8 unit of the signal period
}  // namespace

bool FrameSource::CountSignal(uint16_t period) {
  // A frame whenever the signals counted reach the next multiple of the
  // period: with 2.5, frames at the 3rd, 5th, 8th, 10th ... signal.
  const uint32_t signals = std::max<uint32_t>(period, kOneSignal);
  periodCount += kOneSignal;
  if (periodCount < signals) return false;
  periodCount -= signals;
  return true;
}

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
