// Sensor models of the simulated camera: power-on registers, register
// files, frames whose size follows the programmed window, frames per read
// and sample width, and free-run frames at the pace the sensor's timing gives.
#include <initializer_list>
#include <utility>

#include "sim/sim_test_support.h"

namespace {

using simtest::Eventually;
using simtest::In;
using simtest::ReadResult;

class SensorModel : public simtest::SimTest {
 protected:
  // Reads with a buffer of `asked` bytes and answers the bytes delivered.
  uint32_t ReadBytes(ZVCDrvHandle h, uint32_t asked) {
    std::vector<uint8_t> buffer(asked);
    ReadResult result;
    const uint32_t started = StartRead(h, buffer, result);
    if (started == 997u) {
      EXPECT_TRUE(Eventually([&] { return result.Done(); }));  // a sensor with timing paces its frames
    } else {
      EXPECT_EQ(started, 0u);
    }
    EXPECT_TRUE(result.Done());
    EXPECT_EQ(result.error.load(), 0u);
    return result.bytes;
  }
  static void Set(int path, std::initializer_list<std::pair<int, uint16_t>> registers) {
    for (const auto& [address, value] : registers) ZVCSim_SetSensorRegister(path, address, value);
  }
  static uint16_t Sensor(int path, int address) {
    uint16_t v = 0xFFFF;
    EXPECT_EQ(ZVCSim_GetSensorRegister(path, address, &v), 1);
    return v;
  }
  static void SetWindow(int path, int width, int height) {
    ZVCSim_SetSensorRegister(path, 0x305, width & 0xFF);
    ZVCSim_SetSensorRegister(path, 0x306, width >> 8);
    ZVCSim_SetSensorRegister(path, 0x307, height & 0xFF);
    ZVCSim_SetSensorRegister(path, 0x308, height >> 8);
  }
};

TEST_F(SensorModel, Imx174StartsWithItsFullWindowAndTheLineLengthOfItsType) {
  const struct {
    int type;
    uint16_t lineLength;
  } cases[] = {{86, 992}, {93, 1960}, {107, 608}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    ZVCSim_Reset();
    ASSERT_EQ(ZVCSim_PlugCamera(0, c.type, 1, 0x0818, 0x1803), 1);
    auto reg = [](int address) {
      uint16_t v = 0xFFFF;
      EXPECT_EQ(ZVCSim_GetSensorRegister(0, address, &v), 1);
      return v;
    };
    EXPECT_EQ(reg(0x305) | reg(0x306) << 8, 1936);
    EXPECT_EQ(reg(0x307) | reg(0x308) << 8, 1216);
    EXPECT_EQ(reg(0x217) | reg(0x218) << 8, 1254);
    EXPECT_EQ(reg(0x21A) | reg(0x21B) << 8, c.lineLength);
    EXPECT_EQ(reg(0x404), 0);  // registers outside the model read 0
  }
}

TEST_F(SensorModel, FrameSizeFollowsWindowFramesPerReadAndSampleWidth) {
  ASSERT_EQ(ZVCSim_PlugCamera(0, 92, 1, 0x0818, 0x1803), 1);
  ZVCDrvHandle h = Open(0);
  const uint32_t full = 1936 * 1216;
  EXPECT_EQ(ReadBytes(h, full), full);
  EXPECT_EQ(ReadBytes(h, full + 100), full);  // a longer read completes short
  EXPECT_EQ(ReadBytes(h, 1000), 1000u);       // a shorter one takes the frame's start

  SetWindow(0, 96, 2);
  EXPECT_EQ(ReadBytes(h, full), 192u);
  ZVCSim_SetSensorRegister(0, 0x306, 0xF8);  // bits above the width's kept bits do not count
  EXPECT_EQ(ReadBytes(h, full), 192u);
  ZVCSim_SetFpgaRegister(0, 8, 3);  // three frames per read
  EXPECT_EQ(ReadBytes(h, full), 3 * 192u);
  ZVCSim_SetFpgaRegister(0, 0, 0x0010);  // 16-bit samples
  EXPECT_EQ(ReadBytes(h, full), 2 * 3 * 192u);
}

TEST_F(SensorModel, FrameFollowsFormatsBinningAndTheFpgaWindow) {
  const struct {
    const char* what;
    int type, fpga;
    std::vector<std::pair<int, int>> sensor, fpgaRegisters;
    uint32_t bytes;
  } cases[] = {
      {"IMX250 power-on", 94, 0x0818, {}, {}, 2464 * 2056},
      {"IMX290 11-bit window", 115, 0x1803, {{0x243, 0xFA}}, {}, 0x298 * 1096},  // bits 3-7 do not count
      {"IMX226 2 x 2 format", 96, 0x0818, {{0x04, 137}}, {}, 2076 * 1080},
      {"IMX183 older FPGA, 2 x 2", 102, 0x0818, {{0x04, 25}}, {}, 2736 * 1824},
      {"IMX183 newer FPGA window", 102, 0x1400, {}, {{1, 1000}, {2, 500}}, 1000 * 500},
      {"CMOS3096 2 x 2 pattern", 88, 0x1803, {{0x20E, 0x23}}, {}, 1548 * 1040},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ZVCSim_Reset();
    ASSERT_EQ(ZVCSim_PlugCamera(0, c.type, 1, 0x0818, c.fpga), 1);
    for (const auto& [address, value] : c.sensor) ZVCSim_SetSensorRegister(0, address, static_cast<uint16_t>(value));
    for (const auto& [reg, value] : c.fpgaRegisters) ZVCSim_SetFpgaRegister(0, reg, static_cast<uint16_t>(value));
    ZVCDrvHandle h = Open(0);
    EXPECT_EQ(ReadBytes(h, c.bytes + 100), c.bytes);
  }
}

TEST_F(SensorModel, ExposureThatTheRegistersProgram) {
  const struct {
    int type, firmware, fpga;
    uint16_t workingMode;
    uint32_t lines, lineClocks;
  } cases[] = {
      {94, 0x0818, 0x0818, 0, 788, 1256},   // (extra frames + 1) x frame - shutter
      {115, 0x0818, 0x1803, 0, 371, 4000},  // frame - shutter - 1
      {102, 0x0818, 0x0818, 0, 667, 1080},  // in the sensor
      {102, 0x1414, 0x1400, 0, 668, 1080},  // the FPGA's frame - shutter + 1 in free run
      {102, 0x1414, 0x1400, 1, 667, 1080},  // the FPGA's lines when triggered
      {96, 0x0818, 0x0818, 0, 3120, 2184},  // no shutter line written yet
      {88, 0x0818, 0x1803, 0, 632, 1175},
      {121, 0x0818, 0x0900, 0, 627, 1580},
      {17, 0x0818, 0x1803, 0, 307, 1650},  // coarse lines of the line length
      {55, 0x0818, 0x1803, 0, 343, 3500},
      {0, 0x0818, 0x1803, 0, 1049, 1524},  // width 1279 + blanking 19 at least + 226
      {3, 0x0818, 0x1803, 0, 500, 2438},   // the readout's line: 38 + 21 + 331 + 2048
      {8, 0x0818, 0x1803, 0, 1000, 4596},  // 2298 units of two clocks
      {36, 0x0318, 0x1803, 0, 480, 846},   // width 752 + blanking 94
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.type << " " << std::hex << c.firmware << " " << c.workingMode);
    ZVCSim_Reset();
    ASSERT_EQ(ZVCSim_PlugCamera(0, c.type, 1, c.firmware, c.fpga), 1);
    ZVCSim_SetFpgaRegister(0, 0, c.workingMode);
    uint32_t lines = 0, clocks = 0;
    EXPECT_EQ(ZVCSim_GetSensorExposure(0, &lines, &clocks), 1);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(clocks, c.lineClocks);
  }
  uint32_t lines = 0;
  EXPECT_EQ(ZVCSim_GetSensorExposure(0, &lines, nullptr), -1);
  ZVCSim_Reset();
  ASSERT_EQ(ZVCSim_PlugCamera(0, 64, 1, 0x0818, 0x0818), 1);  // no model of its exposure
  EXPECT_EQ(ZVCSim_GetSensorExposure(0, &lines, &lines), -1);
}

