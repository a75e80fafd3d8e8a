// Whatever member the pipeline picks, a uniform colour scene comes out as
// that colour, in the element order the output format promises.
#include "pipeline/capture/demosaic_dispatch.h"

#include <gtest/gtest.h>

#include <vector>

#include "ZVCCfa.h"

namespace {

using namespace zvc;

// Both sides are even, so every 2 x 2 cell lies whole in the mosaic, and red 200 differs from blue
// 40, so an output with red and blue swapped fails the check.
constexpr int kW = 16, kH = 12;
constexpr int kRed = 200, kGreen = 100, kBlue = 40;

// A mosaic of the pattern (0 BGGR, 1 GRBG, 2 RGGB, 3 GBRG) seeing one colour.
template <class T>
std::vector<T> UniformMosaic(int pattern, int scale = 1) {
  static const char* const kLayouts[4] = {"BGGR", "GRBG", "RGGB", "GBRG"};
  std::vector<T> mosaic(kW * kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      // The index 2 * (y & 1) + (x & 1) picks the cell letter: for RGGB, (0,0) gives R, (1,0) and
      // (0,1) give G, and (1,1) gives B.
      const char c = kLayouts[pattern][2 * (y & 1) + (x & 1)];
      // The scale lifts each level for the 16-bit tests: with 16, red 200 becomes 3200 and blue 40
      // becomes 640.
      mosaic[y * kW + x] = static_cast<T>((c == 'R' ? kRed : c == 'G' ? kGreen : kBlue) * scale);
    }
  }
  return mosaic;
}

// Interior pixels carry the colour in B,G,R (or R,G,B) order.
template <class T>
void ExpectUniform(const std::vector<T>& out, int bitCount, bool rgbOrder, int scale, const std::string& what) {
  // Elements per pixel follow the bit count, 24 giving 3 and 32 giving 4; a fourth element is
  // never checked.
  const int elements = bitCount / 8;
  const int first = rgbOrder ? kRed : kBlue, last = rgbOrder ? kBlue : kRed;
  // A two-pixel border is skipped, so only the 12 x 8 interior of the 16 x 12 image is checked.
  for (int y = 2; y < kH - 2; ++y) {
    for (int x = 2; x < kW - 2; ++x) {
      const T* p = &out[(y * kW + x) * elements];
      ASSERT_EQ(p[0], first * scale) << what << " at " << x << "," << y;
      ASSERT_EQ(p[1], kGreen * scale) << what << " at " << x << "," << y;
      ASSERT_EQ(p[2], last * scale) << what << " at " << x << "," << y;
    }
  }
}

TEST(DemosaicDispatch, ByBayerModeKeepsColoursForEveryModeAndFilter) {
  // The low two bits of the mode name the pattern fed in, and the test expects modes 0 to 7 to
  // give 24-bit output and 8 to 15 to give 32-bit output.
  for (int mode = 0; mode < 16; ++mode) {
    for (int filter = 0; filter <= 5; ++filter) {
      const Demosaic8 choice = ChooseByBayerMode(mode, filter);
      ASSERT_TRUE(choice.Found()) << mode << "/" << filter;
      auto mosaic = UniformMosaic<uint8_t>(mode & 3);
      std::vector<uint8_t> out(kW * kH * 4);
      ASSERT_EQ(RunDemosaic(choice, mosaic.data(), kW, kH, out.data()), 0);
      EXPECT_EQ(choice.bitCount, mode < 8 ? 24 : 32);
      ExpectUniform(out, choice.bitCount, false, 1,
                    "mode " + std::to_string(mode) + " filter " + std::to_string(filter));
    }
  }
  // Filter 6 and mode 24 lie outside what the chooser accepts, so no member is found.
  EXPECT_FALSE(ChooseByBayerMode(3, 6).Found());
  EXPECT_FALSE(ChooseByBayerMode(24, 1).Found());
  EXPECT_EQ(ChooseByBayerMode(18, 4).bitCount, 8);  // grey, whatever the filter
}

// The 32-bit library takes the fast bilinear members for filter mode 5
// (the ones it imports), with the images of the bilinear members.
TEST(DemosaicDispatch, FilterMode5OfThe32BitLibraryIsFastBilinearWithTheSameImages) {
  // The profile picks the library: for mode 2 and filter 5, the 32-bit profile yields the fast
  // member and the 64-bit one the plain member.
  EXPECT_EQ(ChooseByBayerMode(2, 5, kProfile32).colour, &ZVCCFA_FastBilinear_RGGB_Flip);
  EXPECT_EQ(ChooseByBayerMode(2, 5, kProfile64).colour, &ZVCCFA_Bilinear_RGGB_Flip);
  for (int mode = 0; mode < 16; ++mode) {
    std::vector<uint8_t> mosaic(kW * kH);
    // A varied mosaic rather than a uniform one: at i = 17 the value is 17 * 37 + 1 = 630, kept as
    // 630 mod 256 = 118.
    for (size_t i = 0; i < mosaic.size(); ++i) mosaic[i] = static_cast<uint8_t>(i * 37 + i / kW);
    std::vector<uint8_t> fast(kW * kH * 4), plain(kW * kH * 4);
    ASSERT_EQ(RunDemosaic(ChooseByBayerMode(mode, 5, kProfile32), mosaic.data(), kW, kH, fast.data()), 0);
    ASSERT_EQ(RunDemosaic(ChooseByBayerMode(mode, 5, kProfile64), mosaic.data(), kW, kH, plain.data()), 0);
    // Whole buffers are compared, so the zeroed bytes past a 24-bit image must match too.
    EXPECT_EQ(fast, plain) << "mode " << mode;
  }
}

