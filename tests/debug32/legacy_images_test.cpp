// Image, exposure and preview helpers of the 32-bit library: region
// darkening and pixel operations, the AE reset, the frame-count limit, the
// look-up forwarder, the colour-mode register, the field-of-view comparison
// and the window with its multi-frame count.
#include <vector>

#include "ZVCApi.h"
#include "common/device_peer.h"
#include "device/device_fixture.h"
#include "legacy32/colour_mode.h"
#include "legacy32/image_helpers.h"

namespace {

namespace legacy = zvc::legacy;

// The pixel helpers work on one buffer in turn, so each expectation starts from the bytes the
// previous call left.
TEST(LegacyImages32, DarkeningAndPixelOperations) {
  // 2 x 2 BGR pixels, rows bottom-up: the region's row 0 is the buffer's last row.
  std::vector<uint8_t> image = {1, 2, 3, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  // As the bytes show, the region at column 1 of region row 0, 8 wide, is cut to the single pixel
  // at bytes 9 to 11, and each of its bytes drops by 10: 100, 110, 120 become 90, 100, 110.
  legacy::DarkenRegionBottomUp(image.data(), 2, 2, 1, 0, 8, 1);  // cut to the image
  EXPECT_EQ(image, (std::vector<uint8_t>{1, 2, 3, 40, 50, 60, 70, 80, 90, 90, 100, 110}));
  // Region row 1 is the buffer's first row, and its pixel 1, 2, 3 loses 10 in unsigned bytes, so 1
  // becomes 256 + 1 - 10 = 247.
  legacy::DarkenRegionBottomUp(image.data(), 2, 2, 0, 1, 1, 1);  // wraps below 10
  EXPECT_EQ(image, (std::vector<uint8_t>{247, 248, 249, 40, 50, 60, 70, 80, 90, 90, 100, 110}));

  // Bytes 0 and 2 of each of the four 3-byte pixels trade places, so 247, 248, 249 becomes 249,
  // 248, 247.
  legacy::SwapFirstAndThird(image.data(), 4);
  EXPECT_EQ(image, (std::vector<uint8_t>{249, 248, 247, 60, 50, 40, 90, 80, 70, 110, 100, 90}));
  // With 6-byte rows and 2 rows, the flip swaps the two rows whole.
  ASSERT_TRUE(legacy::FlipVertically(image.data(), 6, 2));
  EXPECT_EQ(image, (std::vector<uint8_t>{90, 80, 70, 110, 100, 90, 249, 248, 247, 60, 50, 40}));
  const uint8_t wide[] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t narrow[6] = {};
  // Each 4-byte pixel keeps its first three bytes, so the bytes 4 and 8 are dropped.
  legacy::Copy32To24(wide, narrow, 2);
  EXPECT_EQ((std::vector<uint8_t>(narrow, narrow + 6)), (std::vector<uint8_t>{1, 2, 3, 5, 6, 7}));
}

// The result is 0 only when every window field and the frame count match the stored record; each
// later row changes one of them and expects 1.
TEST(LegacyImages32, FieldOfViewComparison) {
  zvc::FieldOfView stored{};
  stored.nColStart = 8;
  stored.nRowStart = 4;
  stored.nColSize = 640;
  stored.nRowSize = 480;
  stored.AmCol = 1;
  stored.AmRow = 1;
  stored.usMultiFrameNum = 3;
  struct Row {
    // Column start, row start, column size, row size, then the two Am fields, in the order of the
    // stored record.
    int window[6];
    uint16_t frames;
    int differs;
  } rows[] = {
      {{8, 4, 640, 480, 1, 1}, 3, 0}, {{8, 4, 640, 480, 1, 1}, 2, 1}, {{9, 4, 640, 480, 1, 1}, 3, 1},
      {{8, 4, 640, 482, 1, 1}, 3, 1}, {{8, 4, 640, 480, 1, 0}, 3, 1},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(legacy::FieldOfViewDiffers(stored, r.window[0], r.window[1], r.window[2], r.window[3], r.window[4],
                                         r.window[5], r.frames),
              r.differs);
  }
}

class LegacyDeviceHelpers32 : public DeviceTest {
 protected:
  // Reads the simulated camera's FPGA register directly, so a check sees what reached the hardware
  // and not only the driver's shadow.
  static uint16_t Fpga(int reg) {
    uint16_t value = 0;
    EXPECT_EQ(ZVCSim_GetFpgaRegister(0, reg, &value), 1);
    return value;
  }
};

TEST_F(LegacyDeviceHelpers32, AutoExposureResetToItsDefaults) {
  zvc::CDevice* device = Build();
  zvc::AutoExposure& ae = device->Auto().Exposure();
  ASSERT_EQ(ae.AEStart(false, 3, 40), 1);  // limit 15, target 40
  ae.AESetExposureTimeRange(2.0f, 3.0f);
  // The reset must undo both the start call and the range set above, so every value checked below
  // differs from what was set.
  legacy::AEReset(ae);
  bool start = true;
  int maxCount = 0, target = 0;
  EXPECT_EQ(ae.AEGetStatusEx(&start, &maxCount, &target), 1);
  EXPECT_FALSE(start);
  EXPECT_EQ(maxCount, 10);
  EXPECT_EQ(target, 128);
  float minMs = 0, maxMs = 0;
  EXPECT_EQ(ae.AEGetExposureTimeRange(&minMs, &maxMs), 1);
  // The reset's lower bound is the time of one exposure line as the device converts it, so the
  // test asks the device rather than fixing a number.
  EXPECT_FLOAT_EQ(minMs, device->ExposureLinesToTime(1));
  EXPECT_FLOAT_EQ(maxMs, 1000.0f);
}

TEST_F(LegacyDeviceHelpers32, FrameCountLimitAndLookUpForwarder) {
  zvc::CDevice* device = Build();
  // Pairs of requested and read-back counts: the count is held to 1 to 4096, so -5 and 0 read 1
  // and 5000 reads 4096.
  const int limits[][2] = {{-5, 1}, {0, 1}, {8, 8}, {4096, 4096}, {5000, 4096}};
  for (const auto& l : limits) {
    legacy::PreviewFrameCountSet(*device, l[0]);
    EXPECT_EQ(legacy::PreviewFrameCountGet(*device), l[1]) << l[0];
  }

  std::vector<uint8_t> frame = {0, 64, 200, 255};
  legacy::RawData8_Lut(*device, frame.data(), frame.size());  // no table in use
  EXPECT_EQ(frame, (std::vector<uint8_t>{0, 64, 200, 255}));
  ASSERT_EQ(device->Corrections().ProcessContrastSet(-128), 1);  // every value to 128
  legacy::RawData8_Lut(*device, frame.data(), frame.size());
  EXPECT_EQ(frame, (std::vector<uint8_t>(4, 128)));
  // A null buffer with a nonzero length must not be written; the test passes if the call returns.
  legacy::RawData8_Lut(*device, nullptr, 4);
}

TEST_F(LegacyDeviceHelpers32, ColourModeRegisterSettersAndGetters) {
  zvc::CDevice* device = Build();
  // A colour camera that can set its colour mode; the end of the test shows that each of the two
  // flags is needed.
  zvc::DevicePeer::Cap(*device).Set(zvc::CapField::bmMono, 0);
  zvc::DevicePeer::Cap(*device).Set(zvc::CapField::bmSetColorMode, 1);
  // These presets are what the setters copy into the register: 2 for white balance and 5 for the
  // matrix.
  ASSERT_EQ(device->Auto().Balance().WhiteBalancePresettingSet(2), 1);
  ASSERT_EQ(device->Auto().Matrix().ColorCorrectionSet(1), 1);  // the software preset keeps its index
  ASSERT_EQ(device->Auto().Matrix().ColorCorrectionPresettingSet(5), 1);
  // The register before, the setter and mode, the register after.
  struct Row {
    // For white balance, bit 0 turns on and bits 1 to 2 take the mode minus 5, so mode 8 on 0x0100
    // gives 0x0107 with the upper byte kept; the preset appears only with mode 5, where 2 << 3 =
    // 0x10 turns 0xFFFE into 0xFF11.
    uint16_t before;
    // For the matrix, bit 8 turns on and bits 9 to 10 take 3 for mode 4 and 0 for mode 3; mode 3
    // adds preset 5 << 11 = 0x2800, so 0x00FF and 0xFEFF both end as 0x29FF with the low byte
    // kept.
    bool matrix;
    int mode;
    // Unsupported modes return RET_NOTSUPPORT and leave the register as it was.
    int ret;
    uint16_t after;
  } rows[] = {
      {0xFFFE, false, 5, 1, 0xFF11},  // on, mode bits cleared, preset 2 in bits 3-7
      {0x0004, false, 6, 1, 0x0003},
      {0x0002, false, 7, 1, 0x0005},
      {0x0100, false, 8, 1, 0x0107},
      {0x0000, false, 4, RET_NOTSUPPORT, 0x0000},
      {0x0000, false, 9, RET_NOTSUPPORT, 0x0000},
      {0x00FF, true, 3, 1, 0x29FF},  // on, bits 9-10 cleared, preset 5 in bits 11-15
      {0xFEFF, true, 3, 1, 0x29FF},
      {0x0001, true, 4, 1, 0x0701},
      {0x0001, true, 2, RET_NOTSUPPORT, 0x0001},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << (row.matrix ? "matrix " : "white balance ") << row.mode);
    // Writing the start value through the device sets the shadow and the FPGA register together,
    // so each row starts from a known state.
    ASSERT_EQ(device->Fpga_WriteRelateRegValue(9, row.before, nullptr), 1);
    EXPECT_EQ(row.matrix ? legacy::ColorModeMatrixSet(*device, row.mode)
                         : legacy::ColorModeWhiteBalanceSet(*device, row.mode),
              row.ret);
    EXPECT_EQ(device->FpgaShadow().ColorMode, row.after);
    EXPECT_EQ(Fpga(9), row.after);
    bool on = false;
    EXPECT_EQ(legacy::ColorModeWhiteBalanceGet(*device, &on), 1);
    // The getters report bit 0 for white balance and bit 8 for the matrix.
    EXPECT_EQ(on, (row.after & 1) != 0);
    EXPECT_EQ(legacy::ColorModeMatrixGet(*device, &on), 1);
    EXPECT_EQ(on, (row.after & 0x100) != 0);
  }
  // A null output is accepted and still returns success.
  EXPECT_EQ(legacy::ColorModeMatrixGet(*device, nullptr), 1);

  zvc::DevicePeer::Cap(*device).Set(zvc::CapField::bmSetColorMode, 0);
  bool on = true;
  EXPECT_EQ(legacy::ColorModeWhiteBalanceGet(*device, &on), RET_NOTSUPPORT);
  EXPECT_EQ(legacy::ColorModeWhiteBalanceSet(*device, 6), RET_NOTSUPPORT);  // the register cannot be written
  zvc::DevicePeer::Cap(*device).Set(zvc::CapField::bmSetColorMode, 1);
  zvc::DevicePeer::Cap(*device).Set(zvc::CapField::bmMono, 1);
  // Clearing the journal lets the last check show that the mono camera's refusals send no request.
  ZVCSim_JournalClear();
  EXPECT_EQ(legacy::ColorModeWhiteBalanceSet(*device, 6), RET_NOTSUPPORT);
  EXPECT_EQ(legacy::ColorModeMatrixSet(*device, 4), RET_NOTSUPPORT);
  EXPECT_EQ(legacy::ColorModeMatrixGet(*device, &on), RET_NOTSUPPORT);
  EXPECT_TRUE(Requests().empty());
}

TEST_F(LegacyDeviceHelpers32, WindowThenMultiFrameCount) {
  zvc::CDevice* device = Build();
  uint8_t reprogrammed = 0;
  // The window is set first; then the frame count goes to FPGA register 8 and to the shadow.
  EXPECT_EQ(legacy::Sensor_SetFieldOfViewWithFrames(*device, 16, 8, 640, 480, 0, 0, 3, &reprogrammed), 1);
  EXPECT_EQ(Fpga(8), 3);
  EXPECT_EQ(device->FpgaShadow().wMultiFrameNum, 3);
  zvc::FieldOfView fov{};
  device->Sensor_GetFieldOfView(&fov);
  EXPECT_EQ(fov.nColStart, 16);
  EXPECT_EQ(fov.nRowStart, 8);
  EXPECT_EQ(fov.nColSize, 640);
  EXPECT_EQ(fov.nRowSize, 480);
  // A window the sensor refuses sends no count.
  ZVCSim_JournalClear();
  EXPECT_EQ(legacy::Sensor_SetFieldOfViewWithFrames(*device, 16, 8, 640, 480, 9, 9, 5, nullptr), RET_PARAMERROR);
  // Register 8 keeps the count of the first call.
  EXPECT_EQ(Fpga(8), 3);
}

}  // namespace