TEST_F(SensorModel, CameraWithoutAModelSendsWhatIsAsked) {
  ZVCDrvHandle h = PlugAndOpen(0);
  EXPECT_EQ(ReadBytes(h, 12345), 12345u);
  uint16_t v = 0xFFFF;
  ASSERT_EQ(ZVCSim_GetSensorRegister(0, 0x305, &v), 1);
  EXPECT_EQ(v, 0);
}

TEST_F(SensorModel, WindowsOfTheSkippingAndBinningSensors) {
  const struct {
    const char* what;
    int type;
    std::initializer_list<std::pair<int, uint16_t>> registers;
    uint32_t width, height;
  } cases[] = {
      {"MT9M001 power-on", 0, {}, 1280, 1024},
      {"MT9M001 skip 2 columns, 4 rows", 0, {{4, 639}, {3, 479}, {32, 0x1104 | 0x08}, {30, 0x8000 | 0x08}}, 320, 120},
      {"CMOS2592 binned skip 2 columns, skip 8 rows", 8, {{35, 0x11}, {34, 0x07}}, 1296, 243},
      {"CMOS2048 power-on", 3, {}, 2048, 1536},
      {"CMOS2048 skip 3", 3, {{4, 599}, {35, 0x12}}, 200, 1536},
      {"MT9V034 columns binned by 4", 36, {{13, 0x0300 | 2 << 2}}, 188, 480},
      {"CMOS1280 columns 16..119, binned", 56, {{256, 0x0E02}, {192, 0x0180}}, 52, 512},
      {"CMOS1280 one of the two binning bits", 56, {{256, 0x0E02}, {192, 0x0080}}, 104, 1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ZVCSim_Reset();
    ASSERT_EQ(ZVCSim_PlugCamera(0, c.type, 1, 0x0818, 0x1803), 1);
    Set(0, c.registers);
    const ZVCDrvHandle h = Open(0);
    EXPECT_EQ(ReadBytes(h, 4000000), c.width * c.height);
    ZVCDrv_Close(h);
    m_handles.clear();
  }
}

TEST_F(SensorModel, TestCameraSendsWhatIsAsked) {
  ASSERT_EQ(ZVCSim_PlugCamera(0, 110, 1, 0x0818, 0x1803), 1);
  const ZVCDrvHandle h = Open(0);
  EXPECT_EQ(ReadBytes(h, 12345), 12345u);
  // It has no sensor: sensor requests stall.
  EXPECT_EQ(In(h, 0xC2, 1, 0, 3).error, 31u);
}

TEST_F(SensorModel, RegisterFilesRefuseUnknownRegistersAndActOnWrites) {
  ASSERT_EQ(ZVCSim_PlugCamera(0, 8, 1, 0x0818, 0x1803), 1);
  const ZVCDrvHandle h = Open(0);
  EXPECT_EQ(In(h, 0xC2, 7, 0, 3).error, 31u);         // no register 7
  EXPECT_EQ(In(h, 0xC3, 0x1E, 0x4000, 3).error, 0u);  // read mode 1 is one
  // The global gain sets the four colour gains.
  ASSERT_EQ(In(h, 0xC3, 53, 352, 3).error, 0u);
  for (int colour : {43, 44, 45, 46}) EXPECT_EQ(Sensor(0, colour), 352) << colour;

  // An MT9V034 keeps the horizontal blanking its column binning needs.
  ASSERT_EQ(ZVCSim_PlugCamera(1, 36, 1, 0x0818, 0x1803), 1);
  const ZVCDrvHandle v = Open(1);
  ASSERT_EQ(In(v, 0xC3, 5, 61, 3).error, 0u);
  ASSERT_EQ(In(v, 0xC3, 13, 0x0300 | 1 << 2, 3).error, 0u);
  EXPECT_EQ(Sensor(1, 5), 71);
  EXPECT_EQ(Sensor(1, 187), 480);  // the exposure its own control chose
}

TEST_F(SensorModel, FreeRunFramesComeAtTheProgrammedTiming) {
  // MT9V034 at 27 MHz: 1000 lines of 752 + 94 clocks are 31.3 ms, longer
  // than the readout, so four frames take three of them at least.
  ASSERT_EQ(ZVCSim_PlugCamera(0, 37, 1, 0x0818, 0x1803), 1);
  const ZVCDrvHandle h = Open(0);
  Set(0, {{11, 1000}});
  const uint32_t frame = 752 * 480;
  // The first frame is ready at once and fixes the schedule of the others;
  // timing from before it, the cost of delivering it never shortens the span.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ReadBytes(h, frame), frame);
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed.count(), 3 * 31.0);
}

}  // namespace
