/*
 * Each pixel is rendered from its sensor position, taken relative to the scene's 3D window. Its
 * brightness depends on its row distance from the surface's line in that window column.
 */
#include "laser_scene.h"

#include <cmath>

#include "frame_samples.h"

namespace zvcsim {

namespace {
int Brightness(const LaserSurface& s, double distance) {
  // At a distance of 0.3 rows the share is 0.7, so with peak 200 and background 0 the pixel reads
  // 140; a whole row away it reads the background.
  const double share = std::fabs(distance) < 1.0 ? 1.0 - std::fabs(distance) : 0.0;
  return static_cast<int>(std::lround(s.background + (s.brightness - s.background) * share));
}
}  // namespace

void RenderLaserFrame(const SimCamera& camera, uint8_t* buffer, uint32_t bytes) {
  const SensorProfile* profile = SensorProfileFor(camera.Identity().deviceType);
  uint32_t width = 0, height = 0, colStart = 0, rowStart = 0;
  if (profile == nullptr || !ProgrammedWindow(camera, &width, &height)) return;
  ProgrammedWindowStart(camera, &colStart, &rowStart);
  const LaserScene& scene = camera.Config().laser;
  WriteSamples(camera, *profile, width, height, buffer, bytes, [&](const SamplePlace& p) {
    // The sensor position is the programmed window start plus the pixel's place, minus the scene
    // window's origin.
    const int windowColumn = static_cast<int>(colStart + p.x) - scene.windowColumn;
    const double windowRow = static_cast<double>(rowStart + p.y) - scene.windowRow;
    return Brightness(scene.surface, windowRow - scene.surface.LineRow(windowColumn));
  });
}

}  // namespace zvcsim
