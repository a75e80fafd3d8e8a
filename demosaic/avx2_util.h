// Helpers of the AVX2 kernels; include only from *_avx2.cpp files. They have
// internal linkage on purpose: every AVX2 file keeps its own copy, so none
// can be picked by the linker for code that must run without AVX2.
//
// Pair lanes: a 16-bit lane holds two neighbouring sites of one row, a
// red/blue site in its low byte and the green site right of it in its high
// byte. Loading a row at offset k from the first red/blue site gives, in
// each lane, the samples k and k + 1 sites from that lane's red/blue site.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace zvc::demosaic::avx2 {
namespace {

inline __m256i Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline __m256i Load(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void Store(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
inline void Store(uint16_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// The red/blue (low) and green (high) byte of each pair lane, as 16 bits.
inline __m256i Lo(__m256i v) { return _mm256_and_si256(v, _mm256_set1_epi16(0x00FF)); }
inline __m256i Hi(__m256i v) { return _mm256_srli_epi16(v, 8); }

// Pair lanes from a red/blue value and a green-site value, both 0..255.
inline __m256i Pair(__m256i lo, __m256i hi) { return _mm256_or_si256(lo, _mm256_slli_epi16(hi, 8)); }

inline __m256i Add(__m256i a, __m256i b) { return _mm256_add_epi16(a, b); }
inline __m256i Sub(__m256i a, __m256i b) { return _mm256_sub_epi16(a, b); }
inline __m256i AbsDiff(__m256i a, __m256i b) { return _mm256_abs_epi16(_mm256_sub_epi16(a, b)); }
inline __m256i Less(__m256i a, __m256i b) { return _mm256_cmpgt_epi16(b, a); }
inline __m256i Select(__m256i mask, __m256i ifSet, __m256i ifClear) { return _mm256_blendv_epi8(ifClear, ifSet, mask); }
inline __m256i Clamp255(__m256i v) {
  return _mm256_min_epi16(_mm256_max_epi16(v, _mm256_setzero_si256()), _mm256_set1_epi16(255));
}

// Signed 16-bit division by 2^k that rounds toward zero, like C++'s /.
template <int k>
inline __m256i DivPow2(__m256i v) {
  const __m256i bias = _mm256_and_si256(_mm256_srai_epi16(v, 15), _mm256_set1_epi16((1 << k) - 1));
  return _mm256_srai_epi16(_mm256_add_epi16(v, bias), k);
}

// The same when |v| is at hand: the magnitude shifted, the sign put back.
template <int k>
inline __m256i DivPow2(__m256i v, __m256i absV) {
  return _mm256_sign_epi16(_mm256_srli_epi16(absV, k), v);
}

// One of three results by two strict comparisons: a < b gives ifA, b < a
// gives ifB, a tie gives ifTie.
inline __m256i ByLesser(__m256i a, __m256i b, __m256i ifA, __m256i ifB, __m256i ifTie) {
  return Select(Less(a, b), ifA, Select(Less(b, a), ifB, ifTie));
}

// Runs step(j) on blocks of kBlock items from j, covering [0, n): the last
// block is moved back to end at n and may overlap the one before it. Steps
// only read their inputs and write their own outputs, so the overlap writes
// the same bytes again, and no scalar tail is left. Returns n, or 0 when n is
// below one block.
template <int kBlock, class Step>
inline int Blocks(int n, Step step) {
  if (n < kBlock) return 0;
  for (int j = 0; j < n - kBlock; j += kBlock) step(j);
  step(n - kBlock);
  return n;
}

}  // namespace
}  // namespace zvc::demosaic::avx2
