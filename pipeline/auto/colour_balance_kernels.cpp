/*
 * Per-pixel white-balance and colour-matrix kernels, plus the two region measurements that steer
 * them. Each function walks unpadded 24- or 32-bit pixels in steps of bitCount / 8 bytes. Red and
 * blue sit at the offsets ChannelOrder picks, and green is always byte 1. Gains go through
 * BuildGainTable once per channel, then ApplyGainTables on every frame. ApplyColourMatrix hands
 * whole groups of eight B, G, R pixels to the AVX2 routine when it is built and usable, and
 * finishes the rest in the plain loop.
 */
#include "pipeline/auto/colour_balance_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "ZVCApi.h"
#if defined(ZVC_HAVE_AVX2_CORRECTIONS)
#include "demosaic/cpu_features.h"
#include "pipeline/auto/colour_matrix_avx2.h"
#endif

namespace zvc {

namespace {

// Byte offsets of red and blue in a pixel.
struct Order {
  int red, blue;
};
// rgbOrder puts red at byte 0 and blue at byte 2; otherwise the order is B, G, R.
Order ChannelOrder(bool rgbOrder) { return rgbOrder ? Order{0, 2} : Order{2, 0}; }

bool ColourBitCount(int bitCount) { return bitCount == 24 || bitCount == 32; }

uint8_t ClampToByte(float v) {
  // The negated test also sends NaN to 0; other in-range values are truncated, so 254.9 becomes
  // 254.
  if (!(v > 0.0f)) return 0;
  if (v > 255.0f) return 255;
  return static_cast<uint8_t>(v);
}

}  // namespace

bool AllFinite(const float* values, int count) {
  return std::all_of(values, values + count, [](float v) { return std::isfinite(v); });
}

void BuildGainTable(float gain, ByteTable table) {
  for (int i = 0; i < 256; ++i) {
    const float product = static_cast<float>(i) * gain;
    // The product is rounded in float, then 0.5 is added in double and the result clamped and
    // truncated: gain 1.5 maps entry 100 to 150.5 -> 150 and entry 200 to 300.5 -> 255, and any
    // negative gain gives 0.
    const double v = static_cast<double>(product) + 0.5;
    table[i] = static_cast<uint8_t>(v < 0.0 ? 0.0 : v > 255.0 ? 255.0 : v);
  }
}

int ApplyGainTables(uint8_t* pixels, int width, int height, int bitCount, bool rgbOrder, const ByteTable red,
                    const ByteTable green, const ByteTable blue) {
  if (!ColourBitCount(bitCount)) return RET_NOTSUPPORT;
  if (pixels == nullptr || width <= 0 || height <= 0) return RET_SUCCESS;
  const Order o = ChannelOrder(rgbOrder);
  const int bytes = bitCount / 8;
  // Widened to size_t before multiplying so a large frame cannot overflow int.
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  uint8_t* p = pixels;
  for (size_t i = 0; i < count; ++i, p += bytes) {
    p[o.blue] = blue[p[o.blue]];
    p[1] = green[p[1]];
    p[o.red] = red[p[o.red]];
  }
  return RET_SUCCESS;
}

int MeasureGreyWorldGains(const uint8_t* pixels, int width, int bitCount, bool rgbOrder, const RealRegion& region,
                          int phi, float gains[3]) {
  if (!ColourBitCount(bitCount)) return RET_NOTSUPPORT;
  const Order o = ChannelOrder(rgbOrder);
  const int bytes = bitCount / 8;
  const size_t stride = static_cast<size_t>(width) * bytes;
  double sumY = 0, sumCb = 0, sumCr = 0, sumR = 0, sumG = 0, sumB = 0;
  size_t counted = 0;
  for (int row = region.y; row < region.y + region.h; ++row) {
    const uint8_t* p = pixels + static_cast<size_t>(row) * stride + static_cast<size_t>(region.x) * bytes;
    for (int i = 0; i < region.w; ++i, p += bytes) {
      const int b = p[o.blue], g = p[1], r = p[o.red];
      // A pixel with any clipped channel would pull the mean toward the clip, so it is skipped.
      if (b == 255 || g == 255 || r == 255) continue;
      const float R = static_cast<float>(r), G = static_cast<float>(g), B = static_cast<float>(b);
      const float y = 0.299f * R + 0.587f * G + 0.114f * B;
      const float cb = 0.5f * B - (0.3313f * G + 0.1687f * R);
      const float cr = 0.5f * R - 0.4187f * G - 0.0813f * B;
      // Keeps bright, near-neutral pixels: grey 100,100,100 gives Y 100 with Cb and Cr 0, so it
      // counts for any phi below 100; red 200,0,0 gives Y 59.8, Cb -33.7, Cr 100 and a score near
      // -74, so it never counts for phi >= 0.
      if (!(y - std::fabs(cb) - std::fabs(cr) > static_cast<float>(phi))) continue;
      ++counted;
      sumY += y;
      sumCb += cb;
      sumCr += cr;
      sumR += r;
      sumG += g;
      sumB += b;
    }
  }
  if (counted == 0) return RET_PARAMERROR;
  const float n = static_cast<float>(counted);
  const float Y = static_cast<float>(sumY) / n, Cb = static_cast<float>(sumCb) / n, Cr = static_cast<float>(sumCr) / n;
  // P..V are the coefficients of T*r + Q*b = U and P*r + S*b = V in the red and blue gains, with
  // green fixed at 1; the next line solves them by Cramer's rule from the mean Y, Cb and Cr.
  const float P = 0.5f * Y + 0.701f * Cr, Q = 0.5f * Y + 0.886f * Cb;
  const float S = -0.0813f * Y - 0.1441f * Cb, T = -0.1687f * Y - 0.2365f * Cr;
  const float U = 0.3313f * Y - 0.114f * Cb - 0.2366f * Cr, V = 0.4187f * Y - 0.1441f * Cb - 0.299f * Cr;
  float g[3] = {(U * S - V * Q) / (S * T - P * Q), 1.0f, (U * P - V * T) / (P * Q - S * T)};
  // m is an exact copy of one of the sums, so the equality tests find its channel; when green is
  // largest neither branch runs and green stays 1.
  const double m = std::max({sumR, sumG, sumB});
  if (m == sumR) {
    const float r = g[0], b = g[2];
    g[0] = 1.0f;
    g[1] = 1.0f / r;
    g[2] = b / r;
  }
  if (m == sumB) {
    const float b = g[2];
    g[0] = g[0] / b;
    g[1] = g[1] / b;
    g[2] = 1.0f;
  }
  // Counted pixels that all lack a channel (a red of 0, say) solve to
  // negative or infinite gains, which would blank that channel of every
  // frame: no measurement then.
  for (float v : g) {
    if (!std::isfinite(v) || !(v > 0.0f)) return RET_PARAMERROR;
  }
  std::copy(g, g + 3, gains);
  return RET_SUCCESS;
}

bool MeanUnsaturatedColour(const uint8_t* pixels, int width, int bitCount, bool rgbOrder, const RealRegion& region,
                           float means[3]) {
  if (!ColourBitCount(bitCount)) return false;
  const Order o = ChannelOrder(rgbOrder);
  const int bytes = bitCount / 8;
  const size_t stride = static_cast<size_t>(width) * bytes;
  uint64_t sumR = 0, sumG = 0, sumB = 0, counted = 0;
  for (int row = region.y; row < region.y + region.h; ++row) {
    const uint8_t* p = pixels + static_cast<size_t>(row) * stride + static_cast<size_t>(region.x) * bytes;
    for (int i = 0; i < region.w; ++i, p += bytes) {
      if (p[0] == 255 || p[1] == 255 || p[2] == 255) continue;
      sumR += p[o.red];
      sumG += p[1];
      sumB += p[o.blue];
      ++counted;
    }
  }
  if (counted == 0) return false;
  const float n = static_cast<float>(counted);
  means[0] = static_cast<float>(sumR) / n;
  means[1] = static_cast<float>(sumG) / n;
  means[2] = static_cast<float>(sumB) / n;
  return true;
}

void ApplyColourMatrix(uint8_t* pixels, int width, int height, int bitCount, bool rgbOrder, const float m[9]) {
  if (!ColourBitCount(bitCount) || pixels == nullptr || width <= 0 || height <= 0) return;
  const Order o = ChannelOrder(rgbOrder);
  const int bytes = bitCount / 8;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  uint8_t* p = pixels;
  size_t i = 0;
#if defined(ZVC_HAVE_AVX2_CORRECTIONS)
  // The vector form sums in the order of B, G, R pixels (the order of the
  // sums decides the rounding, so R, G, B pixels stay with this loop).
  if (bitCount == 24 && !rgbOrder && demosaic::UseAvx2()) {
    // The vector routine takes only whole groups of eight pixels and returns how many it did, 8
    // for a count of 13 say; p skips those bytes and the loop below finishes the last 5.
    i = colour_avx2::ApplyColourMatrix24(pixels, count, m);
    p += i * 3;
  }
#endif
  for (; i < count; ++i, p += bytes) {
    const float R = p[o.red], G = p[1], B = p[o.blue];
    const float r = m[0] * R + m[1] * G + m[2] * B;
    const float g = m[3] * R + m[4] * G + m[5] * B;
    const float b = m[6] * R + m[7] * G + m[8] * B;
    p[o.blue] = ClampToByte(b);
    p[1] = ClampToByte(g);
    p[o.red] = ClampToByte(r);
  }
}

}  // namespace zvc
