// A plain per-pixel form of every member, written for the tests only: the
// frame (pre-fill, border pass, interior pass) and each rule as stated for
// the members, one site at a time, with results written to and greens read
// back from the output at the member's positions. It shares no code with the
// library; the fast forms must give the same bytes.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/demosaic/member_list.h"

namespace zvc_test::reference {

// With R = 0 and B = 2, 2 - c turns a red index into blue and back; every rule below uses it for
// the opposite colour.
enum Ch { R = 0, G = 1, B = 2 };

// Interior rule of a nearest-neighbour member: 'A' right-below averaged,
// 'R' right-below, 'L' left-below.
inline char NearestRule(const Member& m) {
  // Wide, RGB-order and mirrored members take left-below whatever their pattern; otherwise BGGR
  // averages only when flipped, GBRG takes right-below and any other pattern averages.
  if (m.wide || m.rgb || m.mirror) return 'L';
  if (m.pattern == "BGGR") return m.flip ? 'A' : 'L';
  if (m.pattern == "GBRG") return 'R';
  return 'A';
}

// These members start with every output byte at 0xFF, so an element no pass writes, such as the
// fourth of a 32-bit pixel, reads 255.
inline bool PrefillsOnes(const Member& m) {
  switch (m.family) {
    case Family::kNearest:
    case Family::kLaplacian: return true;
    case Family::kBilinear:
    case Family::kFastBilinear: return !m.flip;
    default: return false;
  }
}

// The zero fill covers w x h x 3 bytes at any bit count: 48 of the 64 bytes of a 4 x 4 frame at 32
// bits.
inline bool PrefillsZeros(const Member& m) { return m.family == Family::kSmoothHue && m.pattern == "BGGR" && m.flip; }

template <class T>
class Colour {
 public:
  // ps_ is output elements per pixel, bitCount / 8: 3 at 24 bits, 4 at 32.
  Colour(const Member& m, const T* s, int w, int h, int bitCount, T* out)
      : m_(m), s_(s), w_(w), h_(h), ps_(bitCount / 8), out_(out) {}

