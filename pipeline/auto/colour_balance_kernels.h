// Per-pixel steps of the white balance and the colour matrix over 24- or
// 32-bit pixels, and the measurements they are steered by. Pure functions:
// pixels are B, G, R in their first three bytes, or R, G, B with `rgbOrder`
// (the RGB image formats); the fourth byte of 32-bit pixels is never
// touched. Rows are unpadded (width x bitCount / 8 bytes).
#pragma once

#include <cstdint>

#include "pipeline/corrections/correction_tables.h"
#include "pipeline/auto/frame_regions.h"

namespace zvc {

// True when every one of the values is a finite number: gains and
// matrices that are not are refused before they reach a table or the
// camera's fixed-point registers.
bool AllFinite(const float* values, int count);

// One table per channel: entry i = trunc(clamp((double)(i x gain) + 0.5,
// 0, 255)), the product taken in single precision.
void BuildGainTable(float gain, ByteTable table);

// Each pixel's red, green and blue through their tables. -3 for a bit
// count other than 24 or 32 (nothing changes); else 1.
int ApplyGainTables(uint8_t* pixels, int width, int height, int bitCount, bool rgbOrder, const ByteTable red,
                    const ByteTable green, const ByteTable blue);

// The grey-world estimate over the near-neutral pixels of `region`
// (already clamped to the frame, rows counted from the buffer's start): a
// pixel counts when no channel is 255 and Y - |Cb| - |Cr| > phi. The
// gains (R, G, B) make the mean colour of the counted pixels neutral and
// are normalised to the channel with the largest sum. 1 with the gains;
// -1 (gains untouched) when no pixel counts or the solution is not a set
// of finite positive gains (all counted pixels lacking a channel); -3 for
// a bit count other than 24 or 32.
int MeasureGreyWorldGains(const uint8_t* pixels, int width, int bitCount, bool rgbOrder, const RealRegion& region,
                          int phi, float gains[3]);

// The channel means (R, G, B) over the pixels of `region` none of whose
// three channels is 255. False when no pixel counts.
bool MeanUnsaturatedColour(const uint8_t* pixels, int width, int bitCount, bool rgbOrder, const RealRegion& region,
                           float means[3]);

// The 3x3 colour matrix (rows the output R, G, B; columns the input R,
// G, B) on every pixel, in single precision, each result clamped to 0..255
// and truncated. Other bit counts pass unchanged.
void ApplyColourMatrix(uint8_t* pixels, int width, int height, int bitCount, bool rgbOrder, const float matrix[9]);

}  // namespace zvc
