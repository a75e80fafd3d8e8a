// The preset white-balance gains and colour matrices of each family of
// device types: three gain presets (R, G, B) and eight matrix presets (nine
// coefficients in row order, rows the output R, G, B, columns the input
// R, G, B). Families are keyed by their own lists of device types; the
// white-balance and the matrix families group the types differently.
#pragma once

namespace zvc {

constexpr int kWhiteBalancePresets = 3;
constexpr int kColourMatrixPresets = 8;

// Copies the preset of the camera's family: 1, or -1 (nothing written) for
// an index outside 0..2 (gains) or 0..7 (matrix).
int GetWhiteBalancePreset(int deviceType, int preset, float gains[3]);
int GetColorCorrectionPreset(int deviceType, int preset, float matrix[9]);

}  // namespace zvc
