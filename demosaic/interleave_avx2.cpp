// The writer's vector forms: planes to 3- and 4-element pixels, one register
// of each plane per step (32 pixels of bytes, 16 of 16-bit elements), and
// the reversal of mirrored rows. Both widths share the byte shuffles; only
// the masks and the unpack width differ.
#include "demosaic/avx2_util.h"
#include "demosaic/kernels_avx2.h"

namespace zvc::demosaic::avx2 {

namespace {

// pshufb masks for 3-element pixels of kBytes-byte elements: output block b
// (bytes 16b .. 16b + 15 of the 48 that one 128-bit lane of each plane makes)
// takes from plane e the bytes of the elements e.
template <int kBytes>
struct Masks3 {
  int8_t m[3][3][16];
};

template <int kBytes>
constexpr Masks3<kBytes> MakeMasks3() {
  Masks3<kBytes> masks{};
  for (int b = 0; b < 3; ++b) {
    for (int e = 0; e < 3; ++e) {
      for (int t = 0; t < 16; ++t) {
        const int k = 16 * b + t;
        const int element = k / kBytes;
        const int source = (element / 3) * kBytes + k % kBytes;
        masks.m[b][e][t] = static_cast<int8_t>(element % 3 == e ? source : -128);
      }
    }
  }
  return masks;
}

template <int kBytes>
constexpr Masks3<kBytes> kMasks3 = MakeMasks3<kBytes>();

inline __m256i Mask(const int8_t (&m)[16]) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m)));
}

template <int kBytes>
inline __m256i Block(__m256i e0, __m256i e1, __m256i e2, int b) {
  const auto& m = kMasks3<kBytes>.m[b];
  return _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(e0, Mask(m[0])), _mm256_shuffle_epi8(e1, Mask(m[1]))),
                         _mm256_shuffle_epi8(e2, Mask(m[2])));
}

// One register of each plane to 96 bytes at out: each 128-bit lane makes 48
// bytes, lane 0's then lane 1's.
template <int kBytes>
inline void Store3(__m256i v0, __m256i v1, __m256i v2, uint8_t* out) {
  const __m256i b0 = Block<kBytes>(v0, v1, v2, 0);
  const __m256i b1 = Block<kBytes>(v0, v1, v2, 1);
  const __m256i b2 = Block<kBytes>(v0, v1, v2, 2);
  Store(out, _mm256_permute2x128_si256(b0, b1, 0x20));
  Store(out + 32, _mm256_permute2x128_si256(b2, b0, 0x30));
  Store(out + 64, _mm256_permute2x128_si256(b1, b2, 0x31));
}

// One register of each plane, plus element 3, to 128 bytes at out.
template <int kBytes>
inline void Store4(__m256i v0, __m256i v1, __m256i v2, bool keepAlpha, uint8_t* out) {
  const __m256i opaque = _mm256_set1_epi8(static_cast<char>(0xFF));
  __m256i lo01, hi01, lo23, hi23, p0, p1, p2, p3, alphaBytes;
  if constexpr (kBytes == 1) {
    lo01 = _mm256_unpacklo_epi8(v0, v1), hi01 = _mm256_unpackhi_epi8(v0, v1);
    lo23 = _mm256_unpacklo_epi8(v2, opaque), hi23 = _mm256_unpackhi_epi8(v2, opaque);
    p0 = _mm256_unpacklo_epi16(lo01, lo23), p1 = _mm256_unpackhi_epi16(lo01, lo23);
    p2 = _mm256_unpacklo_epi16(hi01, hi23), p3 = _mm256_unpackhi_epi16(hi01, hi23);
    alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  } else {
    lo01 = _mm256_unpacklo_epi16(v0, v1), hi01 = _mm256_unpackhi_epi16(v0, v1);
    lo23 = _mm256_unpacklo_epi16(v2, opaque), hi23 = _mm256_unpackhi_epi16(v2, opaque);
    p0 = _mm256_unpacklo_epi32(lo01, lo23), p1 = _mm256_unpackhi_epi32(lo01, lo23);
    p2 = _mm256_unpacklo_epi32(hi01, hi23), p3 = _mm256_unpackhi_epi32(hi01, hi23);
    alphaBytes = _mm256_set1_epi64x(static_cast<long long>(0xFFFF000000000000ull));
  }
  // p0..p3 hold the pixels of quarters 0..3 of lane 0 | of lane 1.
  __m256i px[4] = {_mm256_permute2x128_si256(p0, p1, 0x20), _mm256_permute2x128_si256(p2, p3, 0x20),
                   _mm256_permute2x128_si256(p0, p1, 0x31), _mm256_permute2x128_si256(p2, p3, 0x31)};
  for (int k = 0; k < 4; ++k) {
    if (keepAlpha) px[k] = _mm256_blendv_epi8(px[k], Load(out + 32 * k), alphaBytes);
    Store(out + 32 * k, px[k]);
  }
}

template <class T>
int Interleave3Impl(const T* e0, const T* e1, const T* e2, int n, T* dst) {
  constexpr int kStep = 32 / sizeof(T);
  return Blocks<kStep>(n, [&](int i) {
    Store3<sizeof(T)>(Load(e0 + i), Load(e1 + i), Load(e2 + i), reinterpret_cast<uint8_t*>(dst + 3 * i));
  });
}

template <class T>
int Interleave4Impl(const T* e0, const T* e1, const T* e2, int n, bool keepAlpha, T* dst) {
  constexpr int kStep = 32 / sizeof(T);
  return Blocks<kStep>(n, [&](int i) {
    Store4<sizeof(T)>(Load(e0 + i), Load(e1 + i), Load(e2 + i), keepAlpha, reinterpret_cast<uint8_t*>(dst + 4 * i));
  });
}

// Reverses the elements within each lane, then swaps the lanes.
template <class T>
int ReverseImpl(const T* src, int n, T* dst, __m256i reverseLanes) {
  constexpr int kStep = 32 / sizeof(T);
  return Blocks<kStep>(n, [&](int i) {
    const __m256i v = _mm256_shuffle_epi8(Load(src + i), reverseLanes);
    Store(dst + n - i - kStep, _mm256_permute4x64_epi64(v, 0x4E));
  });
}

}  // namespace

int Interleave3(const uint8_t* e0, const uint8_t* e1, const uint8_t* e2, int n, uint8_t* dst) {
  return Interleave3Impl(e0, e1, e2, n, dst);
}

int Interleave3(const uint16_t* e0, const uint16_t* e1, const uint16_t* e2, int n, uint16_t* dst) {
  return Interleave3Impl(e0, e1, e2, n, dst);
}

int Interleave4(const uint8_t* e0, const uint8_t* e1, const uint8_t* e2, int n, bool keepAlpha, uint8_t* dst) {
  return Interleave4Impl(e0, e1, e2, n, keepAlpha, dst);
}

int Interleave4(const uint16_t* e0, const uint16_t* e1, const uint16_t* e2, int n, bool keepAlpha, uint16_t* dst) {
  return Interleave4Impl(e0, e1, e2, n, keepAlpha, dst);
}

int Reverse(const uint8_t* src, int n, uint8_t* dst) {
  return ReverseImpl(src, n, dst,
                     _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9,
                                      8, 7, 6, 5, 4, 3, 2, 1, 0));
}

int Reverse(const uint16_t* src, int n, uint16_t* dst) {
  return ReverseImpl(src, n, dst,
                     _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1, 14, 15, 12, 13, 10, 11, 8,
                                      9, 6, 7, 4, 5, 2, 3, 0, 1));
}

}  // namespace zvc::demosaic::avx2
