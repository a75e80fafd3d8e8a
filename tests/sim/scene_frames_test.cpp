// Frames of a scene: rendered once and copied into every read, they still
// follow every change of scene, window, readout direction and sample width
// from one read to the next.
#include "sim/sim_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

class SceneFrames : public simtest::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ASSERT_EQ(ZVCSim_PlugCamera(0, 86, 1, 0x0818, 0x1803), 1);  // IMX174, RGGB, 12-bit samples
    m_handle = Open(0);
    SetWindow(4, 2);
  }
  static void SetWindow(int width, int height) {
    ZVCSim_SetSensorRegister(0, 0x305, width & 0xFF);
    ZVCSim_SetSensorRegister(0, 0x306, width >> 8);
    ZVCSim_SetSensorRegister(0, 0x307, height & 0xFF);
    ZVCSim_SetSensorRegister(0, 0x308, height >> 8);
  }
  Bytes Read(uint32_t asked = 64) {
    Bytes buffer(asked);
    simtest::ReadResult result;
    EXPECT_EQ(StartRead(m_handle, buffer, result), 0u);
    buffer.resize(result.bytes);
    return buffer;
  }
  ZVCDrvHandle m_handle = 0;
};

TEST_F(SceneFrames, FollowSceneWindowReadoutAndSampleWidth) {
  ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_UNIFORM, 0x102030), 1);  // R 16, G 32, B 48
  const Bytes first = {16, 32, 16, 32, 32, 48, 32, 48};
  EXPECT_EQ(Read(), first);
  EXPECT_EQ(Read(), first);
  ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_UNIFORM, 0x405060), 1);
  EXPECT_EQ(Read(), Bytes({64, 80, 64, 80, 80, 96, 80, 96}));
  SetWindow(2, 3);
  EXPECT_EQ(Read(), Bytes({64, 80, 80, 96, 64, 80}));
  ZVCSim_SetSensorRegister(0, 0x216, 0x01);  // rows read bottom-up
  EXPECT_EQ(Read(), Bytes({64, 80, 80, 96, 64, 80}));
  SetWindow(2, 2);
  EXPECT_EQ(Read(), Bytes({80, 96, 64, 80}));
  ZVCSim_SetFpgaRegister(0, 8, 2);  // two frames per read, alike
  EXPECT_EQ(Read(), Bytes({80, 96, 64, 80, 80, 96, 64, 80}));
  ZVCSim_SetFpgaRegister(0, 0, 0x0010);                    // 12-bit samples in 16 bits
  EXPECT_EQ(Read(5), Bytes({0x00, 0x05, 0x00, 0x06, 0}));  // an odd length gets whole samples only
  ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_BARS, 0), 1);
  const Bytes bars = Read();
  EXPECT_EQ(bars.size(), 16u);
  EXPECT_EQ(bars[0], 0xF0);  // bottom row of a 2 x 2 white bar, green site: 255 << 4
}

TEST_F(SceneFrames, CountingPatternMovesOnByOneEachFrame) {
  const int k = ZVCSim_FramesDelivered(0);
  const Bytes a = Read(600), b = Read(600);
  ASSERT_EQ(a.size(), 8u);  // the 4 x 2 window
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i], uint8_t(i + k));
    EXPECT_EQ(b[i], uint8_t(i + k + 1));
  }
}

}  // namespace
