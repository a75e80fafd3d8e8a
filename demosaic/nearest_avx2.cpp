// Nearest-neighbour rules, 32 sites per step (16 for 16-bit samples). Every
// value is a sample or the mean of two, so the rules work on samples
// directly: a blend picks, per site, what red/blue sites and green sites take.
#include "demosaic/avx2_util.h"
#include "demosaic/kernels_avx2.h"

namespace zvc::demosaic::avx2 {

namespace {

// floor((a + b) / 2) per byte: the rounded-up mean minus the lost half.
inline __m256i MeanFloor(__m256i a, __m256i b) {
  return _mm256_sub_epi8(_mm256_avg_epu8(a, b), _mm256_and_si256(_mm256_xor_si256(a, b), _mm256_set1_epi8(1)));
}

template <NearestRule R>
int Run(const uint8_t* c, const uint8_t* d, int pairs, uint8_t* a, uint8_t* g, uint8_t* o) {
  const __m256i greenSite = _mm256_set1_epi16(static_cast<int16_t>(0xFF00));
  return Blocks<16>(pairs, [&](int done) {
    const int i = 2 * done;
    const __m256i c0 = Load(c + i);
    const __m256i d0 = Load(d + i);
    __m256i av, gv, ov;
    if constexpr (R == NearestRule::kLeftBelow) {
      const __m256i cm = Load(c + i - 1);
      const __m256i dm = Load(d + i - 1);
      av = _mm256_blendv_epi8(c0, cm, greenSite);
      gv = _mm256_blendv_epi8(cm, c0, greenSite);
      ov = _mm256_blendv_epi8(dm, d0, greenSite);
    } else {
      const __m256i c1 = Load(c + i + 1);
      const __m256i d1 = Load(d + i + 1);
      av = _mm256_blendv_epi8(c0, c1, greenSite);
      if constexpr (R == NearestRule::kRightBelowAveraged) {
        gv = _mm256_blendv_epi8(MeanFloor(c1, d0), MeanFloor(c0, d1), greenSite);
      } else {
        gv = _mm256_blendv_epi8(c1, c0, greenSite);
      }
      ov = _mm256_blendv_epi8(d1, d0, greenSite);
    }
    Store(a + i, av);
    Store(g + i, gv);
    Store(o + i, ov);
  });
}

}  // namespace

int NearestPairs(NearestRule rule, const uint8_t* c, const uint8_t* d, int pairs, uint8_t* a, uint8_t* g, uint8_t* o) {
  switch (rule) {
    case NearestRule::kRightBelowAveraged: return Run<NearestRule::kRightBelowAveraged>(c, d, pairs, a, g, o);
    case NearestRule::kRightBelow: return Run<NearestRule::kRightBelow>(c, d, pairs, a, g, o);
    case NearestRule::kLeftBelow: return Run<NearestRule::kLeftBelow>(c, d, pairs, a, g, o);
  }
  return 0;
}

int NearestPairs(NearestRule rule, const uint16_t* c, const uint16_t* d, int pairs, uint16_t* a, uint16_t* g,
                 uint16_t* o) {
  if (rule != NearestRule::kLeftBelow) return 0;
  // Odd 16-bit lanes are the green sites.
  return Blocks<8>(pairs, [&](int done) {
    const int i = 2 * done;
    const __m256i c0 = Load(c + i), cm = Load(c + i - 1);
    const __m256i d0 = Load(d + i), dm = Load(d + i - 1);
    Store(a + i, _mm256_blend_epi16(c0, cm, 0xAA));
    Store(g + i, _mm256_blend_epi16(cm, c0, 0xAA));
    Store(o + i, _mm256_blend_epi16(dm, d0, 0xAA));
  });
}

}  // namespace zvc::demosaic::avx2
