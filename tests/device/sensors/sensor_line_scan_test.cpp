// The segmented line-scan groups: the initial read and the black-level
// search at construction, the write rule with its latch, the exposure pair,
// per-segment gains and black levels, the fixed frame, the search's outcomes
// on the simulated segment offsets and its refused steps, and the search
// after a recovery and around a running preview.
#include <chrono>
#include <functional>
#include <thread>

#include "common/device_peer.h"
#include "device/sensors/sensor_test_support.h"
#include "sensors/groups/line_scan.h"

namespace {

using zvc::CapField;
using zvc::CDevice;

constexpr double kClkMs = 1.0 / 80000.0;  // 80 MHz pixel clock of every line-scan type

uint16_t Sensor(int address, int path = 0) {
  uint16_t value = 0xFFFF;
  EXPECT_EQ(ZVCSim_GetSensorRegister(path, address, &value), 1);
  return value;
}

template <class Pred>
bool WaitUntil(Pred&& pred) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class LineScan : public SensorTest {
 protected:
  // An FPGA of major 8 gives these cameras the multi-frame count and the
  // frame-buffer empty the search needs. Offsets are set before the
  // construction, whose search they decide.
  CDevice* Build(int type, const std::vector<int>& offsets = {}, int fpga = 0x0805) {
    EXPECT_EQ(ZVCSim_PlugCamera(0, type, 17, 0x0818, fpga), 1);
    for (size_t s = 0; s < offsets.size(); ++s) {
      EXPECT_EQ(ZVCSim_SetSegmentOffset(0, static_cast<int>(s), offsets[s]), 1);
    }
    ZVCSim_JournalClear();
    bool ok = false;
    m_manager = std::make_unique<zvc::CDeviceManager>(&ok);
    EXPECT_TRUE(ok);
    CDevice* d = m_manager->GetDevice(0);
    EXPECT_NE(d, nullptr);
    return d;
  }
  static const zvc::LineScanGroup& Group(const CDevice* d) { return *zvc::LineScanGroupOf(d->DeviceType()); }
  static int32_t BlackLevel(CDevice* d, int segment) {
    int32_t level = -1;
    EXPECT_EQ(d->AWAIBA_GetBlackLevel(segment, &level), 1);
    EXPECT_EQ(Sensor(segment * 16 + 4), level) << "camera and cache differ";
    return level;
  }
};

TEST_F(LineScan, ConstructionReadsTheKeptRegistersAndSearchesEverySegment) {
  const struct {
    int type, width, rows, segments;
  } cases[] = {{98, 2048, 2, 2}, {99, 2048, 1, 1}, {100, 4096, 2, 4}, {101, 4096, 1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    TearDown();
    SetUp();
    CDevice* d = Build(c.type);
    std::vector<uint16_t> order;
    for (int s = 0; s < c.segments; ++s) {
      for (int r = 1; r <= 10; ++r) order.push_back(static_cast<uint16_t>(s * 16 + r));
    }
    order.insert(order.end(), {112, 113, 114});
    EXPECT_EQ(SensorReads(), order);
    EXPECT_EQ(d->Capture().SegmentCount(), c.segments);
    EXPECT_EQ(d->AWAIBA_GetSegmentNum(), c.segments);
    EXPECT_EQ(d->Sensor().Geometry().maxWidth, c.width);
    EXPECT_EQ(d->Sensor().Geometry().minHeight, c.rows);
    EXPECT_NEAR(d->Sensor().InitExposureMs(), 1000 * kClkMs, 1e-7);
    // With offset 0 every segment is dark enough at the first level: 99 + 2.
    for (int s = 0; s < c.segments; ++s) EXPECT_EQ(BlackLevel(d, s), 101) << s;
    EXPECT_EQ(Sensor(114) & 0x100, 0);                   // the search is over
    EXPECT_EQ(Fpga(8), d->FpgaShadow().wMultiFrameNum);  // the multi-frame count is back
    EXPECT_NE(Fpga(8), 8);
    EXPECT_FALSE(d->NeedsReInit());
    EXPECT_EQ(int32_t{d->FieldsOfView()[zvc::kCaptureFov].nColSize}, c.width);  // a copy: the record is packed
  }
}

TEST_F(LineScan, WriteRuleSendsChangesAndLatchesSegmentsInUse) {
  using Registers = SensorTest::Registers;
  const struct {
    int type;
    uint8_t address;
    uint16_t value;
    int ret;
    Registers sent;
  } cases[] = {
      {101, 0x14, 50, 1, {{0x14, 50}, {0x11, 0x11}}},      // black level of segment 1, then its latch
      {101, 0x14, 50, 1, {}},                              // unchanged: nothing
      {101, 0x11, 0x20, 1, {{0x11, 0x20}, {0x11, 0x21}}},  // register 1 latches with its new value
      {101, 0x19, 0x17F, 1, {}},                           // register 9 compares its low byte
      {99, 0x14, 50, 1, {{0x14, 50}}},                     // a segment the camera does not use: no latch
      {99, 112, 500, 1, {{112, 500}}},
      {99, 0x00, 1, -3, {}},
      {99, 0x0B, 1, -3, {}},
      {99, 0x41, 1, -3, {}},
      {99, 115, 1, -3, {}},
  };
  int built = 0;
  CDevice* d = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.type << " " << int{c.address});
    if (built != c.type) {
      TearDown();
      SetUp();
      d = Build(c.type);
      built = c.type;
    }
    ZVCSim_JournalClear();
    EXPECT_EQ(Group(d).WriteRegister(d->Sensor(), c.address, c.value), c.ret);
    EXPECT_EQ(SensorWrites(), c.sent);
  }
  EXPECT_NEAR(d->Sensor().InitExposureMs(), 500 * kClkMs, 1e-7);

