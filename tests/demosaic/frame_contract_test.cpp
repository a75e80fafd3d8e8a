// What every member promises about its buffers and results: which calls it
// refuses, which bytes it writes, and which names give the same conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/demosaic/test_support.h"

namespace zvc_test {
namespace {

// Parameterised fixture: each test below runs once for every entry of AllMembers(), and the body
// reads that entry through GetParam().
class EveryMember : public ::testing::TestWithParam<Member> {};

// Calls outside the contract answer -1 and leave the output as it was.
TEST_P(EveryMember, RefusesCallsOutsideTheContract) {
  const Member& m = GetParam();
  // One call the member must refuse; nullRaw and nullOut replace the mosaic or output pointer with
  // nullptr while every other argument stays valid.
  struct BadCall {
    const char* what;
    int w;
    int h;
    int bits;
    bool nullRaw;
    bool nullOut;
  };
  // Each row breaks one rule and keeps 24 bits, a count the other tests pass successfully, so the
  // -1 can only come from the broken rule.
  std::vector<BadCall> calls = {
      {"odd width", 7, 6, 24, false, false},  {"odd height", 6, 7, 24, false, false},
      {"zero width", 0, 6, 24, false, false}, {"negative height", 6, -2, 24, false, false},
      {"null mosaic", 6, 6, 24, true, false}, {"null output", 6, 6, 24, false, true},
  };
  // Grey members take no bit count (Call drops it for grey8 and grey16), so bit-count rows are
  // added only for colour members; none of 0, 8, 16, 31 or 48 is a count the other tests pass.
  if (!m.grey()) {
    for (const int bits : {0, 8, 16, 31, 48}) calls.push_back({"bit count", 6, 6, bits, false, false});
  }
  // MinWidth and MinHeight give the member's smallest accepted side; a row is added only when 2
  // lies below it, so members that accept 2 get no such row.
  if (MinWidth(m) > 2) calls.push_back({"width below the minimum", 2, 6, 24, false, false});
  if (MinHeight(m) > 2) calls.push_back({"height below the minimum", 6, 2, 24, false, false});

  // The mosaic and output are sized for 8 x 8 pixels at 32 bits, larger than the frame of every
  // row, so the byte-for-byte comparison covers whatever a call could address.
  std::vector<uint8_t> raw = RandomMosaic(m, 8, 8, Samples::kUniform, 3);
  for (const BadCall& c : calls) {
    SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) + " bits " +
                 std::to_string(c.bits));
    // A fresh sentinel copy per row keeps a write by one row from hiding behind the next row's
    // comparison.
    const std::vector<uint8_t> before = Sentinel(OutputBytes(m, 8, 8, 32));
    std::vector<uint8_t> out = before;
    EXPECT_EQ(Call(m, c.nullRaw ? nullptr : raw.data(), c.w, c.h, c.nullOut ? nullptr : out.data(), c.bits), -1);
    EXPECT_EQ(out, before);
  }
}

// Elements 0 to 2 of every pixel are written whatever the buffer held, and
// nothing past the output is touched. Element 3 holds the pre-fill value where
// the member has one (0xFF bytes; zero bytes over the first w x h x 3 bytes for
// the BGGR _Flip smooth-hue member) and the caller's byte elsewhere.
TEST_P(EveryMember, WritesExactlyItsOutputBytes) {
  const Member& m = GetParam();
  const int w = 40;
  const int h = 8;
  // At 32 bits each colour pixel has an element 3 for the checks below; grey members ignore the
  // count.
  const int bits = m.grey() ? 24 : 32;
  std::vector<uint8_t> raw = RandomMosaic(m, w, h, Samples::kUniform, 5);
  // Bytes from this index to the end of the sentinel buffer are guard bytes that no member may
  // write.
  const size_t bytes = OutputBytes(m, w, h, bits);
  std::vector<uint8_t> a = Sentinel(bytes);
  std::vector<uint8_t> b(a.size());
  // b is the bitwise complement of a, and v never equals ~v, so a byte the member writes matches
  // in both buffers while a byte it leaves still differs.
  std::transform(a.begin(), a.end(), b.begin(), [](uint8_t v) { return static_cast<uint8_t>(~v); });
  const std::vector<uint8_t> sentinelA = a, sentinelB = b;
  // The same mosaic goes into both buffers, so every written byte must come out equal.
  ASSERT_EQ(Call(m, raw.data(), w, h, a.data(), bits), 0);
  ASSERT_EQ(Call(m, raw.data(), w, h, b.data(), bits), 0);

  // Members whose element 3 is set to 0xFF: nearest neighbour, Laplacian, and bilinear or fast
  // bilinear without _Flip.
  const bool onesPrefill = m.family == Family::kNearest || m.family == Family::kLaplacian ||
                           ((m.family == Family::kBilinear || m.family == Family::kFastBilinear) && !m.flip);
  // Only the BGGR _Flip smooth-hue member zeroes element 3, and only within its first w x h x 3
  // bytes.
  const bool zeroPrefill = m.family == Family::kSmoothHue && m.pattern == "BGGR" && m.flip;
  const size_t elementBytes = m.sampleBytes();
  // Element index of byte i is (i % pixelBytes) / elementBytes: for a 16-bit member pixelBytes is
  // 8, so byte 13 is element 2 and must match, byte 6 is element 3.
  const size_t pixelBytes = m.grey() ? elementBytes : 4 * elementBytes;
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE("byte " + std::to_string(i));
    if (i >= bytes) {
      ASSERT_EQ(a[i], sentinelA[i]) << "guard";
      ASSERT_EQ(b[i], sentinelB[i]) << "guard";
    } else if (m.grey() || (i % pixelBytes) / elementBytes < 3) {
      ASSERT_EQ(a[i], b[i]) << "element left unwritten";
    } else if (onesPrefill) {
      ASSERT_EQ(a[i], 0xFF);
      ASSERT_EQ(b[i], 0xFF);
    } else if (zeroPrefill && i < static_cast<size_t>(w) * h * 3) {
      ASSERT_EQ(a[i], 0);
      ASSERT_EQ(b[i], 0);
    } else {
      ASSERT_EQ(a[i], sentinelA[i]) << "caller's element 3 overwritten";
      ASSERT_EQ(b[i], sentinelB[i]) << "caller's element 3 overwritten";
    }
  }
}

