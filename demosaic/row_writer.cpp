/*
 * Turns one strip of planar colour rows into interleaved output pixels. WriteRow chooses which
 * plane becomes element 0 and which element 2 from the layout's colour order. It then writes the
 * strip forward at column x0, or reversed into the mirror-image span for mirrored layouts. At each
 * stage an AVX2 kernel may handle a prefix first, and a scalar loop carries on from the index
 * where that kernel stopped.
 */
#include "demosaic/row_writer.h"

#include "demosaic/cpu_features.h"
#include "demosaic/kernels_avx2.h"

namespace zvc::demosaic {

namespace {

template <class T>
void WritePixelsScalar(const T* e0, const T* e1, const T* e2, int from, int n, int ps, Alpha alpha, T* dst) {
  // All bits set: 255 for bytes, 65535 for 16-bit samples.
  const T opaque = static_cast<T>(~T{0});
  for (int i = from; i < n; ++i) {
    T* px = dst + static_cast<size_t>(i) * ps;
    px[0] = e0[i];
    px[1] = e1[i];
    px[2] = e2[i];
    // Element 3 is written only for 4-element pixels in an opaque frame; with kKeep the value
    // already in the output stays.
    if (ps == 4 && alpha == Alpha::kOpaque) px[3] = opaque;
  }
}

template <class T>
void WritePixels(const T* e0, const T* e1, const T* e2, int n, int ps, Alpha alpha, T* dst) {
  int done = 0;
#if defined(ZVC_HAVE_AVX2_KERNELS)
  if (UseAvx2()) {
    done =
        ps == 3 ? avx2::Interleave3(e0, e1, e2, n, dst) : avx2::Interleave4(e0, e1, e2, n, alpha == Alpha::kKeep, dst);
  }
#endif
  // If the vector kernel finished all n pixels, this loop does nothing; otherwise it finishes the
  // tail from index done.
  WritePixelsScalar(e0, e1, e2, done, n, ps, alpha, dst);
}

template <class T>
void ReverseInto(const T* src, int n, T* dst) {
  int done = 0;
#if defined(ZVC_HAVE_AVX2_KERNELS)
  if (UseAvx2()) done = avx2::Reverse(src, n, dst);
#endif
  // Example: with n = 5 and done = 0, src[0] goes to dst[4] and src[4] goes to dst[0].
  for (int i = done; i < n; ++i) dst[n - 1 - i] = src[i];
}

// Mirrored members: the run of columns [x0, x0 + n) lands reversed at
// columns [w - x0 - n, w - x0).
template <class T>
void WriteMirrored(const Frame<T>& f, const T* e0, const T* e1, const T* e2, int n, T* row) {
  // Each buffer holds kStripWidth samples; n is a strip's width, x1 - x0, which never exceeds
  // kStripWidth.
  T reversed[3][kStripWidth];
  ReverseInto(e0, n, reversed[0]);
  ReverseInto(e1, n, reversed[1]);
  ReverseInto(e2, n, reversed[2]);
  WritePixels(reversed[0], reversed[1], reversed[2], n, f.ps, f.alpha, row);
}

}  // namespace

template <class T>
void WriteRow(const Frame<T>& f, int y, const Planes<T>& p) {
  const T* e0 = p.ch[f.layout.rgb ? kRed : kBlue];
  const T* e1 = p.ch[kGreen];
  const T* e2 = p.ch[f.layout.rgb ? kBlue : kRed];
  T* row = f.OutRow(y);
  if (f.layout.mirror) {
    // Example: with w = 100, x0 = 0 and n = 64, the strip lands at columns 36 to 99, reversed, so
    // strip column 0 becomes output column 99.
    WriteMirrored(f, e0, e1, e2, p.n, row + static_cast<size_t>(f.w - p.x0 - p.n) * f.ps);
  } else {
    WritePixels(e0, e1, e2, p.n, f.ps, f.alpha, row + static_cast<size_t>(p.x0) * f.ps);
  }
}

template void WriteRow(const Frame<uint8_t>&, int, const Planes<uint8_t>&);
template void WriteRow(const Frame<uint16_t>&, int, const Planes<uint16_t>&);

}  // namespace zvc::demosaic
