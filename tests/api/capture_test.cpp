// Captures end to end: from the simulated camera to the caller's buffer.
#include <algorithm>
#include <vector>

#include "api/library_fixture.h"
#include "common/guarded_buffer.h"

namespace {

constexpr int kColourCamera = 86;  // IMX174, colour

class Capture : public LibraryTest {
 protected:
  void PlugAndInit() {
    ASSERT_EQ(ZVCSim_PlugCamera(0, kColourCamera, 10, 0x1418, 0x1803), 1);
    ASSERT_EQ(ZVCSim_SetEepromType(0, 1), 1);
    ASSERT_EQ(ZVC_Init(), 1);
    ASSERT_EQ(ZVC_CaptureGetSizeEx(0, &m_width, &m_height, &m_bitCount), 1);
    ASSERT_GT(m_width, 0);
    ASSERT_GT(m_height, 0);
  }
  // The bytes the camera sends as its k-th frame.
  std::vector<uint8_t> CameraFrame(int k) const {
    std::vector<uint8_t> frame(static_cast<size_t>(m_width) * m_height);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i + static_cast<size_t>(k));
    return frame;
  }
  int m_width = 0, m_height = 0, m_bitCount = 0;
};

TEST_F(Capture, RawCaptureDeliversTheCameraFrame) {
  PlugAndInit();
  std::vector<uint8_t> buffer(static_cast<size_t>(m_width) * m_height + 64, 0xEE);
  const int k = ZVCSim_FramesDelivered(0);
  ASSERT_EQ(ZVC_CaptureRawData(0, buffer.data()), 1);
  const auto expected = CameraFrame(k);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin()));
  EXPECT_EQ(buffer[expected.size()], 0xEE);  // nothing past the frame
  EXPECT_EQ(ZVC_CaptureRawData(0, nullptr), -1);
}

TEST_F(Capture, ColourCaptureIsTheDemosaicOfTheFrame) {
  PlugAndInit();
  ASSERT_EQ(m_bitCount, 24);
  std::vector<uint8_t> rgb(static_cast<size_t>(m_width) * m_height * 3);
  const int k = ZVCSim_FramesDelivered(0);
  int width = 0, height = 0, bits = 0;
  ASSERT_EQ(ZVC_CaptureRgbDataEx(0, rgb.data(), &width, &height, &bits), 1);
  EXPECT_EQ(width, m_width);
  EXPECT_EQ(height, m_height);
  EXPECT_EQ(bits, 24);
  // This camera's sensor is RGGB and the default filter is bilinear; frames
  // arrive top-down and images are delivered bottom-up.
  auto frame = CameraFrame(k);
  std::vector<uint8_t> expected(rgb.size());
  ASSERT_EQ(ZVCCFA_Bilinear_RGGB_Flip(frame.data(), m_width, m_height, expected.data(), 24), 0);
  EXPECT_TRUE(expected == rgb);
}

TEST_F(Capture, FailedReadsMapToTheirCodes) {
  PlugAndInit();
  ASSERT_EQ(ZVC_CaptureSetTimeOut(0, 100), 1);
  std::vector<uint8_t> buffer(static_cast<size_t>(m_width) * m_height);
  struct Case {
    int fault, param, expected;
  };
  const Case cases[] = {
      {ZVCSIM_READ_HANG, 0, -16},
      {ZVCSIM_READ_ZERO, 0, -14},
      {ZVCSIM_READ_SHORT, 8, -13},
      {ZVCSIM_READ_ERROR, 31, -8},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(ZVCSim_SetReadFault(0, c.fault, 1, c.param), 1);
    EXPECT_EQ(ZVC_CaptureRawData(0, buffer.data()), c.expected) << c.fault;
    EXPECT_EQ(ZVC_CaptureRawData(0, buffer.data()), 1) << "after " << c.fault;
  }
}

