// Properties the conversions must have whatever their arithmetic details:
// a uniform colour comes out as that colour, ramps and impulses spread as
// the interpolation says, edges steer the direction, and the clamps and
// not-a-number cases of the Laplacian and smooth-hue members hold.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/demosaic/test_support.h"

namespace zvc_test {
namespace {

constexpr int kR = 0, kG = 1, kB = 2;

int Letter(const Member& m, int x, int y) {
  const char c = m.pattern[2 * (y % 2) + (x % 2)];
  return c == 'R' ? kR : c == 'G' ? kG : kB;
}

// A mosaic of one colour per site, given as a function of (x, y).
template <class F>
std::vector<uint8_t> Mosaic(const Member& m, int w, int h, F sample) {
  std::vector<uint8_t> raw(static_cast<size_t>(w) * h * m.sampleBytes());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int v = sample(x, y);
      const size_t i = static_cast<size_t>(y) * w + x;
      if (m.wide) {
        const uint16_t s = static_cast<uint16_t>(v);
        std::memcpy(&raw[2 * i], &s, 2);
      } else {
        raw[i] = static_cast<uint8_t>(v);
      }
    }
  }
  return raw;
}

// Channel c of the result for mosaic site (x, y), undoing the member's
// direction and element order.
int At(const Member& m, const std::vector<uint8_t>& out, int w, int h, int ps, int x, int y, int c) {
  const int ox = m.mirror ? w - 1 - x : x;
  const int oy = m.flip ? h - 1 - y : y;
  const int e = m.grey() ? 0 : c == kG ? 1 : ((c == kR) == m.rgb ? 0 : 2);
  const size_t i = (static_cast<size_t>(oy) * w + ox) * ps + e;
  if (!m.wide) return out[i];
  uint16_t v;
  std::memcpy(&v, &out[2 * i], 2);
  return v;
}

std::vector<Member> Members(bool (*keep)(const Member&)) {
  std::vector<Member> out;
  for (const Member& m : AllMembers()) {
    if (keep(m)) out.push_back(m);
  }
  return out;
}

// Checks that the member turns a scene of one colour, sampled through its
// pattern, into that colour at every pixel, border included.
void ExpectUniform(const Member& m, const int (&colour)[3], int bits) {
  const int w = 12, h = 10;
  const int ps = m.grey() ? 1 : bits / 8;
  std::vector<uint8_t> raw = Mosaic(m, w, h, [&](int x, int y) { return colour[Letter(m, x, y)]; });
  std::vector<uint8_t> out(OutputBytes(m, w, h, bits));
  ASSERT_EQ(Call(m, raw.data(), w, h, out.data(), bits), 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (m.grey()) {
        ASSERT_EQ(At(m, out, w, h, ps, x, y, 0), (colour[kR] + 2 * colour[kG] + colour[kB]) >> 2);
        continue;
      }
      for (const int c : {kR, kG, kB}) {
        ASSERT_EQ(At(m, out, w, h, ps, x, y, c), colour[c]) << "(" << x << ", " << y << ") channel " << c;
      }
    }
  }
}

// Colour fidelity: a red and blue swapped by a pattern or direction, or a
// black scene that does not stay black, shows here. A green of 128 keeps
// the smooth-hue ratios exact binary fractions.
TEST(UniformColour, ComesOutAsThatColourFromEveryMember) {
  for (const Member& m : AllMembers()) {
    SCOPED_TRACE(m.name);
    const int full = m.wide ? 65535 : 255;
    const int colours[][3] = {
        {m.wide ? 60000 : 200, m.wide ? 4095 : 128, m.wide ? 300 : 32}, {0, 0, 0}, {full, full, full}};
    for (const int bits : {24, 32}) {
      for (const auto& colour : colours) {
        SCOPED_TRACE(colour[0]);
        ASSERT_NO_FATAL_FAILURE(ExpectUniform(m, colour, bits));
      }
    }
  }
}

bool IsBilinear(const Member& m) { return m.family == Family::kBilinear || m.family == Family::kFastBilinear; }

TEST(Bilinear, ReproducesAHorizontalRampInTheInterior) {
  const int w = 40, h = 6;
  for (const Member& m : Members(IsBilinear)) {
    SCOPED_TRACE(m.name);
    std::vector<uint8_t> raw = Mosaic(m, w, h, [](int x, int) { return 10 + 2 * x; });
    std::vector<uint8_t> out(OutputBytes(m, w, h, 24));
    ASSERT_EQ(Call(m, raw.data(), w, h, out.data(), 24), 0);
    for (int y = 1; y < h - 1; ++y) {
      for (int x = 1; x < w - 1; ++x) {
        for (const int c : {kR, kG, kB}) ASSERT_EQ(At(m, out, w, h, 3, x, y, c), 10 + 2 * x) << x << "," << y;
      }
    }
  }
}

