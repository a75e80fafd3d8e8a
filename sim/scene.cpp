#include "scene.h"

#include "sensor_profile.h"
#include "sim_camera.h"

namespace zvcsim {

namespace {
constexpr uint16_t k16BitTransferBit = 0x0010;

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
  // A sensor with analog stages of its own sends them even on the pattern.
  const PixelPath* path = profile != nullptr ? profile->pixelPath : nullptr;
  if ((scene.kind == SceneKind::kPattern && path == nullptr) || profile == nullptr ||
      !ProgrammedWindow(camera, &width, &height)) {
    for (uint32_t i = 0; i < bytes; ++i) buffer[i] = static_cast<uint8_t>(i + k);
    return;
  }
  // A flipped or mirrored readout sends the pixels in the other order, each
  // with the filter colour of its place on the sensor.
  bool flip = false, mirror = false;
  ReadoutDirection(camera, &flip, &mirror);
  const bool wide = (camera.fpga.WorkingMode() & k16BitTransferBit) != 0;
  const uint32_t sampleBytes = wide ? 2 : 1;
  const uint32_t samples = bytes / sampleBytes;
  const int phase = SensorBayerPhase(camera, *profile);
  for (uint32_t i = 0; i < samples; ++i) {
    const uint32_t column = i % width, row = (i / width) % height;  // every frame of a multi-frame read alike
    uint32_t x = mirror ? width - 1 - column : column;
    const uint32_t y = flip ? height - 1 - row : row;
    if (path != nullptr) x = path->imageColumn(camera, x, width);
    const Rgb c = SceneColour(scene, x, y, width, height);
    int value;
    if (scene.kind == SceneKind::kPattern) {
      value = static_cast<int>((i - column + x + k) & 0xFF);  // the pattern in image order
    } else if (phase < 0) {
      value = (c.r * 299 + c.g * 587 + c.b * 114 + 500) / 1000;
    } else {
      // A sensor that keeps its phase moves the readout: the filter then
      // follows the delivered place, not the sensor's.
      const int channel =
          FilterColour(phase, profile->mirrorKeepsPhase ? column : x, profile->flipKeepsPhase ? row : y);
      value = channel == 0 ? c.r : channel == 1 ? c.g : c.b;
    }
    if (path != nullptr) value = path->output(camera, x, width, value);
    if (wide) {
      const uint32_t sample = static_cast<uint32_t>(value) << (profile->bitDepth - 8);
      buffer[2 * i] = static_cast<uint8_t>(sample & 0xFF);
      buffer[2 * i + 1] = static_cast<uint8_t>(sample >> 8);
    } else {
      buffer[i] = static_cast<uint8_t>(value);
    }
  }
}

}  // namespace zvcsim
