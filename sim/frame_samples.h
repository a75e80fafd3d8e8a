// Writing a frame's samples from a value per pixel, the same for every
// scene: the sensor's readout direction, 8- or 16-bit samples.
#pragma once

#include <cstdint>

#include "profiles/sensor_profile.h"
#include "sim_camera.h"

namespace zvcsim {

// Where a sample lies: x and y on the sensor (a flipped or mirrored readout
// sends the pixels in the other order), column and row as delivered.
struct SamplePlace {
  uint32_t x, y, column, row;
};

// Writes `bytes` bytes of a frame of the programmed width x height: the
// sample of each pixel is value(place), every frame of a multi-frame read
// alike; 16-bit little-endian samples scaled to the sensor's bit depth when
// the camera sends them.
template <class Value>
void WriteSamples(const SimCamera& camera, const SensorProfile& profile, uint32_t width, uint32_t height,
                  uint8_t* buffer, uint32_t bytes, Value&& value) {
  constexpr uint16_t k16BitTransferBit = 0x0010;
  bool flip = false, mirror = false;
  ReadoutDirection(camera, &flip, &mirror);
  const bool wide = (camera.fpga.WorkingMode() & k16BitTransferBit) != 0;
  const uint32_t samples = bytes / (wide ? 2 : 1);
  for (uint32_t i = 0; i < samples; ++i) {
    const uint32_t column = i % width, row = (i / width) % height;
    const uint32_t x = mirror ? width - 1 - column : column;
    const uint32_t y = flip ? height - 1 - row : row;
    const int sample = value(SamplePlace{x, y, column, row});
    if (wide) {
      const uint32_t scaled = static_cast<uint32_t>(sample) << (profile.bitDepth - 8);
      buffer[2 * i] = static_cast<uint8_t>(scaled & 0xFF);
      buffer[2 * i + 1] = static_cast<uint8_t>(scaled >> 8);
    } else {
      buffer[i] = static_cast<uint8_t>(sample);
    }
  }
}

}  // namespace zvcsim
