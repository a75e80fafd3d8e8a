// The colour steps in one sweep with AVX2 and FMA (this file alone is
// compiled for them). Eight pixels at a time, each in a 32-bit lane (bytes
// 0, 1, 2 and the fourth byte, kept), every channel a vector of eight
// floats. Every product of the matrix is rounded before its sum, as in the
// plain step; only the gains (checked entry by entry against their tables)
// and the saturation (exact products) are fused.
#include "pipeline/auto/colour_pass_avx2.h"

#include <immintrin.h>

namespace zvc::colour_pass_avx2 {

namespace {

// Eight pixels of three bytes as bytes 0..15 and 8..23: pixels 0..3 in
// the low 128-bit lane from byte 0, pixels 4..7 in the high one from byte 4.
inline __m256i LoadPixels3(const uint8_t* p) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), 1);
}

// Byte kC of every pixel, one pixel per 32-bit lane: from pixels of three
// bytes as LoadPixels3 leaves them, or of four.
template <int kBytes, int kC>
inline __m256i Channel(__m256i pixels) {
  constexpr char lo = kC, hi = kBytes == 3 ? 4 + kC : kC;
  const __m256i take = _mm256_setr_epi8(lo, -1, -1, -1, lo + kBytes, -1, -1, -1, lo + 2 * kBytes, -1, -1, -1,
                                        lo + 3 * kBytes, -1, -1, -1, hi, -1, -1, -1, hi + kBytes, -1, -1, -1,
                                        hi + 2 * kBytes, -1, -1, -1, hi + 3 * kBytes, -1, -1, -1);
  return _mm256_shuffle_epi8(pixels, take);
}

// The three channels truncated to 32-bit integers and clamped to 0..255 by
// the saturating packs (values beyond the 32-bit range would become 0; only
// values within 0..255, or of the saturation, at most a few hundred either
// side, reach here). Per 128-bit lane the bytes come out as c0 x4, c1 x4,
// c2 x4, 0 x4.
inline __m256i PackChannels(__m256 c0, __m256 c1, __m256 c2) {
  const __m256i c01 = _mm256_packs_epi32(_mm256_cvttps_epi32(c0), _mm256_cvttps_epi32(c1));
  const __m256i c2z = _mm256_packs_epi32(_mm256_cvttps_epi32(c2), _mm256_setzero_si256());
  return _mm256_packus_epi16(c01, c2z);
}

// Packed channels back to eight pixels of three bytes at p.
inline void StorePixels3(uint8_t* p, __m256i packed) {
  const __m256i order = _mm256_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1,  //
                                         0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1);
  const __m256i bytes =
      _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(packed, order), _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(bytes));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(bytes, 1));
}

// Packed channels back to eight pixels of four bytes, the fourth from `pixels`.
inline __m256i Pixels4(__m256i packed, __m256i pixels) {
  const __m256i order = _mm256_setr_epi8(0, 4, 8, -1, 1, 5, 9, -1, 2, 6, 10, -1, 3, 7, 11, -1,  //
                                         0, 4, 8, -1, 1, 5, 9, -1, 2, 6, 10, -1, 3, 7, 11, -1);
  const __m256i fourth = _mm256_andnot_si256(_mm256_set1_epi32(0xFFFFFF), pixels);
  return _mm256_or_si256(_mm256_shuffle_epi8(packed, order), fourth);
}

inline __m256 Clamp255(__m256 v) {
  return _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
}

// Values 0..255 times the gain, at most 255, rounded half up, as whole
// numbers in floats (negative for a negative gain, where the table has 0:
// the caller checks the 256 entries against the gain table before it
// passes a gain).
// Fused: the 256 entries are checked, so one rounding fewer is no risk.
inline __m256 Gain(__m256 c, __m256 gain) {
  return _mm256_floor_ps(_mm256_min_ps(_mm256_fmadd_ps(c, gain, _mm256_set1_ps(0.5f)), _mm256_set1_ps(255.5f)));
}

// What the sweep does, in registers.
struct Kernel {
  bool gain, table, matrix, saturation;
  const int* tables[3];
  __m256 gains[3];
  __m256 m[9];
  __m256 greyWeight, scale2, bias;  // the SaturationTerms in every lane