  // The border is written before the interior because interior passes read greens back from border
  // pixels; the interior rules never rewrite border pixels.
  void Run() {
    Prefill();
    if (m_.family == Family::kLaplacian) {
      LaplacianBorder();
      LaplacianInterior();
      return;
    }
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) {
        if (x == 0 || y == 0 || x == w_ - 1 || y == h_ - 1) BorderSite(x, y, m_.pattern == "BGGR");
      }
    }
    switch (m_.family) {
      case Family::kNearest: Interior([this](int x, int y) { NearestSite(x, y); }); break;
      case Family::kBilinear:
      case Family::kFastBilinear: Interior([this](int x, int y) { BilinearSite(x, y); }); break;
      case Family::kEdgeSensing1:
      case Family::kEdgeSensing2: Interior([this](int x, int y) { EdgeSite(x, y); }); break;
      case Family::kSmoothHue:
        // All greens must exist before any ratio is taken, since a ratio site reads greens written
        // at neighbours below it too.
        Interior([this](int x, int y) { SmoothHueGreen(x, y); });
        Interior([this](int x, int y) { SmoothHueRatio(x, y); });
        break;
      default: break;
    }
  }

 private:
  int S(int x, int y) const { return s_[static_cast<size_t>(y) * w_ + x]; }
  // The pattern's letters are the 2 x 2 tile row by row: for RGGB, (1, 1) gives index 3, 'B'.
  char Letter(int x, int y) const { return m_.pattern[2 * (y % 2) + (x % 2)]; }
  static int Index(char letter) { return letter == 'R' ? R : letter == 'G' ? G : B; }
  int Own(int x, int y) const { return Index(Letter(x, y)); }

  // Mirroring and flipping move the output slot, e.g. x = 0 of a 6-wide mirrored frame lands in
  // column 5; read-backs use the same mapping, so they find what Put stored for that source site.
  T* Pixel(int x, int y) const {
    const int ox = m_.mirror ? w_ - 1 - x : x;
    const int oy = m_.flip ? h_ - 1 - y : y;
    return out_ + (static_cast<size_t>(oy) * w_ + ox) * ps_;
  }
  // Blue, green, red unless RGB-ordered; a 32-bit pixel's fourth element keeps the pre-fill or the
  // caller's byte.
  void Put(int x, int y, const int v[3]) const {
    T* p = Pixel(x, y);
    p[0] = static_cast<T>(m_.rgb ? v[R] : v[B]);
    p[1] = static_cast<T>(v[G]);
    p[2] = static_cast<T>(m_.rgb ? v[B] : v[R]);
  }
  int WrittenGreen(int x, int y) const { return Pixel(x, y)[1]; }

  void Prefill() {
    const size_t elements = static_cast<size_t>(w_) * h_ * ps_;
    if (PrefillsOnes(m_)) std::memset(out_, 0xFF, elements * sizeof(T));
    if (PrefillsZeros(m_)) std::memset(out_, 0, static_cast<size_t>(w_) * h_ * 3);
  }

  template <class F>
  void Interior(F f) {
    for (int y = 1; y <= h_ - 2; ++y) {
      for (int x = 1; x <= w_ - 2; ++x) f(x, y);
    }
  }

  // The one-pixel border rule.
  void BorderSite(int x, int y, bool bggrException) {
    const int hx = x == 0 ? 1 : x - 1;
    const int vy = y == h_ - 1 ? h_ - 2 : y + 1;
    int v[3];
    const int own = Own(x, y);
    v[own] = S(x, y);
    if (own == G) {
      const int hc = Own(hx, y);
      v[hc] = S(hx, y);
      v[2 - hc] = S(x, vy);
    } else {
      v[G] = S(hx, y);
      v[2 - own] = S(hx, vy);
      // Takes right-below instead of left-below: at BGGR (2, 0) of the worked mosaic, S(3, 1) = 60
      // rather than S(1, 1) = 8.
      if (bggrException && y == 0 && own == B) v[R] = S(x + 1, 1);
    }
    Put(x, y, v);
  }

  // Worked mosaic, RGGB 'A' at blue site (1, 1): B 8, R S(2, 2) = 52, G (236 + 144) >> 1 = 190.
  void NearestSite(int x, int y) {
    const char rule = NearestRule(m_);
    const int own = Own(x, y);
    int v[3];
    v[own] = S(x, y);
    const int dx = rule == 'L' ? -1 : 1;
    if (own != G) {
      v[2 - own] = S(x + dx, y + 1);
      v[G] = rule == 'A' ? (S(x + 1, y) + S(x, y + 1)) >> 1 : S(x + dx, y);
    } else {
      const int hc = Own(x + dx, y);
      v[hc] = S(x + dx, y);
      v[2 - hc] = S(x, y + 1);
      if (rule == 'A') v[G] = (S(x, y) + S(x + 1, y + 1)) >> 1;
    }
    Put(x, y, v);
  }

  // Green sites of bilinear, edge sensing and the Laplacian's second pass.
  void GreenSiteMeans(int x, int y, int v[3]) const {
    const int hc = Own(x - 1, y);
    v[G] = S(x, y);
    v[hc] = (S(x - 1, y) + S(x + 1, y)) >> 1;
    v[2 - hc] = (S(x, y - 1) + S(x, y + 1)) >> 1;
  }

  // Worked mosaic, RGGB (1, 1): G (120 + 236 + 200 + 144) >> 2 = 175, R (40 + 12 + 88 + 52) >> 2 =
  // 48.
  void BilinearSite(int x, int y) {
    int v[3];
    const int own = Own(x, y);
    if (own == G) {
      GreenSiteMeans(x, y, v);
    } else {
      v[own] = S(x, y);
      v[G] = (S(x - 1, y) + S(x + 1, y) + S(x, y - 1) + S(x, y + 1)) >> 2;
      v[2 - own] = (S(x - 1, y - 1) + S(x + 1, y - 1) + S(x - 1, y + 1) + S(x + 1, y + 1)) >> 2;
    }
    Put(x, y, v);
  }

  // Green follows the smaller difference, ties averaging all four. Worked mosaic, RGGB (1, 1): dh
  // = 116, dv = 56, so G = (200 + 144) >> 1 = 172.
  void EdgeSite(int x, int y) {
    int v[3];
    const int own = Own(x, y);
    if (own == G) {
      GreenSiteMeans(x, y, v);
      Put(x, y, v);
      return;
    }
    v[own] = S(x, y);
    const int dh = std::abs(S(x + 1, y) - S(x - 1, y));
    const int dv = std::abs(S(x, y - 1) - S(x, y + 1));
    if (dh < dv) {
      v[G] = (S(x - 1, y) + S(x + 1, y)) >> 1;
    } else if (dv < dh) {
      v[G] = (S(x, y - 1) + S(x, y + 1)) >> 1;
    } else {
      v[G] = (S(x - 1, y) + S(x + 1, y) + S(x, y - 1) + S(x, y + 1)) >> 2;
    }
    const int four = (S(x - 1, y - 1) + S(x + 1, y - 1) + S(x - 1, y + 1) + S(x + 1, y + 1)) >> 2;
    // The RGGB members of the first form give the second form's results.
    const bool secondForm = m_.family == Family::kEdgeSensing2 || m_.pattern == "RGGB";
    if (!secondForm) {
      v[2 - own] = four;
    } else {
      // The second form picks a diagonal the same way: at that site d1 = 12 beats d2 = 76, so R =
      // (40 + 52) >> 1 = 46.
      const int d1 = std::abs(S(x - 1, y - 1) - S(x + 1, y + 1));
      const int d2 = std::abs(S(x + 1, y - 1) - S(x - 1, y + 1));
      if (d1 < d2) {
        v[2 - own] = (S(x - 1, y - 1) + S(x + 1, y + 1)) >> 1;
      } else if (d2 < d1) {
        v[2 - own] = (S(x + 1, y - 1) + S(x - 1, y + 1)) >> 1;
      } else {
        v[2 - own] = four;
      }
    }
    Put(x, y, v);
  }

  static int Clamp(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

  // Two pixels deep because the interior reads samples two away. In column w - 2, rows 2 to h - 3,
  // three patterns then replace one element with the right or right-below sample instead of the
  // left-hand one the border rule took.
  void LaplacianBorder() {
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) {
        const bool ring = y < 2 || y >= h_ - 2 || x < 2 || x >= w_ - 2;
        if (!ring) continue;
        BorderSite(x, y, false);
        if (x != w_ - 2 || y < 2 || y > h_ - 3) continue;
        T* p = Pixel(x, y);
        const char own = Letter(x, y);
        if (m_.pattern == "RGGB" && own == 'R') p[1] = static_cast<T>(S(x + 1, y));
        if (m_.pattern == "GRBG" && own == 'B') p[m_.rgb ? 0 : 2] = static_cast<T>(S(x + 1, y + 1));
        if (m_.pattern == "GBRG" && own == 'R') p[m_.rgb ? 2 : 0] = static_cast<T>(S(x + 1, y + 1));
      }
    }
  }

  // Green follows the smaller of gradient plus second difference, corrected by a quarter of that
  // difference (an eighth of both on a tie); o / 4 rounds toward zero, so o = -3 adds 0 where a
  // shift would subtract 1.
  void LaplacianInterior() {
    for (int y = 2; y <= h_ - 3; ++y) {
      for (int x = 2; x <= w_ - 3; ++x) {
        int v[3] = {0, 0, 0};
        const int own = Own(x, y);
        v[own] = S(x, y);
        if (own != G) {
          const int m = S(x, y);
          const int o = 2 * m - S(x + 2, y) - S(x - 2, y);
          const int t = 2 * m - S(x, y - 2) - S(x, y + 2);
          const int u = std::abs(S(x + 1, y) - S(x - 1, y)) + std::abs(o);
          const int vv = std::abs(S(x, y - 1) - S(x, y + 1)) + std::abs(t);
          int g;
          if (u < vv) {
            g = ((S(x - 1, y) + S(x + 1, y)) >> 1) + o / 4;
          } else if (vv < u) {
            g = ((S(x, y - 1) + S(x, y + 1)) >> 1) + t / 4;
          } else {
            g = ((S(x - 1, y) + S(x + 1, y) + S(x, y - 1) + S(x, y + 1)) >> 2) + (o + t) / 8;
          }
          v[G] = Clamp(g);
        }
        Put(x, y, v);  // the opposite colour follows in the second pass
      }
    }
    // Runs only after every first-pass green exists, since the diagonals read back lie on both
    // sides in scan order; green sites are rewritten here, replacing the first pass's zeros.
    for (int y = 2; y <= h_ - 3; ++y) {
      for (int x = 2; x <= w_ - 3; ++x) {
        int v[3];
        const int own = Own(x, y);
        if (own == G) {
          GreenSiteMeans(x, y, v);
          Put(x, y, v);
          continue;
        }
        v[own] = S(x, y);
        v[G] = WrittenGreen(x, y);
        const int e = 2 * v[G] - WrittenGreen(x - 1, y - 1) - WrittenGreen(x + 1, y + 1);
        const int f = 2 * v[G] - WrittenGreen(x + 1, y - 1) - WrittenGreen(x - 1, y + 1);
        const int a = std::abs(S(x - 1, y - 1) - S(x + 1, y + 1)) + std::abs(e);
        const int b = std::abs(S(x + 1, y - 1) - S(x - 1, y + 1)) + std::abs(f);
        int value;
        if (a < b) {
          value = (S(x - 1, y - 1) + S(x + 1, y + 1) + e) / 2;
        } else if (b < a) {
          value = (S(x + 1, y - 1) + S(x - 1, y + 1) + f) / 2;
        } else {
          value = (S(x - 1, y - 1) + S(x + 1, y + 1) + S(x + 1, y - 1) + S(x - 1, y + 1) + e + f) / 4;
        }
        v[2 - own] = Clamp(value);
        Put(x, y, v);
      }
    }
  }

  void SmoothHueGreen(int x, int y) {
    int v[3] = {0, 0, 0};
    const int own = Own(x, y);
    v[own] = S(x, y);
    if (own != G) v[G] = (S(x + 1, y) + S(x - 1, y) + S(x, y + 1) + S(x, y - 1)) >> 2;
    Put(x, y, v);
  }

  // 0 / 0 is not a number; a nonzero sample over green 0 is infinite and ends as 255, or as 0 if
  // the site's own green is 0.
  float Ratio(int dx, int dy, int x, int y) const {
    return static_cast<float>(S(x + dx, y + dy)) / static_cast<float>(WrittenGreen(x + dx, y + dy));
  }

  // Not a number becomes 0 in every member (a black scene stays black).
  int ToByte(float f) const {
    if (std::isnan(f)) return 0;
    if (f > 255.0f) return 255;
    return static_cast<int>(f);
  }

  // Worked mosaic, RGGB (1, 1): g = 175, ratios 12/200 + 40/200 + 88/144 + 52/190 ≈ 1.145, times
  // 43.75 gives 50.
  void SmoothHueRatio(int x, int y) {
    int v[3];
    const int own = Own(x, y);
    const int g = WrittenGreen(x, y);
    v[own] = S(x, y);
    v[G] = g;
    if (own == G) {
      const int hc = Own(x - 1, y);
      const float half = static_cast<float>(g) * 0.5f;
      v[2 - hc] = ToByte((Ratio(0, -1, x, y) + Ratio(0, 1, x, y)) * half);
      v[hc] = ToByte((Ratio(1, 0, x, y) + Ratio(-1, 0, x, y)) * half);
    } else {
      const float quarter = static_cast<float>(g) * 0.25f;
      const float sum = ((Ratio(1, -1, x, y) + Ratio(-1, -1, x, y)) + Ratio(-1, 1, x, y)) + Ratio(1, 1, x, y);
      v[2 - own] = ToByte(sum * quarter);
    }
    Put(x, y, v);
  }

  const Member& m_;
  const T* s_;
  int w_;
  int h_;
  int ps_;
  T* out_;
};

