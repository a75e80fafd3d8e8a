// The colour steps in one sweep with AVX-512 (this file alone is compiled
// for it). Sixteen pixels at a time, each in a 32-bit lane, every channel a
// vector of sixteen floats; the arithmetic is the AVX2 form's, operation
// for operation: every product of the matrix rounded before its sum, only
// the gains (checked entry by entry against their tables by the caller)
// and the saturation (exact products) fused.
#include "pipeline/auto/colour_pass_avx512.h"

#include <immintrin.h>

namespace zvc::colour_pass_avx512 {

namespace {

// Byte 4q of every 32-bit lane: where a pixel's channel goes.
constexpr __mmask64 kLaneLowBytes = 0x1111111111111111ULL;
// Bytes 0..2 of every 32-bit lane: a pixel's three channels.
constexpr __mmask64 kLaneColourBytes = 0x7777777777777777ULL;

// Sixteen pixels of three bytes, in bytes 0..47 (two plain loads: nothing
// past the 48 bytes is touched).
inline __m512i LoadPixels3(const uint8_t* p) {
  const __m512i low = _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
  return _mm512_inserti32x4(low, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)), 2);
}

inline void StorePixels3(uint8_t* p, __m512i bytes) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_castsi512_si256(bytes));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), _mm512_extracti32x4_epi32(bytes, 2));
}

// A byte permutation's index, made when the program is compiled.
struct ByteIndex {
  alignas(64) uint8_t b[64] = {};
};

// Byte kC of pixel q of kBytes bytes into byte 4q.
template <int kBytes, int kC>
constexpr ByteIndex ChannelIndex() {
  ByteIndex index;
  for (int q = 0; q < 16; ++q) index.b[4 * q] = static_cast<uint8_t>(q * kBytes + kC);
  return index;
}

// Byte kC of every pixel of kBytes bytes, one pixel per 32-bit lane.
template <int kBytes, int kC>
inline __m512i Channel(__m512i pixels) {
  static constexpr ByteIndex kIndex = ChannelIndex<kBytes, kC>();
  return _mm512_maskz_permutexvar_epi8(kLaneLowBytes, _mm512_load_si512(kIndex.b), pixels);
}

// The three channels truncated to 32-bit integers and clamped to 0..255 by
// the saturating packs, as the AVX2 form does. Per 128-bit lane the bytes
// come out as c0 x4, c1 x4, c2 x4, 0 x4.
inline __m512i PackChannels(__m512 c0, __m512 c1, __m512 c2) {
  const __m512i c01 = _mm512_packs_epi32(_mm512_cvttps_epi32(c0), _mm512_cvttps_epi32(c1));
  const __m512i c2z = _mm512_packs_epi32(_mm512_cvttps_epi32(c2), _mm512_setzero_si512());
  return _mm512_packus_epi16(c01, c2z);
}

// Where byte kBytes x p + c of the pixels comes from in the packed channels.
template <int kBytes>
constexpr ByteIndex PixelIndex() {
  ByteIndex index;
  for (int p = 0; p < 16; ++p) {
    for (int c = 0; c < 3; ++c) index.b[kBytes * p + c] = static_cast<uint8_t>(16 * (p / 4) + 4 * c + p % 4);
  }
  return index;
}

inline __m512 Clamp255(__m512 v) {
  return _mm512_min_ps(_mm512_max_ps(v, _mm512_setzero_ps()), _mm512_set1_ps(255.0f));
}

constexpr int kFloor = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
constexpr int kTruncate = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;

// Values 0..255 times the gain, at most 255, rounded half up (the AVX2
// form's Gain, whose entries the caller checked against the tables).
inline __m512 Gain(__m512 c, __m512 gain) {
  return _mm512_roundscale_ps(_mm512_min_ps(_mm512_fmadd_ps(c, gain, _mm512_set1_ps(0.5f)), _mm512_set1_ps(255.5f)),
                              kFloor);
}

struct Kernel {
  bool gain, table, matrix, saturation;
  const int* tables[3];
  __m512 gains[3];
  __m512 m[9];
  __m512 greyWeight, scale2, bias;  // the SaturationTerms in every lane

