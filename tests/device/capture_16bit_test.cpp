// 16-bit frames: raw samples, their reduction to 8 bits, and the 16-bit
// demosaic paths, with a uniform scene whose samples are known.
#include <vector>

#include "ZVCApi.h"
#include "common/device_peer.h"
#include "device/device_fixture.h"

namespace {

using zvc::CDevice;
// A small capture window keeps each frame's buffers small.
constexpr int kWidth = 128, kHeight = 64;
constexpr uint16_t kRed = 200, kGreen = 30, kBlue = 20;  // 8-bit scene values; 12-bit samples are << 4

// Each test starts from Build16, which returns a camera already switched to 16-bit frames of the
// uniform scene.
class Capture16 : public DeviceTest {
 protected:
  CDevice* Build16() {
    // The 16-bit capability is set on the record before SetData16Bits is called, which that call
    // then accepts.
    CDevice* d = Build(0, 86, 17, 0x1418, 0x1803);
    zvc::DevicePeer::Cap(*d).Set(zvc::CapField::bm16BitsTransfer, 1);
    EXPECT_EQ(d->CaptureSetFieldOfView(0, 0, kWidth, kHeight, 0, 0, 1), 1);
    // The scene is packed as 0xRRGGBB: 200, 30 and 20 give 0xC81E14.
    EXPECT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_UNIFORM, kRed << 16 | kGreen << 8 | kBlue), 1);
    EXPECT_EQ(d->SetData16Bits(true), 1);
    EXPECT_TRUE(d->Capture().Is16BitData());
    uint32_t bytes = 0;
    d->CaptureGetSize(nullptr, nullptr, &bytes);
    // Two bytes per sample: 128 × 64 × 2 = 16384.
    EXPECT_EQ(bytes, static_cast<uint32_t>(kWidth * kHeight * 2));
    return d;
  }
  // The RGGB site colour of the sensor at (x, y), as a 12-bit sample.
  static uint16_t Site(int x, int y) {
    const uint16_t v = (y % 2 == 0) ? (x % 2 == 0 ? kRed : kGreen) : (x % 2 == 0 ? kGreen : kBlue);
    return static_cast<uint16_t>(v << 4);
  }
  // Checks only pixels at least two in from each edge, since demosaicing at the border has fewer
  // neighbours. A fourth element, where present, is not checked.
  static void ExpectColour(const std::vector<uint16_t>& image, int elements, bool rgbOrder, const char* what) {
    const uint16_t first = (rgbOrder ? kRed : kBlue) << 4, last = (rgbOrder ? kBlue : kRed) << 4;
    for (int y = 2; y < kHeight - 2; ++y) {
      for (int x = 2; x < kWidth - 2; ++x) {
        const uint16_t* p = &image[(static_cast<size_t>(y) * kWidth + x) * elements];
        ASSERT_EQ(p[0], first) << what << " at " << x << "," << y;
        ASSERT_EQ(p[1], kGreen << 4) << what << " at " << x << "," << y;
        ASSERT_EQ(p[2], last) << what << " at " << x << "," << y;
      }
    }
  }
};

TEST_F(Capture16, RawCaptureKeepsTheSamples) {
  CDevice* d = Build16();
  std::vector<uint16_t> raw(kWidth * kHeight);
  // The 16-bit buffer is passed as bytes, and every sample must come back at the 12-bit scale.
  ASSERT_EQ(d->Capture().CaptureRawData(reinterpret_cast<uint8_t*>(raw.data())), 1);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) ASSERT_EQ(raw[y * kWidth + x], Site(x, y)) << x << "," << y;
  }
}

TEST_F(Capture16, PreviewReadsAreReducedToEightBits) {
  CDevice* d = Build16();
  std::vector<uint8_t> buffer(kWidth * kHeight * 2);
  // With the second argument true, one byte per sample comes back: the sample shifted right by 4,
  // which is the scene's 8-bit value again. Only the first half of the buffer is checked.
  ASSERT_EQ(d->Capture().CatchRawData(buffer.data(), true), 1);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) ASSERT_EQ(buffer[y * kWidth + x], Site(x, y) >> 4) << x << "," << y;
  }
}

TEST_F(Capture16, SixteenBitDemosaicKeepsColours) {
  CDevice* d = Build16();
  std::vector<uint16_t> image(kWidth * kHeight * 4);
  // Without a chosen format, a colour preview mode demosaics the 16-bit samples.
  ASSERT_EQ(d->Capture().CaptureRgbData(reinterpret_cast<uint8_t*>(image.data())), 1);
  // With no format chosen, the result has three elements in B, G, R order.
  ExpectColour(image, 3, false, "by Bayer mode");
  zvc::DevicePeer::ImageFormatChosen(d->Capture()) = true;
  struct Case {
    int format, elements;
    bool rgb;
  };
  // Formats 8 and 9 give B, G, R in three and four elements, and formats 10 and 11 give R, G, B in
  // three and four elements.
  for (const Case& c : {Case{8, 3, false}, Case{9, 4, false}, Case{10, 3, true}, Case{11, 4, true}}) {
    zvc::DevicePeer::ImageFormat(d->Capture()) = c.format;
    ASSERT_EQ(d->Capture().CaptureRgbData(reinterpret_cast<uint8_t*>(image.data())), 1) << c.format;
    ExpectColour(image, c.elements, c.rgb, ("format " + std::to_string(c.format)).c_str());
  }
}

TEST_F(Capture16, EightBitFramesCannotFillASixteenBitFormat) {
  // Built without the 16-bit capability, so frames stay 8-bit.
  CDevice* d = Build(0, 86, 17, 0x1418, 0x1803);
  zvc::DevicePeer::ImageFormatChosen(d->Capture()) = true;
  zvc::DevicePeer::ImageFormat(d->Capture()) = 8;
  // Large enough for a 1936 × 1216 frame at 8 bytes a pixel, so the -1 cannot come from a short
  // buffer.
  std::vector<uint8_t> buffer(static_cast<size_t>(1936) * 1216 * 8);
  EXPECT_EQ(d->Capture().CaptureRgbData(buffer.data()), -1);
}

}  // namespace
