// Laplacian passes, 16 pairs (32 sites) per step in signed 16-bit pair lanes:
// corrections stay within +-1020 and sums within -1020 .. 2040.
#include "demosaic/avx2_util.h"
#include "demosaic/kernels_avx2.h"

namespace zvc::demosaic::avx2 {

int LaplacianGreenPairs(const uint8_t* const rows[5], int pairs, uint8_t* g) {
  const uint8_t* c = rows[2];
  // Each step covers 16 pairs, 32 sites; i is the site offset of the block's first red/blue site.
  return Blocks<16>(pairs, [&](int done) {
    const int i = 2 * done;
    const __m256i c0 = Load(c + i);
    const __m256i m = Lo(c0);
    const __m256i left = Lo(Load(c + i - 1)), right = Hi(c0);
    const __m256i left2 = Lo(Load(c + i - 2)), right2 = Hi(Load(c + i + 1));
    const __m256i up = Lo(Load(rows[1] + i)), down = Lo(Load(rows[3] + i));
    const __m256i up2 = Lo(Load(rows[0] + i)), down2 = Lo(Load(rows[4] + i));

    // o and t are the second-order differences of the scalar GreenRow::RedBlue, within +-1020.
    const __m256i twice = Add(m, m);
    const __m256i o = Sub(Sub(twice, right2), left2);
    const __m256i t = Sub(Sub(twice, up2), down2);
    const __m256i absO = _mm256_abs_epi16(o);
    const __m256i absT = _mm256_abs_epi16(t);
    const __m256i costH = Add(AbsDiff(right, left), absO);
    const __m256i costV = Add(AbsDiff(up, down), absT);
    const __m256i horizontal = Add(left, right);
    const __m256i vertical = Add(up, down);
    const __m256i both = Add(o, t);
    const __m256i byH = Add(_mm256_srli_epi16(horizontal, 1), DivPow2<2>(o, absO));
    const __m256i byV = Add(_mm256_srli_epi16(vertical, 1), DivPow2<2>(t, absT));
    const __m256i byBoth =
        Add(_mm256_srli_epi16(Add(horizontal, vertical), 2), DivPow2<3>(both, _mm256_abs_epi16(both)));
    // The correction can leave 0..255. For example, left = right = m = 255 with both far samples
    // at 0 gives o = 510 and 255 + 127 = 382, which clamps to 255.
    const __m256i green = Clamp255(ByLesser(costH, costV, byH, byV, byBoth));
    // The high byte of each c0 lane is the green site's own sample, so green sites keep it. For
    // example, R=100, G=80 gives 0x5064, masked to 0x5000; OR green 90 gives g[i]=90, g[i+1]=80.
    Store(g + i, _mm256_or_si256(green, _mm256_andnot_si256(_mm256_set1_epi16(0x00FF), c0)));
  });
}

// gu, gc and gd arrive already offset by x - gx0, so they share the site offset i with the mosaic
// rows.
int LaplacianRedBluePairs(const uint8_t* u, const uint8_t* c, const uint8_t* d, const uint8_t* gu, const uint8_t* gc,
                          const uint8_t* gd, int pairs, uint8_t* a, uint8_t* o) {
  return Blocks<16>(pairs, [&](int done) {
    const int i = 2 * done;
    const __m256i c0 = Load(c + i);
    const __m256i u0 = Load(u + i);
    const __m256i d0 = Load(d + i);
    const __m256i nw = Lo(Load(u + i - 1)), ne = Hi(u0), sw = Lo(Load(d + i - 1)), se = Hi(d0);
    const __m256i g = Lo(Load(gc + i));
    const __m256i gu0 = Load(gu + i);
    const __m256i gd0 = Load(gd + i);
    const __m256i gnw = Lo(Load(gu + i - 1)), gne = Hi(gu0), gsw = Lo(Load(gd + i - 1)), gse = Hi(gd0);

    const __m256i twice = Add(g, g);
    // e corrects the nw/se diagonal by its greens, and f the ne/sw diagonal.
    const __m256i e = Sub(Sub(twice, gnw), gse);
    const __m256i f = Sub(Sub(twice, gne), gsw);
    const __m256i costA = Add(AbsDiff(nw, se), _mm256_abs_epi16(e));
    const __m256i costB = Add(AbsDiff(ne, sw), _mm256_abs_epi16(f));
    const __m256i pairA = Add(nw, se);
    const __m256i pairB = Add(ne, sw);
    const __m256i byA = DivPow2<1>(Add(pairA, e));
    const __m256i byB = DivPow2<1>(Add(pairB, f));
    const __m256i byBoth = DivPow2<2>(Add(Add(pairA, pairB), Add(e, f)));
    const __m256i opposite = Clamp255(ByLesser(costA, costB, byA, byB, byBoth));

    // Green site: own colour of the row left and right, opposite above and below.
    const __m256i own = Lo(c0);
    // This is the mean of the red/blue samples left and right of the green site, as
    // RedBlueRow::Green computes it.
    const __m256i rowColour = _mm256_srli_epi16(Add(own, Hi(Load(c + i + 1))), 1);
    // ne and se are the samples above and below the green site.
    const __m256i oppositeColour = _mm256_srli_epi16(Add(ne, se), 1);
    // Only the own and opposite planes are written; the caller has already copied the green plane
    // from gc.
    Store(a + i, Pair(own, rowColour));
    Store(o + i, Pair(opposite, oppositeColour));
  });
}

}  // namespace zvc::demosaic::avx2
