#include "scene.h"

#include "frame_samples.h"
#include "laser_scene.h"
#include "sensor_profile.h"
#include "sim_camera.h"

namespace zvcsim {

namespace {
struct Rgb {
  int r, g, b;
};

Rgb SceneColour(const Scene& scene, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  switch (scene.kind) {
    case SceneKind::kUniform:
      return {static_cast<int>((scene.rgb >> 16) & 0xFF), static_cast<int>((scene.rgb >> 8) & 0xFF),
              static_cast<int>(scene.rgb & 0xFF)};
    case SceneKind::kBars: {
      // White, yellow, cyan, green, magenta, red, blue, black.
      static const Rgb kBars[8] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                   {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
      return kBars[(x * 8) / width];
    }
    case SceneKind::kGradient:
      return {static_cast<int>(x * 255 / (width > 1 ? width - 1 : 1)),
              static_cast<int>(y * 255 / (height > 1 ? height - 1 : 1)), 128};
    case SceneKind::kPattern:
    case SceneKind::kLaserLine:
      break;
  }
  return {0, 0, 0};
}

// The colour a filter site sees: 0 red, 1 green, 2 blue.
int FilterColour(int phase, uint32_t x, uint32_t y) {
  static const char* const kLayouts[4] = {"BGGR", "GRBG", "RGGB", "GBRG"};
  const char c = kLayouts[phase][2 * (y & 1) + (x & 1)];
  return c == 'R' ? 0 : c == 'G' ? 1 : 2;
}
}  // namespace

void RenderFrame(const SimCamera& camera, uint8_t* buffer, uint32_t bytes, uint32_t k) {
  const Scene& scene = camera.Config().scene;
  const SensorProfile* profile = SensorProfileFor(camera.Identity().deviceType);
  uint32_t width = 0, height = 0;
  if (scene.kind == SceneKind::kPattern || profile == nullptr || !ProgrammedWindow(camera, &width, &height)) {
    for (uint32_t i = 0; i < bytes; ++i) buffer[i] = static_cast<uint8_t>(i + k);
    return;
  }
  if (scene.kind == SceneKind::kLaserLine) {
    RenderLaserFrame(camera, buffer, bytes);
    return;
  }
  // Each pixel sees the filter colour of its place on the sensor; a sensor
  // that keeps its phase moves the readout, and the filter then follows the
  // delivered place.
  const int phase = SensorBayerPhase(camera, *profile);
  WriteSamples(camera, *profile, width, height, buffer, bytes, [&](const SamplePlace& p) {
    const Rgb c = SceneColour(scene, p.x, p.y, width, height);
    if (phase < 0) return (c.r * 299 + c.g * 587 + c.b * 114 + 500) / 1000;
    const int channel =
        FilterColour(phase, profile->mirrorKeepsPhase ? p.column : p.x, profile->flipKeepsPhase ? p.row : p.y);
    return channel == 0 ? c.r : channel == 1 ? c.g : c.b;
  });
}

}  // namespace zvcsim
