#include "scene.h"

#include <algorithm>
#include <cstring>

#include "laser_scene.h"
#include "profiles/sensor_profile.h"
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
    case SceneKind::kLit:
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
    case SceneKind::kLaserLine: break;
  }
  return {0, 0, 0};
}

constexpr uint16_t kColorModeRegister = 9, kWhiteBalanceGainRegister = 16, kMatrixRegister = 19;
constexpr uint16_t kWhiteBalanceOn = 0x0001, kMatrixOn = 0x0100;

int ClipToByte(float v) { return !(v > 0.0f) ? 0 : v > 255.0f ? 255 : static_cast<int>(v); }

// A channel times a gain, rounded: the product in single precision.
int Scaled(int value, float gain) {
  const double v = static_cast<double>(static_cast<float>(value) * gain) + 0.5;
  return v > 255.0 ? 255 : v < 0.0 ? 0 : static_cast<int>(v);
}

ColourResponse ResponseOf(const SimCamera& camera, const Scene& scene, const SensorProfile& profile) {
  ColourResponse r;
  if (scene.kind == SceneKind::kLit && profile.response != nullptr) {
    const float exposure =
        static_cast<float>(profile.response->exposureLines(camera, profile)) / static_cast<float>(scene.referenceLines);
    for (int c = 0; c < 3; ++c) r.exposure[c] = exposure * profile.response->gain(camera, c);
  }
  const uint16_t mode = camera.fpga.Get(kColorModeRegister);
  if (mode & kWhiteBalanceOn) {
    r.whiteBalance = true;
    for (int c = 0; c < 3; ++c) {
      const uint16_t v = camera.fpga.Get(kWhiteBalanceGainRegister + c);
      r.gains[c] = v == 0 ? 1.0f : static_cast<float>(v) / 4096.0f;
    }
  }
  if (mode & kMatrixOn) {
    r.matrix = true;
    for (int i = 0; i < 9; ++i)
      r.m[i] = static_cast<float>(static_cast<int16_t>(camera.fpga.Get(kMatrixRegister + i))) / 4096.0f;
  }
  return r;
}

Rgb Respond(Rgb c, const ColourResponse& r) {
  int v[3] = {c.r, c.g, c.b};
  for (int i = 0; i < 3; ++i) {
    if (r.exposure[i] != 1.0f) v[i] = Scaled(v[i], r.exposure[i]);
    if (r.whiteBalance) v[i] = Scaled(v[i], r.gains[i]);
  }
  if (r.matrix) {
    const float R = static_cast<float>(v[0]), G = static_cast<float>(v[1]), B = static_cast<float>(v[2]);
    const int out[3] = {ClipToByte(r.m[0] * R + r.m[1] * G + r.m[2] * B),
                        ClipToByte(r.m[3] * R + r.m[4] * G + r.m[5] * B),
                        ClipToByte(r.m[6] * R + r.m[7] * G + r.m[8] * B)};
    for (int i = 0; i < 3; ++i) v[i] = out[i];
  }
  return {v[0], v[1], v[2]};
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
      const Rgb c = Respond(SceneColour(scene, x, y, key.width, key.height), key.response);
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

// A read of a sensor with a pixel path: the scene (or, on the counting
// pattern, the pattern in image order) through the sensor's own pixel order
// and analog stages.
void RenderThroughPixelPath(const SimCamera& camera, const SensorProfile& profile, uint8_t* buffer, uint32_t bytes,
                            uint32_t k) {
  const Scene& scene = camera.Config().scene;
  const PixelPath& path = *profile.pixelPath;
  uint32_t width = 0, height = 0;
  if (!ProgrammedWindow(camera, &width, &height) || width == 0 || height == 0) {
    for (uint32_t i = 0; i < bytes; ++i) buffer[i] = static_cast<uint8_t>(i + k);
    return;
  }
  bool flip = false, mirror = false;
  ReadoutDirection(camera, &flip, &mirror);
  const bool wide = (camera.fpga.WorkingMode() & k16BitTransferBit) != 0;
  const uint32_t samples = bytes / (wide ? 2 : 1);
  const int phase = SensorBayerPhase(camera, profile);
  for (uint32_t i = 0; i < samples; ++i) {
    const uint32_t column = i % width, row = (i / width) % height;  // every frame of a multi-frame read alike
    const uint32_t x = path.imageColumn(camera, mirror ? width - 1 - column : column, width);
    const uint32_t y = flip ? height - 1 - row : row;
    const Rgb c = SceneColour(scene, x, y, width, height);
    int value;
    if (scene.kind == SceneKind::kPattern) {
      value = static_cast<int>((i - column + x + k) & 0xFF);  // the pattern in image order
    } else if (phase < 0) {
      value = (c.r * 299 + c.g * 587 + c.b * 114 + 500) / 1000;
    } else {
      const int channel = FilterColour(phase, profile.mirrorKeepsPhase ? column : x, profile.flipKeepsPhase ? row : y);
      value = channel == 0 ? c.r : channel == 1 ? c.g : c.b;
    }
    value = path.output(camera, x, width, value);
    if (wide) {
      const uint32_t sample = static_cast<uint32_t>(value) << (profile.bitDepth - 8);
      buffer[2 * i] = static_cast<uint8_t>(sample & 0xFF);
      buffer[2 * i + 1] = static_cast<uint8_t>(sample >> 8);
    } else {
      buffer[i] = static_cast<uint8_t>(value);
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
  // A sensor with analog stages of its own renders every read: its output
  // follows its registers.
  if (profile != nullptr && profile->pixelPath != nullptr) {
    RenderThroughPixelPath(camera, *profile, buffer, bytes, k);
    return;
  }
  RenderedScene& cache = camera.rendered;
  RenderedScene::Key key;
  if (scene.kind == SceneKind::kPattern || profile == nullptr || !ProgrammedWindow(camera, &key.width, &key.height) ||
      key.width == 0 || key.height == 0) {
    CopyPattern(cache, buffer, bytes, k);
    return;
  }
  if (scene.kind == SceneKind::kLaserLine) {
    RenderLaserFrame(camera, buffer, bytes);  // the line moves from frame to frame
    return;
  }
  key.kind = scene.kind;
  key.rgb = scene.rgb;
  key.profile = profile;
  key.phase = SensorBayerPhase(camera, *profile);
  ReadoutDirection(camera, &key.flip, &key.mirror);
  key.wide = (camera.fpga.WorkingMode() & k16BitTransferBit) != 0;
  key.response = ResponseOf(camera, scene, *profile);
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

bool ColourResponse::operator==(const ColourResponse& o) const {
  return std::equal(exposure, exposure + 3, o.exposure) && whiteBalance == o.whiteBalance &&
         std::equal(gains, gains + 3, o.gains) && matrix == o.matrix && std::equal(m, m + 9, o.m);
}

}  // namespace zvcsim
