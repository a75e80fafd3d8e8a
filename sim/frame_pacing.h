// The pace of the camera's frames: in a fixed-frame-rate mode it starts one
// frame per programmed period; in free run a sensor with a timing model
// delivers one frame per frame time its registers give. Reads get frames no
// faster than that.
#pragma once

#include <chrono>
#include <optional>

namespace zvcsim {

class SimCamera;

// How the camera counts its frame period (part of its configuration).
struct FramePeriodClock {
  double stepsPerSecond = 20000.0;  // 50 us steps
  bool extended = false;            // register 69 holds the high 16 bits
};

// When the camera paces its frames, claims the next frame slot and answers
// how long until that frame is ready (zero when it is ready now); nullopt
// when frames come at once or the camera waits for triggers.
std::optional<std::chrono::microseconds> ClaimPacedFrame(SimCamera& camera);

}  // namespace zvcsim
