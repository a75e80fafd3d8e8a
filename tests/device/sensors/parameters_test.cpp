// Parameter interface and 16-bit transfer on the device object, where the
// capability words and the 3D flag can be set directly.
#include <climits>
#include <string>

#include "ZVCApi.h"
#include "common/device_peer.h"
#include "device/device_fixture.h"

namespace {

using zvc::CapField;
using zvc::CDevice;

constexpr int kImx174Colour = 86;

// Fixture for parameter and 16-bit tests; each test builds one camera, then changes its capability
// bits through DevicePeer so that a single camera type covers both sides of each bit.
class DeviceParameters : public DeviceTest {
 protected:
  CDevice* BuildImx174() { return Build(0, kImx174Colour, 10, 0x1418, 0x1803); }
  // A copy: the packed record's members cannot bind to references.
  static uint32_t Bytes(const CDevice* d, int index) { return d->FieldsOfView()[index].ulTotalBytes; }
  // Reads FPGA register 0 as the simulated camera holds it, not the device's copy, so a check here
  // shows what actually reached the camera.
  static uint16_t CameraWorkingMode() {
    uint16_t value = 0;
    EXPECT_EQ(ZVCSim_GetFpgaRegister(0, 0, &value), 1);
    return value;
  }
};

// Named ids return their own name; any other id, including negative and extreme values, returns
// the fixed text "Unknow", as the expectations below spell it.
TEST(ParameterNames, NamedIdsAndEverythingElseAsUnknow) {
  EXPECT_STREQ(CDevice::ParamLogName(ZVC_EXPOSURE), "ZVC_EXPOSURE");
  EXPECT_STREQ(CDevice::ParamLogName(ZVC_SATURATION), "ZVC_SATURATION");
  EXPECT_STREQ(CDevice::ParamLogName(ZVC_BLACKLEVEL_THRESHOLD_LO), "ZVC_BLACKLEVEL_THRESHOLD_LO");
  // Id 32 is a parameter but has no log name; the rest lie outside the table.
  for (int id : {32, 36, 37, -1, INT_MIN, INT_MAX}) EXPECT_STREQ(CDevice::ParamLogName(id), "Unknow") << id;
}

// A capability bit widens the trigger-mode range from a maximum of 3 to 4. With neither trigger
// capability, trigger method answers -3 and zeroes both bounds. A monochrome camera answers -3 for
// saturation.
TEST_F(DeviceParameters, RangesThatFollowTheCapabilityWords) {
  CDevice* d = BuildImx174();
  ASSERT_NE(d, nullptr);
  int32_t min = -1, max = -1;

  zvc::DevicePeer::Cap(*d).Set(CapField::bmTriggerModeHighLowFixFramerate, 0);
  EXPECT_EQ(d->GetParamRange(ZVC_TRIGGER_MODE, &min, &max), 1);
  EXPECT_EQ(max, 3);
  zvc::DevicePeer::Cap(*d).Set(CapField::bmTriggerModeHighLowFixFramerate, 1);
  EXPECT_EQ(d->GetParamRange(ZVC_TRIGGER_MODE, &min, &max), 1);
  EXPECT_EQ(max, 4);

  zvc::DevicePeer::Cap(*d).Set(CapField::bmTriggerModeExternal, 0);
  zvc::DevicePeer::Cap(*d).Set(CapField::bmTriggerModeHighLowFixFramerate, 0);
  EXPECT_EQ(d->GetParamRange(ZVC_TRIGGER_METHOD, &min, &max), -3);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 0);

  zvc::DevicePeer::Cap(*d).Set(CapField::bmMono, 1);
  EXPECT_EQ(d->GetParamRange(ZVC_SATURATION, &min, &max), -3);
  EXPECT_EQ(max, 0);
}

// A null output is accepted for exposure (answer 1) but refused for the red gain (answer -1).
TEST_F(DeviceParameters, ExposureGetterSkipsANullOutputButOthersRefuseIt) {
  CDevice* d = BuildImx174();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetParam(ZVC_EXPOSURE, nullptr), 1);
  EXPECT_EQ(d->GetParam(ZVC_RED, nullptr), -1);
}

