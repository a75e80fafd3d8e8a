// AVX2 forms of the correction kernels. No FMA: every product is rounded
// before its sum, as in the plain code.
#include "pipeline/correction_kernels_avx2.h"

#include <immintrin.h>

namespace zvc::corrections_avx2 {

namespace {

inline __m256i Load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// Lanes where v - n > t, for bytes: v - n saturates at 0 and the excess
// over t is non-zero exactly then.
inline __m256i Excess(__m256i v, __m256i n, __m256i t) { return _mm256_subs_epu8(_mm256_subs_epu8(v, n), t); }

// (in - dark) x gain + 0.5 of 8 bytes, clamped to 0..255 and truncated, as
// 32-bit lanes.
inline __m256i FlatField8(const uint8_t* in, const uint8_t* dark, const float* gain) {
  const __m256i a = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in)));
  const __m256i d = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dark)));
  __m256 v = _mm256_cvtepi32_ps(_mm256_sub_epi32(a, d));
  v = _mm256_add_ps(_mm256_mul_ps(v, _mm256_loadu_ps(gain)), _mm256_set1_ps(0.5f));
  v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
  return _mm256_cvttps_epi32(v);
}

}  // namespace

int SkipQuietColumns(const uint8_t* row, int from, int end, uint8_t low, uint8_t high) {
  const __m256i lowV = _mm256_set1_epi8(static_cast<char>(low));
  const __m256i highV = _mm256_set1_epi8(static_cast<char>(high));
  int c = from;
  for (; c + 32 <= end; c += 32) {
    const uint8_t* p = row + c;
    const __m256i v = Load32(p);
    const __m256i all = _mm256_min_epu8(_mm256_min_epu8(Excess(v, Load32(p - 4), highV), Excess(v, Load32(p + 4), highV)),
                                        _mm256_min_epu8(Excess(v, Load32(p - 2), lowV), Excess(v, Load32(p + 2), lowV)));
    if (!_mm256_testz_si256(all, all)) break;
  }
  return c;
}

size_t CorrectFlatField(uint8_t* data, size_t bytes, const uint8_t* dark, const float* gain) {
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    const __m256i a = _mm256_packs_epi32(FlatField8(data + i, dark + i, gain + i),
                                         FlatField8(data + i + 8, dark + i + 8, gain + i + 8));
    const __m256i b = _mm256_packs_epi32(FlatField8(data + i + 16, dark + i + 16, gain + i + 16),
                                         FlatField8(data + i + 24, dark + i + 24, gain + i + 24));
    // The packs interleave 128-bit lanes; one permute puts the bytes back in order.
    const __m256i bytes32 = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(a, b),
                                                        _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(data + i), bytes32);
  }
  return i;
}

}  // namespace zvc::corrections_avx2
