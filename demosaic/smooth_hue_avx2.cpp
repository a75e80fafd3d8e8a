// Smooth-hue passes, 16 pairs per step: integer greens in pair lanes, ratios
// and products in single precision, 8 per register. The operations and their
// order are those of the scalar form, and AVX2 rounds each one as it does
// (no fused multiply-add is used), so the bytes agree.
#include "demosaic/avx2_util.h"
#include "demosaic/kernels_avx2.h"

namespace zvc::demosaic::avx2 {

namespace {

// 16-bit lanes 0..7 (half 0) or 8..15 (half 1) as floats.
template <int kHalf>
inline __m256 HalfToFloat(__m256i v) {
  const __m128i part = kHalf == 0 ? _mm256_castsi256_si128(v) : _mm256_extracti128_si256(v, 1);
  return _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(part));
}

// Capped at 255 (+inf included) and truncated. vminps answers its second
// operand when either is not a number, so with the cap first a not-a-number
// stays one and converts to INT_MIN, which Join turns into 0.
inline __m256i Truncate(__m256 f) { return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_set1_ps(255.0f), f)); }

// Two halves of 8 int32 lanes back into 16 pair lanes; INT_MIN saturates to
// -32768 and the floor at 0 makes it 0.
inline __m256i Join(__m256i half0, __m256i half1) {
  const __m256i joined = _mm256_permute4x64_epi64(_mm256_packs_epi32(half0, half1), 0xD8);
  return _mm256_max_epi16(joined, _mm256_setzero_si256());
}

inline __m256 LoadF(const float* p) { return _mm256_loadu_ps(p); }

}  // namespace

int SmoothHueGreenPairs(const uint8_t* u, const uint8_t* c, const uint8_t* d, int pairs, uint8_t* g, float* q) {
  return Blocks<16>(pairs, [&](int done) {
    const int i = 2 * done;
    const __m256i c0 = Load(c + i);
    const __m256i sum = Add(Add(Lo(Load(c + i - 1)), Hi(c0)), Add(Lo(Load(u + i)), Lo(Load(d + i))));
    const __m256i green = _mm256_srli_epi16(sum, 2);
    Store(g + i, _mm256_or_si256(green, _mm256_andnot_si256(_mm256_set1_epi16(0x00FF), c0)));
    const __m256i own = Lo(c0);
    _mm256_storeu_ps(q + done, _mm256_div_ps(HalfToFloat<0>(own), HalfToFloat<0>(green)));
    _mm256_storeu_ps(q + done + 8, _mm256_div_ps(HalfToFloat<1>(own), HalfToFloat<1>(green)));
  });
}

namespace {

struct Results {
  __m256i rowColour;  // green site: from the ratios left and right
  __m256i vertical;   // green site: from the ratios above and below
  __m256i opposite;   // red/blue site: from the four diagonal ratios
};

template <int kHalf>
inline Results RatioHalf(__m256i green, __m256i greenSite, const float* qm, const float* q0, const float* qp, int j) {
  const __m256 upRight = LoadF(qm + j), upLeft = LoadF(qm + j - 1);
  const __m256 downRight = LoadF(qp + j), downLeft = LoadF(qp + j - 1);
  const __m256 here = LoadF(q0 + j), next = LoadF(q0 + j + 1);
  const __m256 quarter = _mm256_mul_ps(HalfToFloat<kHalf>(green), _mm256_set1_ps(0.25f));
  const __m256 half = _mm256_mul_ps(HalfToFloat<kHalf>(greenSite), _mm256_set1_ps(0.5f));
  const __m256 diagonal = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(upRight, upLeft), downLeft), downRight);
  return Results{Truncate(_mm256_mul_ps(_mm256_add_ps(next, here), half)),
                 Truncate(_mm256_mul_ps(_mm256_add_ps(upRight, downRight), half)),
                 Truncate(_mm256_mul_ps(diagonal, quarter))};
}

}  // namespace

int SmoothHueRatioPairs(const uint8_t* c, const uint8_t* g, const float* qm, const float* q0, const float* qp,
                        int pairs, uint8_t* a, uint8_t* o) {
  return Blocks<16>(pairs, [&](int done) {
    const int i = 2 * done;
    const __m256i c0 = Load(c + i);
    const __m256i green = Lo(Load(g + i));
    const __m256i greenSite = Hi(c0);
    const Results r0 = RatioHalf<0>(green, greenSite, qm, q0, qp, done);
    const Results r1 = RatioHalf<1>(green, greenSite, qm, q0, qp, done + 8);
    Store(a + i, Pair(Lo(c0), Join(r0.rowColour, r1.rowColour)));
    Store(o + i, Pair(Join(r0.opposite, r1.opposite), Join(r0.vertical, r1.vertical)));
  });
}

}  // namespace zvc::demosaic::avx2
