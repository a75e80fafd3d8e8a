// The simulated CCD and line-scan cameras: frames fixed by the device type,
// and line-scan pixels that carry their segment's gain, black level and
// offset and leave the camera with a row's two halves interleaved.
#include <algorithm>

#include "sim/sim_test_support.h"

namespace {

using simtest::ReadResult;

class FixedFrameModel : public simtest::SimTest {
 protected:
  std::vector<uint8_t> Read(ZVCDrvHandle h, uint32_t asked) {
    std::vector<uint8_t> buffer(asked);
    ReadResult result;
    EXPECT_EQ(StartRead(h, buffer, result), 0u);
    EXPECT_TRUE(result.Done());
    buffer.resize(result.bytes);
    return buffer;
  }
};

TEST_F(FixedFrameModel, CcdAndLineScanFramesHaveTheSizeOfTheirType) {
  const struct {
    int type;
    uint32_t bytes;  // one frame per read
  } cases[] = {{46, 1360 * 1024}, {48, 1628 * 1236}, {91, 1360 * 1024}, {98, 2048 * 2}, {101, 4096}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    ZVCSim_Reset();
    ASSERT_EQ(ZVCSim_PlugCamera(0, c.type, 1, 0x0818, 0x0805), 1);
    ZVCDrvHandle h = Open(0);
    EXPECT_EQ(Read(h, 4 * c.bytes).size(), c.bytes);
    ZVCSim_SetFpgaRegister(0, 8, 3);
    EXPECT_EQ(Read(h, 4 * c.bytes).size(), 3 * c.bytes);
  }
}

TEST_F(FixedFrameModel, LineScanPixelsCarryTheirSegmentsSettingsInterleavedByHalves) {
  // Four segments of 1024 pixels; a uniform grey scene of 100.
  ASSERT_EQ(ZVCSim_PlugCamera(0, 100, 1, 0x0818, 0x0805), 1);
  ASSERT_EQ(ZVCSim_SetScene(0, ZVCSIM_SCENE_UNIFORM, 0x646464), 1);
  const struct {
    int gain, blackLevel, offset;
  } segments[4] = {{64, 100, 0}, {192, 100, 0}, {64, 150, 0}, {64, 100, -40}};
  for (int s = 0; s < 4; ++s) {
    ZVCSim_SetSensorRegister(0, s * 16 + 3, 255 - segments[s].gain);
    ZVCSim_SetSensorRegister(0, s * 16 + 4, segments[s].blackLevel);
    ZVCSim_SetSegmentOffset(0, s, segments[s].offset);
  }
  auto expected = [&](int s, bool dark) {
    const int light = dark ? 0 : (100 * (64 + segments[s].gain) + 64) / 128;
    return std::min(255, std::max(0, light + 160 + segments[s].offset - segments[s].blackLevel));
  };
  ZVCDrvHandle h = Open(0);
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "during the search" : "lit");
    ZVCSim_SetSensorRegister(0, 114, dark ? 0x100 : 0);
    const std::vector<uint8_t> frame = Read(h, 2 * 4096);
    ASSERT_EQ(frame.size(), 2u * 4096);
    for (size_t i = 0; i < frame.size(); ++i) {
      // Even bytes of a row come from the left half, odd ones from the right.
      const size_t column = i % 4096;
      const size_t x = column % 2 == 0 ? column / 2 : 2048 + column / 2;
      ASSERT_EQ(frame[i], expected(static_cast<int>(x / 1024), dark)) << i;
    }
  }
}

}  // namespace
