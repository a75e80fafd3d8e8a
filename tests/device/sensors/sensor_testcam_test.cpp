// The test camera: its largest frame read from the FPGA, windows fitted on
// multiples of 4 inside it, nothing programmed, and every sensor operation
// it lacks refused.
#include "common/device_peer.h"
#include "device/sensors/sensor_test_support.h"

namespace {

using zvc::CapField;
using zvc::CDevice;

constexpr uint8_t kReadFpga = 0x2A;

class TestCam : public SensorTest {
 protected:
  // A test camera that reports `width` x `height` as its largest frame.
  CDevice* BuildReporting(uint16_t width, uint16_t height) {
    EXPECT_EQ(ZVCSim_PlugCamera(0, 110, 17, 0x0818, 0x1803), 1);
    ZVCSim_SetFpgaRegister(0, 1, width);
    ZVCSim_SetFpgaRegister(0, 2, height);
    ZVCSim_JournalClear();
    bool ok = false;
    m_manager = std::make_unique<zvc::CDeviceManager>(&ok);
    EXPECT_TRUE(ok);
    return m_manager->GetDevice(0);
  }
};

TEST_F(TestCam, InitialisationReadsTheLargestFrameFromTheFpga) {
  CDevice* d = BuildReporting(1022, 766);
  std::vector<uint16_t> fpgaReads;
  for (const auto& e : Requests()) {
    if (e.request == kReadFpga && (e.value == 129 || e.value == 130)) fpgaReads.push_back(e.value);
  }
  EXPECT_EQ(fpgaReads, (std::vector<uint16_t>{129, 130}));
  EXPECT_TRUE(SensorReads().empty());
  EXPECT_TRUE(SensorWrites().empty());
  const zvc::SensorGeometry& g = d->Sensor().Geometry();
  EXPECT_EQ(g.minWidth, 8);
  EXPECT_EQ(g.maxWidth, 1022);
  EXPECT_EQ(g.maxHeight, 766);
  int32_t width = 0, height = 0;
  d->CaptureGetSize(&width, &height, nullptr);
  EXPECT_EQ(width, 1022);
  EXPECT_EQ(height, 766);

  // A camera whose FPGA cannot be read back has no size.
  zvc::DevicePeer::Cap(*d).Set(CapField::bmReadFpgaDead, 1);
  EXPECT_EQ(d->Sensor_Init(), -3);
  EXPECT_EQ(g.maxWidth, 0);
  EXPECT_EQ(g.maxHeight, 0);
  ExpectWindowChecks(d, {{{0, 0, 8, 8, 0, 0}, 1, -1, {}, 1}});
}

TEST_F(TestCam, WindowsFitOnMultiplesOfFourInsideTheFrame) {
  CDevice* d = BuildReporting(2048, 2040);
  ExpectWindowChecks(d, {
                            {{3, 5, 100, 50, 0, 0}, 1, 1, {4, 8, 100, 52, 0, 0}, 1},
                            {{-3, -3, 5000, 5000, 0, 0}, 9, 1, {0, 0, 2048, 2040, 0, 0}, 4},
                            {{0, 0, 2, 2, 0, 3}, 1, 1, {0, 0, 8, 8, 0, 3}, 1},  // the row mode is not looked at
                            {{0, 0, 100, 100, 1, 0}, 1, -3, {}, 1},
                        });
  TearDown();
  SetUp();
  // Sizes that are no multiple of 4: the window stays inside them.
  d = BuildReporting(1022, 766);
  ExpectWindowChecks(d, {
                            {{0, 0, 1022, 766, 0, 0}, 1, 1, {0, 0, 1020, 764, 0, 0}, 1},
                            {{1000, 700, 100, 100, 0, 0}, 1, 1, {920, 664, 100, 100, 0, 0}, 1},
                        });
}

TEST_F(TestCam, NothingIsProgrammedAndEverySensorOperationIsRefused) {
  CDevice* d = BuildReporting(2048, 2040);
  ZVCSim_JournalClear();
  uint8_t changed = 7;
  EXPECT_EQ(d->Sensor_SetFieldOfView(4, 4, 100, 100, 0, 0, &changed), 1);
  EXPECT_EQ(changed, 0);
  float ms = 0;
  int32_t value = 0;
  bool on = false;
  EXPECT_EQ(d->ExposureTimeSet(10.0f), -3);
  EXPECT_EQ(d->ExposureTimeGet(&ms), -3);
  EXPECT_EQ(d->ExposureLinesSet(10), -3);
  EXPECT_EQ(d->ExposureLinesToTime(10), 0.0f);
  EXPECT_EQ(d->GainSetRed(1), -3);
  EXPECT_EQ(d->GainGetRange(&value, &value), -3);
  EXPECT_EQ(d->FlashEnableGet(&on), -3);
  EXPECT_EQ(d->HorizontalBlankSet(10), -3);
  EXPECT_EQ(d->BinGet(&value), -3);
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(d->Sensor_RestoreRelatedRegValue(), -3);  // after the FPGA registers were written back
}

}  // namespace
