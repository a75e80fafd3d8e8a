// The per-pixel kernels of the corrections: worked outputs on small frames,
// and the AVX2 forms against the plain ones, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "demosaic/cpu_features.h"
#include "pipeline/corrections/correction_kernels.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs `work` with the AVX2 kernels off, then on, and answers both results.
template <class Work>
std::pair<Bytes, Bytes> PlainAndVector(Work work) {
  zvc::demosaic::SetAvx2Enabled(false);
  Bytes plain = work();
  zvc::demosaic::SetAvx2Enabled(true);
  Bytes vector = work();
  return {plain, vector};
}

Bytes HotPixels(Bytes frame, int width, uint8_t low = 12, uint8_t high = 24) {
  zvc::CorrectHotPixels(frame.data(), width, static_cast<int>(frame.size()) / width, low, high);
  return frame;
}

TEST(HotPixelKernel, ReplacesBrightPixelsByTheBrighterTwoAwayNeighbour) {
  // A hot pixel; one whose rise over its neighbours equals the thresholds
  // (strict tests keep it); a dark pixel, which is never touched.
  EXPECT_EQ(HotPixels({10, 10, 30, 10, 100, 10, 20, 10, 10}, 9), Bytes({10, 10, 30, 10, 30, 10, 20, 10, 10}));
  EXPECT_EQ(HotPixels({10, 10, 22, 10, 34, 10, 10, 10, 10}, 9), Bytes({10, 10, 22, 10, 34, 10, 10, 10, 10}));
  EXPECT_EQ(HotPixels({90, 90, 90, 90, 0, 90, 90, 90, 90}, 9), Bytes({90, 90, 90, 90, 0, 90, 90, 90, 90}));
  // Pixels at columns 0..3 and width-4.. are never tested; frames of 8 or
  // fewer columns pass unchanged.
  EXPECT_EQ(HotPixels({200, 10, 10, 10, 10, 10, 10, 10, 200}, 9), Bytes({200, 10, 10, 10, 10, 10, 10, 10, 200}));
  EXPECT_EQ(HotPixels({10, 10, 10, 10, 100, 10, 10, 10}, 8), Bytes({10, 10, 10, 10, 100, 10, 10, 10}));
}

