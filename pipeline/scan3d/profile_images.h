// Grey images of 3D profiles: the Z range [zMin, zMax] maps to grey 0..255
// or to image rows; Z of -1000.0 marks a column without a point.
#pragma once

#include <cstdint>

namespace zvc {

constexpr float kNoPoint3D = -1000.0f;

// One profile drawn as a line into a width x height image (row 0 first, the
// lowest Z there): each point lights its row, and the rows between it and
// the point of the column before are lit too, so the line is continuous; a
// column without a point (or with a Z that is no number) breaks it. Any
// bounds give rows inside the image.
void CreateProfileImage(uint8_t* image, const float* z, int width, int height, float zMin, float zMax);

// A point cloud of `profiles` rows of `width` Z values as grey levels: Z at
// or below zMin (or no number) is 0, at or above zMax 255, in between in
// proportion.
void CreatePointCloudImage(uint8_t* image, const float* z, int width, int profiles, float zMin, float zMax);

}  // namespace zvc