  // A refused write keeps the cache: the same value goes out again.
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xC3, 1, 1), 1);
  EXPECT_EQ(Group(d).WriteRegister(d->Sensor(), 0x04, 77), -8);
  ZVCSim_JournalClear();
  EXPECT_EQ(Group(d).WriteRegister(d->Sensor(), 0x04, 77), 1);
  EXPECT_EQ(SensorWrites().size(), 2u);
}

TEST_F(LineScan, ExposureKeepsThePeriodAtLeastTheExposureBetweenTheTwoWrites) {
  using Registers = SensorTest::Registers;
  const struct {
    uint32_t asked;
    Registers sent;
    uint32_t lines;
  } cases[] = {
      {100, {{112, 171}, {113, 1058}}, 171},     // power-on 1000: shorter, exposure first
      {2000, {{113, 2090}, {112, 2000}}, 2000},  // longer: period first
      {70000, {{113, 65535}, {112, 65445}}, 65445}, {65445, {}, 65445}, {1500, {{112, 1500}, {113, 1590}}, 1500},
  };
  CDevice* d = Build(99);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    ZVCSim_JournalClear();
    EXPECT_EQ(d->ExposureLinesSet(c.asked), 1);
    EXPECT_EQ(SensorWrites(), c.sent);
    int32_t lines = 0;
    EXPECT_EQ(d->ExposureLinesGet(&lines), 1);
    EXPECT_EQ(lines, static_cast<int32_t>(c.lines));
    EXPECT_NEAR(d->Sensor().InitExposureMs(), c.lines * kClkMs, 1e-7);
  }
  EXPECT_EQ(d->ExposureTimeSet(static_cast<float>(3000.4 * kClkMs)), 1);
  EXPECT_EQ(Sensor(112), 3000);
  float low = 0, high = 0;
  EXPECT_EQ(d->ExposureTimeGetRange(&low, &high), 1);
  EXPECT_NEAR(low, 171 * kClkMs, 1e-8);
  EXPECT_NEAR(high, 65445 * kClkMs, 1e-6);
}

