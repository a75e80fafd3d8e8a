// The line-scan and sensor-group helpers of the 32-bit library, on simulated
// cameras of each group: what reaches the sensor and the FPGA.
#include "ZVCApi.h"
#include "common/device_peer.h"
#include "device/sensors/sensor_test_support.h"
#include "legacy32/sensor_helpers.h"
#include "sensors/groups/line_scan.h"

namespace {

namespace legacy = zvc::legacy;

class LegacySensorHelpers32 : public SensorTest {
 protected:
  // A line-scan camera with an FPGA of major 8, which has the multi-frame
  // count; the journal cleared.
  zvc::CDevice* LineScan(int type, const Registers& registers = {}) {
    zvc::CDevice* d = BuildWith(type, registers, 0x0818, 0x0805);
    ZVCSim_JournalClear();
    return d;
  }
};

// One camera for the three (building a line-scan camera runs its black-level
// search, which is slow under emulation): a DR4K of two segments, whose
// colour gains set one segment each, 4096 x 1.
TEST_F(LegacySensorHelpers32, LineScanPeriodGainsAndFieldOfView) {
  zvc::CDevice* d = LineScan(101, {{112, 2000}, {113, 5000}});
  const zvc::LineScanGroup& group = *zvc::LineScanGroupOf(101);

  // Cached exposure (register 112) -> line period (register 113).
  const std::pair<uint16_t, uint16_t> periods[] = {{2000, 2090}, {968, 1058}, {969, 1059}, {171, 1058}};
  for (const auto& [exposure, period] : periods) {
    ASSERT_EQ(group.WriteRegister(d->Sensor(), 112, exposure), 1);
    ZVCSim_JournalClear();
    EXPECT_EQ(legacy::LineScan_WriteLinePeriod(*d), 1);
    EXPECT_EQ(Held(113), period) << exposure;
  }
  ZVCSim_JournalClear();
  EXPECT_EQ(legacy::LineScan_WriteLinePeriod(*d), 1);  // as it is: nothing sent
  EXPECT_TRUE(SensorWrites().empty());

  // Gain -> register 3 of every segment, inverted.
  const std::pair<int32_t, uint16_t> gains[] = {{0, 255}, {55, 200}, {255, 0}, {300, 0}};
  for (const auto& [gain, value] : gains) {
    EXPECT_EQ(legacy::LineScan_SetGainAllSegments(*d, gain), 1);
    for (int segment = 0; segment < 2; ++segment) {
      EXPECT_EQ(Held(static_cast<uint16_t>(16 * segment + 3)), value) << gain << " segment " << segment;
      int32_t read = -1;
      EXPECT_EQ(d->AWAIBA_GetGain(segment, &read), 1);
      EXPECT_EQ(read, 255 - value);
    }
  }

  // A field of view by index: fitted to the fixed frame, the count to the
  // FPGA first.
  ZVCSim_JournalClear();
  EXPECT_EQ(legacy::LineScan_SetFieldOfView(*d, 1, 10, 0, 100, 3, 0, 0, 3), 1);
  EXPECT_EQ(FpgaWrites(), (Registers{{8, 3}}));
  int32_t v[6] = {};
  uint16_t frames = 0;
  EXPECT_EQ(d->GetFieldOfView(1, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &frames), 1);
  EXPECT_EQ((std::vector<int32_t>(v, v + 6)), (std::vector<int32_t>{0, 0, 4096, 1, 0, 0}));
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(d->FieldsOfView()[1].nHeight, 3);
  // Without the multi-frame register the record is still stored.
  zvc::DevicePeer::Cap(*d).Set(zvc::CapField::bmSetMultiFramesNum, 0);
  ZVCSim_JournalClear();
  EXPECT_EQ(legacy::LineScan_SetFieldOfView(*d, 0, 0, 0, 4096, 1, 0, 0, 5), RET_NOTSUPPORT);
  EXPECT_TRUE(FpgaWrites().empty());
  EXPECT_EQ(d->FieldsOfView()[0].usMultiFrameNum, 5);
  EXPECT_EQ(legacy::LineScan_SetFieldOfView(*d, 2, 0, 0, 4096, 1, 0, 0, 1), RET_PARAMERROR);
  EXPECT_EQ(legacy::LineScan_SetFieldOfView(*d, 0, 0, 0, 4096, 1, -1, 0, 1), RET_PARAMERROR);

  zvc::CDevice* other = BuildAndClear(64);
  EXPECT_EQ(legacy::LineScan_WriteLinePeriod(*other), RET_NOTSUPPORT);
  EXPECT_EQ(legacy::LineScan_SetGainAllSegments(*other, 5), RET_NOTSUPPORT);
  EXPECT_EQ(legacy::LineScan_SetFieldOfView(*other, 0, 0, 0, 64, 64, 0, 0, 1), RET_NOTSUPPORT);
  EXPECT_TRUE(Requests().empty());
}

TEST_F(LegacySensorHelpers32, FlagGettersAndStubs) {
  bool flag = true;
  EXPECT_EQ(legacy::GetFlagOff(&flag), 1);
  EXPECT_FALSE(flag);
  EXPECT_EQ(legacy::GetFlagOff(nullptr), 1);
  EXPECT_EQ(legacy::StubAccepted(), 1);
  EXPECT_EQ(legacy::StubNotSupported(), RET_NOTSUPPORT);
}

TEST_F(LegacySensorHelpers32, MT9M001ReadModeBits) {
  zvc::CDevice* d = BuildAndClear(0, {{30, 0x0A00}});  // bits 9 and 11 set
  bool on = false;
  for (int bit : {9, 11}) {
    EXPECT_EQ(legacy::MT9M001_ReadMode1BitGet(*d, bit, &on), 1);
    EXPECT_TRUE(on) << bit;
  }
  EXPECT_EQ(legacy::MT9M001_ReadMode1BitSet(*d, 11, false), 1);
  EXPECT_EQ(legacy::MT9M001_ReadMode1BitSet(*d, 11, false), 1);  // as it is: nothing sent
  EXPECT_EQ(legacy::MT9M001_ReadMode1BitSet(*d, 9, false), 1);
  EXPECT_EQ(legacy::MT9M001_ReadMode1BitSet(*d, 11, true), 1);
  EXPECT_EQ(SensorWrites(), (Registers{{30, 0x0200}, {30, 0x0000}, {30, 0x0800}}));
  EXPECT_EQ(legacy::MT9M001_ReadMode1BitGet(*d, 9, &on), 1);
  EXPECT_FALSE(on);
  EXPECT_EQ(legacy::MT9M001_ReadMode1BitSet(*d, 10, true), RET_PARAMERROR);
  EXPECT_EQ(legacy::MT9M001_ReadMode1BitGet(*d, 8, &on), RET_PARAMERROR);
  int32_t value = 0;
  EXPECT_EQ(legacy::Sensor_GetCachedRegister(*d, 30, &value), 1);
  EXPECT_EQ(value, 0x0800);

  zvc::CDevice* other = BuildAndClear(64);
  EXPECT_EQ(legacy::MT9M001_ReadMode1BitSet(*other, 9, true), RET_NOTSUPPORT);
  EXPECT_EQ(legacy::MT9M001_ReadMode1BitGet(*other, 9, &on), RET_NOTSUPPORT);
}

TEST_F(LegacySensorHelpers32, EV76C560GainsAndCachedBytes) {
  zvc::CDevice* colour = BuildAndClear(64);
  // Gain -> both bytes of register 55 (blue, red), then of register 54 (greens).
  const std::pair<int32_t, uint16_t> rows[] = {{42, 0x2A2A}, {255, 0xFFFF}, {300, 0xFFFF}, {0, 0x0000}};
  for (const auto& [gain, value] : rows) {
    ZVCSim_JournalClear();
    EXPECT_EQ(legacy::EV76C560_SetGain(*colour, gain), 1);
    EXPECT_EQ(Held(0x37), value) << gain;
    EXPECT_EQ(Held(0x36), value) << gain;
  }
  ZVCSim_JournalClear();
  EXPECT_EQ(legacy::EV76C560_SetGain(*colour, 17), 1);
  EXPECT_EQ(SensorWrites(), (Registers{{0x37, 0x1111}, {0x36, 0x1111}}));
  EXPECT_EQ(legacy::EV76C560_SetGain(*colour, -1), RET_PARAMERROR);

  zvc::CDevice* mono = BuildAndClear(59, {{0x11, 0x1234}});
  EXPECT_EQ(legacy::EV76C560_SetGain(*mono, 0x56), 1);
  EXPECT_EQ(SensorWrites(), (Registers{{0x11, 0x1256}}));
  int32_t value = 0;
  EXPECT_EQ(legacy::Sensor_GetCachedRegister(*mono, 0x11, &value), 1);
  EXPECT_EQ(value, 0x1256);
  EXPECT_EQ(legacy::Sensor_GetCachedLowByte(*mono, 0x11, &value), 1);
  EXPECT_EQ(value, 0x56);
  EXPECT_EQ(legacy::Sensor_GetCachedLowByte(*mono, 0x99, &value), RET_NOTSUPPORT);  // a register it does not keep

  zvc::CDevice* other = BuildAndClear(56);
  EXPECT_EQ(legacy::EV76C560_SetGain(*other, 1), RET_NOTSUPPORT);
  EXPECT_EQ(legacy::EV76C560_WriteLineModeExposure(*other, 1.0f), RET_NOTSUPPORT);
}

TEST_F(LegacySensorHelpers32, EV76C560LineModeExposureKeepsTheHighBits) {
  zvc::CDevice* d = BuildAndClear(64, {{0x04, 0xA800 | 150}});
  int32_t lineCfg = 0;
  ASSERT_EQ(legacy::Sensor_GetCachedRegister(*d, 0x04, &lineCfg), 1);
  ASSERT_EQ(lineCfg & 0xF800, 0xA800);
  const float unitMs = 8 * d->Capability().m_fClkPeriodMs;  // 8 pixel clocks
  // Time -> units in the low 11 bits.
  const std::pair<float, uint16_t> rows[] = {
      {300 * unitMs, 300}, {112.4f * unitMs, 112}, {5000 * unitMs, 2047}, {0.0f, 0}};
  for (const auto& [ms, units] : rows) {
    EXPECT_EQ(legacy::EV76C560_WriteLineModeExposure(*d, ms), 1);
    EXPECT_EQ(Held(0x04), 0xA800 | units) << ms;
  }
  EXPECT_EQ(legacy::EV76C560_WriteLineModeExposure(*d, -1.0f), RET_PARAMERROR);
}

TEST_F(LegacySensorHelpers32, CMOS1280FrameRateAt66MHz) {
  // Full window 1280 x 1024 (256 = 0x9F00, 257 = 0, 258 = 1023), line 1300 clocks.
  const Registers window = {{256, 0x9F00}, {257, 0}, {258, 1023}, {199, 1300}};
  struct Row {
    uint16_t control, exposure;  // registers 192 and 201
    bool on;
    float fps;
    int ret;
    Registers writes;
  } rows[] = {
      // Off: (1024 x (1280 / 4 + 68) + 2790) / 1300 = 307.8 -> 308, + 30.
      {0, 369, false, 0.0f, 1, {{200, 338}}},
      // Binning halves both: (512 x (640 / 4 + 68) + 2790) / 1300 = 91.9 -> 92, + 30.
      {0x0180, 369, false, 0.0f, 1, {{200, 122}}},
      // 10 fps: 6,600,000 clocks / 1300 = 5076.9 -> 5077; the exposure fits.
      {0, 369, true, 10.0f, 1, {{200, 5077}}},
      // 160 fps: 412,500 clocks -> 317 lines; a longer exposure is cut to them.
      {0, 400, true, 160.0f, 1, {{200, 317}, {201, 317}}},
      // 170 fps: 388,235 clocks, shorter than the frame of 400,102.
      {0, 369, true, 170.0f, RET_NOTSUPPORT, {}},
      // 1 fps is 50769 lines; 0.5 fps would be 101538, beyond the register.
      {0, 369, true, 1.0f, 1, {{200, 50769}}},
      {0, 369, true, 0.5f, RET_PARAMERROR, {}},
      {0, 369, true, 0.0f, RET_PARAMERROR, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.on << " " << row.fps << " control " << row.control);
    Registers presets = window;
    presets.push_back({192, row.control});
    presets.push_back({201, row.exposure});
    presets.push_back({200, 1});
    zvc::CDevice* d = BuildAndClear(56, presets);
    EXPECT_EQ(legacy::CMOS1280_SetFrameRate(*d, row.on, row.fps), row.ret);
    EXPECT_EQ(SensorWrites(), row.writes);
  }
  zvc::CDevice* noLine = BuildAndClear(56, {{199, 0}});
  EXPECT_EQ(legacy::CMOS1280_SetFrameRate(*noLine, false, 0.0f), RET_FAIL);
  EXPECT_TRUE(SensorWrites().empty());
  EXPECT_EQ(legacy::CMOS1280_SetFrameRate(*BuildAndClear(64), false, 0.0f), RET_NOTSUPPORT);
}

TEST(LegacySensorHelpersPure32, PeriodSplitIntoTwoFactors) {
  constexpr double kClockMs = 1.0 / 66000.0;  // 66 MHz
  struct Row {
    double ms;
    int ret;
    uint16_t factor, multiplier;
  } rows[] = {
      {0.5, 1, 33000, 1},                // 33,000 clocks
      {1.0, 1, 33000, 2},                // 66,000 clocks
      {131071 * kClockMs, 1, 43690, 3},  // nearest: 43,690 x 3 = 131,070
      {100.4 * kClockMs, 1, 100, 1},     // rounded to 100 clocks
      {65535.0 * 65535.0 * kClockMs, 1, 65535, 65535},
      {65535.0 * 65536.0 * kClockMs, RET_PARAMERROR, 0, 0},
      {0.4 * kClockMs, RET_PARAMERROR, 0, 0},  // rounds to no clock
      {0.0, RET_PARAMERROR, 0, 0},
  };
  for (const Row& row : rows) {
    uint16_t factor = 0, multiplier = 0;
    EXPECT_EQ(legacy::SplitPeriod(row.ms, kClockMs, &factor, &multiplier), row.ret) << row.ms;
    EXPECT_EQ(factor, row.factor) << row.ms;
    EXPECT_EQ(multiplier, row.multiplier) << row.ms;
  }
  uint16_t factor = 0, multiplier = 0;
  EXPECT_EQ(legacy::SplitPeriod(1.0, 0.0, &factor, &multiplier), RET_PARAMERROR);
}

TEST(LegacySensorHelpersPure32, IMX183WindowModeTest) {
  struct Row {
    int32_t width, height, colMode, rowMode;
    bool anyWindow;
    int answer;
  } rows[] = {
      {5472, 3648, 0, 0, false, 1}, {5472, 3648, 1, 1, false, 2}, {5472, 3648, 1, 0, false, 0},
      {5472, 3648, 2, 2, false, 0}, {1920, 1080, 0, 0, false, 0}, {1920, 1080, 0, 0, true, 1},
      {1920, 1080, 1, 1, true, 2},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(legacy::IMX183_WindowModeTest(r.width, r.height, r.colMode, r.rowMode, r.anyWindow), r.answer)
        << r.width << "x" << r.height << " " << r.colMode << "/" << r.rowMode << " " << r.anyWindow;
  }
}

TEST_F(LegacySensorHelpers32, RegisterPatternTests) {
  // CMOS3096 mode register 0x20E, low six bits 0x23; AR0130 binning register
  // 0x3032, low two bits 2.
  struct Row {
    int type;
    uint16_t address, value;
    bool cmos3096, ar0130;
  } rows[] = {
      {88, 0x20E, 0xE3, true, false},
      {88, 0x20E, 0x22, false, false},
      {17, 0x3032, 0x0006, false, true},
      {17, 0x3032, 0x0003, false, false},
  };
  for (const Row& row : rows) {
    zvc::CDevice* d = BuildAndClear(row.type, {{row.address, row.value}});
    int32_t cached = -1;
    ASSERT_EQ(legacy::Sensor_GetCachedRegister(*d, row.address, &cached), 1);
    ASSERT_EQ(cached, row.value) << "the construction changed the register";
    EXPECT_EQ(legacy::CMOS3096_IsBinnedPattern(*d), row.cmos3096) << row.type << " " << row.value;
    EXPECT_EQ(legacy::AR0130_IsDigitalBinning(*d), row.ar0130) << row.type << " " << row.value;
  }
}

}  // namespace
