// The scene of a 3D laser-profile camera: a laser line across a surface,
// seen at the rows a scripted surface gives for each column.
#pragma once

#include <climits>
#include <cstdint>

namespace zvcsim {

class SimCamera;

// Where the line lies, in rows of the 3D window, for window column x:
// row + slope x x, moved by stepRows from stepColumn on.
struct LaserSurface {
  float row = 0.0f;
  float slope = 0.0f;
  int stepColumn = INT_MAX;
  float stepRows = 0.0f;
  int brightness = 200;  // the line's peak
  int background = 0;    // every other pixel

  double LineRow(int windowColumn) const {
    return row + static_cast<double>(slope) * windowColumn + (windowColumn >= stepColumn ? stepRows : 0.0f);
  }
};

// The laser scene of a camera: the sensor position of the 3D window the
// surface is given in, and the surface.
struct LaserScene {
  int windowColumn = 0;
  int windowRow = 0;
  LaserSurface surface;
};

// Writes `bytes` bytes of a frame of the laser scene: each pixel's
// brightness falls linearly from the peak at the line's centre to the
// background one row away, so a line between two rows lights both.
void RenderLaserFrame(const SimCamera& camera, uint8_t* buffer, uint32_t bytes);

}  // namespace zvcsim
