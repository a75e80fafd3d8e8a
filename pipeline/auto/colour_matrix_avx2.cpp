// The colour matrix of 24-bit pixels with AVX2 (this file alone is compiled
// for it).
#include "pipeline/auto/colour_matrix_avx2.h"

#include <immintrin.h>

namespace zvc::colour_avx2 {

size_t ApplyColourMatrix24(uint8_t* p, size_t count, const float matrix[9]) {
  // Eight pixels (24 bytes) at a time: bytes 0..15 and 8..23 loaded, each
  // channel gathered by shuffles, the matrix in single precision without
  // fused multiply-adds (as the plain form rounds), clamped to 0..255 and
  // truncated, then scattered back.
  const __m128i takeLo[3] = {_mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
                             _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
                             _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)};
  const __m128i takeHi[3] = {_mm_setr_epi8(-1, -1, -1, -1, -1, -1, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1),
                             _mm_setr_epi8(-1, -1, -1, -1, -1, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1),
                             _mm_setr_epi8(-1, -1, -1, -1, -1, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1)};
  // Bytes of the three packed channel results (B in 0..7, G in 8..15, R in
  // 16..23 of a 32-byte vector split in halves) back to B, G, R order.
  const __m128i putLo = _mm_setr_epi8(0, 8, -1, 1, 9, -1, 2, 10, -1, 3, 11, -1, 4, 12, -1, 5);
  const __m128i putLoR = _mm_setr_epi8(-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1);
  const __m128i putHi = _mm_setr_epi8(13, -1, 6, 14, -1, 7, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i putHiR = _mm_setr_epi8(-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m256 zero = _mm256_setzero_ps(), top = _mm256_set1_ps(255.0f);
  __m256 m[9];
  for (int i = 0; i < 9; ++i) m[i] = _mm256_set1_ps(matrix[i]);
  size_t i = 0;
  for (; i + 8 <= count; i += 8, p += 24) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
    __m256 ch[3];
    for (int c = 0; c < 3; ++c) {
      const __m128i bytes = _mm_or_si128(_mm_shuffle_epi8(lo, takeLo[c]), _mm_shuffle_epi8(hi, takeHi[c]));
      ch[c] = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes));
    }
    const __m256 b = ch[0], g = ch[1], r = ch[2];
    __m256i out[3];  // R', G', B'
    for (int k = 0; k < 3; ++k) {
      const __m256 v = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m[3 * k], r), _mm256_mul_ps(m[3 * k + 1], g)),
                                     _mm256_mul_ps(m[3 * k + 2], b));
      out[k] = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(v, zero), top));
    }
    const __m256i outR = out[0], outG = out[1], outB = out[2];
    // 32-bit lanes to bytes: B0..B7 G0..G7 in one 16-byte vector, R0..R7
    // in the low half of another (the packs work per 128-bit lane, the
    // unpack joins the lanes).
    const __m256i bg = _mm256_packus_epi16(_mm256_packs_epi32(outB, outG), _mm256_setzero_si256());
    const __m128i planar = _mm_unpacklo_epi32(_mm256_castsi256_si128(bg), _mm256_extracti128_si256(bg, 1));
    const __m256i rr = _mm256_packus_epi16(_mm256_packs_epi32(outR, outR), _mm256_setzero_si256());
    const __m128i red = _mm_unpacklo_epi32(_mm256_castsi256_si128(rr), _mm256_extracti128_si256(rr, 1));
    const __m128i first = _mm_or_si128(_mm_shuffle_epi8(planar, putLo), _mm_shuffle_epi8(red, putLoR));
    const __m128i last = _mm_or_si128(_mm_shuffle_epi8(planar, putHi), _mm_shuffle_epi8(red, putHiR));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), first);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), last);
  }
  return i;
}

}  // namespace zvc::colour_avx2
