// AVX2 forms of the correction kernels. No FMA: every product is rounded
// before its sum, as in the plain code.
#include "pipeline/corrections/correction_kernels_avx2.h"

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

// Shuffle masks between interleaved pixels of `bytes` bytes (16 of them
// in bytes / 16 * 16 ... 16 x bytes bytes, split in 16-byte chunks) and
// 16-byte planes of one channel each. gather[c][j] takes channel c's bytes
// out of chunk j; scatter[j][c] puts plane c's bytes into chunk j.
template <int bytes>
struct PixelShuffles {
  alignas(16) int8_t gather[3][bytes][16];
  alignas(16) int8_t scatter[bytes][3][16];
  constexpr PixelShuffles() : gather(), scatter() {
    for (int c = 0; c < 3; ++c) {
      for (int j = 0; j < bytes; ++j) {
        for (int m = 0; m < 16; ++m) {
          const int from = bytes * m + c;  // plane byte m comes from here
          gather[c][j][m] = static_cast<int8_t>(from / 16 == j ? from % 16 : -128);
          const int to = 16 * j + m;  // chunk byte m holds this byte of the pixels
          scatter[j][c][m] = static_cast<int8_t>(to % bytes == c ? to / bytes : -128);
        }
      }
    }
  }
};
constexpr PixelShuffles<3> kShuffles3;
constexpr PixelShuffles<4> kShuffles4;

inline __m128i Mask(const int8_t* m) { return _mm_load_si128(reinterpret_cast<const __m128i*>(m)); }

// 128 x (max + min) + factor x (2c - max - min) + 128, floored by 256, of
// 16 channel values; with factor 0 the halved sum. Lanes of 16 bits.
inline __m256i SaturatedChannel(__m256i c, __m256i sum, __m256i weights, bool grey) {
  if (grey) return _mm256_srli_epi16(sum, 1);
  const __m256i k = _mm256_sub_epi16(_mm256_slli_epi16(c, 1), sum);
  const __m256i half = _mm256_set1_epi32(128);
  const __m256i low =
      _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(sum, k), weights), half), 8);
  const __m256i high =
      _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(sum, k), weights), half), 8);
  return _mm256_packs_epi32(low, high);  // undoes the unpacks' order
}

// 16 lanes of 16 bits to 16 bytes, clamped to 0..255.
inline __m128i ToBytes(__m256i v) {
  return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08));
}

template <int bytes>
void Saturate16(uint8_t* p, __m256i weights, bool grey, const PixelShuffles<bytes>& s) {
  __m128i chunk[bytes];
  for (int j = 0; j < bytes; ++j) chunk[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * j));
  __m256i plane[3];
  for (int c = 0; c < 3; ++c) {
    __m128i v = _mm_setzero_si128();
    for (int j = 0; j < bytes; ++j) v = _mm_or_si128(v, _mm_shuffle_epi8(chunk[j], Mask(s.gather[c][j])));
    plane[c] = _mm256_cvtepu8_epi16(v);
  }
  const __m256i high = _mm256_max_epi16(_mm256_max_epi16(plane[0], plane[1]), plane[2]);
  const __m256i low = _mm256_min_epi16(_mm256_min_epi16(plane[0], plane[1]), plane[2]);
  const __m256i sum = _mm256_add_epi16(high, low);
  __m128i out[3];
  for (int c = 0; c < 3; ++c) out[c] = ToBytes(SaturatedChannel(plane[c], sum, weights, grey));
  for (int j = 0; j < bytes; ++j) {
    // A fourth byte of every pixel keeps what it was.
    __m128i v =
        bytes == 4 ? _mm_and_si128(chunk[j], _mm_set1_epi32(static_cast<int>(0xFF000000u))) : _mm_setzero_si128();
    for (int c = 0; c < 3; ++c) v = _mm_or_si128(v, _mm_shuffle_epi8(out[c], Mask(s.scatter[j][c])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * j), v);
  }
}

}  // namespace

size_t Saturate(uint8_t* pixels, size_t count, int pixelBytes, int factor) {
  // Pairs (max + min, 2c - max - min) times (128, factor).
  const __m256i weights = _mm256_set1_epi32((factor << 16) | 128);
  const bool grey = factor == 0;
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    if (pixelBytes == 3) {
      Saturate16(pixels + 3 * i, weights, grey, kShuffles3);
    } else {
      Saturate16(pixels + 4 * i, weights, grey, kShuffles4);
    }
  }
  return i;
}

int SkipQuietColumns(const uint8_t* row, int from, int end, uint8_t low, uint8_t high) {
  const __m256i lowV = _mm256_set1_epi8(static_cast<char>(low));
  const __m256i highV = _mm256_set1_epi8(static_cast<char>(high));
  int c = from;
  for (; c + 32 <= end; c += 32) {
    const uint8_t* p = row + c;
    const __m256i v = Load32(p);
    const __m256i all =
        _mm256_min_epu8(_mm256_min_epu8(Excess(v, Load32(p - 4), highV), Excess(v, Load32(p + 4), highV)),
                        _mm256_min_epu8(Excess(v, Load32(p - 2), lowV), Excess(v, Load32(p + 2), lowV)));
    if (!_mm256_testz_si256(all, all)) break;
  }
  return c;
}

size_t LookUpBytes(uint8_t* data, size_t bytes, const uint8_t table[256]) {
  __m256i rows[16];  // entries 16 r .. 16 r + 15, in both 128-bit lanes
  for (int r = 0; r < 16; ++r) {
    rows[r] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * r)));
  }
  const __m256i lowNibble = _mm256_set1_epi8(0x0F);
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    const __m256i x = Load32(data + i);
    const __m256i column = _mm256_and_si256(x, lowNibble);
    // The sixteen candidates, then halved by bits 4, 5, 6 and 7 of the index
    // (each moved to the top of its byte, where the blend looks).
    __m256i pick[16];
    for (int r = 0; r < 16; ++r) pick[r] = _mm256_shuffle_epi8(rows[r], column);
    for (int bit = 4, n = 16; bit < 8; ++bit, n /= 2) {
      const __m256i select = _mm256_slli_epi16(x, 7 - bit);
      for (int r = 0; r < n / 2; ++r) pick[r] = _mm256_blendv_epi8(pick[2 * r], pick[2 * r + 1], select);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(data + i), pick[0]);
  }
  return i;
}

size_t CorrectFlatField(uint8_t* data, size_t bytes, const uint8_t* dark, const float* gain) {
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    const __m256i a = _mm256_packs_epi32(FlatField8(data + i, dark + i, gain + i),
                                         FlatField8(data + i + 8, dark + i + 8, gain + i + 8));
    const __m256i b = _mm256_packs_epi32(FlatField8(data + i + 16, dark + i + 16, gain + i + 16),
                                         FlatField8(data + i + 24, dark + i + 24, gain + i + 24));
    // The packs interleave 128-bit lanes; one permute puts the bytes back in order.
    const __m256i bytes32 =
        _mm256_permutevar8x32_epi32(_mm256_packus_epi16(a, b), _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(data + i), bytes32);
  }
  return i;
}

}  // namespace zvc::corrections_avx2
