#include "pipeline/scan3d/profile_images.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zvc {

namespace {

// Z mapped onto 0..top: the ends clamp, so equal bounds never divide. In
// double, where no difference or product of floats overflows, and held to
// 0..top whatever the bounds; a Z that is no number maps to 0.
int MapZ(float z, float zMin, float zMax, int top) {
  if (!(z > zMin)) return 0;
  if (z >= zMax) return top;
  const double row = (static_cast<double>(z) - zMin) * top / (static_cast<double>(zMax) - zMin) + 0.5;
  if (!(row > 0.0)) return 0;
  return row >= top ? top : static_cast<int>(row);
}

bool IsPoint(float z) { return z != kNoPoint3D && !std::isnan(z); }

}  // namespace

void CreateProfileImage(uint8_t* image, const float* z, int width, int height, float zMin, float zMax) {
  std::memset(image, 0, static_cast<size_t>(width) * static_cast<size_t>(height));
  int previous = -1;  // row of the column before, -1 when it had no point
  for (int column = 0; column < width; ++column) {
    if (!IsPoint(z[column])) {
      previous = -1;
      continue;
    }
    const int row = MapZ(z[column], zMin, zMax, height - 1);
    image[static_cast<size_t>(row) * width + column] = 255;
    if (previous >= 0) {
      for (int r = std::min(previous, row); r < std::max(previous, row); ++r)
        image[static_cast<size_t>(r) * width + column] = 255;
    }
    previous = row;
  }
}

void CreatePointCloudImage(uint8_t* image, const float* z, int width, int profiles, float zMin, float zMax) {
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(profiles);
  for (size_t i = 0; i < count; ++i) image[i] = static_cast<uint8_t>(MapZ(z[i], zMin, zMax, 255));
}

}  // namespace zvc
