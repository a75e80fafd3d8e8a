#include "demosaic/grey.h"

#include <algorithm>
#include <cstring>

#include "demosaic/cpu_features.h"
#include "demosaic/frame.h"
#include "demosaic/kernels_avx2.h"

namespace zvc::demosaic {

namespace {

// The mean of the window right and below of x, for x in [from, n), into
// g[x] or, when reversed, into g[n - 1 - x].
template <class T>
void WindowMeans(const T* r0, const T* r1, int from, int n, bool reversed, T* g) {
  for (int x = from; x < n; ++x) {
    const T mean = static_cast<T>((static_cast<unsigned>(r0[x]) + r0[x + 1] + r1[x] + r1[x + 1]) >> 2);
    g[reversed ? n - 1 - x : x] = mean;
  }
}

int VectorWindowMeans(const uint8_t* r0, const uint8_t* r1, int n, bool reversed, uint8_t* g) {
#if defined(ZVC_HAVE_AVX2_KERNELS)
  if (UseAvx2()) return avx2::GreyRow(r0, r1, n, reversed, g);
#endif
  (void)r0, (void)r1, (void)n, (void)reversed, (void)g;
  return 0;
}

int VectorWindowMeans(const uint16_t*, const uint16_t*, int, bool, uint16_t*) { return 0; }

template <class T>
int Convert(const T* raw, int w, int h, T* out, Layout layout, int repeated) {
  if (raw == nullptr || out == nullptr || !SizeOk(w, h, repeated + 1, 2)) return kRejected;
  const auto outRow = [&](int y) { return out + static_cast<size_t>(layout.flip ? h - 1 - y : y) * w; };
  const int computed = w - repeated;
  for (int y = 0; y + 1 < h; ++y) {
    const T* r0 = raw + static_cast<size_t>(y) * w;
    const T* r1 = r0 + w;
    T* row = outRow(y);
    // Mirrored, the computed means fill the row from its end and the repeated
    // columns sit at its start.
    T* means = layout.mirror ? row + repeated : row;
    const int done = VectorWindowMeans(r0, r1, computed, layout.mirror, means);
    WindowMeans(r0, r1, done, computed, layout.mirror, means);
    if (layout.mirror) {
      std::fill(row, row + repeated, row[repeated]);
    } else {
      std::fill(row + computed, row + w, row[computed - 1]);
    }
  }
  std::memcpy(outRow(h - 1), outRow(h - 2), static_cast<size_t>(w) * sizeof(T));
  return kSuccess;
}

}  // namespace

int Grey8(const uint8_t* raw, int w, int h, uint8_t* out, Layout layout) {
  return Convert(raw, w, h, out, layout, layout.mirror ? 1 : 2);
}

int Grey16(const uint16_t* raw, int w, int h, uint16_t* out, Layout layout) {
  return Convert(raw, w, h, out, layout, 1);
}

}  // namespace zvc::demosaic