TEST_F(LineScan, GainsAndBlackLevelsReachTheirSegments) {
  // DR2K: every colour gain sets every segment; the gain register is inverted.
  CDevice* d = Build(98);
  const struct {
    int32_t asked;
    int ret;
    uint16_t reg;
    int32_t readBack;
  } gains[] = {{0, 1, 255, 0}, {300, 1, 0, 255}, {-10, -1, 0, 255}, {77, 1, 178, 77}};
  for (const auto& g : gains) {
    SCOPED_TRACE(g.asked);
    EXPECT_EQ(d->GainSetGreen(g.asked), g.ret);
    EXPECT_EQ(Sensor(0x03), g.reg);
    EXPECT_EQ(Sensor(0x13), g.reg);
    int32_t value = -1;
    EXPECT_EQ(d->GainGetBlue(&value), 1);
    EXPECT_EQ(value, g.readBack);
  }
  EXPECT_EQ(d->AWAIBA_SetGain(1, 65546), 1);  // the low 16 bits: 10
  EXPECT_EQ(Sensor(0x13), 245);
  EXPECT_EQ(Sensor(0x03), 178);  // the other segment keeps its gain
  EXPECT_EQ(d->AWAIBA_SetGain(1, 256), 1);
  EXPECT_EQ(Sensor(0x13), 0);
  EXPECT_EQ(d->BlackLevelSet(300), 1);
  EXPECT_EQ(BlackLevel(d, 0), 255);
  EXPECT_EQ(BlackLevel(d, 1), 255);
  EXPECT_EQ(d->AWAIBA_SetBlackLevel(0, 65536 + 40), 1);
  EXPECT_EQ(BlackLevel(d, 0), 40);
  EXPECT_EQ(BlackLevel(d, 1), 255);
  EXPECT_EQ(d->AWAIBA_SetBlackLevel(1, -1), 1);  // 0xFFFF is above 255
  EXPECT_EQ(BlackLevel(d, 1), 255);

  // DR4K: red, green and blue are segments 0, 1 and 2; type 101 has two.
  TearDown();
  SetUp();
  d = Build(101);
  EXPECT_EQ(d->GainSetRed(10), 1);
  EXPECT_EQ(d->GainSetGreen(20), 1);
  EXPECT_EQ(Sensor(0x03), 245);
  EXPECT_EQ(Sensor(0x13), 235);
  EXPECT_EQ(d->GainSetBlue(30), -3);
  int32_t value = -1;
  EXPECT_EQ(d->GainGetBlue(&value), 1);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(d->GainGetGreen(&value), 1);
  EXPECT_EQ(value, 20);
  EXPECT_EQ(d->AWAIBA_SetGain(2, 5), -3);
  value = -1;
  EXPECT_EQ(d->AWAIBA_GetGain(2, &value), -3);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(d->AWAIBA_SetBlackLevel(2, 5), -3);
  EXPECT_EQ(d->AWAIBA_GetBlackLevel(-1, &value), -3);
  int32_t min = -1, max = -1;
  EXPECT_EQ(d->GainGetRange(&min, &max), 1);
  EXPECT_EQ(max, 255);
  EXPECT_EQ(d->BlackLevelGetRange(&min, &max), 1);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 255);
}

