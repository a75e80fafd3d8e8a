#include "laser_scene.h"

#include <cmath>

#include "sensor_profile.h"
#include "sim_camera.h"

namespace zvcsim {

namespace {
constexpr uint16_t k16BitTransferBit = 0x0010;

int Brightness(const LaserSurface& s, double distance) {
  const double share = std::fabs(distance) < 1.0 ? 1.0 - std::fabs(distance) : 0.0;
  return static_cast<int>(std::lround(s.background + (s.brightness - s.background) * share));
}
}  // namespace

void RenderLaserFrame(const SimCamera& camera, uint8_t* buffer, uint32_t bytes) {
  const SensorProfile* profile = SensorProfileFor(camera.Identity().deviceType);
  uint32_t width = 0, height = 0, colStart = 0, rowStart = 0;
  if (profile == nullptr || !ProgrammedWindow(camera, &width, &height)) return;
  ProgrammedWindowStart(camera, &colStart, &rowStart);
  bool flip = false, mirror = false;
  ReadoutDirection(camera, &flip, &mirror);
  const LaserScene& scene = camera.Config().laser;
  const bool wide = (camera.fpga.WorkingMode() & k16BitTransferBit) != 0;
  const uint32_t samples = bytes / (wide ? 2 : 1);
  for (uint32_t i = 0; i < samples; ++i) {
    const uint32_t column = i % width, row = (i / width) % height;
    const uint32_t x = mirror ? width - 1 - column : column;
    const uint32_t y = flip ? height - 1 - row : row;
    const int windowColumn = static_cast<int>(colStart + x) - scene.windowColumn;
    const double windowRow = static_cast<double>(rowStart + y) - scene.windowRow;
    const int value = Brightness(scene.surface, windowRow - scene.surface.LineRow(windowColumn));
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