// The name of the member that must give the same bytes, or "".
std::string TwinOf(const Member& m) {
  // Working copy of the name that replace edits in place and returns.
  std::string n = m.name;
  // Each caller passes a from that its branch condition guarantees is in the name, since Describe
  // read the pattern or family from that same name.
  const auto replace = [&](const std::string& from, const std::string& to) {
    n.replace(n.find(from), from.size(), to);
    return n;
  };
  // Grey members of the other three patterns map to the RGGB grey member with the same suffix,
  // e.g. ZVCCFA_NearestNeighbor_BGGR_Gray_Flip to ZVCCFA_NearestNeighbor_RGGB_Gray_Flip: 3
  // patterns x 8 suffixes = 24 twins.
  if (m.grey() && m.pattern != "RGGB") return replace(m.pattern, "RGGB");
  // Each of the 8 fast bilinear members maps to its bilinear name.
  if (m.family == Family::kFastBilinear) return replace("FastBilinear", "Bilinear");
  // Matches EdgeSensing1_RGGB and its _Flip, giving 2 twins.
  if (m.family == Family::kEdgeSensing1 && m.pattern == "RGGB") return replace("EdgeSensing1", "EdgeSensing2");
  if (n == "ZVCCFA_Laplacian2_RGGB") return "ZVCCFA_Laplacian_RGGB";
  return "";
}

// TestName turns each parameter into the test-name suffix.
INSTANTIATE_TEST_SUITE_P(AllMembers, EveryMember, ::testing::ValuesIn(AllMembers()), TestName);

// Grey names of every pattern, FastBilinear and Bilinear, EdgeSensing1_RGGB
// and EdgeSensing2_RGGB, Laplacian2_RGGB and Laplacian_RGGB.
TEST(NamesOfOneConversion, GiveTheSameBytes) {
  // Counting twins makes the test fail if TwinOf stops matching a member, not only when bytes
  // differ.
  int twins = 0;
  for (const Member& m : AllMembers()) {
    const std::string twinName = TwinOf(m);
    if (twinName.empty()) continue;
    ++twins;
    const Member& twin = MemberNamed(twinName);
    // Grey members ignore the count, so they run the same comparison twice.
    for (const int bits : {24, 32}) {
      std::vector<uint8_t> raw = RandomMosaic(m, 38, 6, Samples::kFew, 9);
      std::vector<uint8_t> a = Sentinel(OutputBytes(m, 38, 6, bits));
      std::vector<uint8_t> b = a;
      ASSERT_EQ(Call(m, raw.data(), 38, 6, a.data(), bits), 0);
      ASSERT_EQ(Call(twin, raw.data(), 38, 6, b.data(), bits), 0);
      EXPECT_TRUE(SameBytes(b, a, m, 38, 6, bits)) << "twin " << twinName;
    }
  }
  // 24 grey, 8 fast bilinear, 2 edge-sensing and 1 Laplacian twins.
  EXPECT_EQ(twins, 24 + 8 + 2 + 1);
}

// Members whose interiors follow the same rule differ only in where pixels
// land: _Flip reverses the rows, _Mirror each row, _RGB swaps elements 0 and 2.
struct DirectionCase {
  const char* base;
  const char* variant;
  // Variant row is h - 1 - y.
  bool flip;
  // Variant column is w - 1 - x.
  bool mirror;
  // Variant element is 2 - e, exchanging elements 0 and 2 and keeping 1.
  bool swap;
};

