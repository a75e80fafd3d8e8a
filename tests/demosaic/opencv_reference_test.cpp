// Cross-check with an independent implementation: on mosaics whose samples
// are multiples of 4 (so that OpenCV's rounded means equal our floored ones),
// the bilinear interior equals OpenCV's Bayer-to-BGR conversion. Built only
// where OpenCV is installed.
#if defined(ZVC_TEST_WITH_OPENCV)

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "tests/demosaic/test_support.h"

namespace zvc_test {
namespace {

// OpenCV names a phase by row 1, columns 1 and 2.
int OpenCvCode(const std::string& pattern) {
  if (pattern == "RGGB") return cv::COLOR_BayerBG2BGR;
  if (pattern == "BGGR") return cv::COLOR_BayerRG2BGR;
  if (pattern == "GRBG") return cv::COLOR_BayerGB2BGR;
  return cv::COLOR_BayerGR2BGR;
}

TEST(OpenCvReference, BilinearInteriorEqualsOpenCv) {
  const int w = 70, h = 12;
  for (const Member& m : AllMembers()) {
    if (m.family != Family::kBilinear && m.family != Family::kFastBilinear) continue;
    SCOPED_TRACE(m.name);
    std::vector<uint8_t> raw = RandomMosaic(m, w, h, Samples::kUniform, 21);
    for (uint8_t& v : raw) v &= 0xFC;
    cv::Mat mosaic(h, w, CV_8UC1, raw.data());
    cv::Mat expected;
    cv::cvtColor(mosaic, expected, OpenCvCode(m.pattern));
    if (m.flip) cv::flip(expected, expected, 0);

    std::vector<uint8_t> out(OutputBytes(m, w, h, 24));
    ASSERT_EQ(Call(m, raw.data(), w, h, out.data(), 24), 0);
    for (int y = 1; y < h - 1; ++y) {
      for (int x = 1; x < w - 1; ++x) {
        const cv::Vec3b ref = expected.at<cv::Vec3b>(y, x);
        for (int e = 0; e < 3; ++e) {
          ASSERT_EQ(out[(static_cast<size_t>(y) * w + x) * 3 + e], ref[e]) << "(" << x << ", " << y << ")";
        }
      }
    }
  }
}

}  // namespace
}  // namespace zvc_test

#endif  // ZVC_TEST_WITH_OPENCV
