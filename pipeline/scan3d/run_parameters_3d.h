// What the camera library itself reads of a 3D camera's run parameters (the
// block is the 3D computation library's; the rest of it is passed whole),
// and the 3D region rules built on them.
#pragma once

#include <cstdint>
#include <functional>

namespace zvc {

constexpr int kRunParameters3DMaxLength = 512;
// Bytes read from the block: up to the flip flag at 32.
constexpr int kRunParameters3DReadBytes = 33;

struct RunParameters3D {
  bool tagged = false;                                        // byte 0 is 'Z'
  int32_t colStart = 0, rowStart = 0, width = 0, height = 0;  // the sensor window, the largest region
  int32_t rangeMax[3] = {};                                   // the measurement-range maxima
  bool flip = false;
};

// Reads the fields from a block of at least kRunParameters3DReadBytes bytes.
RunParameters3D ReadRunParameters3D(const uint8_t* block);

// Whether the window read can be one of a sensor: starts not negative, and
// each end (start + size) an int, so that no region inside it overflows.
// The 3D library checks that the sizes are positive.
bool WindowInRange3D(const RunParameters3D& p);

struct Region3D {
  int x, y, width, height;
};

// Whether a programmed region (sensor coordinates) lies inside the
// window, at least one column and row.
bool InsideWindow3D(const RunParameters3D& p, const Region3D& programmed);

// A region asked for, inside the window: an origin below 0 or beyond the
// window becomes 0, the size is cut to what is left of the window. False
// when no column or row is left.
bool FitRegion3D(const RunParameters3D& p, Region3D* region);

// What the sensor makes of a window asked for, in sensor coordinates (it
// may move and resize it to its steps); false when it refuses the window.
using SensorWindowFit3D = std::function<bool(Region3D* window)>;

// The window nearest to the one asked for (`window`, in sensor coordinates
// inside the block's window: the whole window at the set-up, a region
// later) that the sensor takes as it is and that stays inside the block's
// window (the 3D library converts only inside it): the window asked for is
// moved in from each edge where the sensor's answer overhangs the block's
// window, by that overhang and then by twice the last move. A region the
// sensor grows to its smallest window is shifted inward instead, so the
// window still covers it. False, with `window` unchanged, when the sensor
// refuses a window or none is found.
bool FitSensorWindowInside(const RunParameters3D& p, const SensorWindowFit3D& fit, Region3D* window);

// The row offset the 3D library gets for a programmed region inside the
// window: from the window's top, or from its bottom when the camera's rows
// count from the bottom while flipped and the block's flip flag is set.
int LibraryRowOffset3D(const RunParameters3D& p, int programmedRowStart, int rowSize, bool rowsFromBottomOnFlip);

}  // namespace zvc