  explicit Kernel(const ColourPassPlan& plan)
      : gain(plan.gains != nullptr),
        table(plan.tables[0] != nullptr),
        matrix(plan.matrix != nullptr),
        saturation(plan.saturationFactor >= 0) {
    for (int k = 0; k < 3; ++k) {
      tables[k] = reinterpret_cast<const int*>(plan.tables[k]);
      gains[k] = _mm256_set1_ps(gain ? plan.gains[k] : 1.0f);
    }
    for (int i = 0; i < 9; ++i) m[i] = _mm256_set1_ps(matrix ? plan.matrix[i] : 0.0f);
    const SaturationTerms terms = SaturationTermsOf(plan.saturationFactor);
    greyWeight = _mm256_set1_ps(terms.greyWeight);
    scale2 = _mm256_set1_ps(terms.scale);
    bias = _mm256_set1_ps(terms.bias);
  }
};

// (m0 x R + m1 x G) + m2 x B: each product rounded before its sum, as in
// the plain step.
inline __m256 MatrixRow(const __m256* row, __m256 r, __m256 g, __m256 b) {
  return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(row[0], r), _mm256_mul_ps(row[1], g)), _mm256_mul_ps(row[2], b));
}

// The steps on eight pixels of kBytes bytes, red in byte kRed; answers
// the channels packed.
template <int kBytes, int kRed>
inline __m256i Steps(__m256i pixels, const Kernel& k) {
  __m256i i0 = Channel<kBytes, 0>(pixels), i1 = Channel<kBytes, 1>(pixels), i2 = Channel<kBytes, 2>(pixels);
  if (k.table) {
    i0 = _mm256_i32gather_epi32(k.tables[0], i0, 4);
    i1 = _mm256_i32gather_epi32(k.tables[1], i1, 4);
    i2 = _mm256_i32gather_epi32(k.tables[2], i2, 4);
  }
  __m256 c0 = _mm256_cvtepi32_ps(i0), c1 = _mm256_cvtepi32_ps(i1), c2 = _mm256_cvtepi32_ps(i2);
  if (k.gain) {
    c0 = Gain(c0, k.gains[0]);
    c1 = Gain(c1, k.gains[1]);
    c2 = Gain(c2, k.gains[2]);
  }
  if (k.matrix) {
    // Clamped to 0..255 (a NaN to 0) and truncated, as the plain step does.
    const __m256 r = kRed == 0 ? c0 : c2, g = c1, b = kRed == 0 ? c2 : c0;
    const __m256 red = MatrixRow(k.m, r, g, b), green = MatrixRow(k.m + 3, r, g, b), blue = MatrixRow(k.m + 6, r, g, b);
    // (The packing truncates too, so only saturation needs it done here.)
    c0 = Clamp255(kRed == 0 ? red : blue);
    c1 = Clamp255(green);
    c2 = Clamp255(kRed == 0 ? blue : red);
    if (k.saturation) {
      constexpr int kTruncate = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;
      c0 = _mm256_round_ps(c0, kTruncate);
      c1 = _mm256_round_ps(c1, kTruncate);
      c2 = _mm256_round_ps(c2, kTruncate);
    }
  }
  if (k.saturation) {
    // As SaturationTerms describes it; the packing truncates.
    const __m256 sum =
        _mm256_add_ps(_mm256_max_ps(_mm256_max_ps(c0, c1), c2), _mm256_min_ps(_mm256_min_ps(c0, c1), c2));
    const __m256 base = _mm256_fmadd_ps(sum, k.greyWeight, k.bias);
    c0 = _mm256_fmadd_ps(c0, k.scale2, base);
    c1 = _mm256_fmadd_ps(c1, k.scale2, base);
    c2 = _mm256_fmadd_ps(c2, k.scale2, base);
  }
  return PackChannels(c0, c1, c2);
}

template <int kBytes, int kRed>
size_t Sweep(uint8_t* p, size_t count, const Kernel& k) {
  size_t i = 0;
  for (; i + 8 <= count; i += 8, p += 8 * kBytes) {
    if (kBytes == 3) {
      StorePixels3(p, Steps<3, kRed>(LoadPixels3(p), k));
    } else {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), Pixels4(Steps<4, kRed>(v, k), v));
    }
  }
  return i;
}

}  // namespace

int GainEntry(int i, float gain) {
  return _mm256_cvtsi256_si32(_mm256_cvttps_epi32(Gain(_mm256_set1_ps(static_cast<float>(i)), _mm256_set1_ps(gain))));
}

size_t ApplyColourSteps(uint8_t* pixels, size_t count, int pixelBytes, const ColourPassPlan& plan) {
  const Kernel k(plan);
  if (pixelBytes == 3) return plan.redByte == 0 ? Sweep<3, 0>(pixels, count, k) : Sweep<3, 2>(pixels, count, k);
  return plan.redByte == 0 ? Sweep<4, 0>(pixels, count, k) : Sweep<4, 2>(pixels, count, k);
}

}  // namespace zvc::colour_pass_avx2