TEST(DemosaicDispatch, ByImageFormatKeepsColoursForEveryPatternFlipAndMirror) {
  // Formats 4 and 5 are expected in R, G, B order, and 2 and 3 in B, G, R.
  for (int format : {2, 3, 4, 5}) {
    for (int pattern = 0; pattern < 4; ++pattern) {
      for (int filter = 0; filter <= 5; ++filter) {
        for (int flags = 0; flags < 4; ++flags) {
          const Demosaic8 choice = ChooseByImageFormat(format, pattern, filter, flags & 1, flags & 2);
          const std::string what = "format " + std::to_string(format) + " pattern " + std::to_string(pattern) +
                                   " filter " + std::to_string(filter) + " flags " + std::to_string(flags);
          ASSERT_TRUE(choice.Found()) << what;
          auto mosaic = UniformMosaic<uint8_t>(pattern);
          std::vector<uint8_t> out(kW * kH * 4);
          ASSERT_EQ(RunDemosaic(choice, mosaic.data(), kW, kH, out.data()), 0) << what;
          ExpectUniform(out, choice.bitCount, format >= 4, 1, what);
        }
      }
    }
  }
}

TEST(DemosaicDispatch, SixteenBitFormsKeepColours) {
  for (int mode = 0; mode < 16; ++mode) {
    auto mosaic = UniformMosaic<uint16_t>(mode & 3, 16);
    std::vector<uint16_t> out(kW * kH * 4);
    const Demosaic16 choice = Choose16ByBayerMode(mode);
    ASSERT_EQ(RunDemosaic(choice, mosaic.data(), kW, kH, out.data()), 0) << mode;
    ExpectUniform(out, choice.bitCount, false, 16, "16-bit mode " + std::to_string(mode));
  }
  for (int format : {8, 9, 10, 11}) {
    for (int pattern = 0; pattern < 4; ++pattern) {
      for (int flags = 0; flags < 4; ++flags) {
        auto mosaic = UniformMosaic<uint16_t>(pattern, 16);
        std::vector<uint16_t> out(kW * kH * 4);
        const Demosaic16 choice = Choose16ByImageFormat(format, pattern, flags & 1, flags & 2);
        ASSERT_EQ(RunDemosaic(choice, mosaic.data(), kW, kH, out.data()), 0);
        ExpectUniform(out, choice.bitCount, format >= 10, 16,
                      "16-bit format " + std::to_string(format) + " pattern " + std::to_string(pattern));
      }
    }
  }
}

TEST(DemosaicDispatch, DirectionFollowsTheSoftwareFlags) {
  // Frames arrive top-down and leave bottom-up: without a software flip the
  // member flips; a software flip cancels it.
  auto nearest = [](bool flip, bool mirror) { return ChooseByImageFormat(2, 2, 0, flip, mirror).colour; };
  // The top-left red site keeps its own value wherever the member puts it.
  auto redAt = [](Cfa8Colour member, int x, int y) {
    // Only the top-left site is lit, and it is red in pattern 2 (RGGB); every other site is zero.
    std::vector<uint8_t> mosaic(kW * kH, 0);
    mosaic[0] = 255;
    std::vector<uint8_t> out(kW * kH * 3, 0);
    // The member is called directly with bit count 24, so the output has three bytes per pixel and
    // element 2 is red.
    member(mosaic.data(), kW, kH, out.data(), 24);
    return out[(y * kW + x) * 3 + 2];
  };
  // With no flags the frame is flipped, so the top-left red lands in the bottom-left pixel.
  EXPECT_EQ(redAt(nearest(false, false), 0, kH - 1), 255);
  EXPECT_EQ(redAt(nearest(true, false), 0, 0), 255);
  // With flip and mirror, the flip is cancelled and the mirror moves the red to the top-right
  // pixel.
  EXPECT_EQ(redAt(nearest(true, true), kW - 1, 0), 255);
  EXPECT_EQ(redAt(nearest(false, true), kW - 1, kH - 1), 255);
  // With no flags the top-left stays dark, so the red moved there rather than being copied.
  EXPECT_EQ(redAt(nearest(false, false), 0, 0), 0);
}

}  // namespace
