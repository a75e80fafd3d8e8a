// Preset tables of white-balance gains and colour matrices by device type.
#include "pipeline/auto/colour_presets.h"

#include <algorithm>
#include <initializer_list>

#include "ZVCApi.h"

namespace zvc {

namespace {
using Gains = float[3];
using Matrix = float[9];

// The named matrices.
constexpr Matrix kZero = {};
// Each matrix is nine floats, copied out in this order by GetColorCorrectionPreset; several are
// shared by more than one family below (kM17, kM22, kM23 and kM26 each appear twice or more).
constexpr Matrix kM1 = {1.671f, -0.529f, -0.142f, -0.295f, 1.979f, -0.683f, -0.345f, -0.527f, 1.872f};
constexpr Matrix kM2 = {1.477f, -0.366f, -0.111f, -0.162f, 1.961f, -0.799f, -0.357f, -0.553f, 1.91f};
constexpr Matrix kM3 = {1.632f, -0.49f, -0.142f, -0.349f, 2.04f, -0.692f, -0.241f, -0.542f, 1.784f};
constexpr Matrix kM4 = {1.35f, -0.32f, -0.02f, -0.48f, 1.79f, -0.19f, -0.016f, -0.85f, 1.92f};
constexpr Matrix kM5 = {1.33f, -0.32f, -0.02f, -0.48f, 1.65f, -0.19f, -0.016f, -0.85f, 1.95f};
constexpr Matrix kM6 = {1.25f, -0.32f, -0.02f, -0.48f, 1.63f, -0.19f, -0.016f, -0.85f, 1.83f};
constexpr Matrix kM7 = {1.71f, -0.66f, -0.05f, -0.14f, 1.38f, -0.24f, -0.07f, -0.36f, 1.43f};
constexpr Matrix kM8 = {1.42f, -0.32f, -0.1f, -0.15f, 1.4f, -0.25f, -0.14f, -0.32f, 1.36f};
constexpr Matrix kM9 = {1.305f, -0.353f, 0.048f, -0.378f, 1.659f, -0.28f, -0.119f, -0.507f, 1.627f};
constexpr Matrix kM10 = {1.618f, -0.516f, -0.102f, -0.32f, 1.659f, -0.339f, -0.275f, -0.151f, 1.426f};
constexpr Matrix kM11 = {1.546f, -0.443f, -0.104f, -0.152f, 1.635f, -0.483f, -0.345f, -0.211f, 1.556f};
constexpr Matrix kM12 = {1.9375f, -0.9375f, 0.0f, -0.34375f, 1.90625f, -0.5625f, -0.21875f, -1.21875f, 2.4375f};
constexpr Matrix kM13 = {1.90625f, -1.0f, 0.0625f, -0.3125f, 1.96875f, -0.65625f, -0.125f, -0.96875f, 2.09375f};
constexpr Matrix kM14 = {2.09375f, -0.875f, -0.21875f, -0.5625f, 2.03125f, -0.46875f, -1.03125f, -2.71875f, 4.75f};
constexpr Matrix kM15 = {1.39f, -0.55f, 0.16f, -0.31f, 1.24f, 0.07f, -0.06f, -0.34f, 1.4f};
constexpr Matrix kM16 = {1.3891f, -0.3461f, -0.043f, -0.1781f, 1.4429f, -0.2647f, -0.098f, -0.14677f, 1.2448f};
constexpr Matrix kM17 = {1.151f, -0.13318f, -0.017811f, -0.45003f, 1.278f, 0.17201f, 0.12126f, -0.82062f, 1.6994f};
constexpr Matrix kM18 = {1.2105f, 0.38055f, -0.59104f, -0.24655f, 1.4748f, -0.22823f, 0.1084f, -0.57203f, 1.4636f};
constexpr Matrix kM19 = {1.5247f, -0.51254f, -0.012111f, -0.091585f, 0.97852f, 0.11307f, 0.10067f, -0.30031f, 1.1996f};
constexpr Matrix kM20 = {1.4015f, -0.40905f, -0.0075075f, -0.096791f, 0.82076f, 0.27603f, 0.22471f, -1.1342f, 1.9095f};
constexpr Matrix kM21 = {1.7974f, -0.67853f, -0.11892f, -0.52639f, 2.0434f, -0.51705f, -0.26392f, -0.34525f, 1.6092f};
constexpr Matrix kM22 = {1.6088f, -0.556f, -0.0524f, -0.159f, 1.823f, -0.664f, -0.448f, -0.261f, 1.71f};
constexpr Matrix kM23 = {1.719f, -0.683f, -0.0363f, -0.254f, 2.101f, -0.847f, -0.444f, -0.401f, 1.845f};
constexpr Matrix kM24 = {1.39f, -0.55f, 0.16f, -0.31f, 1.24f, -0.07f, -0.06f, -0.34f, 1.28f};
constexpr Matrix kM25 = {1.707f, -0.587f, -0.12f, -0.25f, 1.51f, -0.26f, -0.047f, -0.64f, 1.68f};
constexpr Matrix kM26 = {1.527f, -0.422f, -0.105f, -0.426f, 1.656f, -0.23f, -0.148f, -0.953f, 2.101f};
constexpr Matrix kM27 = {1.832f, -0.556f, -0.276f, -0.4916f, 2.154f, -0.662f, -0.394f, -0.601f, 1.99f};
constexpr Matrix kM28 = {2.168f, -0.593f, -0.5757f, -0.359f, 2.346f, -0.9868f, -0.737f, -0.782f, 2.52f};
constexpr Matrix kM29 = {1.39f, -0.55f, 0.16f, -0.31f, 1.24f, -0.07f, -0.06f, -0.34f, 1.4f};
constexpr Matrix kM30 = {1.3891f, -0.3461f, 0.043f, -0.1781f, 1.4429f, -0.2647f, -0.098f, -0.14677f, 1.2448f};

// One group of device types and the white-balance presets they share, indexed by preset number,
// three gains each.
struct GainFamily {
  // FamilyOf takes the first family whose list holds the type, so the catch-all empty list must
  // stay last or the families after it are never reached.
  std::initializer_list<int> types;  // empty: every other type
  Gains presets[kWhiteBalancePresets];
};

// Searched in order by FamilyOf; a type listed in two families would take the first. These groups
// differ from kMatrixFamilies (102 and 123 share gains with 94 and 95 but not their matrices), so
// each table is searched on its own.
const GainFamily kGainFamilies[] = {
    {{58, 59, 64, 65, 81, 82, 83, 84}, {{1.242f, 1.0f, 1.452f}, {1.497f, 1.0f, 1.263f}, {1.0f, 1.173f, 2.693f}}},
    {{17, 18, 62, 63, 79, 80}, {{1.239f, 1.0f, 1.675f}, {1.398f, 1.0f, 1.362f}, {1.0f, 1.06f, 3.086f}}},
    {{8, 9, 10, 11, 31, 32, 41, 42, 52, 53, 72, 73, 77, 78},
     {{1.16406f, 1.0f, 1.46851f}, {1.31958f, 1.0f, 1.24854f}, {1.0f, 1.25024f, 2.18701f}}},
    {{88, 89, 121, 131}, {{1.813f, 1.0f, 2.015f}, {1.925f, 1.0f, 1.698f}, {1.183f, 1.0f, 3.23f}}},
    {{86, 87, 92, 93, 106, 107}, {{1.994f, 1.0f, 2.051f}, {2.127f, 1.0f, 1.89f}, {1.342f, 1.0f, 3.411f}}},
    {{94, 95, 102, 103, 123}, {{1.754f, 1.0f, 1.816f}, {1.936f, 1.0f, 1.742f}, {1.0f, 1.042f, 4.27f}}},
    {{13, 14, 15, 16, 25, 26, 27, 43, 44, 45, 54, 55, 74, 75},
     {{1.848f, 1.0f, 1.456f}, {1.936f, 1.0f, 1.742f}, {1.0f, 1.042f, 4.27f}}},
    {{104, 105}, {{1.82f, 1.0f, 2.07f}, {1.936f, 1.0f, 1.742f}, {1.0f, 1.042f, 4.27f}}},
    {{96, 97, 122}, {{2.06f, 1.0f, 1.62f}, {1.936f, 1.0f, 1.742f}, {1.0f, 1.042f, 4.27f}}},
    {{108, 109}, {{1.517f, 1.0f, 1.292f}, {1.936f, 1.0f, 1.742f}, {1.0f, 1.042f, 4.27f}}},
    {{111, 112}, {{1.431f, 1.0f, 1.242f}, {1.488f, 1.0f, 1.177f}, {1.0f, 1.027f, 1.841f}}},
    {{115, 116}, {{1.994f, 1.0f, 1.994f}, {1.56f, 1.0f, 2.203f}, {1.183f, 1.0f, 3.23f}}},
    {{}, {{1.1640625f, 1.0f, 1.46875f}, {1.31958f, 1.0f, 1.24854f}, {1.0f, 1.25024f, 2.18701f}}},
};

// One group of device types and the matrices they share, as pointers to the named matrices,
// indexed by preset number.
struct MatrixFamily {
  std::initializer_list<int> types;  // empty: every other type
  const float* presets[kColourMatrixPresets];
};

// Most families fill only three slots and pad the rest with kZero, so a later preset answers nine
// zeros rather than an error. For example, type 102 falls in the seventh family: preset 0 gives
// kM24, preset 1 kM22, and preset 3 all zeros.
const MatrixFamily kMatrixFamilies[] = {
    {{58, 59, 64, 65, 81, 82, 83, 84}, {kM1, kM2, kM3, kM4, kM5, kM6, kM7, kM8}},
    {{17, 18, 62, 63, 79, 80}, {kM9, kM10, kM11, kZero, kZero, kZero, kZero, kZero}},
    {{8, 9, 10, 11, 31, 32, 41, 42, 52, 53, 72, 73, 77, 78}, {kM12, kM13, kM14, kZero, kZero, kZero, kZero, kZero}},
    {{88, 89, 121, 131}, {kM15, kM16, kM17, kZero, kZero, kZero, kZero, kZero}},
    {{86, 87, 92, 93, 106, 107}, {kM18, kM19, kM20, kZero, kZero, kZero, kZero, kZero}},
    {{94, 95}, {kM21, kM22, kM23, kZero, kZero, kZero, kZero, kZero}},
    {{96, 97, 102, 103, 104, 105, 122, 123}, {kM24, kM22, kM23, kZero, kZero, kZero, kZero, kZero}},
    {{13, 14, 15, 16, 25, 26, 27, 43, 44, 45, 54, 55, 74, 75}, {kM25, kM22, kM23, kZero, kZero, kZero, kZero, kZero}},
    {{108, 109}, {kM26, kM22, kM23, kZero, kZero, kZero, kZero, kZero}},
    {{111, 112}, {kM26, kM27, kM28, kZero, kZero, kZero, kZero, kZero}},
    {{115, 116}, {kM29, kM30, kM17, kZero, kZero, kZero, kZero, kZero}},
    {{}, {kM12, kM13, kM14, kM4, kM5, kM6, kM7, kM8}},
};

// Linear search over a family table, matching the device type against each list or taking an empty
// list as a match for any type. Both tables end with an empty list, so the loop returns for every
// type.
template <class Family, size_t N>
const Family& FamilyOf(const Family (&families)[N], int deviceType) {
  for (const Family& f : families) {
    if (f.types.size() == 0 || std::find(f.types.begin(), f.types.end(), deviceType) != f.types.end()) return f;
  }
  // Reached only by a table with no empty list, where an unmatched type takes the last family.
  return families[N - 1];
}

}  // namespace

// Any deviceType is accepted, and one in no list takes the last, catch-all family. Only the preset
// number is checked; out of range answers RET_PARAMERROR and leaves gains untouched.
int GetWhiteBalancePreset(int deviceType, int preset, float gains[3]) {
  if (preset < 0 || preset >= kWhiteBalancePresets) return RET_PARAMERROR;
  // For example, type 8 with preset 0 falls in the third family and copies 1.16406, 1.0, 1.46851.
  const float* p = FamilyOf(kGainFamilies, deviceType).presets[preset];
  // The caller's array must have room for three floats; they are written in the order the family
  // lists them.
  std::copy(p, p + 3, gains);
  return RET_SUCCESS;
}

// Same lookup as GetWhiteBalancePreset over the matrix families. An in-range preset whose slot is
// kZero still answers RET_SUCCESS with nine zeros.
int GetColorCorrectionPreset(int deviceType, int preset, float matrix[9]) {
  if (preset < 0 || preset >= kColourMatrixPresets) return RET_PARAMERROR;
  const float* p = FamilyOf(kMatrixFamilies, deviceType).presets[preset];
  // The caller's array must have room for nine floats, written in the order of the named matrix.
  std::copy(p, p + 9, matrix);
  return RET_SUCCESS;
}

}  // namespace zvc