TEST(HotPixelKernel, ReplacedPixelsTakePartInLaterTests) {
  // Column 8 is hot only once column 4 (its neighbour four to the left) has
  // been corrected.
  EXPECT_EQ(HotPixels({10, 10, 10, 10, 100, 10, 10, 10, 60, 10, 10, 10, 10}, 13), Bytes(13, 10));
  // Each row on its own.
  EXPECT_EQ(HotPixels({10, 10, 10, 10, 100, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 9),
            Bytes({10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}));
}

TEST(HotPixelKernel, VectorFormMatchesPlainForm) {
  std::mt19937 rng(7);
  for (int width : {9, 40, 67, 100, 333}) {
    for (uint8_t threshold : {0, 12, 255}) {
      Bytes frame(static_cast<size_t>(width) * 5);
      for (uint8_t& v : frame) v = static_cast<uint8_t>(rng() % 64);
      for (int k = 0; k < width / 5; ++k) frame[rng() % frame.size()] = static_cast<uint8_t>(150 + rng() % 100);
      const auto [plain, vector] = PlainAndVector([&] { return HotPixels(frame, width, threshold, threshold); });
      ASSERT_EQ(plain, vector) << "width " << width << " threshold " << int(threshold);
    }
  }
}

Bytes Saturated(Bytes pixels, int pixelBytes, int saturation) {
  zvc::Saturate(pixels.data(), pixels.size() / pixelBytes, pixelBytes, saturation);
  return pixels;
}

TEST(SaturationKernel, VectorFormMatchesPlainFormOnEveryColour) {
  Bytes all(size_t(3) << 24);
  for (size_t e = 0; e < (size_t(1) << 24); ++e) {
    all[3 * e] = uint8_t(e >> 16), all[3 * e + 1] = uint8_t(e >> 8), all[3 * e + 2] = uint8_t(e);
  }
  const auto [plain, vector] = PlainAndVector([&] { return Saturated(all, 3, 127); });
  ASSERT_TRUE(plain == vector);
  // Every setting, 24 and 32 bits, on noise of a length that leaves a tail.
  std::mt19937 rng(5);
  Bytes noise(4 * 1001);
  for (uint8_t& v : noise) v = uint8_t(rng());
  for (int saturation = -128; saturation <= 127; ++saturation) {
    for (int bytes : {3, 4}) {
      const auto [plain, vector] = PlainAndVector([&] { return Saturated(noise, bytes, saturation); });
      ASSERT_EQ(plain, vector) << "saturation " << saturation << ", " << bytes << " bytes";
    }
  }
}

Bytes FlatField(Bytes in, const Bytes& dark, const std::vector<float>& gain) {
  zvc::CorrectFlatField(in.data(), in.size(), dark.data(), gain.data());
  return in;
}

TEST(FlatFieldKernel, SubtractsDarkScalesRoundsAndClamps) {
  EXPECT_EQ(FlatField({200, 200, 200, 5}, {10, 10, 10, 10}, {0.3625f, 0.725f, 1.0f, 1.0f}), Bytes({69, 138, 190, 0}));
  EXPECT_EQ(FlatField({37, 255, 0}, {37, 0, 0}, {9.0f, 2.0f, 0.0f}), Bytes({0, 255, 0}));
  EXPECT_EQ(FlatField({100}, {0}, {1.0f}), Bytes({100}));
}

TEST(FlatFieldKernel, VectorFormMatchesPlainForm) {
  std::mt19937 rng(3);
  for (size_t n : {size_t(1), size_t(31), size_t(32), size_t(33), size_t(1000)}) {
    Bytes in(n), dark(n);
    std::vector<float> gain(n);
    for (size_t i = 0; i < n; ++i) {
      in[i] = static_cast<uint8_t>(rng());
      dark[i] = static_cast<uint8_t>(rng() % 64);
      gain[i] = std::uniform_real_distribution<float>(-1.0f, 3.0f)(rng);
    }
    const auto [plain, vector] = PlainAndVector([&] { return FlatField(in, dark, gain); });
    ASSERT_EQ(plain, vector) << n << " bytes";
  }
}

// A map over a w x h frame whose every entry is the same source position.
struct Maps {
  std::vector<uint16_t> x, xf, y, yf;
  zvc::RemapMaps view;
  Maps(int w, int h, unsigned f) : x(size_t(w) * h), xf(x.size()), y(x.size()), yf(x.size()) {
    view = {x.data(), xf.data(), y.data(), yf.data(), w, h, f};
  }
  void Set(size_t k, uint16_t sx, uint16_t fx, uint16_t sy, uint16_t fy) {
    x[k] = sx, xf[k] = fx, y[k] = sy, yf[k] = fy;
  }
  void Identity() {
    for (size_t k = 0; k < x.size(); ++k) Set(k, uint16_t(k % view.width), 0, uint16_t(k / view.width), 0);
  }
};

TEST(RemapKernel, InterpolatesInIntegerArithmetic) {
  struct Case {
    Bytes square;  // P00 P01 / P10 P11
    uint16_t u, v;
    int expected;
  };
  for (const Case& c : std::vector<Case>{{{10, 20, 30, 40}, 256, 768, 27},
                                         {{255, 0, 0, 255}, 512, 512, 127},
                                         {{7, 8, 8, 9}, 1023, 1023, 8},
                                         {{100, 0, 100, 0}, 1, 0, 99},
                                         {{0, 100, 0, 100}, 512, 0, 50}}) {
    // A 3 x 3 frame with the square at its top left: the output pixel 0
    // reads (0, 0) with the fractions.
    const Bytes frame = {c.square[0], c.square[1], 0, c.square[2], c.square[3], 0, 0, 0, 0};
    Maps m(3, 3, 10);
    m.Identity();
    m.Set(0, 0, c.u, 0, c.v);
    Bytes out(9);
    zvc::Remap(frame.data(), out.data(), m.view, 1, true);
    EXPECT_EQ(out[0], c.expected) << "u " << c.u << " v " << c.v;
    EXPECT_TRUE(std::equal(out.begin() + 1, out.end(), frame.begin() + 1));
  }
}

TEST(RemapKernel, EdgesOutsideAndNearestMode) {
  const Bytes frame = {10, 20, 30, 40, 50, 60};  // 3 x 2
  Maps m(3, 2, 10);
  m.Set(0, 0, 512, 0, 512);  // interior: interpolated
  m.Set(1, 2, 512, 0, 0);    // last column: its own pixel, never the next row's first
  m.Set(2, 1, 512, 1, 512);  // last row: its own pixel
  m.Set(3, 3, 0, 0, 0);      // column outside: black
  m.Set(4, 0, 0, 2, 0);      // row outside: black
  m.Set(5, 0xFFFF, 0, 0xFFFF, 0);
  Bytes out(6, 99);
  zvc::Remap(frame.data(), out.data(), m.view, 1, true);
  EXPECT_EQ(out, Bytes({30, 30, 50, 0, 0, 0}));
  zvc::Remap(frame.data(), out.data(), m.view, 1, false);
  EXPECT_EQ(out, Bytes({10, 30, 50, 0, 0, 0}));
}

TEST(RemapKernel, ColourPixelsRemapThreeChannelsAndClearTheFourth) {
  // 2 x 1 frame of B, G, R, X pixels; both outputs read the first pixel's
  // right half way to the second (the first) and the last column (the second).
  const Bytes frame = {0, 100, 200, 77, 100, 0, 50, 88};
  Maps m(2, 1, 10);
  m.Set(0, 0, 512, 0, 0);
  m.Set(1, 1, 0, 0, 0);
  Bytes out(8, 99);
  zvc::Remap(frame.data(), out.data(), m.view, 4, true);
  // Row 0 is the last row: no interpolation.
  EXPECT_EQ(out, Bytes({0, 100, 200, 0, 100, 0, 50, 0}));

  const Bytes frame24 = {0, 100, 200, 100, 0, 50, 0, 0, 0, 0, 0, 0};  // 2 x 2
  Maps m24(2, 2, 10);
  m24.Identity();
  m24.Set(0, 0, 512, 0, 0);
  Bytes out24(12);
  zvc::Remap(frame24.data(), out24.data(), m24.view, 3, true);
  EXPECT_EQ(out24, Bytes({50, 50, 125, 100, 0, 50, 0, 0, 0, 0, 0, 0}));
}

TEST(LookUpKernels, TablesByChannelAndByColour) {
  uint8_t invert[256], plus1[256], zero[256] = {};
  for (int i = 0; i < 256; ++i) invert[i] = uint8_t(255 - i), plus1[i] = uint8_t(std::min(i + 1, 255));
  Bytes px = {1, 2, 3, 4, 5, 6, 7, 8};
  zvc::LookUpChannels(px.data(), 2, 4, invert, plus1, zero);
  EXPECT_EQ(px, Bytes({254, 3, 0, 4, 250, 7, 0, 8}));

  Bytes bytes = {0, 9, 255};
  zvc::LookUpBytes(bytes.data(), bytes.size(), invert);
  EXPECT_EQ(bytes, Bytes({255, 246, 0}));

  // A 12-to-8 table; samples above 4095 take the last entry; in place.
  std::vector<uint8_t> table(4096);
  for (int i = 0; i < 4096; ++i) table[i] = uint8_t(i >> 4);
  std::vector<uint16_t> samples = {0, 4095, 4096, 65535, 0x123};
  auto* out = reinterpret_cast<uint8_t*>(samples.data());
  zvc::LookUp16To8(samples.data(), out, samples.size(), table.data());
  EXPECT_EQ(Bytes(out, out + 5), Bytes({0, 255, 255, 255, 0x12}));
}

TEST(LookUpKernels, ByteTableVectorFormMatchesThePlainOne) {
  // Random tables over every byte value, at lengths around the 32-byte block.
  std::mt19937 rng(3);
  for (size_t length : {size_t(0), size_t(31), size_t(32), size_t(33), size_t(256 * 3 + 17)}) {
    uint8_t table[256];
    for (uint8_t& e : table) e = uint8_t(rng());
    Bytes input(length);
    for (size_t i = 0; i < length; ++i) input[i] = uint8_t(i * 131 + (i >> 8));
    const auto [plain, vector] = PlainAndVector([&] {
      Bytes b = input;
      zvc::LookUpBytes(b.data(), b.size(), table);
      return b;
    });
    EXPECT_EQ(vector, plain) << length;
    for (size_t i = 0; i < length; ++i) ASSERT_EQ(plain[i], table[input[i]]) << i;
  }
}

TEST(LookUpKernels, RgbTableInEitherByteOrder) {
  // A table that keeps only red, as (B, G, R) = (0, 0, R).
  std::vector<uint8_t> table(zvc::kRgbTableBytes);
  for (size_t e = 0; e < zvc::kRgbTableEntries; ++e) table[e * 3 + 2] = uint8_t(e & 0xFF);
  Bytes bgr = {10, 20, 30, 40, 50, 60};
  zvc::LookUpRgb(bgr.data(), 2, 3, table.data(), false);
  EXPECT_EQ(bgr, Bytes({0, 0, 30, 0, 0, 60}));
  Bytes rgbx = {30, 20, 10, 99};
  zvc::LookUpRgb(rgbx.data(), 1, 4, table.data(), true);
  EXPECT_EQ(rgbx, Bytes({30, 0, 0, 99}));
}

}  // namespace
