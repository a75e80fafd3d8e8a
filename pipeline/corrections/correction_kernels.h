// The per-pixel work of the software corrections, as pure functions over
// frames in memory. Each exists once in plain C++ (the reference) and, where
// it pays, with an AVX2 form for the bulk of the data that gives the same
// bytes; the AVX2 form runs when demosaic::UseAvx2() says so, and tests hold
// the two equal.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zvc {

// Every byte through one 256-entry table.
void LookUpBytes(uint8_t* data, size_t bytes, const uint8_t table[256]);

// Pixels of 3 or 4 bytes: byte 0 through `first`, byte 1 through `second`,
// byte 2 through `third`; a fourth byte stays as it is.
void LookUpChannels(uint8_t* pixels, size_t count, int pixelBytes, const uint8_t first[256], const uint8_t second[256],
                    const uint8_t third[256]);

// Bytes per entry of an RGB-to-RGB table and its entry count (one per colour).
constexpr size_t kRgbTableEntryBytes = 3;
constexpr size_t kRgbTableEntries = size_t(1) << 24;
constexpr size_t kRgbTableBytes = kRgbTableEntries * kRgbTableEntryBytes;  // 48 MiB

// Pixels of 3 or 4 bytes through an RGB-to-RGB table whose entry (B, G, R)
// lies at (B x 65536 + G x 256 + R) x 3 and holds the new B, G, R. With
// `rgbOrder` the pixels hold R, G, B, and are looked up and written back in
// that order. A fourth byte stays as it is.
void LookUpRgb(uint8_t* pixels, size_t count, int pixelBytes, const uint8_t* table, bool rgbOrder);

// Pixels of 3 or 4 bytes through the saturation step of a setting
// (-128..127, SaturateColour of correction_tables.h). Channel order does
// not matter; a fourth byte stays as it is.
void Saturate(uint8_t* pixels, size_t count, int pixelBytes, int saturation);

// 16-bit samples to bytes through a 4096-entry table; samples above 4095 take
// the last entry. The destination may be the source buffer itself.
void LookUp16To8(const uint16_t* samples, uint8_t* out, size_t count, const uint8_t table[4096]);

// Hot pixels of an 8-bit frame, in place, row by row, left to right: a pixel
// brighter than both neighbours four columns away by more than `high` and
// both neighbours two columns away by more than `low` takes the brighter of
// the two-away neighbours. Pixels already replaced take part in the tests of
// those right of them. Columns 4 .. width - 5; frames up to 8 pixels wide
// pass unchanged.
void CorrectHotPixels(uint8_t* frame, int width, int height, uint8_t low, uint8_t high);

// Flat field: every byte becomes (byte - dark) x gain + 0.5 in single
// precision, clamped to 0..255 and truncated. Gains must be finite.
void CorrectFlatField(uint8_t* data, size_t bytes, const uint8_t* dark, const float* gain);

// The four per-pixel maps of a remap: for output pixel k, the source column
// x[k] + xFraction[k] / 2^fractionBits and row y[k] + yFraction[k] / 2^F.
// Fractions are below 2^fractionBits and fractionBits is at most 11, so the
// interpolation fits 32-bit integers.
struct RemapMaps {
  const uint16_t* x;
  const uint16_t* xFraction;
  const uint16_t* y;
  const uint16_t* yFraction;
  int width;
  int height;
  unsigned fractionBits;
};
constexpr unsigned kMaxRemapFractionBits = 11;

// Remaps `source` (width x height pixels of 1, 3 or 4 bytes) into `out`:
// a source position outside the frame gives 0; the last column and row, and
// every pixel when not `bilinear`, take the source pixel at the integer
// position; the others interpolate the four pixels right and below of it in
// integer arithmetic. With 4-byte pixels only three channels are computed
// and the fourth byte is written 0. `out` must not overlap `source`.
void Remap(const uint8_t* source, uint8_t* out, const RemapMaps& maps, int pixelBytes, bool bilinear);

}  // namespace zvc