  explicit Kernel(const ColourPassPlan& plan)
      : gain(plan.gains != nullptr),
        table(plan.tables[0] != nullptr),
        matrix(plan.matrix != nullptr),
        saturation(plan.saturationFactor >= 0) {
    for (int k = 0; k < 3; ++k) {
      tables[k] = reinterpret_cast<const int*>(plan.tables[k]);
      gains[k] = _mm512_set1_ps(gain ? plan.gains[k] : 1.0f);
    }
    for (int i = 0; i < 9; ++i) m[i] = _mm512_set1_ps(matrix ? plan.matrix[i] : 0.0f);
    const SaturationTerms terms = SaturationTermsOf(plan.saturationFactor);
    greyWeight = _mm512_set1_ps(terms.greyWeight);
    scale2 = _mm512_set1_ps(terms.scale);
    bias = _mm512_set1_ps(terms.bias);
  }
};

// (m0 x R + m1 x G) + m2 x B, each product rounded before its sum.
inline __m512 MatrixRow(const __m512* row, __m512 r, __m512 g, __m512 b) {
  return _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(row[0], r), _mm512_mul_ps(row[1], g)), _mm512_mul_ps(row[2], b));
}

template <int kBytes, int kRed>
inline __m512i Steps(__m512i pixels, const Kernel& k) {
  __m512i i0 = Channel<kBytes, 0>(pixels), i1 = Channel<kBytes, 1>(pixels), i2 = Channel<kBytes, 2>(pixels);
  if (k.table) {
    i0 = _mm512_i32gather_epi32(i0, k.tables[0], 4);
    i1 = _mm512_i32gather_epi32(i1, k.tables[1], 4);
    i2 = _mm512_i32gather_epi32(i2, k.tables[2], 4);
  }
  __m512 c0 = _mm512_cvtepi32_ps(i0), c1 = _mm512_cvtepi32_ps(i1), c2 = _mm512_cvtepi32_ps(i2);
  if (k.gain) {
    c0 = Gain(c0, k.gains[0]);
    c1 = Gain(c1, k.gains[1]);
    c2 = Gain(c2, k.gains[2]);
  }
  if (k.matrix) {
    const __m512 r = kRed == 0 ? c0 : c2, g = c1, b = kRed == 0 ? c2 : c0;
    const __m512 red = MatrixRow(k.m, r, g, b), green = MatrixRow(k.m + 3, r, g, b), blue = MatrixRow(k.m + 6, r, g, b);
    c0 = Clamp255(kRed == 0 ? red : blue);
    c1 = Clamp255(green);
    c2 = Clamp255(kRed == 0 ? blue : red);
    if (k.saturation) {
      c0 = _mm512_roundscale_ps(c0, kTruncate);
      c1 = _mm512_roundscale_ps(c1, kTruncate);
      c2 = _mm512_roundscale_ps(c2, kTruncate);
    }
  }
  if (k.saturation) {
    // As SaturationTerms describes it; the packing truncates.
    const __m512 sum =
        _mm512_add_ps(_mm512_max_ps(_mm512_max_ps(c0, c1), c2), _mm512_min_ps(_mm512_min_ps(c0, c1), c2));
    const __m512 base = _mm512_fmadd_ps(sum, k.greyWeight, k.bias);
    c0 = _mm512_fmadd_ps(c0, k.scale2, base);
    c1 = _mm512_fmadd_ps(c1, k.scale2, base);
    c2 = _mm512_fmadd_ps(c2, k.scale2, base);
  }
  return PackChannels(c0, c1, c2);
}

template <int kBytes, int kRed>
size_t Sweep(uint8_t* p, size_t count, const Kernel& k) {
  static constexpr ByteIndex kOrder = PixelIndex<kBytes>();
  const __m512i order = _mm512_load_si512(kOrder.b);
  size_t i = 0;
  for (; i + 16 <= count; i += 16, p += 16 * kBytes) {
    if (kBytes == 3) {
      StorePixels3(p, _mm512_permutexvar_epi8(order, Steps<3, kRed>(LoadPixels3(p), k)));
    } else {
      const __m512i v = _mm512_loadu_si512(p);
      // The fourth byte of each pixel stays.
      _mm512_storeu_si512(p, _mm512_mask_permutexvar_epi8(v, kLaneColourBytes, order, Steps<4, kRed>(v, k)));
    }
  }
  return i;
}

}  // namespace

size_t ApplyColourSteps(uint8_t* pixels, size_t count, int pixelBytes, const ColourPassPlan& plan) {
  const Kernel k(plan);
  if (pixelBytes == 3) return plan.redByte == 0 ? Sweep<3, 0>(pixels, count, k) : Sweep<3, 2>(pixels, count, k);
  return plan.redByte == 0 ? Sweep<4, 0>(pixels, count, k) : Sweep<4, 2>(pixels, count, k);
}

}  // namespace zvc::colour_pass_avx512