TEST_F(LineScan, FrameIsFixedAndTheCheckFitsAnyWindowToIt) {
  CDevice* d = Build(100);
  ExpectWindowChecks(d,
                     {
                         {{10, 5, 5000, 9, 7, 2}, 0, 1, {0, 0, 4096, 2, 0, 0}, 1},  // a mode above 4 is mode 0 for both
                         {{-5, -1, 100, 1, 0, 3}, 5000, 1, {0, 0, 4096, 2, 0, 0}, 2048},  // 16 MiB / (4096 x 2)
                         {{0, 0, 4096, 2, 1, 0}, 1, -3, {}, 0},  // skip 2 without its capability
                         {{0, 0, 4096, 2, -1, 0}, 1, -1, {}, 0},
                     });
  zvc::DevicePeer::FpgaShadow(*d).WorkingMode |= 0x0010;  // 16-bit samples halve what fits
  ExpectWindowChecks(d, {{{0, 0, 4096, 2, 0, 0}, 5000, 1, {0, 0, 4096, 2, 0, 0}, 1024}});
  zvc::DevicePeer::FpgaShadow(*d).WorkingMode &= ~0x0010;

  ZVCSim_JournalClear();
  uint8_t reprogrammed = 7;
  EXPECT_EQ(d->Sensor_SetFieldOfView(0, 0, 4096, 2, 0, 0, &reprogrammed), 1);
  EXPECT_EQ(reprogrammed, 0);
  EXPECT_EQ(d->Sensor_RestoreRelatedRegValue(), -10);  // the next read's search rewrites instead
  EXPECT_TRUE(SensorWrites().empty());
  EXPECT_TRUE(d->NeedsReInit());
  ASSERT_EQ(d->CaptureSetFieldOfView(0, 0, 4096, 2, 0, 0, 3), 1);
  std::vector<uint8_t> frame(4096 * 2 * 3);
  EXPECT_EQ(d->Capture().CaptureRawData(frame.data()), 1);
}

TEST_F(LineScan, TriggerModeReachesTheControlRegister) {
  CDevice* d = Build(99);
  ASSERT_EQ(d->Fpga_WriteRelateRegValue(0, d->FpgaShadow().WorkingMode | 0x0001, nullptr), 1);
  EXPECT_EQ(Sensor(114) & 1, 1);
  ASSERT_EQ(d->Fpga_WriteRelateRegValue(0, d->FpgaShadow().WorkingMode & ~0x0001, nullptr), 1);
  EXPECT_EQ(Sensor(114) & 1, 0);
}

