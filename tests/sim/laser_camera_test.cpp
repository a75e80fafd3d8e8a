// The simulated 3D laser-profile camera: its stored run parameters, the
// laser line it sees on a scripted surface, and the watermark header with
// its scripted ids.
#include <cmath>
#include <cstring>

#include "sim/sim_test_support.h"

namespace {

using simtest::ReadResult;

constexpr int kType = 107;     // IMX174 mono
constexpr int kFpga = 0x1B02;  // 27.2: the FPGA with the 3D registers
constexpr int kWindowCol = 200, kWindowRow = 300, kWindowWidth = 128, kWindowHeight = 64;

ZVCSim3DCamera Camera() {
  ZVCSim3DCamera c{};
  c.colStart = kWindowCol;
  c.rowStart = kWindowRow;
  c.width = kWindowWidth;
  c.height = kWindowHeight;
  c.rangeMax[0] = 50000;
  c.rangeMax[1] = 20000;
  c.rangeMax[2] = 90000;
  c.flip = 1;
  c.xScale = 0.5f;
  c.zScale = 0.25f;
  c.xOffset = -3.0f;
  c.zOffset = 1.5f;
  std::strcpy(c.name, "profile camera");
  return c;
}

class LaserCamera : public simtest::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ASSERT_EQ(ZVCSim_PlugCamera(0, kType, 9, 0x1418, kFpga), 1);
    const ZVCSim3DCamera camera = Camera();
    ASSERT_EQ(ZVCSim_Make3DCamera(0, &camera), 1);
    m_h = Open(0);
  }
  // Programs the sensor window as the library would.
  static void SetWindow(int col, int row, int width, int height) {
    const int values[4] = {col, row, width, height};
    for (int i = 0; i < 4; ++i) {
      ZVCSim_SetSensorRegister(0, 0x301 + 2 * i, values[i] & 0xFF);
      ZVCSim_SetSensorRegister(0, 0x302 + 2 * i, values[i] >> 8);
    }
  }
  std::vector<uint8_t> Frame(uint32_t bytes) {
    std::vector<uint8_t> buffer(bytes);
    ReadResult result;
    EXPECT_EQ(StartRead(m_h, buffer, result), 0u);
    EXPECT_EQ(result.bytes.load(), bytes);
    return buffer;
  }
  ZVCDrvHandle m_h = 0;
};

TEST_F(LaserCamera, StoresItsRunParametersAndNameInAType1Eeprom) {
  uint8_t block[64] = {};
  ASSERT_EQ(ZVCSim_EepromRead(0, 0x3F900, block, 64), 1);
  auto i32 = [&](int offset) {
    int32_t v;
    std::memcpy(&v, block + offset, 4);
    return v;
  };
  auto f32 = [&](int offset) {
    float v;
    std::memcpy(&v, block + offset, 4);
    return v;
  };
  EXPECT_EQ(block[0], 'Z');
  EXPECT_EQ(i32(4), kWindowCol);
  EXPECT_EQ(i32(8), kWindowRow);
  EXPECT_EQ(i32(12), kWindowWidth);
  EXPECT_EQ(i32(16), kWindowHeight);
  EXPECT_EQ(i32(20), 50000);
  EXPECT_EQ(i32(24), 20000);
  EXPECT_EQ(i32(28), 90000);
  EXPECT_EQ(block[32], 1);
  EXPECT_EQ(f32(36), 0.5f);
  EXPECT_EQ(f32(40), 0.25f);
  EXPECT_EQ(f32(44), -3.0f);
  EXPECT_EQ(f32(48), 1.5f);
  char name[64] = {};
  ASSERT_EQ(ZVCSim_EepromRead(0, 0x3FF9F, reinterpret_cast<uint8_t*>(name), 64), 1);
  EXPECT_STREQ(name, "profile camera");
  // Type 1: the last address exists and holds the serial.
  uint8_t serial = 0;
  ASSERT_EQ(ZVCSim_EepromRead(0, 0x3FFFF, &serial, 1), 1);
  EXPECT_EQ(serial, 9);

  ZVCSim3DCamera bad = Camera();
  bad.width = 0;
  EXPECT_EQ(ZVCSim_Make3DCamera(0, &bad), -1);
  bad = Camera();
  bad.zScale = NAN;
  EXPECT_EQ(ZVCSim_Make3DCamera(0, &bad), -1);
  EXPECT_EQ(ZVCSim_Make3DCamera(0, nullptr), -1);
  EXPECT_EQ(ZVCSim_Make3DCamera(5, &bad), -1);
}

