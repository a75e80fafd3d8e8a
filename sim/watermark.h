// The watermark header a camera writes over the first 24 bytes of each
// frame while watermark mode is on (bit 0 of FPGA register 34): "*MARK*",
// the frame id (low half at 6, high half at 16), the time stamp in
// microseconds since power-on (at 8, never 0), the trigger counter (at 18)
// and a further value (at 22, 0), all little-endian.
#pragma once

#include <chrono>
#include <cstdint>

namespace zvcsim {

class SimCamera;
struct HeldFrame;

// Ids count frames sent, or, under external trigger, trigger signals.
struct WatermarkCounter {
  uint32_t nextId = 1;  // the id of the next frame, or of the next signal
  uint32_t triggers = 0;
  std::chrono::steady_clock::time_point powerOn = std::chrono::steady_clock::now();

  // A signal on the trigger input: counted, and its id taken.
  uint32_t CountSignal() {
    ++triggers;
    return nextId++;
  }
};

// Gives the frame its id (the id of the signal that made it, else the next
// id) and, in watermark mode, writes the header into the frame's first
// min(bytes, 24) bytes.
void StampFrame(SimCamera& camera, const HeldFrame& frame, uint8_t* buffer, uint32_t bytes);

}  // namespace zvcsim
