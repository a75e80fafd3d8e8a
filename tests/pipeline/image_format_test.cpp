// The image-format setter against the camera's owner: what the change
// scope answers holds, also when a run starts between the setter's first
// look and its scope.
#include <gtest/gtest.h>

#include <cstdlib>

#include "pipeline/capture/capture_road.h"

namespace {

using zvc::CameraCall;
using zvc::PreviewCaptureTicket;
using zvc::PreviewChangeTicket;

// An owner that lets the setter's first look pass and then, as a 3D start
// landing in between would, refuses the change.
class StartBetweenLookAndScope final : public zvc::RunControl {
 public:
  int Beside(CameraCall) override { return 1; }
  PreviewChangeTicket BeginChange() override {
    PreviewChangeTicket ticket;
    ticket.code = -6;
    return ticket;
  }
  void EndChange(const PreviewChangeTicket&) override {}
  zvc::SettingHoldTicket BeginSettingHold() override { return {}; }
  void EndSettingHold(const zvc::SettingHoldTicket&) override {}
  PreviewCaptureTicket HoldForCapture() override { return {}; }
  void ReleaseAfterCapture(const PreviewCaptureTicket&) override {}
  void RepairAfterCapture() override {}
};

// A camera that only answers what the setter asks of it.
class FormatHost final : public zvc::CaptureHost {
 public:
  int CatchOneFrame(uint8_t*, uint32_t) override { return -8; }
  zvc::FieldOfView FieldOfViewRecord(int) const override { return {}; }
  int CurrentFieldOfViewIndex() const override { return 0; }
  int SwitchFieldOfView(int) override { return 1; }
  int Device_EmptyFrameBuffer() override { return 1; }
  zvc::SensorOrientation Orientation() const override { return {}; }
  int HandOrientationToHost() override { return 1; }
  const uint8_t* TwelveToEightTable() const override { return nullptr; }
  zvc::RunControl& Runs() override { return owner; }
  int SetData16Bits(bool) override {
    ++transferSwitches;
    return 1;
  }
  zvc::ImageCorrections& Corrections() override { std::abort(); }
  zvc::AutoControls& Auto() override { std::abort(); }

  StartBetweenLookAndScope owner;
  int transferSwitches = 0;
};

TEST(ImageFormat, ARefusedChangeScopeLeavesTheFormat) {
  FormatHost host;
  zvc::DeviceCapability cap;
  zvc::FpgaRelateReg shadow{};
  zvc::CameraLog log;
  zvc::CaptureRoad road(host, cap, shadow, log);
  EXPECT_EQ(road.SetImageFormat(3), -6);
  EXPECT_EQ(road.ImageFormat(), 0);
  EXPECT_EQ(host.transferSwitches, 0);
}

}  // namespace
