// The per-pixel colour steps after demosaicing in one sweep over a frame:
// the white-balance gain tables, the colour-correct tables, the colour
// matrix and saturation, in that order, each with the arithmetic of its own
// step (colour_balance_kernels.h, correction_kernels.h). With AVX2 the bulk
// of the frame goes through all of them at once while its pixels are in
// registers (sixteen at a time where the processor has AVX-512, else
// eight); the plain form runs the steps one after another. Every form gives
// the same bytes, and the same bytes as the steps run on their own.
#pragma once

#include <cstdint>

namespace zvc {

// What each step does to this frame; a null table or matrix, or a
// saturation of 0, leaves its step out. Steps at their neutral setting
// (identity tables, the identity matrix) change nothing and are left out
// too.
struct ColourSteps {
  // White balance, by colour (256 entries each; all three or none).
  const uint8_t* gainRed = nullptr;
  const uint8_t* gainGreen = nullptr;
  const uint8_t* gainBlue = nullptr;
  // The gains (R, G, B) the white-balance tables are built from, when
  // known: the sweep may compute the tables' entries instead of looking
  // them up, where all 256 entries of each agree.
  const float* gains = nullptr;
  // Colour correction, by byte of the pixel (byte 0, 1, 2; all three or none).
  const uint8_t* correct[3] = {};
  // Rows the output R, G, B; columns the input R, G, B.
  const float* matrix = nullptr;
  // -128..127 (clamped as the saturation step clamps); 0 is off.
  int saturation = 0;
};

// Room for the settings a ColourSteps points to, copied from the steps'
// owners for one frame.
struct ColourStepSettings {
  uint8_t gainTables[3][256];  // R, G, B
  float gains[3];              // R, G, B
  uint8_t correct[3][256];     // by byte of the pixel
  float matrix[9];
};

// The steps over 24- or 32-bit pixels (B, G, R in their first three bytes,
// or R, G, B with `rgbOrder`; a fourth byte stays as it is); other bit
// counts pass unchanged.
void ApplyColourSteps(uint8_t* pixels, int width, int height, int bitCount, bool rgbOrder, const ColourSteps& steps);

// Tests and benchmarks run the AVX2 form where AVX-512 would be used.
// Turning AVX-512 on has no effect where the processor or the build lacks
// it; not for use while a sweep runs. AVX2 itself follows
// demosaic::SetAvx2Enabled.
void SetColourPassAvx512Enabled(bool enabled);
bool ColourPassUsesAvx512();

}  // namespace zvc
