// Hand-worked outputs of small mosaics. Each is checked against the member
// and against the test reference, so the reference that the random-mosaic
// tests trust is itself pinned to worked values.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/demosaic/reference.h"
#include "tests/demosaic/test_support.h"

namespace zvc_test {
namespace {

// 6 x 4, rows top-down.
const std::vector<int> kS = {40, 200, 12, 96,  160, 4,  120, 8,   236, 60, 24,  180,
                             88, 144, 52, 252, 100, 36, 16,  220, 128, 72, 196, 140};
// 6 x 6: kS and two more rows.
std::vector<int> S6() {
  // Rows 4 and 5 extend kS to 6 x 6 so that the Laplacian member, whose interior starts two pixels
  // in, has interior sites (2 and 3 in each direction); a 4 x 4 frame would have none.
  std::vector<int> s = kS;
  for (int v : {64, 32, 248, 176, 8, 92, 212, 104, 20, 156, 232, 48}) s.push_back(v);
  return s;
}

// One hand-worked case: mosaic holds sample values, turned into bytes of the member's width by
// AsSamples, and expected lists every output element at 24 bits, three per colour pixel or one per
// grey pixel, so 72 or 24 for 6 x 4.
struct Example {
  const char* member;
  int w;
  int h;
  std::vector<int> mosaic;
  std::vector<int> expected;  // output elements in memory order
};

// Every case is read at 24 bits. The first pixels trace the border rule: RGGB nearest at (0, 0)
// gives B S(1, 1) = 8, G S(1, 0) = 200, R 40, hence 8, 200, 40; the RGB-order form stores 40, 200,
// 8. Grey row 0 opens with 92, ends on three 85s as the last two columns copy column 3, and the
// last row repeats row 2. The mirrored grey repeats only one column, so column 4 is (160 + 4 + 24
// + 180) >> 2 = 92 before the row is reversed.
std::vector<Example> Examples() {
  // The BGGR nearest case shows the top-row exception: pixel (2, 0) stores 12, 200, 60, red coming
  // from S(3, 1) rather than S(1, 1) = 8. The 16-bit RGB-order case uses samples up to 65535 on a
  // 4 x 4 frame; its first pixel is R 4095, G S(1, 0) = 100, B S(1, 1) = 2000.
  return {
      {"ZVCCFA_NearestNeighbor_RGGB", 6, 4, kS, {8,   200, 40,  8,   200, 40,  8,   200, 12,  60,  96,  12,
                                                 60,  96,  160, 180, 4,   160, 8,   120, 88,  8,   190, 52,
                                                 60,  244, 52,  60,  138, 100, 180, 30,  100, 180, 24,  100,
                                                 220, 144, 88,  220, 136, 52,  72,  190, 52,  72,  224, 100,
                                                 140, 116, 100, 140, 36,  100, 220, 16,  88,  220, 16,  88,
                                                 220, 128, 52,  72,  128, 52,  72,  196, 100, 140, 196, 100}},
      {"ZVCCFA_NearestNeighbor_RGGB_RGB", 6, 4, kS, {40,  200, 8,   40,  200, 8,   12,  200, 8,   12,  96,  60,
                                                     160, 96,  60,  160, 4,   180, 88,  120, 8,   88,  120, 8,
                                                     52,  236, 8,   52,  236, 60,  100, 24,  60,  100, 24,  180,
                                                     88,  144, 220, 88,  144, 220, 52,  144, 220, 52,  252, 72,
                                                     100, 252, 72,  100, 36,  140, 88,  16,  220, 88,  16,  220,
                                                     52,  128, 220, 52,  128, 72,  100, 196, 72,  100, 196, 140}},
      {"ZVCCFA_NearestNeighbor_BGGR", 6, 4, kS, {40,  200, 8,   40,  200, 8,   12,  200, 60,  12,  96,  60,
                                                 160, 96,  180, 160, 4,   180, 88,  120, 8,   88,  120, 8,
                                                 52,  236, 8,   52,  236, 60,  100, 24,  60,  100, 24,  180,
                                                 88,  144, 220, 88,  144, 220, 52,  144, 220, 52,  252, 72,
                                                 100, 252, 72,  100, 36,  140, 88,  16,  220, 88,  16,  220,
                                                 52,  128, 220, 52,  128, 72,  100, 196, 72,  100, 196, 140}},
      {"ZVCCFA_NearestNeighbor_GBRG", 6, 4, kS, {200, 40,  120, 200, 40,  120, 200, 12,  236, 96,  12,  236,
                                                 96,  160, 24,  4,   160, 24,  144, 8,   120, 144, 8,   236,
                                                 252, 60,  236, 252, 60,  24,  36,  180, 24,  36,  180, 24,
                                                 144, 88,  16,  144, 52,  128, 252, 52,  128, 252, 100, 196,
                                                 36,  100, 196, 36,  100, 196, 144, 220, 16,  144, 220, 16,
                                                 144, 220, 128, 252, 72,  128, 252, 72,  196, 36,  140, 196}},
      {"ZVCCFA_Bilinear_RGGB", 6, 4, kS, {8,   200, 40,  8,   200, 40,  8,   200, 12,  60,  96,  12, 60,  96,  160,
                                          180, 4,   160, 8,   120, 88,  8,   175, 48,  34,  236, 32, 60,  152, 81,
                                          120, 24,  130, 180, 24,  100, 220, 144, 88,  114, 144, 70, 90,  190, 52,
                                          66,  252, 76,  113, 127, 100, 140, 36,  100, 220, 16,  88, 220, 16,  88,
                                          220, 128, 52,  72,  128, 52,  72,  196, 100, 140, 196, 100}},
      {"ZVCCFA_Bilinear_GBRG_Flip", 6, 4, kS, {144, 220, 16,  144, 220, 16,  144, 220, 128, 252, 72,  128, 252, 72, 196,
                                               36,  140, 196, 144, 88,  16,  144, 92,  125, 198, 52,  182, 252, 71, 146,
                                               144, 100, 110, 36,  100, 196, 144, 8,   120, 172, 8,   178, 173, 33, 236,
                                               174, 60,  130, 97,  125, 24,  36,  180, 24,  200, 40,  120, 200, 40, 120,
                                               200, 12,  236, 96,  12,  236, 96,  160, 24,  4,   160, 24}},
      {"ZVCCFA_EdgeSensing2_RGGB", 6, 4, kS, {8,   200, 40,  8,   200, 40,  8,   200, 12,  60,  96,  12, 60,  96,  160,
                                              180, 4,   160, 8,   120, 88,  8,   172, 46,  34,  236, 32, 60,  174, 56,
                                              120, 24,  130, 180, 24,  100, 220, 144, 88,  114, 144, 70, 40,  190, 52,
                                              66,  252, 76,  100, 110, 100, 140, 36,  100, 220, 16,  88, 220, 16,  88,
                                              220, 128, 52,  72,  128, 52,  72,  196, 100, 140, 196, 100}},
      {"ZVCCFA_EdgeSensing1_GRBG", 6, 4, kS, {120, 40,  200, 120, 40,  200, 236, 12,  200, 236, 12,  96,  24,  160, 96,
                                              24,  160, 4,   120, 8,   144, 178, 8,   172, 236, 32,  173, 130, 60,  174,
                                              24,  130, 97,  24,  180, 36,  16,  88,  144, 125, 70,  144, 182, 52,  198,
                                              146, 66,  252, 110, 100, 144, 196, 100, 36,  16,  220, 144, 16,  220, 144,
                                              128, 220, 144, 128, 72,  252, 196, 72,  252, 196, 140, 36}},
      {"ZVCCFA_SmoothHue_RGGB", 6, 4, kS, {8,   200, 40,  8,   200, 40,  8,   200, 12,  60,  96,  12, 60,  96,  160,
                                           180, 4,   160, 8,   120, 88,  8,   175, 50,  51,  236, 39, 60,  152, 105,
                                           94,  24,  29,  180, 24,  100, 220, 144, 88,  255, 144, 63, 255, 190, 52,
                                           120, 252, 133, 255, 127, 100, 140, 36,  100, 220, 16,  88, 220, 16,  88,
                                           220, 128, 52,  72,  128, 52,  72,  196, 100, 140, 196, 100}},
      {"ZVCCFA_NearestNeighbor_RGGB_Gray", 6, 4, kS, {92,  114, 101, 85,  85,  85,  90,  110, 150, 109, 109, 109,
                                                      117, 136, 126, 155, 155, 155, 117, 136, 126, 155, 155, 155}},
      {"ZVCCFA_NearestNeighbor_GBRG_Gray", 6, 4, kS, {92,  114, 101, 85,  85,  85,  90,  110, 150, 109, 109, 109,
                                                      117, 136, 126, 155, 155, 155, 117, 136, 126, 155, 155, 155}},
      {"ZVCCFA_NearestNeighbor_RGGB_Gray_Mirror", 6, 4, kS, {92,  92,  85,  101, 114, 92,  85,  85,
                                                             109, 150, 110, 90,  118, 118, 155, 126,
                                                             136, 117, 118, 118, 155, 126, 136, 117}},
      {"ZVCCFA_NearestNeighbor_RGGB_Gray_16Bits", 6, 4, kS, {92,  114, 101, 85,  92,  92,  90,  110,
                                                             150, 109, 85,  85,  117, 136, 126, 155,
                                                             118, 118, 117, 136, 126, 155, 118, 118}},
      {"ZVCCFA_NearestNeighbor_RGGB_16Bits", 6, 4, kS, {8,   200, 40,  8,   200, 40,  8,   200, 12,  60,  96,  12,
                                                        60,  96,  160, 180, 4,   160, 8,   120, 88,  8,   120, 88,
                                                        8,   236, 52,  60,  236, 52,  60,  24,  100, 180, 24,  100,
                                                        220, 144, 88,  220, 144, 88,  220, 144, 52,  72,  252, 52,
                                                        72,  252, 100, 140, 36,  100, 220, 16,  88,  220, 16,  88,
                                                        220, 128, 52,  72,  128, 52,  72,  196, 100, 140, 196, 100}},
      {"ZVCCFA_Laplacian_RGGB", 6, 6, S6(), {8,   200, 40,  8,   200, 40,  8,   200, 12,  60,  96,  12,  60,  96,
                                             160, 180, 4,   160, 8,   120, 88,  8,   120, 88,  8,   236, 52,  60,
                                             236, 52,  60,  24,  100, 180, 24,  100, 220, 144, 88,  220, 144, 88,
                                             59,  177, 52,  66,  252, 76,  72,  36,  100, 140, 36,  100, 220, 16,
                                             64,  220, 16,  64,  146, 128, 150, 72,  196, 49,  72,  196, 8,   140,
                                             196, 8,   104, 32,  64,  104, 32,  64,  104, 32,  248, 156, 176, 248,
                                             156, 176, 8,   48,  92,  8,   104, 212, 64,  104, 212, 64,  104, 20,
                                             248, 156, 20,  248, 156, 232, 8,   48,  232, 8}},
      {"ZVCCFA_NearestNeighbor_RGGB_RGB_16Bits",
       4,
       4,
       {4095, 100, 65535, 7, 300, 2000, 40, 1000, 12, 60000, 5, 800, 9, 4, 3000, 2},
       {4095, 100,  2000, 4095, 100,  2000, 65535, 100,  2000, 65535, 7, 1000, 12,    300, 2000, 12,
        300,  2000, 5,    40,   2000, 5,    40,    1000, 12,   60000, 4, 12,   60000, 4,   5,    60000,
        4,    5,    800,  2,    12,   9,    4,     12,   9,    4,     5, 3000, 4,     5,   3000, 2}},
  };
}

// Wide members get each value as a 16-bit element in the machine's byte order through memcpy;
// other members keep only the low byte of each value.
std::vector<uint8_t> AsSamples(const Member& m, const std::vector<int>& values) {
  std::vector<uint8_t> bytes(values.size() * m.sampleBytes());
  for (size_t i = 0; i < values.size(); ++i) {
    if (m.wide) {
      const uint16_t v = static_cast<uint16_t>(values[i]);
      std::memcpy(&bytes[2 * i], &v, 2);
    } else {
      bytes[i] = static_cast<uint8_t>(values[i]);
    }
  }
  return bytes;
}

// The member and the reference both run on copies of one sentinel buffer, and every output element
// must equal its worked value, so an element left unwritten shows up as a difference.
TEST(WorkedExamples, MembersAndReferenceGiveTheWorkedOutputs) {
  for (const Example& e : Examples()) {
    const Member& m = MemberNamed(e.member);
    // Names the case in any failure below, since all cases run inside this one test.
    SCOPED_TRACE(e.member);
    std::vector<uint8_t> raw = AsSamples(m, e.mosaic);
    // Expected values are converted with the member's width too, so a 16-bit case compares two
    // bytes per element.
    std::vector<uint8_t> expected = AsSamples(m, e.expected);
    // expected is padded so the guard bytes are compared too; the sentinel pattern varies with
    // each byte's offset, so the guard tail is copied from a sentinel of the same output size,
    // keeping the offsets aligned.
    expected.resize(expected.size() + kGuardBytes);
    const std::vector<uint8_t> sentinel = Sentinel(OutputBytes(m, e.w, e.h, 24));
    std::copy(sentinel.end() - kGuardBytes, sentinel.end(), expected.end() - kGuardBytes);

    std::vector<uint8_t> actual = sentinel;
    // A nonzero return ends the whole test, not just this case, since ASSERT returns from the test
    // body; the byte checks use EXPECT, so a member mismatch still lets the reference and later
    // cases run.
    ASSERT_EQ(Call(m, raw.data(), e.w, e.h, actual.data(), 24), 0);
    EXPECT_TRUE(SameBytes(expected, actual, m, e.w, e.h, 24));

    // A fresh copy of the sentinel, so the reference starts from the same bytes and guard as the
    // member.
    std::vector<uint8_t> byReference = sentinel;
    reference::Run(m, raw.data(), e.w, e.h, byReference.data(), 24);
    EXPECT_TRUE(SameBytes(expected, byReference, m, e.w, e.h, 24)) << "(reference)";
  }
}

// 4 x 4 of zeros at 32 bits: 0 / 0 ratios are not numbers and come out as 0
// (black stays black); the zero pre-fill of this member covers w x h x 3
// bytes, so element 3 is 0 in the first three rows and keeps the caller's
// 0x5A in the last.
TEST(WorkedExamples, SmoothHueBggrFlipOnZeros) {
  // 4 x 4 at 32 bits is 64 output bytes with no guard; the zero fill reaches 4 x 4 x 3 = 48 of
  // them. Every sample is 0, so each green is 0 and each ratio 0 / 0, which ToByte gives as 0,
  // leaving elements 0 to 2 of every pixel at 0.
  const Member& m = MemberNamed("ZVCCFA_SmoothHue_BGGR_Flip");
  std::vector<uint8_t> raw(16, 0);
  std::vector<uint8_t> out(64, 0x5A);
  ASSERT_EQ(Call(m, raw.data(), 4, 4, out.data(), 32), 0);
  std::vector<uint8_t> expected(64, 0);
  // Element 3 of the last four pixels sits at bytes 51, 55, 59 and 63, past the 48 zeroed bytes.
  for (int i = 48 + 3; i < 64; i += 4) expected[i] = 0x5A;
  EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace zvc_test
