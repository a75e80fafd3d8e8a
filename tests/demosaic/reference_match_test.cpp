// Every member's fast form, scalar and AVX2, gives byte for byte what the
// plain per-pixel reference gives: on random mosaics of many even sizes
// (blocks of whole vectors and their tails, the column strips of wide
// frames, a full 1920 x 1200 frame), both bit counts, and an output full of
// sentinel bytes, so that every byte written or kept is checked, up to guard
// bytes past the end.
#include <gtest/gtest.h>

#include "tests/demosaic/reference.h"
#include "tests/demosaic/test_support.h"

namespace zvc_test {
namespace {

struct Size {
  int w;
  int h;
};

class FastFormMatchesReference : public ::testing::TestWithParam<Member> {
 protected:
  void Check(int w, int h, int bitCount, Samples kind, uint32_t seed) {
    const Member& m = GetParam();
    std::vector<uint8_t> raw = RandomMosaic(m, w, h, kind, seed);
    std::vector<uint8_t> expected = Sentinel(OutputBytes(m, w, h, bitCount));
    reference::Run(m, raw.data(), w, h, expected.data(), bitCount);
    for (const bool avx2 : {false, true}) {
      SCOPED_TRACE(avx2 ? "AVX2 kernels" : "scalar kernels");
      const KernelPath path(avx2);
      std::vector<uint8_t> actual = Sentinel(OutputBytes(m, w, h, bitCount));
      ASSERT_EQ(Call(m, raw.data(), w, h, actual.data(), bitCount), 0);
      ASSERT_TRUE(SameBytes(expected, actual, m, w, h, bitCount));
    }
  }
};

TEST_P(FastFormMatchesReference, SmallAndStripedFrames) {
  const Member& m = GetParam();
  const Size sizes[] = {{2, 2}, {4, 4}, {6, 4}, {4, 8}, {8, 6}, {36, 6}, {40, 8}, {68, 10}, {130, 6}, {4100, 6}};
  uint32_t seed = 1;
  for (const Size s : sizes) {
    if (s.w < MinWidth(m) || s.h < MinHeight(m)) continue;
    for (const int bits : {24, 32}) {
      if (m.grey() && bits == 32) continue;  // grey members take no bit count
      for (const Samples kind : {Samples::kUniform, Samples::kFew}) {
        ASSERT_NO_FATAL_FAILURE(Check(s.w, s.h, bits, kind, seed++));
      }
    }
  }
}

TEST_P(FastFormMatchesReference, FullFrame) { Check(1920, 1200, 24, Samples::kUniform, 7); }

INSTANTIATE_TEST_SUITE_P(AllMembers, FastFormMatchesReference, ::testing::ValuesIn(AllMembers()), TestName);

}  // namespace
}  // namespace zvc_test
