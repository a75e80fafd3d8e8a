// Captures end to end: from the simulated camera to the caller's buffer.
#include <vector>

#include "api/library_fixture.h"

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

}  // namespace