TEST_F(LaserCamera, TheLineLiesAtTheRowsOfARampAndAStep) {
  // Rows 10 + x/4, and 8 rows higher from column 64 on.
  const ZVCSim3DSurface surface{10.0f, 0.25f, 64, -8.0f, 240, 16};
  ASSERT_EQ(ZVCSim_Set3DSurface(0, &surface), 1);
  // A frame of the window's lower right part: 64 columns from window column
  // 40, 48 rows from window row 8.
  SetWindow(kWindowCol + 40, kWindowRow + 8, 64, 48);
  const std::vector<uint8_t> frame = Frame(64 * 48);
  auto pixel = [&](int column, int row) { return frame[static_cast<size_t>(row * 64 + column)]; };
  const struct {
    int windowColumn;
    int upperRow;      // window row of the brighter or only lit pixel
    int upper, lower;  // its brightness and the next row's
  } cases[] = {
      {40, 20, 240, 16},   // 10 + 10 exactly
      {41, 20, 184, 72},   // 20.25: three quarters above
      {42, 20, 128, 128},  // 20.5
      {63, 25, 72, 184},   // 25.75
      {64, 18, 240, 16},   // 26 - 8 on the step
      {103, 27, 72, 184},  // 35.75 - 8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.windowColumn);
    const int column = c.windowColumn - 40, row = c.upperRow - 8;
    EXPECT_EQ(pixel(column, row), c.upper);
    EXPECT_EQ(pixel(column, row + 1), c.lower);
    EXPECT_EQ(pixel(column, row - 1), 16);
    EXPECT_EQ(pixel(column, row + 2), 16);
  }

  const ZVCSim3DSurface bad[] = {
      {1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 256, 0}, {1, 0, 0, 0, 100, 100}, {NAN, 0, 0, 0, 9, 0}};
  for (const auto& s : bad) EXPECT_EQ(ZVCSim_Set3DSurface(0, &s), -1);
}

TEST_F(LaserCamera, WatermarkHeadersCountFramesAndFollowScriptedIds) {
  SetWindow(kWindowCol, kWindowRow, kWindowWidth, kWindowHeight);
  const uint32_t bytes = kWindowWidth * kWindowHeight;
  EXPECT_NE(std::memcmp(Frame(bytes).data(), "*MARK*", 6), 0) << "watermark mode off: pixels only";  // id 1
  ASSERT_EQ(ZVCSim_SetFpgaRegister(0, 34, 1), 1);
  struct Header {
    uint32_t id;
    uint64_t stamp;
  };
  auto next = [&]() {
    const std::vector<uint8_t> f = Frame(bytes);
    EXPECT_EQ(std::memcmp(f.data(), "*MARK*", 6), 0);
    uint16_t low, high;
    uint64_t stamp;
    std::memcpy(&low, f.data() + 6, 2);
    std::memcpy(&stamp, f.data() + 8, 8);
    std::memcpy(&high, f.data() + 16, 2);
    return Header{static_cast<uint32_t>(high) << 16 | low, stamp};
  };
  const Header a = next(), b = next();
  EXPECT_EQ(a.id, 2u);
  EXPECT_EQ(b.id, 3u);
  EXPECT_GT(a.stamp, 0u);
  EXPECT_GE(b.stamp, a.stamp);
  ASSERT_EQ(ZVCSim_SetNextWatermarkId(0, 0x12345), 1);  // a gap, across the id's halves
  EXPECT_EQ(next().id, 0x12345u);
  EXPECT_EQ(next().id, 0x12346u);
  ASSERT_EQ(ZVCSim_SetNextWatermarkId(0, 7), 1);  // backwards
  EXPECT_EQ(next().id, 7u);
  EXPECT_EQ(ZVCSim_SetNextWatermarkId(1, 7), -1);
}

// Under external trigger the ids count trigger signals: a frame per signal
// period (register 53, 8.8) carries the id of the signal that made it, and
// a frame the camera had no room for leaves a gap.
TEST_F(LaserCamera, UnderExternalTriggerIdsCountSignalsAndDroppedFramesLeaveGaps) {
  SetWindow(kWindowCol, kWindowRow, kWindowWidth, kWindowHeight);
  const uint32_t bytes = kWindowWidth * kWindowHeight;
  ASSERT_EQ(ZVCSim_SetFpgaRegister(0, 34, 1), 1);
  ASSERT_EQ(ZVCSim_SetFpgaRegister(0, 53, 0x0200), 1);
  ASSERT_EQ(ZVCSim_SetFpgaRegister(0, 0, 0x0001), 1);
  auto id = [](const std::vector<uint8_t>& f) {
    uint16_t low, high;
    std::memcpy(&low, f.data() + 6, 2);
    std::memcpy(&high, f.data() + 16, 2);
    return static_cast<uint32_t>(high) << 16 | low;
  };
  // Signals 1 to 10: a frame at every second one; the fifth finds 4 held.
  std::vector<int> answers;
  for (int signal = 1; signal <= 10; ++signal) answers.push_back(ZVCSim_ExternalTrigger(0));
  EXPECT_EQ(answers, (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1, 0, 0}));
  std::vector<uint32_t> ids{id(Frame(bytes))};  // room for one more
  EXPECT_EQ(ZVCSim_ExternalTrigger(0), 0);      // signal 11
  EXPECT_EQ(ZVCSim_ExternalTrigger(0), 1);      // signal 12
  for (int frame = 0; frame < 4; ++frame) ids.push_back(id(Frame(bytes)));
  EXPECT_EQ(ids, (std::vector<uint32_t>{2, 4, 6, 8, 12}));

  // A fractional period, 1.5: frames at signals 14, 15 and 17.
  ASSERT_EQ(ZVCSim_SetFpgaRegister(0, 53, 0x0180), 1);
  answers.clear();
  for (int signal = 13; signal <= 17; ++signal) answers.push_back(ZVCSim_ExternalTrigger(0));
  EXPECT_EQ(answers, (std::vector<int>{0, 1, 1, 0, 1}));
  ids.clear();
  for (int frame = 0; frame < 3; ++frame) ids.push_back(id(Frame(bytes)));
  EXPECT_EQ(ids, (std::vector<uint32_t>{14, 15, 17}));
}

}  // namespace