// Grey members.
template <class T>
void Grey(const Member& m, const T* s, int w, int h, T* out) {
  // Each value is the truncated mean of the 2 x 2 block right and below; the last one (wide or
  // mirrored) or two columns copy leftward and the last row copies the one above. Worked mosaic
  // row 0: (40 + 200 + 120 + 8) >> 2 = 92; columns 4 and 5 repeat column 3's 85.
  const int repeated = (m.wide || m.mirror) ? 1 : 2;
  std::vector<T> g(static_cast<size_t>(w) * h);
  // Widened so four 16-bit samples sum without overflow.
  const auto S = [&](int x, int y) { return static_cast<unsigned>(s[static_cast<size_t>(y) * w + x]); };
  for (int y = 0; y + 1 < h; ++y) {
    for (int x = 0; x < w; ++x) {
      T& v = g[static_cast<size_t>(y) * w + x];
      if (x >= w - repeated) {
        v = g[static_cast<size_t>(y) * w + x - 1];
      } else {
        v = static_cast<T>((S(x, y) + S(x + 1, y) + S(x, y + 1) + S(x + 1, y + 1)) >> 2);
      }
    }
  }
  for (int x = 0; x < w; ++x) g[static_cast<size_t>(h - 1) * w + x] = g[static_cast<size_t>(h - 2) * w + x];
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int ox = m.mirror ? w - 1 - x : x;
      const int oy = m.flip ? h - 1 - y : y;
      out[static_cast<size_t>(oy) * w + ox] = g[static_cast<size_t>(y) * w + x];
    }
  }
}

// Runs the reference form of member m; raw and out hold samples of its width.
inline void Run(const Member& m, const void* raw, int w, int h, void* out, int bitCount) {
  // Wide members use 16-bit elements in and out; grey members ignore bitCount.
  if (m.wide) {
    const auto* s = static_cast<const uint16_t*>(raw);
    auto* o = static_cast<uint16_t*>(out);
    if (m.grey()) {
      Grey(m, s, w, h, o);
    } else {
      Colour<uint16_t>(m, s, w, h, bitCount, o).Run();
    }
  } else {
    const auto* s = static_cast<const uint8_t*>(raw);
    auto* o = static_cast<uint8_t*>(out);
    if (m.grey()) {
      Grey(m, s, w, h, o);
    } else {
      Colour<uint8_t>(m, s, w, h, bitCount, o).Run();
    }
  }
}

}  // namespace zvc_test::reference
