// The camera's fixed frame rate: in a fixed-frame-rate mode it starts one
// frame per programmed period, so reads get frames no faster than that.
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
// when the camera runs free or waits for triggers.
std::optional<std::chrono::microseconds> ClaimPacedFrame(SimCamera& camera);

}  // namespace zvcsim
