#include "pipeline/scan3d/run_parameters_3d.h"

#include <algorithm>
#include <climits>

namespace zvc {

namespace {
int32_t Int32At(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
}  // namespace

RunParameters3D ReadRunParameters3D(const uint8_t* block) {
  RunParameters3D p;
  p.tagged = block[0] == 'Z';
  p.colStart = Int32At(block + 4);
  p.rowStart = Int32At(block + 8);
  p.width = Int32At(block + 12);
  p.height = Int32At(block + 16);
  for (int i = 0; i < 3; ++i) p.rangeMax[i] = Int32At(block + 20 + 4 * i);
  p.flip = block[32] != 0;
  return p;
}

bool WindowInRange3D(const RunParameters3D& p) {
  return p.colStart >= 0 && p.rowStart >= 0 && int64_t{p.colStart} + p.width <= INT32_MAX &&
         int64_t{p.rowStart} + p.height <= INT32_MAX;
}

bool InsideWindow3D(const RunParameters3D& p, const Region3D& r) {
  return r.width >= 1 && r.height >= 1 && r.x >= p.colStart && r.y >= p.rowStart &&
         int64_t{r.x} + r.width <= int64_t{p.colStart} + p.width &&
         int64_t{r.y} + r.height <= int64_t{p.rowStart} + p.height;
}

bool FitRegion3D(const RunParameters3D& p, Region3D* r) {
  if (r->x < 0 || r->x > p.width) r->x = 0;
  if (r->y < 0 || r->y > p.height) r->y = 0;
  if (r->width > p.width - r->x) r->width = p.width - r->x;
  if (r->height > p.height - r->y) r->height = p.height - r->y;
  return r->width >= 1 && r->height >= 1;
}

namespace {

// The window nearest `asked` that the sensor takes inside the block's
// window, found by moving in each edge where the sensor's answer overhangs
// the block's window, by that overhang and then by twice the last move.
// `window` is written only when one is found.
bool MoveEdgesInward(const RunParameters3D& p, const SensorWindowFit3D& fit, const Region3D& asked, Region3D* window) {
  // Enough for any step the sensors have: each move at least doubles.
  constexpr int kAttempts = 64;
  const int64_t left = p.colStart, top = p.rowStart;
  const int64_t right = left + p.width, bottom = top + p.height;
  const int64_t wanted[4] = {asked.x, asked.y, int64_t{asked.x} + asked.width, int64_t{asked.y} + asked.height};
  int64_t inset[4] = {};  // left, top, right, bottom
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const int64_t edges[4] = {wanted[0] + inset[0], wanted[1] + inset[1], wanted[2] - inset[2], wanted[3] - inset[3]};
    const int64_t width = edges[2] - edges[0], height = edges[3] - edges[1];
    if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX || edges[0] < INT32_MIN ||
        edges[1] < INT32_MIN || edges[2] > INT32_MAX || edges[3] > INT32_MAX) {
      return false;
    }
    Region3D got{static_cast<int>(edges[0]), static_cast<int>(edges[1]), static_cast<int>(width),
                 static_cast<int>(height)};
    if (!fit(&got)) return false;
    const int64_t overhang[4] = {left - got.x, top - got.y, int64_t{got.x} + got.width - right,
                                 int64_t{got.y} + got.height - bottom};
    bool inside = true;
    for (int edge = 0; edge < 4; ++edge) {
      if (overhang[edge] <= 0) continue;
      inset[edge] = std::max(inset[edge] * 2, inset[edge] + overhang[edge]);
      inside = false;
    }
    if (inside) {
      *window = got;
      return true;
    }
  }
  return false;
}

// One direction of a window moved inside [low, low + extent): shifted by
// its overhang, or cut to the extent when it is larger.
void ShiftInside(int64_t low, int64_t extent, int* start, int* size) {
  if (*size >= extent) {
    *start = static_cast<int>(low);
    *size = static_cast<int>(extent);
    return;
  }
  *start = static_cast<int>(std::clamp<int64_t>(*start, low, low + extent - *size));
}

}  // namespace

bool FitSensorWindowInside(const RunParameters3D& p, const SensorWindowFit3D& fit, Region3D* window) {
  if (MoveEdgesInward(p, fit, *window, window)) return true;
  // A region smaller than the sensor's smallest window grows past the
  // block's edge, and moving that edge inward only grows it again: the
  // sensor's window for the region, shifted inward by its overhang, is
  // fitted instead.
  Region3D grown = *window;
  if (!fit(&grown)) return false;
  ShiftInside(p.colStart, p.width, &grown.x, &grown.width);
  ShiftInside(p.rowStart, p.height, &grown.y, &grown.height);
  return MoveEdgesInward(p, fit, grown, window);
}

int LibraryRowOffset3D(const RunParameters3D& p, int programmedRowStart, int rowSize, bool rowsFromBottomOnFlip) {
  if (rowsFromBottomOnFlip && p.flip) return p.rowStart + p.height - programmedRowStart - rowSize;
  return programmedRowStart - p.rowStart;
}

}  // namespace zvc
