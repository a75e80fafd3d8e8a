// Grey rows: means of 2 x 2 windows, 16 per step in 16-bit lanes.
#include "demosaic/avx2_util.h"
#include "demosaic/kernels_avx2.h"

namespace zvc::demosaic::avx2 {

namespace {

// Zero-extends 16 bytes to 16-bit lanes, so a sum of four samples (at most 1020) cannot overflow.
inline __m256i Widen(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

}  // namespace

int GreyRow(const uint8_t* r0, const uint8_t* r1, int n, bool reversed, uint8_t* g) {
  const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  return Blocks<16>(n, [&](int x) {
    const __m256i sum = Add(Add(Widen(r0 + x), Widen(r0 + x + 1)), Add(Widen(r1 + x), Widen(r1 + x + 1)));
    const __m256i mean = _mm256_srli_epi16(sum, 2);
    // Per lane, the pack puts means 0..7 in qword 0 and means 8..15 in qword 2; 0x08 gathers
    // qwords 0 and 2 into the low 128 bits in order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(mean, mean), 0x08);
    const __m128i means = _mm256_castsi256_si128(packed);
    if (reversed) {
      // Reversed, means for x .. x+15 land at g[n-16-x .. n-1-x] in reversed byte order, matching
      // the scalar g[n - 1 - x].
      _mm_storeu_si128(reinterpret_cast<__m128i*>(g + n - 16 - x), _mm_shuffle_epi8(means, reverse));
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(g + x), means);
    }
  });
}

}  // namespace zvc::demosaic::avx2
