#include "platform/dib_to_yuv420.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using zvc::platform::DibToYuv420;
using zvc::platform::Yuv420Planes;

struct Picture {
  std::vector<uint8_t> y, cb, cr;
};

// Converts into planes wider than the frame, so strides count.
Picture Convert(const std::vector<uint8_t>& dib, int width, int height, int bits, int yStride, int cStride) {
  const int chromaRows = (height + 1) / 2;
  Picture p{std::vector<uint8_t>(static_cast<size_t>(yStride) * height, 0xEE),
            std::vector<uint8_t>(static_cast<size_t>(cStride) * chromaRows, 0xEE),
            std::vector<uint8_t>(static_cast<size_t>(cStride) * chromaRows, 0xEE)};
  DibToYuv420(dib.data(), width, height, bits, Yuv420Planes{p.y.data(), p.cb.data(), p.cr.data(), yStride, cStride, cStride});
  return p;
}

// One pixel: luma and chroma with the JPEG weights (worked out in double
// precision and rounded), chroma 128 for every grey.
TEST(DibToYuv420, OnePixelOfEachBitCount) {
  const struct {
    int bits;
    std::vector<uint8_t> pixel;  // B, G, R (, X) or the grey level
    uint8_t y, cb, cr;
  } cases[] = {
      {24, {255, 255, 255}, 255, 128, 128},
      {24, {0, 0, 0}, 0, 128, 128},
      {24, {0, 0, 255}, 76, 85, 255},  // red: Cr 255.5 stays 255
      {24, {0, 255, 0}, 150, 44, 21},
      {24, {255, 0, 0}, 29, 255, 107},
      {32, {0xC0, 0x60, 0x30, 0xFF}, 93, 184, 96},  // the fourth byte is no colour
      {8, {77}, 77, 128, 128},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bits << " bits, first byte " << int{c.pixel[0]});
    const Picture p = Convert(c.pixel, 1, 1, c.bits, 1, 1);
    EXPECT_EQ(p.y[0], c.y);
    EXPECT_EQ(p.cb[0], c.cb);
    EXPECT_EQ(p.cr[0], c.cr);
  }
}

// 3 x 3 pixels: rows turn top-down, each chroma sample averages its block,
// and the blocks at the odd right and bottom edges have fewer pixels.
TEST(DibToYuv420, RowsTurnTopDownAndChromaAveragesEachBlock) {
  using Bgr = std::vector<uint8_t>;
  const Bgr red{0, 0, 255}, green{0, 255, 0}, blue{255, 0, 0}, black{0, 0, 0}, white{255, 255, 255},
      olive{20, 140, 200};
  const std::vector<std::vector<Bgr>> bottomUp = {{blue, black, green}, {blue, olive, red}, {red, green, white}};
  for (int bits : {24, 32}) {
    SCOPED_TRACE(bits);
    std::vector<uint8_t> dib;
    for (const auto& row : bottomUp) {
      for (const Bgr& pixel : row) {
        dib.insert(dib.end(), pixel.begin(), pixel.end());
        if (bits == 32) dib.push_back(0x5A);
      }
    }
    const Picture p = Convert(dib, 3, 3, bits, 5, 3);
    EXPECT_EQ(p.y, (std::vector<uint8_t>{76, 150, 255, 0xEE, 0xEE,  //
                                         29, 144, 76, 0xEE, 0xEE,   //
                                         29, 0, 150, 0xEE, 0xEE}));
    EXPECT_EQ(p.cb, (std::vector<uint8_t>{110, 106, 0xEE, 192, 44, 0xEE}));
    EXPECT_EQ(p.cr, (std::vector<uint8_t>{138, 192, 0xEE, 118, 21, 0xEE}));
  }
}

}  // namespace