TEST(Bilinear, SpreadsAnImpulseToItsNeighboursOnly) {
  const Member& m = MemberNamed("ZVCCFA_Bilinear_RGGB");
  const int w = 10, h = 10;
  std::vector<uint8_t> raw = Mosaic(m, w, h, [](int x, int y) { return x == 4 && y == 4 ? 255 : 0; });
  std::vector<uint8_t> out(OutputBytes(m, w, h, 24));
  ASSERT_EQ(Call(m, raw.data(), w, h, out.data(), 24), 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int dx = x - 4, dy = y - 4;
      const int d = dx * dx + dy * dy;
      const int red = d == 0 ? 255 : d == 1 ? 127 : d == 2 ? 63 : 0;
      EXPECT_EQ(At(m, out, w, h, 3, x, y, kR), red) << x << "," << y;
      EXPECT_EQ(At(m, out, w, h, 3, x, y, kG), 0);
      EXPECT_EQ(At(m, out, w, h, 3, x, y, kB), 0);
    }
  }
}

bool IsEdgeSensing(const Member& m) { return m.family == Family::kEdgeSensing1 || m.family == Family::kEdgeSensing2; }

// Columns alternate between two values two columns wide: green at red and
// blue sites comes from above and below, in the same column.
TEST(EdgeSensing, FollowsVerticalStripes) {
  const int w = 40, h = 8;
  for (const Member& m : Members(IsEdgeSensing)) {
    SCOPED_TRACE(m.name);
    std::vector<uint8_t> raw = Mosaic(m, w, h, [](int x, int) { return x % 4 < 2 ? 30 : 220; });
    std::vector<uint8_t> out(OutputBytes(m, w, h, 24));
    ASSERT_EQ(Call(m, raw.data(), w, h, out.data(), 24), 0);
    for (int y = 1; y < h - 1; ++y) {
      for (int x = 1; x < w - 1; ++x) {
        if (Letter(m, x, y) == kG) continue;
        ASSERT_EQ(At(m, out, w, h, 3, x, y, kG), x % 4 < 2 ? 30 : 220) << x << "," << y;
      }
    }
  }
}

// Green at the R site (4, 4) with a second-order correction that overshoots:
// horizontal cost 510 against 765, so 200 + 510 / 4 = 327, written as 255.
// With the site and its horizontal neighbours at 0, the R samples two away at
// 255 and vertical neighbours 0 and 255, it is 0 + (-510 / 4), written as 0.
TEST(Laplacian, ClampsGreenThatOvershoots) {
  const Member& m = MemberNamed("ZVCCFA_Laplacian_RGGB");
  const int w = 10, h = 10;
  const auto overshoot = [](int x, int y) {
    if (y == 4 && (x == 3 || x == 5)) return 200;
    if ((x == 4 && y == 4) || (x == 4 && y == 5)) return 255;
    return 0;
  };
  const auto undershoot = [](int x, int y) {
    if (y == 4 && (x == 2 || x == 6)) return 255;
    if (x == 4 && (y == 2 || y == 5 || y == 6)) return 255;
    return 0;
  };
  std::vector<uint8_t> out(OutputBytes(m, w, h, 24));
  std::vector<uint8_t> raw = Mosaic(m, w, h, overshoot);
  ASSERT_EQ(Call(m, raw.data(), w, h, out.data(), 24), 0);
  EXPECT_EQ(At(m, out, w, h, 3, 4, 4, kG), 255);
  raw = Mosaic(m, w, h, undershoot);
  ASSERT_EQ(Call(m, raw.data(), w, h, out.data(), 24), 0);
  EXPECT_EQ(At(m, out, w, h, 3, 4, 4, kG), 0);
}

bool IsSmoothHue(const Member& m) { return m.family == Family::kSmoothHue; }

// Flat mosaics give their value back (2 x (v x 0.5) and 4 x (v x 0.25) are
// exact); a zero green next to a non-zero sample makes an infinite ratio.
TEST(SmoothHue, FlatMosaicsAndZeroGreens) {
  const int w = 36, h = 6;
  for (const Member& m : Members(IsSmoothHue)) {
    SCOPED_TRACE(m.name);
    std::vector<uint8_t> out(OutputBytes(m, w, h, 24));
    for (const int v : {1, 77, 255}) {
      std::vector<uint8_t> raw = Mosaic(m, w, h, [&](int, int) { return v; });
      ASSERT_EQ(Call(m, raw.data(), w, h, out.data(), 24), 0);
      for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], v) << i;
    }
    // Red and blue of 100 and greens of 0 but one of 3 at a green site:
    // its neighbours' greens are (3 + 0 + 0 + 0) >> 2 = 0, so their ratios
    // are infinite and, times its own green of 3, give 255.
    const int gx = Letter(m, 10, 2) == kG ? 10 : 11;
    std::vector<uint8_t> raw = Mosaic(m, w, h, [&](int x, int y) {
      return Letter(m, x, y) != kG ? 100 : x == gx && y == 2 ? 3 : 0;
    });
    ASSERT_EQ(Call(m, raw.data(), w, h, out.data(), 24), 0);
    EXPECT_EQ(At(m, out, w, h, 3, gx, 2, kR), 255);
    EXPECT_EQ(At(m, out, w, h, 3, gx, 2, kB), 255);
  }
}

}  // namespace
}  // namespace zvc_test
