// A run context: the camera's run parameters, the region in force and the
// conversion of line centres into X and Z.
#pragma once

#include <cstdint>
#include <vector>

#include "ZVC3DApi.h"
#include "laser_line.h"

namespace zvc3d {

struct Region {
  int x, y, width, height;
};

// The run parameters the computation uses, checked.
struct RunParameters {
  Region window;  // sensor position and size; the region is relative to it
  bool flip;
  float xScale, zScale, xOffset, zOffset;
};

// Reads a block as the camera stores it. False when it does not start with
// 'Z', its window has no columns or rows, or a scale or offset is not
// finite, or X or Z of some column or row of the window, or the range they
// span, is beyond a float.
bool ParseRunParameters(const uint8_t* block, RunParameters* out);

// X of a window column and Z of a (sub-pixel) window row.
float XOfColumn(const RunParameters& p, double windowColumn);
float ZOfRow(const RunParameters& p, double windowRow);

}  // namespace zvc3d

struct ZVC3DRunContext {
  explicit ZVC3DRunContext(const zvc3d::RunParameters& p) : params(p), region{0, 0, p.window.width, p.window.height} {}

  // False (region unchanged) when the region is empty or leaves the window.
  bool SetRegion(const zvc3d::Region& r);
  // One frame of the region into one profile; answers the points found.
  int Convert(const uint8_t* frame, int threshold, float* z, float* x);
  // X and Z the region covers.
  void MeasurementRange(float* xMin, float* xMax, float* zMin, float* zMax) const;

  const zvc3d::RunParameters params;
  zvc3d::Region region;
  zvc3d::LaserLineFinder finder;
  std::vector<float> centres;  // per column of the region
};
