#include "scene.h"

#include <algorithm>
#include <cstring>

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

// One frame of the scene for a readout, into key.width x key.height samples.
void RenderScene(const Scene& scene, const SensorProfile& profile, const RenderedScene::Key& key,
                 std::vector<uint8_t>* frame) {
  const uint32_t sampleBytes = key.wide ? 2 : 1;
  frame->resize(static_cast<size_t>(key.width) * key.height * sampleBytes);
  uint8_t* out = frame->data();
  for (uint32_t row = 0; row < key.height; ++row) {
    for (uint32_t column = 0; column < key.width; ++column) {
      // A flipped or mirrored readout sends the pixels in the other order,
      // each with the filter colour of its place on the sensor.
      const uint32_t x = key.mirror ? key.width - 1 - column : column;
      const uint32_t y = key.flip ? key.height - 1 - row : row;
      const Rgb c = SceneColour(scene, x, y, key.width, key.height);
      int value;
      if (key.phase < 0) {
        value = (c.r * 299 + c.g * 587 + c.b * 114 + 500) / 1000;
      } else {
        // A sensor that keeps its phase moves the readout: the filter then
        // follows the delivered place, not the sensor's.
        const int channel =
            FilterColour(key.phase, profile.mirrorKeepsPhase ? column : x, profile.flipKeepsPhase ? row : y);
        value = channel == 0 ? c.r : channel == 1 ? c.g : c.b;
      }
      if (key.wide) {
        const uint32_t sample = static_cast<uint32_t>(value) << (profile.bitDepth - 8);
        *out++ = static_cast<uint8_t>(sample & 0xFF);
        *out++ = static_cast<uint8_t>(sample >> 8);
      } else {
        *out++ = static_cast<uint8_t>(value);
      }
    }
  }
}

// Byte i of the k-th counting frame is (i + k) & 0xFF: a copy from a ramp.
void CopyPattern(RenderedScene& cache, uint8_t* buffer, uint32_t bytes, uint32_t k) {
  const size_t needed = static_cast<size_t>(bytes) + 256;
  if (cache.ramp.size() < needed) {
    cache.ramp.resize(needed);
    for (size_t j = 0; j < needed; ++j) cache.ramp[j] = static_cast<uint8_t>(j);
  }
  std::memcpy(buffer, cache.ramp.data() + (k & 0xFF), bytes);
}

}  // namespace

void RenderFrame(const SimCamera& camera, uint8_t* buffer, uint32_t bytes, uint32_t k) {
  const Scene& scene = camera.Config().scene;
  const SensorProfile* profile = SensorProfileFor(camera.Identity().deviceType);
  RenderedScene& cache = camera.rendered;
  RenderedScene::Key key;
  if (scene.kind == SceneKind::kPattern || profile == nullptr || !ProgrammedWindow(camera, &key.width, &key.height) ||
      key.width == 0 || key.height == 0) {
    CopyPattern(cache, buffer, bytes, k);
    return;
  }
  key.kind = scene.kind;
  key.rgb = scene.rgb;
  key.profile = profile;
  key.phase = SensorBayerPhase(camera, *profile);
  ReadoutDirection(camera, &key.flip, &key.mirror);
  key.wide = (camera.fpga.WorkingMode() & k16BitTransferBit) != 0;
  if (!cache.valid || !(cache.key == key)) {
    RenderScene(scene, *profile, key, &cache.frame);
    cache.key = key;
    cache.valid = true;
  }
  // Every frame of a multi-frame read alike; a read of an odd byte count
  // in 16-bit transfer gets whole samples only.
  const size_t sampleBytes = key.wide ? 2 : 1;
  const size_t total = bytes / sampleBytes * sampleBytes;
  for (size_t done = 0; done < total;) {
    const size_t n = std::min(total - done, cache.frame.size());
    std::memcpy(buffer + done, cache.frame.data(), n);
    done += n;
  }
}

}  // namespace zvcsim