TEST_F(Capture, LostCameraIsRecoveredDuringACapture) {
  PlugAndInit();
  std::vector<uint8_t> buffer(static_cast<size_t>(m_width) * m_height);
  ASSERT_EQ(ZVCSim_UnplugCamera(0), 1);
  ASSERT_EQ(ZVCSim_PlugCamera(5, kColourCamera, 10, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVCSim_SetEepromType(5, 1), 1);
  EXPECT_EQ(ZVC_CaptureRawData(0, buffer.data()), -10);
  EXPECT_EQ(ZVC_CaptureRawData(0, buffer.data()), 1);
}

TEST_F(Capture, StreamModeNeedsTheCamerasStreamCapability) {
  PlugAndInit();  // this camera's FPGA has no stream mode
  bool supported = true;
  ASSERT_EQ(ZVC_IsSupportStreamMode(0, &supported), 1);
  EXPECT_FALSE(supported);
  EXPECT_EQ(ZVC_StreamStart(0), -3);
  EXPECT_EQ(ZVC_StreamStop(0), -3);
  bool started = true;
  EXPECT_EQ(ZVC_StreamIsStart(0, &started), 1);
  EXPECT_FALSE(started);
  EXPECT_EQ(ZVC_StreamReadRgbDataEx(0, nullptr, nullptr), -3);
  EXPECT_EQ(ZVC_StreamReadRgbDataEx(7, nullptr, nullptr), -3);  // no index test
}

// A colour capture answers 1 only with the image in the buffer. The
// MT9M001 takes windows down to 1 x 1 as 1 x 2 (a width cut to a multiple
// of four, then raised to the sensor's least): its raw frames come, but no
// demosaicing member converts a frame one column wide, nor the Laplacian
// one narrower than 4 x 4. Such a capture answers -1; the buffer, sized by
// the size export, ends before a page no capture may touch either way.
TEST_F(Capture, AColourCaptureThatCannotConvertItsWindowAnswersAnError) {
  constexpr int kMt9m001Colour = 0;
  constexpr int kNoFormat = -1;
  ASSERT_EQ(ZVCSim_PlugCamera(0, kMt9m001Colour, 10, 0x1418, 0x1803), 1);
  ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_UNIFORM, 0x808080), 1);
  ASSERT_EQ(ZVC_Init(), 1);
  struct Case {
    int width, height;  // asked for
    int filter, format;
    int delivered;  // width x height delivered
    int answer;
  };
  const Case cases[] = {
      {1, 1, 5, kNoFormat, 2, -1}, {2, 2, 0, kNoFormat, 2, -1}, {4, 2, 4, kNoFormat, 8, -1},
      {4, 2, 5, kNoFormat, 8, 1},  {4, 4, 4, kNoFormat, 16, 1}, {2, 2, 0, 2, 2, -1},
      {1, 1, 0, 1, 2, -1},         {4, 2, 0, 1, 8, 1},          {4, 2, 0, 5, 8, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " filter " << c.filter << " format " << c.format);
    if (c.format != kNoFormat) {
      ASSERT_EQ(ZVC_SetImageFormat(0, c.format), 1);
    }
    ASSERT_EQ(ZVC_FilterSetMode(0, c.filter), 1);
    ASSERT_EQ(ZVC_CaptureSetFieldOfView(0, 0, 0, c.width, c.height, 0, 0), 1);
    int width = 0, height = 0, bits = 0;
    ASSERT_EQ(ZVC_CaptureGetSizeEx(0, &width, &height, &bits), 1);
    ASSERT_EQ(width * height, c.delivered);
    std::vector<uint8_t> raw(static_cast<size_t>(c.delivered));
    EXPECT_EQ(ZVC_CaptureRawData(0, raw.data()), 1) << "the window delivers raw frames";
    zvc_test::GuardedBuffer image(static_cast<size_t>(c.delivered) * static_cast<size_t>(bits) / 8, 0xA5);
    ASSERT_TRUE(image.ok());
    ASSERT_EQ(ZVC_CaptureRgbData(0, image.data()), c.answer);
    if (c.answer == 1) {
      EXPECT_TRUE(std::none_of(image.data(), image.data() + image.size(), [](uint8_t b) { return b == 0xA5; }));
    }
  }
}

}  // namespace
