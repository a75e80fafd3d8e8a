// What the simulated sensor looks at, and how a frame of it is rendered
// through the sensor's colour filter.
#pragma once

#include <cstdint>
#include <vector>

namespace zvcsim {

class SimCamera;

enum class SceneKind : int {
  kPattern = 0,    // byte i of the k-th frame is (i + k) & 0xFF
  kUniform = 1,    // one colour everywhere
  kBars = 2,       // eight vertical colour bars
  kGradient = 3,   // red grows to the right, green downwards, blue constant
  kLaserLine = 4,  // a 3D camera's laser line (laser_scene.h)
  kLit = 5,        // one colour whose brightness follows exposure and gains
};

struct Scene {
  SceneKind kind = SceneKind::kPattern;
  uint32_t rgb = 0;             // 0xRRGGBB for the uniform and lit scenes
  uint32_t referenceLines = 1;  // the lit scene shows rgb at this exposure
};

// What turns a scene's colour into what the sensor sees: the lit scene's
// exposure and gains, then the FPGA's white balance and colour matrix.
struct ColourResponse {
  float exposure[3] = {1.0f, 1.0f, 1.0f};  // red, green, blue; applied to the lit scene only
  bool whiteBalance = false;
  float gains[3] = {1.0f, 1.0f, 1.0f};
  bool matrix = false;
  float m[9] = {};
  bool operator==(const ColourResponse& o) const;
};

// What a frame of the scene looks like for one readout: rendered once and
// copied into every frame read until the scene, the window, the readout
// direction or the sample width change. The counting pattern is a ramp
// that every frame copies from at its own offset.
struct RenderedScene {
  struct Key {
    SceneKind kind = SceneKind::kPattern;
    uint32_t rgb = 0;
    const void* profile = nullptr;
    int phase = -1;  // the sensor's Bayer phase, -1 monochrome
    uint32_t width = 0, height = 0;
    bool flip = false, mirror = false, wide = false;
    ColourResponse response;
    bool operator==(const Key& o) const {
      return kind == o.kind && rgb == o.rgb && profile == o.profile && phase == o.phase && width == o.width &&
             height == o.height && flip == o.flip && mirror == o.mirror && wide == o.wide && response == o.response;
    }
  };
  Key key;
  bool valid = false;
  std::vector<uint8_t> frame;  // one frame of width x height samples
  std::vector<uint8_t> ramp;   // byte j = j & 0xFF
};

// Writes `bytes` bytes of the k-th frame into `buffer`: the scene sampled by
// each pixel's filter colour (or its brightness on a monochrome sensor),
// rows top-down, 16-bit little-endian samples when the camera sends them.
void RenderFrame(const SimCamera& camera, uint8_t* buffer, uint32_t bytes, uint32_t k);

}  // namespace zvcsim
