/*
 * The plain C++ forms of the correction kernels. Where an AVX2 form exists, the function first
 * hands it the data, and the AVX2 form answers how many bytes or pixels it finished, always whole
 * blocks. The plain loop then carries on from that point, so the AVX2 form only ever does a prefix
 * of the work. Avx2() is asked on every call and is false when the AVX2 forms are not compiled in.
 * The remaps and the colour look-ups have no AVX2 form and run entirely here.
 */
#include "pipeline/corrections/correction_kernels.h"

#include <algorithm>

#include "demosaic/cpu_features.h"
#include "pipeline/corrections/correction_kernels_avx2.h"
#include "pipeline/corrections/correction_tables.h"

namespace zvc {

namespace {

bool Avx2() {
#if defined(ZVC_HAVE_AVX2_CORRECTIONS)
  return demosaic::UseAvx2();
#else
  return false;
#endif
}

// The differences are signed ints, so a pixel darker than a neighbour fails at once. It reads two
// and four bytes either side of p, which is why CorrectHotPixels stays within columns 4 .. width -
// 5.
bool IsHot(const uint8_t* p, uint8_t low, uint8_t high) {
  const int v = p[0];
  return v - p[-4] > high && v - p[4] > high && v - p[-2] > low && v - p[2] > low;
}

// The difference is signed, so a byte below its dark value clamps to 0. For example, in 100, dark
// 20 and gain 1.5 give 80 x 1.5 + 0.5 = 120.5, which truncates to 120.
uint8_t FlatFieldByte(uint8_t in, uint8_t dark, float gain) {
  const float v = static_cast<float>(static_cast<int>(in) - static_cast<int>(dark)) * gain + 0.5f;
  return static_cast<uint8_t>(static_cast<int>(std::clamp(v, 0.0f, 255.0f)));
}

// One output pixel of a remap: `channels` bytes from the source at map entry k.
void RemapPixel(const uint8_t* source, uint8_t* out, const RemapMaps& m, size_t k, int pixelBytes, int channels,
                bool bilinear) {
  const unsigned x = m.x[k], y = m.y[k];
  const unsigned w = static_cast<unsigned>(m.width), h = static_cast<unsigned>(m.height);
  // Map entries past the frame give a pixel of zero bytes, and only the first `channels` bytes are
  // written.
  if (x >= w || y >= h) {
    for (int c = 0; c < channels; ++c) out[c] = 0;
    return;
  }
  const size_t stride = static_cast<size_t>(w) * pixelBytes;
  const uint8_t* p00 = source + y * stride + static_cast<size_t>(x) * pixelBytes;
  // On the last column or row the right and lower neighbours would lie outside the frame, so those
  // pixels take the integer pixel even when bilinear.
  if (!bilinear || x == w - 1 || y == h - 1) {
    for (int c = 0; c < channels; ++c) out[c] = p00[c];
    return;
  }
  const uint8_t* p01 = p00 + pixelBytes;
  const uint8_t* p10 = p00 + stride;
  const uint8_t* p11 = p10 + pixelBytes;
  const int f = static_cast<int>(m.fractionBits);
  const int32_t u = m.xFraction[k], v = m.yFraction[k];
  for (int c = 0; c < channels; ++c) {
    const int32_t a = p00[c], b = p01[c], d = p10[c], e = p11[c];
    // Bilinear interpolation scaled by 2^2f and truncated by the shift, not rounded. For f = 1, u
    // = 1, v = 0, a = 10, b = 20: 40 + 10 x 1 x 2 = 60, and 60 >> 2 = 15, the midpoint.
    const int32_t sum = a * (1 << 2 * f) + (b - a) * u * (1 << f) + (d - a) * v * (1 << f) + (e + a - b - d) * u * v;
    out[c] = static_cast<uint8_t>(sum >> 2 * f);
  }
}

}  // namespace

void LookUpBytes(uint8_t* data, size_t bytes, const uint8_t table[256]) {
  size_t i = 0;
#if defined(ZVC_HAVE_AVX2_CORRECTIONS)
  // The AVX2 form does whole 32-byte blocks; the loops below finish the rest.
  if (Avx2()) i = corrections_avx2::LookUpBytes(data, bytes, table);
#endif
  // Four look-ups before their four stores: no load waits on the store
  // before it (the bytes might alias the table as far as the compiler knows).
  for (; i + 4 <= bytes; i += 4) {
    const uint8_t a = table[data[i]], b = table[data[i + 1]], c = table[data[i + 2]], d = table[data[i + 3]];
    data[i] = a;
    data[i + 1] = b;
    data[i + 2] = c;
    data[i + 3] = d;
  }
  for (; i < bytes; ++i) data[i] = table[data[i]];
}

void LookUpChannels(uint8_t* pixels, size_t count, int pixelBytes, const uint8_t first[256], const uint8_t second[256],
                    const uint8_t third[256]) {
  // All three look-ups are read before any store, and stepping by pixelBytes leaves a fourth byte
  // untouched.
  for (size_t i = 0; i < count; ++i, pixels += pixelBytes) {
    const uint8_t a = first[pixels[0]], b = second[pixels[1]], c = third[pixels[2]];
    pixels[0] = a;
    pixels[1] = b;
    pixels[2] = c;
  }
}

void LookUpRgb(uint8_t* pixels, size_t count, int pixelBytes, const uint8_t* table, bool rgbOrder) {
  // The index is always built as blue, green, red; `rgbOrder` only swaps which byte holds blue.
  // For pixel B 1, G 2, R 3 the index is 65536 + 512 + 3 = 66051, so the entry starts at byte
  // 198153.
  const int b = rgbOrder ? 2 : 0, r = rgbOrder ? 0 : 2;
  for (size_t i = 0; i < count; ++i, pixels += pixelBytes) {
    const uint8_t* e =
        table + ((static_cast<size_t>(pixels[b]) << 16) | (static_cast<size_t>(pixels[1]) << 8) | pixels[r]) * 3;
    pixels[b] = e[0];
    pixels[1] = e[1];
    pixels[r] = e[2];
  }
}

void Saturate(uint8_t* pixels, size_t count, int pixelBytes, int saturation) {
  size_t i = 0;
#if defined(ZVC_HAVE_AVX2_CORRECTIONS)
  // Settings at or below kSaturationMin stay wholly on the plain path, where SaturateColour clamps
  // them; the AVX2 form gets the clamped factor, setting + 128.
  if (Avx2() && saturation > kSaturationMin) {
    i = corrections_avx2::Saturate(pixels, count, pixelBytes, std::min(saturation, kSaturationMax) + 128);
  }
#endif
  // The pointer first skips the pixels that the AVX2 form already did.
  for (pixels += i * pixelBytes; i < count; ++i, pixels += pixelBytes) SaturateColour(pixels, saturation);
}

void LookUp16To8(const uint16_t* samples, uint8_t* out, size_t count, const uint8_t table[4096]) {
  // Forward order is safe in place: byte i never passes sample i.
  for (size_t i = 0; i < count; ++i) out[i] = table[std::min<uint16_t>(samples[i], 4095)];
}

void CorrectHotPixels(uint8_t* frame, int width, int height, uint8_t low, uint8_t high) {
  if (width <= 8) return;
  const int end = width - 4;  // columns 4 .. width - 5
  for (int y = 0; y < height; ++y) {
    uint8_t* row = frame + static_cast<size_t>(y) * width;
    int c = 4;
    // The AVX2 step skips quiet 32-column blocks, then the plain loop tests at most 32 columns
    // before trying to skip again. Without AVX2, c simply advances by up to 32 each pass.
    while (c < end) {
#if defined(ZVC_HAVE_AVX2_CORRECTIONS)
      if (Avx2()) c = corrections_avx2::SkipQuietColumns(row, c, end, low, high);
#endif
      for (const int stop = std::min(c + 32, end); c < stop; ++c) {
        // The row is changed in place, so a replaced pixel feeds the tests of columns to its
        // right.
        if (IsHot(row + c, low, high)) row[c] = std::max(row[c - 2], row[c + 2]);
      }
    }
  }
}

void CorrectFlatField(uint8_t* data, size_t bytes, const uint8_t* dark, const float* gain) {
  size_t i = 0;
#if defined(ZVC_HAVE_AVX2_CORRECTIONS)
  if (Avx2()) i = corrections_avx2::CorrectFlatField(data, bytes, dark, gain);
#endif
  for (; i < bytes; ++i) data[i] = FlatFieldByte(data[i], dark[i], gain[i]);
}

void Remap(const uint8_t* source, uint8_t* out, const RemapMaps& maps, int pixelBytes, bool bilinear) {
  // Only 1-byte pixels are single-channel; 3- and 4-byte pixels interpolate three channels.
  const int channels = pixelBytes == 1 ? 1 : 3;
  const size_t pixels = static_cast<size_t>(maps.width) * static_cast<size_t>(maps.height);
  for (size_t k = 0; k < pixels; ++k, out += pixelBytes) {
    RemapPixel(source, out, maps, k, pixelBytes, channels, bilinear);
    if (pixelBytes == 4) out[3] = 0;
  }
}

}  // namespace zvc
