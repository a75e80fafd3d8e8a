/*
 * Gives each delivered frame its id and, in watermark mode, its header. A frame made by a trigger
 * signal keeps that signal's id, and any other frame takes the next id from the camera's
 * WatermarkCounter. The id and trigger count advance even while watermark mode is off, so the
 * numbering stays continuous when the mode is switched on.
 */
#include "watermark.h"

#include <algorithm>
#include <cstring>

#include "sim_camera.h"

namespace zvcsim {

namespace {
constexpr int kWaterMarkRegister = 34;
constexpr uint32_t kHeaderBytes = 24;

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}
}  // namespace

void StampFrame(SimCamera& camera, const HeldFrame& frame, uint8_t* buffer, uint32_t bytes) {
  WatermarkCounter& w = camera.watermark;
  const uint32_t id = frame.signalId ? *frame.signalId : w.nextId++;
  if (!frame.signalId) ++w.triggers;  // each frame its own trigger
  if ((camera.fpga.Get(kWaterMarkRegister) & 1) == 0) return;
  const auto elapsed = std::chrono::steady_clock::now() - w.powerOn;
  // The +1 keeps the stamp non-zero even for a frame taken in the same microsecond as power-on.
  const uint64_t stamp =
      static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()) + 1;
  // The elements not listed are zero, which leaves bytes 22 and 23 at 0.
  uint8_t header[kHeaderBytes] = {'*', 'M', 'A', 'R', 'K', '*'};
  Put16(header + 6, id & 0xFFFF);
  Put32(header + 8, static_cast<uint32_t>(stamp));
  Put32(header + 12, static_cast<uint32_t>(stamp >> 32));
  Put16(header + 16, id >> 16);
  Put32(header + 18, w.triggers);
  // A buffer shorter than 24 bytes receives only the start of the header, so a 10-byte frame gets
  // "*MARK*" and the low half of the id.
  std::memcpy(buffer, header, std::min(bytes, kHeaderBytes));
}

}  // namespace zvcsim
