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

struct WatermarkCounter {
  uint32_t nextId = 1;  // the id of the next frame; counts every frame sent
  uint32_t triggers = 0;
  std::chrono::steady_clock::time_point powerOn = std::chrono::steady_clock::now();
};

// Gives the frame its id and, in watermark mode, writes the header into the
// frame's first min(bytes, 24) bytes.
void StampFrame(SimCamera& camera, uint8_t* buffer, uint32_t bytes);

}  // namespace zvcsim