class DirectionsMoveWholeRowsAndColumns : public ::testing::TestWithParam<DirectionCase> {};

TEST_P(DirectionsMoveWholeRowsAndColumns, AtEveryPixel) {
  const DirectionCase& c = GetParam();
  const Member& base = MemberNamed(c.base);
  const Member& variant = MemberNamed(c.variant);
  const int w = 70, h = 8, bits = 24;
  // Elements per pixel at 24 bits: 1 for grey, 3 for colour.
  const int ps = base.grey() ? 1 : 3;
  const size_t sb = base.sampleBytes();
  // Samples from 1 up: no zero greens, so smooth hue has no not-a-number case.
  std::vector<uint8_t> raw = RandomMosaic(base, w, h, Samples::kUniform, 11);
  // Setting bit 0 of the first byte of each sample makes the sample non-zero whatever its width.
  for (size_t i = 0; i < raw.size(); i += sb) raw[i] |= 1;
  std::vector<uint8_t> a(OutputBytes(base, w, h, bits)), b(a.size());
  ASSERT_EQ(Call(base, raw.data(), w, h, a.data(), bits), 0);
  ASSERT_EQ(Call(variant, raw.data(), w, h, b.data(), bits), 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int vx = c.mirror ? w - 1 - x : x;
      const int vy = c.flip ? h - 1 - y : y;
      for (int e = 0; e < ps; ++e) {
        const int ve = c.swap ? 2 - e : e;
        // For (3, 1) with mirror, flip and swap at w = 70, h = 8, element 0 of a is compared with
        // element 2 of pixel (66, 6) in b.
        const size_t ia = ((static_cast<size_t>(y) * w + x) * ps + e) * sb;
        const size_t ib = ((static_cast<size_t>(vy) * w + vx) * ps + ve) * sb;
        // Each sample is compared as sb bytes, so 16-bit members are checked whole.
        ASSERT_EQ(std::vector<uint8_t>(a.begin() + ia, a.begin() + ia + sb),
                  std::vector<uint8_t>(b.begin() + ib, b.begin() + ib + sb))
            << "pixel (" << x << ", " << y << ") element " << e;
      }
    }
  }
}

// Rows may combine a direction with the element swap, as BGGR_RGB against BGGR_Mirror, or start
// from a directed member, as Gray_Mirror against Gray_FlipMirror, where only the flip differs.
INSTANTIATE_TEST_SUITE_P(
    Members, DirectionsMoveWholeRowsAndColumns,
    ::testing::Values(
        DirectionCase{"ZVCCFA_NearestNeighbor_RGGB_RGB", "ZVCCFA_NearestNeighbor_RGGB_Mirror_RGB", false, true, false},
        DirectionCase{"ZVCCFA_NearestNeighbor_RGGB_RGB", "ZVCCFA_NearestNeighbor_RGGB_FlipMirror_RGB", true, true,
                      false},
        DirectionCase{"ZVCCFA_NearestNeighbor_GBRG_RGB", "ZVCCFA_NearestNeighbor_GBRG_Flip_RGB", true, false, false},
        DirectionCase{"ZVCCFA_NearestNeighbor_BGGR_RGB", "ZVCCFA_NearestNeighbor_BGGR_Mirror", false, true, true},
        DirectionCase{"ZVCCFA_NearestNeighbor_GRBG_16Bits", "ZVCCFA_NearestNeighbor_GRBG_FlipMirror_RGB_16Bits", true,
                      true, true},
        DirectionCase{"ZVCCFA_Bilinear_GRBG", "ZVCCFA_Bilinear_GRBG_Flip", true, false, false},
        DirectionCase{"ZVCCFA_EdgeSensing1_GBRG", "ZVCCFA_EdgeSensing1_GBRG_Flip", true, false, false},
        DirectionCase{"ZVCCFA_Laplacian_RGGB", "ZVCCFA_Laplacian_RGGB_Flip", true, false, false},
        DirectionCase{"ZVCCFA_SmoothHue_BGGR", "ZVCCFA_SmoothHue_BGGR_Flip", true, false, false},
        DirectionCase{"ZVCCFA_NearestNeighbor_RGGB_Gray", "ZVCCFA_NearestNeighbor_RGGB_Gray_Flip", true, false, false},
        DirectionCase{"ZVCCFA_NearestNeighbor_RGGB_Gray_Mirror", "ZVCCFA_NearestNeighbor_RGGB_Gray_FlipMirror", true,
                      false, false},
        DirectionCase{"ZVCCFA_NearestNeighbor_RGGB_Gray_16Bits", "ZVCCFA_NearestNeighbor_RGGB_Gray_FlipMirror_16Bits",
                      true, true, false}));

}  // namespace
}  // namespace zvc_test
