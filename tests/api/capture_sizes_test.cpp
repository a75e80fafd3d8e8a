// The size exports against what the captures they size write: a buffer of
// exactly the reported size, ending just before a page no one may touch,
// for every image format with 16-bit transfer off and on, on a colour and
// a monochrome camera. A capture that answers 1 fills the buffer to its
// last pixel; nothing is written past it.
#include <algorithm>
#include <string>
#include <vector>

#include "api/library_fixture.h"
#include "common/guarded_buffer.h"

namespace {

using zvc_test::GuardedBuffer;

// CCD cameras with 16-bit transfer and a fixed 1360 x 1024 frame.
constexpr int kColourCamera = 46;
constexpr int kMonoCamera = 47;
constexpr uint8_t kFill = 0xA5;  // no byte of a mid-grey scene's images

constexpr int kNoFormat = -1;

struct Case {
  int camera;
  int format;       // kNoFormat: none chosen
  int previewMode;  // 0 raw, 1 colour
  bool sixteenBit;
};

std::string Describe(const Case& c) {
  std::string s = c.camera == kColourCamera ? "colour" : "mono";
  s += c.format == kNoFormat ? ", no format" : ", format " + std::to_string(c.format);
  s += ", preview mode " + std::to_string(c.previewMode);
  return s + (c.sixteenBit ? ", 16-bit transfer" : ", 8-bit transfer");
}

// A monochrome camera takes only the grey and raw formats.
bool Takes(int camera, int format) {
  return camera == kColourCamera || format == kNoFormat || format == 0 || format == 1 || format == 6 || format == 7;
}

// What a capture of width x height pixels at `bits` wrote: the answer, and
// whether its last pixel was written (not all of its bytes the fill).
struct Written {
  int answer;
  bool lastPixel;
};

template <class Capture>
Written CaptureInto(size_t bytes, int bits, Capture&& capture) {
  GuardedBuffer buffer(bytes, kFill);
  if (!buffer.ok()) return {-999, false};
  const int answer = capture(buffer.data());
  const size_t pixelBytes = std::max(bits / 8, 1);
  const uint8_t* last = buffer.data() + bytes - pixelBytes;
  return {answer, std::any_of(last, last + pixelBytes, [](uint8_t b) { return b != kFill; })};
}

class CaptureSizes : public LibraryTest {
 protected:
  void PlugAndInit(int camera) {
    ASSERT_EQ(ZVCSim_PlugCamera(0, camera, 10, 0x1418, 0x1803), 1);
    ASSERT_EQ(ZVCSim_SetEepromType(0, 1), 1);
    ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_UNIFORM, 0x808080), 1);
    ASSERT_EQ(ZVC_Init(), 1);
  }

  // Every capture export into a buffer of the size its size export reports.
  static void CheckCase(const Case& c) {
    SCOPED_TRACE(Describe(c));
    // 8-bit data cannot fill a 16-bit format.
    const int expected = !c.sixteenBit && c.format >= 6 ? -1 : 1;
    int width = 0, height = 0, bits = 0, bitsEx = 0, bitsPerSample = 0, w = 0, h = 0;
    ASSERT_EQ(ZVC_CaptureGetSizeEx(0, &width, &height, &bits), 1);
    ASSERT_EQ(ZVC_CaptureGetSizeExEx(0, &w, &h, &bitsEx, &bitsPerSample), 1);
    EXPECT_EQ(bitsEx, bits);
    EXPECT_EQ(bitsPerSample, c.sixteenBit ? 16 : 8);
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t image = pixels * static_cast<size_t>(bits) / 8, raw = pixels * static_cast<size_t>(bitsPerSample) / 8;

    const auto expectFilled = [&](const Written& got, const char* what, bool whole = true) {
      EXPECT_EQ(got.answer, expected) << what;
      if (got.answer == 1 && whole) {
        EXPECT_TRUE(got.lastPixel) << what << ": the size reported is more than it wrote";
      }
    };
    expectFilled(CaptureInto(image, bits, [](uint8_t* b) { return ZVC_CaptureRgbData(0, b); }), "ZVC_CaptureRgbData");
    int outWidth = 0, outHeight = 0, outBits = 0;
    expectFilled(CaptureInto(image, bits,
                             [&](uint8_t* b) { return ZVC_CaptureRgbDataEx(0, b, &outWidth, &outHeight, &outBits); }),
                 "ZVC_CaptureRgbDataEx");
    EXPECT_EQ(outWidth, width);
    EXPECT_EQ(outHeight, height);
    EXPECT_EQ(outBits, bits);
    // This capture chooses raw or converted by the preview mode alone: with
    // a format chosen and the raw preview mode its raw frame may be less
    // than the format's image.
    expectFilled(CaptureInto(image, bits,
                             [&](uint8_t* b) {
                               return ZVC_CaptureRgbDataExAfterEmptyFrameBuffer(0, b, &outWidth, &outHeight, &outBits);
                             }),
                 "ZVC_CaptureRgbDataExAfterEmptyFrameBuffer", c.format == kNoFormat || c.previewMode == 1);
    EXPECT_EQ(outBits, bits);
    // Raw frames hold the samples as the camera sends them (reduced to 8
    // bits in place for an 8-bit format).
    expectFilled(CaptureInto(raw, bitsPerSample, [](uint8_t* b) { return ZVC_CaptureRawData(0, b); }),
                 "ZVC_CaptureRawData");
    int size = 0;
    const Written unprocessed =
        CaptureInto(raw, bitsPerSample, [&](uint8_t* b) { return ZVC_StreamReadRawDataEx(0, b, &size); });
    EXPECT_EQ(unprocessed.answer, 1) << "ZVC_StreamReadRawDataEx";
    EXPECT_TRUE(unprocessed.lastPixel) << "ZVC_StreamReadRawDataEx";
  }
};

