// Buffers and comparisons shared by the demosaicing tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "demosaic/cpu_features.h"
#include "tests/demosaic/member_list.h"

namespace zvc_test {

// Bytes after the output that no member may touch.
constexpr size_t kGuardBytes = 64;

inline size_t OutputElements(const Member& m, int w, int h, int bitCount) {
  return static_cast<size_t>(w) * h * (m.grey() ? 1 : bitCount / 8);
}

inline size_t OutputBytes(const Member& m, int w, int h, int bitCount) {
  return OutputElements(m, w, h, bitCount) * m.sampleBytes();
}

// An output buffer (plus guard) holding a byte pattern no member writes by
// chance, so kept and written bytes can be told apart.
inline std::vector<uint8_t> Sentinel(size_t bytes) {
  std::vector<uint8_t> v(bytes + kGuardBytes);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(0x5A ^ (i * 37));
  return v;
}

enum class Samples {
  kUniform,  // every value equally likely
  kFew,      // a handful of values, so that ties, zeros and overflows are common
};

// A mosaic of the member's sample width, as bytes.
inline std::vector<uint8_t> RandomMosaic(const Member& m, int w, int h, Samples kind, uint32_t seed) {
  std::mt19937 rng(seed);
  const size_t n = static_cast<size_t>(w) * h;
  std::vector<uint8_t> raw(n * m.sampleBytes());
  const int few8[] = {0, 1, 2, 3, 128, 254, 255};
  const int few16[] = {0, 1, 255, 256, 4095, 65534, 65535};
  for (size_t i = 0; i < n; ++i) {
    const int pick = static_cast<int>(rng() % 7);
    if (m.wide) {
      const uint16_t v = static_cast<uint16_t>(kind == Samples::kUniform ? rng() & 0xFFFF : few16[pick]);
      std::memcpy(&raw[2 * i], &v, 2);
    } else {
      raw[i] = static_cast<uint8_t>(kind == Samples::kUniform ? rng() & 0xFF : few8[pick]);
    }
  }
  return raw;
}

// Equal byte for byte; otherwise where the first difference lies.
inline ::testing::AssertionResult SameBytes(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual,
                                            const Member& m, int w, int h, int bitCount) {
  if (expected.size() != actual.size()) return ::testing::AssertionFailure() << "size differs";
  for (size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] == actual[i]) continue;
    std::ostringstream where;
    const size_t element = i / m.sampleBytes();
    const size_t perPixel = m.grey() ? 1 : static_cast<size_t>(bitCount / 8);
    const size_t pixel = element / perPixel;
    if (i >= OutputBytes(m, w, h, bitCount)) {
      where << "guard byte " << i - OutputBytes(m, w, h, bitCount);
    } else {
      where << "output pixel (" << pixel % w << ", " << pixel / w << ") element " << element % perPixel;
    }
    return ::testing::AssertionFailure() << m.name << " " << w << "x" << h << " at " << bitCount
                                         << " bits: " << where.str() << ": expected " << int(expected[i]) << ", got "
                                         << int(actual[i]);
  }
  return ::testing::AssertionSuccess();
}

// Runs the member with the AVX2 kernels on or off and restores the default.
class KernelPath {
 public:
  explicit KernelPath(bool avx2) { zvc::demosaic::SetAvx2Enabled(avx2); }
  ~KernelPath() { zvc::demosaic::SetAvx2Enabled(true); }
  KernelPath(const KernelPath&) = delete;
  KernelPath& operator=(const KernelPath&) = delete;
};

inline std::string TestName(const ::testing::TestParamInfo<Member>& info) {
  return info.param.name.substr(std::strlen("ZVCCFA_"));
}

// Smallest even width and height a member accepts.
inline int MinWidth(const Member& m) {
  if (m.family == Family::kLaplacian) return 4;
  if (m.grey() && !m.wide && !m.mirror) return 4;
  return 2;
}
inline int MinHeight(const Member& m) { return m.family == Family::kLaplacian ? 4 : 2; }

}  // namespace zvc_test
