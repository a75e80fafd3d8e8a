// What the simulated sensor looks at, and how a frame of it is rendered
// through the sensor's colour filter.
#pragma once

#include <cstdint>

namespace zvcsim {

class SimCamera;

enum class SceneKind : int {
  kPattern = 0,   // byte i of the k-th frame is (i + k) & 0xFF
  kUniform = 1,   // one colour everywhere
  kBars = 2,      // eight vertical colour bars
  kGradient = 3,  // red grows to the right, green downwards, blue constant
  kLaserLine = 4, // a 3D camera's laser line (laser_scene.h)
};

struct Scene {
  SceneKind kind = SceneKind::kPattern;
  uint32_t rgb = 0;  // 0xRRGGBB for the uniform scene
};

// Writes `bytes` bytes of the k-th frame into `buffer`: the scene sampled by
// each pixel's filter colour (or its brightness on a monochrome sensor),
// rows top-down, 16-bit little-endian samples when the camera sends them.
void RenderFrame(const SimCamera& camera, uint8_t* buffer, uint32_t bytes, uint32_t k);

}  // namespace zvcsim
