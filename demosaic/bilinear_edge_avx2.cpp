// Bilinear and edge-sensing interiors, 16 pairs (32 sites) per step in pair
// lanes; sums of up to four samples fit 16 bits.
#include "demosaic/avx2_util.h"
#include "demosaic/kernels_avx2.h"

namespace zvc::demosaic::avx2 {

namespace {

enum class Green { kMean, kEdge };
enum class Opposite { kMean, kFlatterDiagonal };

template <Green kGreen, Opposite kOpposite>
int Run(const uint8_t* u, const uint8_t* c, const uint8_t* d, int pairs, uint8_t* a, uint8_t* g, uint8_t* o) {
  return Blocks<16>(pairs, [&](int done) {
    const int i = 2 * done;
    const __m256i c0 = Load(c + i);
    const __m256i cm = Load(c + i - 1);
    const __m256i c1 = Load(c + i + 1);
    const __m256i u0 = Load(u + i);
    const __m256i um = Load(u + i - 1);
    const __m256i d0 = Load(d + i);
    const __m256i dm = Load(d + i - 1);

    // Around the red/blue site: left, right, up, down, and the diagonals.
    const __m256i left = Lo(cm), right = Hi(c0), up = Lo(u0), down = Lo(d0);
    const __m256i nw = Lo(um), ne = Hi(u0), sw = Lo(dm), se = Hi(d0);
    const __m256i horizontal = Add(left, right);
    const __m256i vertical = Add(up, down);
    const __m256i allFour = _mm256_srli_epi16(Add(horizontal, vertical), 2);
    __m256i green;
    if constexpr (kGreen == Green::kMean) {
      green = allFour;
    } else {
      green = ByLesser(AbsDiff(right, left), AbsDiff(up, down), _mm256_srli_epi16(horizontal, 1),
                       _mm256_srli_epi16(vertical, 1), allFour);
    }
    // ne and se are also the green site's neighbours above and below.
    const __m256i aboveBelowGreenSite = Add(ne, se);
    const __m256i diagonals = _mm256_srli_epi16(Add(Add(nw, sw), aboveBelowGreenSite), 2);
    __m256i opposite;
    if constexpr (kOpposite == Opposite::kMean) {
      opposite = diagonals;
    } else {
      opposite = ByLesser(AbsDiff(nw, se), AbsDiff(ne, sw), _mm256_srli_epi16(Add(nw, se), 1),
                          _mm256_srli_epi16(Add(ne, sw), 1), diagonals);
    }

    // Green site: own colour of the row left and right, opposite above and below.
    const __m256i rowColour = _mm256_srli_epi16(Add(Lo(c0), Hi(c1)), 1);
    const __m256i oppositeColour = _mm256_srli_epi16(aboveBelowGreenSite, 1);

    Store(a + i, Pair(Lo(c0), rowColour));
    Store(g + i, _mm256_or_si256(green, _mm256_andnot_si256(_mm256_set1_epi16(0x00FF), c0)));
    Store(o + i, Pair(opposite, oppositeColour));
  });
}

}  // namespace

int BilinearPairs(const uint8_t* u, const uint8_t* c, const uint8_t* d, int pairs, uint8_t* a, uint8_t* g, uint8_t* o) {
  return Run<Green::kMean, Opposite::kMean>(u, c, d, pairs, a, g, o);
}

int EdgeSensingPairs(bool diagonalChoice, const uint8_t* u, const uint8_t* c, const uint8_t* d, int pairs, uint8_t* a,
                     uint8_t* g, uint8_t* o) {
  return diagonalChoice ? Run<Green::kEdge, Opposite::kFlatterDiagonal>(u, c, d, pairs, a, g, o)
                        : Run<Green::kEdge, Opposite::kMean>(u, c, d, pairs, a, g, o);
}

}  // namespace zvc::demosaic::avx2
