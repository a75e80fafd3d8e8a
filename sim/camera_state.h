// The camera's volatile state apart from the FPGA: sensor, USB controller,
// LUT RAM, analog front end and the frame source. All of it returns to its
// power-on value when the camera loses power.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <vector>

namespace zvcsim {

// Sensor registers by address; 8- and 16-bit address spaces share the map.
// Registers never written read 0.
struct SensorRegisters {
  std::map<uint16_t, uint16_t> values;
  uint16_t Get(uint16_t address) const {
    auto it = values.find(address);
    return it == values.end() ? 0 : it->second;
  }
};

// The USB controller: special-function registers, external data memory and
// its I/O ports. A port reads its output latch on pins enabled as outputs
// and the level on the line elsewhere; undriven lines are pulled high.
class ControllerRegisters {
 public:
  static constexpr int kPorts = 5;  // A, B, C, D, E

  ControllerRegisters() : m_xdata(0x10000, 0) {}

  uint8_t ReadSfr(uint8_t sfr, const std::array<uint8_t, kPorts>& lineLevels) const;
  void WriteSfr(uint8_t sfr, uint8_t value) { m_sfr[sfr] = value; }
  uint8_t Sfr(uint8_t sfr) const { return m_sfr[sfr]; }

  uint8_t ReadXdata(uint16_t address) const { return m_xdata[address]; }
  void WriteXdata(uint16_t address, uint8_t value) { m_xdata[address] = value; }

  // The port (0..4) whose pins an SFR address reads, or -1.
  static int PortOfSfr(uint8_t sfr);

  // While the controller's CPU is held in reset its firmware answers nothing.
  bool cpuHeld = false;

 private:
  std::array<uint8_t, 256> m_sfr{};
  std::vector<uint8_t> m_xdata;
};

// Lookup-table RAM of the FPGA: an 8-bit LUT of 4096 bytes and a gamma LUT
// of 4096 16-bit entries.
struct LutRam {
  static constexpr uint32_t kEntries = 4096;
  std::array<uint8_t, kEntries> lut{};
  std::array<uint16_t, kEntries> gamma{};
};

// Registers of the CCD analog front end.
struct FrontEndRegisters {
  std::map<uint16_t, uint32_t> values;
};

// A triggered frame the camera holds until a read takes it.
struct HeldFrame {
  // The id of the trigger signal that made it, where ids count trigger
  // signals (external trigger); none where the frame takes the next id as
  // it is sent.
  std::optional<uint32_t> signalId;
};

// Frames the camera has ready for the host, and the stream switch.
struct FrameSource {
  static constexpr int kBufferDepth = 4;  // triggered frames the camera can hold
  bool streaming = false;
  std::deque<HeldFrame> held;  // triggered frames waiting for a read
  uint32_t delivered = 0;      // frames sent since power-on (the k of the pattern)
  // External trigger: the signals counted toward the next frame, in the
  // unit of the signal period (1/256 signal).
  uint32_t periodCount = 0;

  // Counts one trigger signal of a camera that makes a frame every `period`
  // signals (8.8 fixed point; below one signal, 0 included, every signal
  // makes one): true when this signal completes a period.
  bool CountSignal(uint16_t period);
  // In a fixed-frame-rate mode: when the next frame can start.
  std::chrono::steady_clock::time_point nextPacedFrame{};
};

}  // namespace zvcsim
