// Access to a plugged camera from the simulator's C interface.
#pragma once

#include <mutex>

#include "driver_state.h"

namespace zvcsim {

inline bool ValidPath(int path) { return path >= 0 && path < kSlots; }

// Runs f(driver, camera) under the driver lock on the camera plugged at
// `path`; -1 without one.
template <typename F>
int OnCamera(int path, F&& f) {
  if (!ValidPath(path)) return -1;
  Driver& d = TheDriver();
  std::lock_guard<std::mutex> lock(d.lock);
  SimCamera* camera = d.slots[path].camera.get();
  if (camera == nullptr) return -1;
  return f(d, *camera);
}

}  // namespace zvcsim