TEST_F(LineScan, SearchSettlesEachSegmentOnItsOffset) {
  // Dark level 160 + offset - black level; the search stops at the first
  // level from 100 that gives 65 or less and keeps that level + 1. The
  // measured pixels hold one segment on these types.
  const struct {
    int type;
    std::vector<int> offsets;
    std::vector<int32_t> levels;
  } cases[] = {
      {101, {0, 20}, {101, 116}},     // the preset's level 200 must not be measured as 100
      {101, {120, -30}, {160, 101}},  // never dark enough before 200: 158 + 2
      {99, {50}, {146}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    TearDown();
    SetUp();
    CDevice* d = Build(c.type, c.offsets);
    for (size_t s = 0; s < c.levels.size(); ++s) EXPECT_EQ(BlackLevel(d, static_cast<int>(s)), c.levels[s]) << s;
    // Asked again for one segment, the search finds the same level.
    ASSERT_EQ(d->AWAIBA_SetBlackLevel(0, 10), 1);
    EXPECT_EQ(d->AWAIBA_AutoBlackLevel(0), 1);
    EXPECT_EQ(BlackLevel(d, 0), c.levels[0]);
  }
}

TEST_F(LineScan, SearchEndsOnARefusedStepWithItsCodeAndPutsTheCameraBack) {
  CDevice* d = Build(101);
  // A triggered camera with the LUT on: the search reads in free run and
  // leaves the working mode and the frames per read as they were.
  const uint16_t mode = static_cast<uint16_t>(d->FpgaShadow().WorkingMode | 0x0801);
  ASSERT_EQ(d->Fpga_WriteRelateRegValue(0, mode, nullptr), 1);
  ASSERT_EQ(d->Fpga_WriteRelateRegValue(8, 3, nullptr), 1);
  d->SetCaptureTimeOutMs(50);
  // The sensor's registers as the camera holds them: a search cut short
  // leaves none in its calibration state.
  auto held = [] {
    std::vector<uint16_t> values;
    for (int address : {112, 113, 114}) values.push_back(Sensor(address));
    for (int segment = 0; segment < 2; ++segment) {
      for (int r = 1; r <= 10; ++r) values.push_back(Sensor(segment * 16 + r));
    }
    return values;
  };
  const std::vector<uint16_t> working = held();
  const struct {
    const char* name;
    std::function<void()> fault;
    int ret;
  } cases[] = {
      {"sensor writes refused", [] { ZVCSim_SetRequestAck(0, 0xC3, 1, -1); }, -8},
      {"empty frames", [] { ZVCSim_SetReadFault(0, ZVCSIM_READ_ZERO, -1, 0); }, -14},
      {"short frames", [] { ZVCSim_SetReadFault(0, ZVCSIM_READ_SHORT, -1, 100); }, -13},
      {"frames that never come", [] { ZVCSim_SetReadFault(0, ZVCSIM_READ_HANG, -1, 0); }, -16},
      {"frames refused by the driver", [] { ZVCSim_SetReadFault(0, ZVCSIM_READ_ERROR, -1, 31); }, -8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.fault();
    EXPECT_EQ(d->AWAIBA_AutoBlackLevel(1), c.ret);
    zvc::DevicePeer::NeedReInit(*d) = true;
    EXPECT_EQ(d->LineScan_AutoBlackLevel(false), c.ret);
    EXPECT_TRUE(d->NeedsReInit());  // tried again before the next read
    ZVCSim_SetRequestAck(0, 0xC3, 0, 0);
    ZVCSim_SetReadFault(0, ZVCSIM_READ_NORMAL, 0, 0);
    EXPECT_EQ(Fpga(0), mode);
    EXPECT_EQ(Fpga(8), 3);
    EXPECT_EQ(d->FpgaShadow().WorkingMode, mode);
    EXPECT_EQ(held(), working);
  }
  EXPECT_EQ(d->AWAIBA_AutoBlackLevel(2), -3);  // type 101 has two segments
  // Without faults the camera answers again: the search and a trigger work.
  ASSERT_EQ(d->Fpga_WriteRelateRegValue(0, mode & ~0x0001, nullptr), 1);
  EXPECT_EQ(d->LineScan_AutoBlackLevel(false), 1);
  EXPECT_FALSE(d->NeedsReInit());
  EXPECT_EQ(BlackLevel(d, 1), 101);
}

TEST_F(LineScan, SearchReadsAsManyFramesAsACameraWithoutTheFrameCountSends) {
  // FPGA 9 gives these cameras no multi-frame register: they send one frame
  // per read, and the search at construction reads one at a time.
  CDevice* d = Build(98, {}, 0x0900);
  EXPECT_FALSE(d->Capability().Has(CapField::bmSetMultiFramesNum));
  for (int s = 0; s < 2; ++s) EXPECT_EQ(BlackLevel(d, s), 101) << s;
  EXPECT_EQ(Sensor(114) & 0x100, 0);  // out of the calibration state: frames carry light
  EXPECT_FALSE(d->NeedsReInit());
  ZVCSim_JournalClear();
  EXPECT_EQ(d->AWAIBA_AutoBlackLevel(1), 1);
  int reads = 0;
  for (const auto& e : Journal()) {
    if (e.call != ZVCSIM_CALL_READ) continue;
    ++reads;
    EXPECT_EQ(e.length, 2u * 2048u);    // one frame of two rows asked for ...
    EXPECT_EQ(e.dataLength, e.length);  // ... and delivered whole
  }
  EXPECT_GT(reads, 0);
}

TEST_F(LineScan, FirstReadAfterARecoverySearchesBeforeItReads) {
  CDevice* d = Build(99, {30});
  ASSERT_EQ(d->AWAIBA_SetBlackLevel(0, 10), 1);
  zvc::DevicePeer::NeedReInit(*d) = true;
  ZVCSim_JournalClear();
  std::vector<uint8_t> frame(2048);
  ASSERT_EQ(d->Capture().CaptureRawData(frame.data()), 1);
  EXPECT_FALSE(d->NeedsReInit());
  EXPECT_EQ(BlackLevel(d, 0), 126);
  // The capture's own read (2048 bytes) comes after the search's reads.
  const auto journal = Journal();
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.back().call, ZVCSIM_CALL_READ);
  EXPECT_EQ(journal.back().dataLength, 2048u);
  int searchReads = 0;
  for (const auto& e : journal) searchReads += e.call == ZVCSIM_CALL_READ && e.dataLength == 2048u * 8;
  EXPECT_GT(searchReads, 2);

  ZVCSim_JournalClear();
  ASSERT_EQ(d->Capture().CaptureRawData(frame.data()), 1);
  EXPECT_TRUE(SensorWrites().empty());  // once only
}

TEST_F(LineScan, CameraFoundAgainGetsItsSettingsBackBeforeTheNextFrame) {
  // The camera comes back at another path with its power-on settings (gain
  // 64, black level 100), after a close, by a frame read or by a reopen.
  const struct {
    const char* name;
    std::function<void(CDevice*)> findAgain;
  } cases[] = {
      {"the frame read", [](CDevice*) {}},
      {"a reopen",
       [](CDevice* d) {
         EXPECT_EQ(d->DeviceOpen(), 1);
         EXPECT_TRUE(d->NeedsReInit());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    CDevice* d = Build(101);
    ASSERT_EQ(d->AWAIBA_SetGain(1, 128), 1);
    ASSERT_EQ(d->AWAIBA_SetBlackLevel(0, 90), 1);
    d->Close(1000);
    ASSERT_EQ(ZVCSim_UnplugCamera(0), 1);
    ASSERT_EQ(ZVCSim_PlugCamera(3, 101, 17, 0x0818, 0x0805), 1);
    ASSERT_EQ(Sensor(0x13, 3), 255 - 64);
    c.findAgain(d);
    std::vector<uint8_t> frame(4096);
    EXPECT_EQ(d->Capture().CaptureRawData(frame.data()), 1);
    EXPECT_EQ(d->DriverPathNumber(), 3);
    EXPECT_FALSE(d->NeedsReInit());
    // Searched again, and the rest of the cache sent.
    EXPECT_EQ(Sensor(0x04, 3), 101);
    EXPECT_EQ(Sensor(0x14, 3), 101);
    EXPECT_EQ(Sensor(0x13, 3), 255 - 128);
    int32_t gain = -1;
    EXPECT_EQ(d->AWAIBA_GetGain(1, &gain), 1);
    EXPECT_EQ(gain, 128);
  }
}

TEST_F(LineScan, SearchAroundARunningPreviewStopsAndRestartsItOrLeavesItsOwnThreadAlone) {
  CDevice* d = Build(101, {0, 40});
  ASSERT_EQ(d->StartPreview(false), 1);
  ASSERT_TRUE(WaitUntil([&] { return d->Runs().CapturedTotal() >= 2; }));
  EXPECT_EQ(d->AWAIBA_AutoBlackLevel(1), 1);
  EXPECT_EQ(d->Runs().Status(), 1);
  int before = d->Runs().CapturedTotal();
  EXPECT_TRUE(WaitUntil([&] { return d->Runs().CapturedTotal() > before; }));

  // After a recovery the preview's own thread runs the search in its read.
  ASSERT_EQ(d->AWAIBA_SetBlackLevel(1, 10), 1);
  {
    // Set while the preview's thread is between reads: the next read takes it.
    zvc::FrameReadScope bus(d->Locks());
    zvc::DevicePeer::NeedReInit(*d) = true;
  }
  EXPECT_TRUE(WaitUntil([&] { return Sensor(0x14) == 136; }));
  before = d->Runs().CapturedTotal();
  EXPECT_TRUE(WaitUntil([&] { return d->Runs().CapturedTotal() > before + 1; }));
  EXPECT_EQ(d->Runs().Status(), 1);
  EXPECT_EQ(d->StopPreview(true), 1);
  EXPECT_FALSE(d->NeedsReInit());
  EXPECT_EQ(BlackLevel(d, 1), 136);
}

}  // namespace