// Uses the working mode's 0x10 bit and both records' byte counts. With P pixels, enabling 16-bit
// makes the record hold 2P bytes and report 16 bits per sample. Disabling restores P bytes and 8
// bits.
TEST_F(DeviceParameters, SixteenBitTransferFollowsTheWorkingModeAndSizes) {
  CDevice* d = BuildImx174();
  ASSERT_NE(d, nullptr);
  const uint32_t pixels = d->FieldsOfView()[zvc::kCaptureFov].ulTotalPixels;
  bool enabled = true;

  // Without the capability nothing is sent and the getter answers false.
  zvc::DevicePeer::Cap(*d).Set(CapField::bm16BitsTransfer, 0);
  EXPECT_EQ(d->SetData16Bits(true), -3);
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(m_manager->MGetData16Bits(0, &enabled), -3);
  EXPECT_FALSE(enabled);

  zvc::DevicePeer::Cap(*d).Set(CapField::bm16BitsTransfer, 1);
  ASSERT_EQ(d->SetData16Bits(true), 1);
  EXPECT_EQ(CameraWorkingMode() & 0x10, 0x10);
  EXPECT_EQ(m_manager->MGetData16Bits(0, &enabled), 1);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(Bytes(d, zvc::kCaptureFov), 2 * pixels);
  EXPECT_EQ(Bytes(d, zvc::kPreviewFov), 2 * uint32_t{d->FieldsOfView()[zvc::kPreviewFov].ulTotalPixels});
  int width = 0, height = 0, bits = 0, perSample = 0;
  EXPECT_EQ(d->Capture().CaptureGetSizeExEx(&width, &height, &bits, &perSample), 1);
  EXPECT_EQ(perSample, 16);
  // Every output of CaptureGetSizeExEx may be null.
  EXPECT_EQ(d->Capture().CaptureGetSizeExEx(nullptr, nullptr, nullptr, nullptr), 1);

  // Asking for the state it has sends nothing.
  ZVCSim_JournalClear();
  EXPECT_EQ(d->SetData16Bits(true), 1);
  EXPECT_TRUE(Requests().empty());

  ASSERT_EQ(d->SetData16Bits(false), 1);
  EXPECT_EQ(CameraWorkingMode() & 0x10, 0);
  EXPECT_EQ(Bytes(d, zvc::kCaptureFov), pixels);
  EXPECT_EQ(d->Capture().CaptureGetSizeExEx(nullptr, nullptr, nullptr, &perSample), 1);
  EXPECT_EQ(perSample, 8);
}

// Once the 3D flag is set, both setters and the check answer -23 through the manager. No request
// is sent and neither record's column size changes.
TEST_F(DeviceParameters, WindowSettersAndCheckRefuseA3DCameraAndKeepItsRecords) {
  CDevice* d = BuildImx174();
  ASSERT_NE(d, nullptr);
  zvc::DevicePeer::SetUp3D(d->Acq3D()) = true;
  // Copied by value, because the packed record's members cannot bind to references.
  const zvc::FieldOfView capture = d->FieldsOfView()[zvc::kCaptureFov], preview = d->FieldsOfView()[zvc::kPreviewFov];
  EXPECT_EQ(m_manager->MCaptureSetFieldOfView(0, 0, 0, 640, 480, 0, 0), -23);
  EXPECT_EQ(m_manager->MPreviewSetFieldOfView(0, 0, 0, 640, 480, 0, 0), -23);
  EXPECT_EQ(m_manager->MCheckFieldOfView(0, 0, 0, 640, 480, 0, 0), -23);
  EXPECT_EQ(int32_t{d->FieldsOfView()[zvc::kCaptureFov].nColSize}, int32_t{capture.nColSize});
  EXPECT_EQ(int32_t{d->FieldsOfView()[zvc::kPreviewFov].nColSize}, int32_t{preview.nColSize});
  EXPECT_TRUE(Requests().empty());
  // Reading stays possible.
  int width = 0;
  // Getters stay open on a 3D camera; null outputs are skipped and only the width is filled.
  EXPECT_EQ(m_manager->MCaptureGetFieldOfView(0, nullptr, nullptr, &width, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(width, int32_t{capture.nColSize});
}

}  // namespace
