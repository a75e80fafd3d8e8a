// The tables of the software corrections at worked points: every value here
// was computed by hand or by an independent HSL implementation from the
// defining formulas, not by this code.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "pipeline/corrections/correction_tables.h"

namespace {

using zvc::ByteTable;

// A builder setting and the table entries it must give, as index and value pairs; for example
// contrast setting 64 with the pair (64, 32) expects entry 64 of that table to be 32.
struct TablePoint {
  int setting;
  std::vector<std::pair<int, int>> entries;  // index, value
};

// Builds a fresh table for each point, so entries that are not listed are never checked. A failure
// names both the setting and the index.
void ExpectEntries(void (*build)(int, ByteTable), const std::vector<TablePoint>& points) {
  for (const TablePoint& p : points) {
    ByteTable t;
    build(p.setting, t);
    for (auto [index, value] : p.entries) {
      EXPECT_EQ(t[index], value) << "setting " << p.setting << ", entry " << index;
    }
  }
}

// Setting 0 must give the identity at all 256 entries. ASSERT_EQ ends this helper at the first
// mismatch, not the whole test.
void ExpectIdentity(void (*build)(int, ByteTable)) {
  ByteTable t;
  build(0, t);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(t[i], i);
}

// Positive settings push entries away from 128 (at 64, entry 200 becomes 236 and entry 64 becomes
// 32). Negative ones pull them towards 128, and -128 makes every entry 128.
TEST(CorrectionTables, ContrastDividesTowardZeroAndClamps) {
  ExpectIdentity(zvc::BuildContrastTable);
  ExpectEntries(zvc::BuildContrastTable,
                {{127, {{0, 0}, {64, 1}, {128, 128}, {255, 255}}},
                 {64, {{0, 0}, {64, 32}, {100, 86}, {200, 236}, {255, 255}}},
                 {-64, {{0, 64}, {1, 65}, {64, 96}, {100, 114}, {127, 128}, {200, 164}, {255, 191}}},
                 {-127, {{0, 127}, {1, 128}, {255, 128}}},
                 {-128, {{0, 128}, {77, 128}, {255, 128}}}});
}

// At 64 the entries scale by 1.5 (100 becomes 150, 128 becomes 192) and reach 255 from entry 170.
// At -128 every entry is 0.
TEST(CorrectionTables, BrightnessScalesAndSaturatesAt255) {
  ExpectIdentity(zvc::BuildBrightnessTable);
  ExpectEntries(zvc::BuildBrightnessTable, {{127, {{127, 253}, {128, 255}, {255, 255}}},
                                            {64, {{100, 150}, {127, 190}, {128, 192}, {170, 255}}},
                                            {-1, {{128, 127}, {255, 253}}},
                                            {-64, {{255, 127}}},
                                            {-128, {{0, 0}, {255, 0}}}});
}

// Positive settings lift the dark end (at 9, entry 0 becomes 136). Negative settings lower it (at
// -9, entry 64 becomes 18).
TEST(CorrectionTables, GammaInSinglePrecision) {
  ExpectIdentity(zvc::BuildGammaTable);
  ExpectEntries(
      zvc::BuildGammaTable,
      {{9, {{0, 136}, {1, 152}, {2, 160}, {16, 194}, {64, 222}, {128, 238}, {192, 248}, {254, 255}, {255, 255}}},
       {5, {{0, 10}, {1, 19}, {16, 64}, {64, 127}, {128, 180}, {192, 221}}},
       {-5, {{16, 3}, {64, 31}, {128, 90}, {192, 166}, {254, 253}, {255, 254}}},
       {-9, {{0, 0}, {16, 0}, {64, 18}, {128, 68}, {192, 148}, {254, 252}, {255, 254}}}});
}

// Adds the setting and clamps: at 10, entries 245 and up give 255; at -10, entry 11 gives 1 and
// entry 10 gives 0.
TEST(CorrectionTables, ShiftsClampAtBothEnds) {
  ExpectIdentity(zvc::BuildShiftTable);
  ExpectEntries(zvc::BuildShiftTable, {{10, {{0, 10}, {245, 255}, {250, 255}, {255, 255}}},
                                       {-10, {{0, 0}, {10, 0}, {11, 1}, {255, 245}}},
                                       {255, {{0, 255}}},
                                       {-255, {{255, 0}}}});
}

using Bgr = std::array<uint8_t, 3>;

// The colour is copied, and SaturateColour rewrites the copy's three bytes in place.
Bgr Saturated(Bgr c, int saturation) {
  zvc::SaturateColour(c.data(), saturation);
  return c;
}

TEST(CorrectionTables, SaturationScalesHslSaturation) {
  // Factor (saturation + 128) / 128 on the HSL saturation: 0.5 and 1.5.
  EXPECT_EQ(Saturated({0, 0, 255}, -64), (Bgr{64, 64, 191}));
  EXPECT_EQ(Saturated({50, 100, 200}, -64), (Bgr{88, 113, 163}));
  // Exact halves round up: 12.5, 87.5 and 237.5 (floating point conversions
  // to HSL and back land a hair below some of them).
  EXPECT_EQ(Saturated({50, 100, 200}, 64), (Bgr{13, 88, 238}));
  // Over-saturated channels clamp at both ends.
  EXPECT_EQ(Saturated({20, 100, 240}, 127), (Bgr{0, 70, 255}));
  // Factor 0 makes grey of lightness x 255 truncated: red gives 127, not 128.
  EXPECT_EQ(Saturated({0, 0, 255}, -128), (Bgr{127, 127, 127}));
  // Lightness is (50 + 200) / 2 = 125 exactly, so the truncation changes nothing here, unlike the
  // red case above.
  EXPECT_EQ(Saturated({50, 100, 200}, -128), (Bgr{125, 125, 125}));
}

// Greys have no saturation, so every setting, the extremes included, must return them unchanged.
TEST(CorrectionTables, SaturationKeepsEveryGreyAndIgnoresChannelOrder) {
  for (int s : {-128, -1, 1, 127}) {
    for (int v = 0; v < 256; ++v) {
      const auto g = static_cast<uint8_t>(v);
      ASSERT_EQ(Saturated({g, g, g}, s), (Bgr{g, g, g})) << "grey " << v << " saturation " << s;
    }
  }
  // The same colour as the factor 1.5 case above, with its bytes reversed, comes back with the
  // result reversed. The conversion therefore does not depend on which byte holds red.
  EXPECT_EQ(Saturated({200, 100, 50}, 64), (Bgr{238, 88, 13}));
}

// Each list holds (range index, setting) pairs and may be empty. The settings are scaled before
// they reach HueSaturationScales.
struct HueCase {
  const char* what;
  Bgr in;
  std::vector<std::pair<int, int>> hue, saturation, lightness;  // range, setting
  Bgr out;
};

TEST(CorrectionTables, HueSaturationByColourRange) {
  const std::vector<HueCase> cases = {
      {"master hue 180 turns red to cyan", {0, 0, 255}, {{0, 180}}, {}, {}, {255, 255, 0}},
      {"master and red range 180 turn a full turn", {0, 0, 255}, {{0, 180}, {1, 180}}, {}, {}, {0, 0, 255}},
      {"master hue 60 turns red to yellow", {0, 0, 255}, {{0, 60}}, {}, {}, {0, 255, 255}},
      {"the green range leaves red alone", {0, 0, 255}, {{3, 90}}, {}, {}, {0, 0, 255}},
      {"the green range alone turns green half its setting", {0, 255, 0}, {{3, 90}}, {}, {}, {255, 128, 0}},
      {"345 degrees belongs to the red range", {64, 0, 255}, {{1, 30}}, {}, {}, {0, 64, 255}},
      {"master saturation 50", {64, 64, 192}, {}, {{0, 50}}, {}, {32, 32, 224}},
      {"saturation settings add up", {64, 64, 192}, {}, {{0, 50}, {1, 50}}, {}, {1, 1, 255}},
      {"master lightness -100 halves", {0, 0, 255}, {}, {}, {{0, -100}}, {0, 0, 128}},
      {"master lightness 50", {50, 100, 200}, {}, {}, {{0, 50}}, {99, 138, 216}},
      {"lightness settings are averaged", {255, 0, 0}, {}, {}, {{0, -50}, {5, -50}}, {128, 0, 0}},
  };
  // A fresh HueSaturationScales for each case keeps one case's settings out of the next.
  for (const HueCase& c : cases) {
    zvc::HueSaturationScales s;
    // Hue settings are divided by 180, so 180 becomes 1.0 and 90 becomes 0.5. Saturation and
    // lightness settings are divided by 100, so -100 becomes -1.0.
    for (auto [range, v] : c.hue) s.hue[range] = v / 180.0;
    for (auto [range, v] : c.saturation) s.saturation[range] = v / 100.0;
    for (auto [range, v] : c.lightness) s.lightness[range] = v / 100.0;
    Bgr px = c.in;
    zvc::HueSaturateColour(px.data(), s);
    EXPECT_EQ(px, c.out) << c.what;
  }
}

}  // namespace
