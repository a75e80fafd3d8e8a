// GPIO and the snap button on the USB controller's ports, for cameras
// without FPGA pins: which register each layout uses and how far its pins
// are shifted.
#include "ZVCApi.h"
#include "common/device_peer.h"
#include "device/device_fixture.h"

namespace {

using zvc::CapField;
using zvc::CDevice;

class GpioPorts : public DeviceTest {
 protected:
  // A camera with controller GPIO in the given layouts and nothing else.
  CDevice* BuildWithLayouts(std::initializer_list<CapField> layouts, bool snapOnLowestPin = false) {
    // All hardware capability bits are cleared, and then only bmIo, the given layouts and the snap
    // flag are set. The snap flag is false unless asked for.
    CDevice* d = Build();
    zvc::DevicePeer::Cap(*d).Set(CapField::bmGpioNormal, 0);
    zvc::DevicePeer::Cap(*d).m_HardwareCap = 0;
    zvc::DevicePeer::Cap(*d).Set(CapField::bmIo, 1);
    for (CapField layout : layouts) zvc::DevicePeer::Cap(*d).Set(layout, 1);
    zvc::DevicePeer::Cap(*d).Set(CapField::bmSnapIo0, snapOnLowestPin);
    return d;
  }
  // Reads a simulated USB-controller special function register.
  static uint8_t Sfr(int sfr) {
    uint8_t value = 0;
    EXPECT_EQ(ZVCSim_GetControllerSfr(0, sfr, &value), 1);
    return value;
  }
};

TEST_F(GpioPorts, EachLayoutUsesItsPortAndShift) {
  struct Case {
    CapField layout;
    bool snap;
    int directionSfr, levelSfr, shift;
  };
  // Worked example: bmPD2_3 with snap shifts by 3, so direction 0x03 becomes 0x18 at 0xB5 and
  // level 0x01 becomes 0x08 at 0xB0. Snap adds one to the shift of every layout here except bmPD6,
  // which stays at 6.
  const Case cases[] = {
      {CapField::bmPD0_7, false, 0xB5, 0xB0, 0}, {CapField::bmPD0_7, true, 0xB5, 0xB0, 1},
      {CapField::bmPD2_3, false, 0xB5, 0xB0, 2}, {CapField::bmPD2_3, true, 0xB5, 0xB0, 3},
      {CapField::bmPD0_3, true, 0xB5, 0xB0, 1},  {CapField::bmPE0_3, false, 0xB6, 0xB1, 0},
      {CapField::bmPE0_3, true, 0xB6, 0xB1, 1},  {CapField::bmPD2_5, false, 0xB5, 0xB0, 2},
      {CapField::bmPD2_7, true, 0xB5, 0xB0, 3},  {CapField::bmPD6, false, 0xB5, 0xB0, 6},
      {CapField::bmPD6, true, 0xB5, 0xB0, 6},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(zvc::FieldOf(c.layout).key) + (c.snap ? " with snap" : "");
    // The manager is dropped before the simulator resets, so each case starts with a fresh device
    // and camera.
    m_manager.reset();
    ZVCSim_Reset();
    CDevice* d = BuildWithLayouts({c.layout}, c.snap);
    EXPECT_EQ(d->Trigger().GpioSetDirection(0x03), 1) << what;
    EXPECT_EQ(d->Trigger().GpioSetStatus(0x01), 1) << what;
    const auto requests = Requests();
    // Exactly two requests go out: the direction write, then the level write.
    ASSERT_EQ(requests.size(), 2u) << what;
    EXPECT_EQ(requests[0].request, 0xCB);
    EXPECT_EQ(requests[0].value, c.directionSfr) << what;
    EXPECT_EQ(requests[0].index, (0x03 << c.shift) & 0xFF) << what;
    EXPECT_EQ(requests[1].value, c.levelSfr) << what;
    EXPECT_EQ(requests[1].index, (0x01 << c.shift) & 0xFF) << what;
    EXPECT_EQ(Sfr(c.directionSfr), (0x03 << c.shift) & 0xFF) << what;

    // Read back through the camera: output pins show the latch, the
    // others the line (pulled high).
    uint8_t direction = 0, status = 0;
    EXPECT_EQ(d->Trigger().GpioGetDirection(&direction), 1);
    EXPECT_EQ(direction, ((0x03 << c.shift) & 0xFF) >> c.shift) << what;
    EXPECT_EQ(d->Trigger().GpioGetStatus(&status), 1);
    const unsigned outputs = (0x03u << c.shift) & 0xFF;
    // Worked example for shift 2: outputs are 0x0C, so the port is (0x04 & 0x0C) | 0xF3 = 0xF7,
    // and the status read back is 0xF7 >> 2 = 0x3D.
    const unsigned port = ((0x01u << c.shift) & outputs) | (0xFFu & ~outputs);
    EXPECT_EQ(status, (port & 0xFF) >> c.shift) << what;
  }
}

TEST_F(GpioPorts, NoLayoutSendsNothingAndAFailedReadIsReported) {
  CDevice* d = BuildWithLayouts({});
  uint8_t value = 0xAA;
  // With no layout the setters return 1 but send nothing, and the direction reads as 0.
  EXPECT_EQ(d->Trigger().GpioSetDirection(0x03), 1);
  EXPECT_EQ(d->Trigger().GpioSetStatus(0x03), 1);
  EXPECT_EQ(d->Trigger().GpioGetDirection(&value), 1);
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(Requests().empty());

  zvc::DevicePeer::Cap(*d).Set(CapField::bmPD0_7, 1);
  ASSERT_EQ(ZVCSim_SetRequestAck(0, 0xCA, 1, 1), 1);
  // Once a layout exists, a refused controller register read (0xCA) is reported as -8.
  EXPECT_EQ(d->Trigger().GpioGetStatus(&value), -8);
}

TEST_F(GpioPorts, SnapButtonPullsItsLineLow) {
  struct Case {
    CapField input;
    CapField layout;  // for the lowest-pin input
    int portSfr;
    int pin;
  };
  // Each case names the port register and pin the button is wired to. With bmSnapIo0, the pin is
  // the lowest pin of the chosen layout, for example pin 2 of 0xB0 for bmPD2_5.
  const Case cases[] = {
      {CapField::bmSnapPC2, CapField::bmIo, 0xA0, 2},    {CapField::bmSnapPA1, CapField::bmIo, 0x80, 1},
      {CapField::bmSnapIo0, CapField::bmPD0_3, 0xB0, 0}, {CapField::bmSnapIo0, CapField::bmPD2_5, 0xB0, 2},
      {CapField::bmSnapIo0, CapField::bmPE0_3, 0xB1, 0}, {CapField::bmSnapIo0, CapField::bmPD6, 0xB0, 6},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(zvc::FieldOf(c.input).key) + "/" + zvc::FieldOf(c.layout).key;
    m_manager.reset();
    ZVCSim_Reset();
    CDevice* d = BuildWithLayouts({c.layout});
    zvc::DevicePeer::Cap(*d).Set(c.input, 1);
    int pressed = -1;
    EXPECT_EQ(d->Trigger().SnapButtonStatus(&pressed), 1) << what;
    EXPECT_EQ(pressed, 0) << what;
    // Only the button's line is low, so the button is pressed.
    ASSERT_EQ(ZVCSim_SetPortLines(0, c.portSfr, 0xFF & ~(1 << c.pin)), 1);
    EXPECT_EQ(d->Trigger().SnapButtonStatus(&pressed), 1) << what;
    EXPECT_EQ(pressed, 1) << what;
    // Another line of the port going low is not the button.
    ASSERT_EQ(ZVCSim_SetPortLines(0, c.portSfr, 1 << c.pin), 1);
    EXPECT_EQ(d->Trigger().SnapButtonStatus(&pressed), 1) << what;
    EXPECT_EQ(pressed, 0) << what;
  }
  // A lowest-pin input without any layout has no pin: not pressed.
  m_manager.reset();
  ZVCSim_Reset();
  CDevice* d = BuildWithLayouts({});
  zvc::DevicePeer::Cap(*d).Set(CapField::bmSnapIo0, 1);
  int pressed = -1;
  EXPECT_EQ(d->Trigger().SnapButtonStatus(&pressed), 1);
  EXPECT_EQ(pressed, 0);
  // A null output is refused with -1.
  EXPECT_EQ(d->Trigger().SnapButtonStatus(nullptr), -1);
}

}  // namespace
