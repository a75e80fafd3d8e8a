/*
 * Reads the fixed fields of a 3D run-parameter block and applies region rules to them: a requested
 * region is fitted into the sensor window, and a programmed row start becomes the 3D library's row
 * offset.
 */
#include "pipeline/run_parameters_3d.h"

namespace zvc {

namespace {
int32_t Int32At(const uint8_t* p) {
  // Little-endian, built unsigned before the cast.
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

bool FitRegion3D(const RunParameters3D& p, Region3D* r) {
  if (r->x < 0 || r->x > p.width) r->x = 0;
  if (r->y < 0 || r->y > p.height) r->y = 0;
  if (r->width > p.width - r->x) r->width = p.width - r->x;
  if (r->height > p.height - r->y) r->height = p.height - r->y;
  return r->width >= 1 && r->height >= 1;
}

int LibraryRowOffset3D(const RunParameters3D& p, int programmedRowStart, int rowSize, bool rowsFromBottomOnFlip) {
  // Example: rowStart 100, height 480 and programmed rows 200..249 (rowSize 50) give 330 counted
  // from the bottom when flipped, else 100.
  if (rowsFromBottomOnFlip && p.flip) return p.rowStart + p.height - programmedRowStart - rowSize;
  return programmedRowStart - p.rowStart;
}

}  // namespace zvc