TEST_F(CaptureSizes, EveryCaptureFitsTheSizeItsExportsReport) {
  for (int camera : {kColourCamera, kMonoCamera}) {
    ZVC_UnInit();
    ZVCSim_Reset();
    PlugAndInit(camera);
    // No format chosen: the preview mode decides.
    for (int mode : {0, 1}) {
      ASSERT_EQ(ZVC_PreviewSetMode(0, mode), 1);
      for (bool sixteen : {false, true}) {
        ASSERT_EQ(ZVC_SetData16Bits(0, sixteen), 1);
        CheckCase({camera, kNoFormat, mode, sixteen});
      }
    }
    for (int format = 0; format <= 11; ++format) {
      if (!Takes(camera, format)) {
        EXPECT_EQ(ZVC_SetImageFormat(0, format), -1) << format;
        continue;
      }
      ASSERT_EQ(ZVC_SetImageFormat(0, format), 1) << format;
      for (int mode : {0, 1}) {
        ASSERT_EQ(ZVC_PreviewSetMode(0, mode), 1);
        for (bool sixteen : {false, true}) {
          ASSERT_EQ(ZVC_SetData16Bits(0, sixteen), 1);
          CheckCase({camera, format, mode, sixteen});
        }
      }
    }
  }
}

// A preview shows its own colour image whatever format captures follow: the
// paused picture fills a buffer of the size the preview's size export
// reports.
TEST_F(CaptureSizes, ThePausedPreviewFitsThePreviewSize) {
  PlugAndInit(kColourCamera);
  ASSERT_EQ(ZVC_PreviewSetMode(0, 1), 1);
  for (int format : {0, 6, 8}) {
    SCOPED_TRACE(format);
    ASSERT_EQ(ZVC_SetImageFormat(0, format), 1);
    ASSERT_EQ(ZVC_PreviewStart(0, true), 1);
    int captured = 0, shown = 0;
    ASSERT_TRUE(WaitUntil([&] { return ZVC_GetPreviewFrameCount(0, &captured, &shown) == 1 && shown >= 1; }));
    ASSERT_EQ(ZVC_PreviewPause(0, true), 1);
    int width = 0, height = 0, bits = 0;
    ASSERT_EQ(ZVC_PreviewGetSizeEx(0, &width, &height, &bits), 1);
    EXPECT_EQ(bits, 24);
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bits) / 8;
    const Written got = CaptureInto(bytes, bits, [](uint8_t* b) { return ZVC_PreviewGetPausedData(0, b); });
    EXPECT_EQ(got.answer, 1);
    EXPECT_TRUE(got.lastPixel);
    ASSERT_EQ(ZVC_PreviewStart(0, false), 1);
  }
}

}  // namespace
