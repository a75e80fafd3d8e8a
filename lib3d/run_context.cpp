#include "run_context.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

static_assert(sizeof(ZVC3DParamBlock) == 64, "the stored block keeps its size");
static_assert(offsetof(ZVC3DParamBlock, rangeMax) == 20 && offsetof(ZVC3DParamBlock, flip) == 32 &&
                  offsetof(ZVC3DParamBlock, xScale) == 36,
              "the camera library reads these offsets");

namespace zvc3d {

constexpr char kWatermarkMagic[] = "*MARK*";

namespace {

float ScaleOrOne(float scale) { return scale == 0.0f ? 1.0f : scale; }

// Both ends of a range and its width are floats. The values between the
// ends follow one line, so they lie inside.
bool FiniteRange(float a, float b) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(b - a); }

}  // namespace

bool ParseRunParameters(const uint8_t* block, RunParameters* out) {
  ZVC3DParamBlock b;
  std::memcpy(&b, block, sizeof b);  // stored little-endian, as this machine keeps it
  if (b.magic != 'Z' || b.width < 1 || b.height < 1) return false;
  for (float value : {b.xScale, b.zScale, b.xOffset, b.zOffset}) {
    if (!std::isfinite(value)) return false;
  }
  const RunParameters p{{b.colStart, b.rowStart, b.width, b.height},
                        b.flip != 0,
                        ScaleOrOne(b.xScale),
                        ScaleOrOne(b.zScale),
                        b.xOffset,
                        b.zOffset};
  // Every region is inside the window: what the window measures bounds
  // every profile and measurement range.
  const bool xFinite = FiniteRange(XOfColumn(p, 0), XOfColumn(p, b.width - 1));
  if (!xFinite || !FiniteRange(ZOfRow(p, 0), ZOfRow(p, b.height - 1))) return false;
  *out = p;
  return true;
}

float ZOfRow(const RunParameters& p, double windowRow) {
  // Unflipped, a higher surface puts the line higher in the image (smaller
  // rows); a flipped camera delivers the image upside down.
  const double rowsUp = p.flip ? windowRow : (p.window.height - 1) - windowRow;
  return static_cast<float>(p.zScale * rowsUp + p.zOffset);
}

float XOfColumn(const RunParameters& p, double windowColumn) {
  return static_cast<float>(p.xScale * windowColumn + p.xOffset);
}

}  // namespace zvc3d

using zvc3d::Region;

bool ZVC3DRunContext::SetRegion(const Region& r) {
  const Region& w = params.window;
  if (r.width < 1 || r.height < 1 || r.x < 0 || r.y < 0 || r.x > w.width - r.width || r.y > w.height - r.height)
    return false;
  region = r;
  return true;
}

int ZVC3DRunContext::Convert(const uint8_t* frame, int threshold, float* z, float* x) {
  centres.resize(static_cast<size_t>(region.width));
  // The frame has the region's bytes: only one that can hold the header is
  // looked at for its magic.
  const bool header = static_cast<int64_t>(region.width) * region.height >= ZVC3D_WATERMARK_BYTES &&
                      std::memcmp(frame, zvc3d::kWatermarkMagic, sizeof zvc3d::kWatermarkMagic - 1) == 0;
  const zvc3d::LaserFrame view{frame, region.width, region.height, header ? ZVC3D_WATERMARK_BYTES : 0};
  const int found = finder.FindCentres(view, threshold, centres.data());
  for (int column = 0; column < region.width; ++column) {
    const float centre = centres[static_cast<size_t>(column)];
    if (centre < 0.0f) {
      z[column] = ZVC3D_INVALID_VALUE;
      x[column] = ZVC3D_INVALID_VALUE;
    } else {
      z[column] = zvc3d::ZOfRow(params, region.y + static_cast<double>(centre));
      x[column] = zvc3d::XOfColumn(params, region.x + column);
    }
  }
  return found;
}

void ZVC3DRunContext::MeasurementRange(float* xMin, float* xMax, float* zMin, float* zMax) const {
  const float x0 = zvc3d::XOfColumn(params, region.x);
  const float x1 = zvc3d::XOfColumn(params, region.x + region.width - 1);
  const float z0 = zvc3d::ZOfRow(params, region.y), z1 = zvc3d::ZOfRow(params, region.y + region.height - 1);
  if (xMin != nullptr) *xMin = std::min(x0, x1);
  if (xMax != nullptr) *xMax = std::max(x0, x1);
  if (zMin != nullptr) *zMin = std::min(z0, z1);
  if (zMax != nullptr) *zMax = std::max(z0, z1);
}
