// GPIO on the FPGA's two pins: directions and modes in register 29, levels
// in register 30, and the snap button on the input pin.
#include <functional>

#include "ZVCApi.h"
#include "common/device_peer.h"
#include "device/device_fixture.h"

namespace {

using zvc::CapField;
using zvc::CDevice;

// Reads a simulated FPGA register and flags a failed read through the expectation.
uint16_t CameraRegister(int reg) {
  uint16_t value = 0xDEAD;
  EXPECT_EQ(ZVCSim_GetFpgaRegister(0, reg, &value), 1);
  return value;
}

class GpioFpga : public DeviceTest {
 protected:
  // General GPIO and the IO filter are turned on, and the FPGA is marked readable, so input levels
  // can be read.
  CDevice* BuildWithPins() {
    CDevice* d = Build();
    zvc::DevicePeer::Cap(*d).Set(CapField::bmGpioNormal, 1);
    zvc::DevicePeer::Cap(*d).Set(CapField::bmIoFilter, 1);
    zvc::DevicePeer::Cap(*d).Set(CapField::bmReadFpgaDead, 0);
    return d;
  }
};

TEST_F(GpioFpga, DirectionByteMapsToThePinModes) {
  CDevice* d = BuildWithPins();
  ASSERT_EQ(d->Fpga_WriteRelateRegValue(29, 0x4000, nullptr), 1);  // strobe polarity stays
  struct Case {
    uint8_t direction;
    uint16_t ioMode;
  };
  // Worked example: direction bit 0 clears register bit 0x0001, and direction bit 1 sets bit
  // 0x0100. The 0x4000 written above survives every case. The final case repeats 0 to show both
  // bits going back.
  for (const Case& c : {Case{0, 0x4001}, Case{1, 0x4000}, Case{2, 0x4101}, Case{3, 0x4100}, Case{0, 0x4001}}) {
    EXPECT_EQ(d->Trigger().GpioSetDirection(c.direction), 1);
    EXPECT_EQ(CameraRegister(29), c.ioMode) << int{c.direction};
    uint8_t back = 0xFF;
    EXPECT_EQ(d->Trigger().GpioGetDirection(&back), 1);
    EXPECT_EQ(back, c.direction);
  }
  EXPECT_EQ(d->Trigger().GpioGetDirection(nullptr), -1);
}

TEST_F(GpioFpga, OutputLevelNeedsAGeneralOutputPin) {
  CDevice* d = BuildWithPins();
  ASSERT_EQ(d->Trigger().GpioOutModeSet(3), 1);  // strobe off: not a general output
  ZVCSim_JournalClear();
  // Both level setters are refused before anything is sent while the output pin is not a general
  // output.
  EXPECT_EQ(d->Trigger().GpioSetStatus(0x02), -6);
  EXPECT_EQ(d->Trigger().GpioOutStatusSet(1), -6);
  EXPECT_TRUE(Requests().empty());
  int mode = -1;
  EXPECT_EQ(d->Trigger().GpioOutModeGet(&mode), 1);
  EXPECT_EQ(mode, 0);

  ASSERT_EQ(d->Trigger().GpioOutModeSet(1), 1);
  EXPECT_EQ(d->Trigger().GpioSetStatus(0x02), 1);
  // Level 0x02 is the output pin's bit, which sets bit 0x0100 of register 30.
  EXPECT_EQ(CameraRegister(30) & 0x0100, 0x0100);
  EXPECT_EQ(d->Trigger().GpioOutStatusSet(0), 1);
  EXPECT_EQ(CameraRegister(30) & 0x0100, 0);
  // Levels and modes are bit fields: only their low bits are written.
  struct MaskCase {
    const char* name;
    std::function<int()> set;
    int reg;
    uint16_t bits;
    uint16_t expected;
  };
  // Worked example: the level keeps bit 0, so 2 becomes 0 and 3 becomes 1. The input mode keeps
  // bits 0-1, so 6 becomes 2. The output mode keeps two bits and shifts them to 8-9, so 5 becomes
  // 0x0100 and -1 becomes 0x0300.
  const MaskCase masks[] = {
      {"level 2 is level 0", [&] { return d->Trigger().GpioOutStatusSet(2); }, 30, 0x0100, 0},
      {"level 3 is level 1", [&] { return d->Trigger().GpioOutStatusSet(3); }, 30, 0x0100, 0x0100},
      {"input mode 6 is mode 2", [&] { return d->Trigger().GpioInModeSet(6); }, 29, 0x0003, 2},
      {"output mode 5 is mode 1", [&] { return d->Trigger().GpioOutModeSet(5); }, 29, 0x0300, 0x0100},
      {"output mode -1 is mode 3", [&] { return d->Trigger().GpioOutModeSet(-1); }, 29, 0x0300, 0x0300},
  };
  for (const MaskCase& c : masks) {
    EXPECT_EQ(c.set(), 1) << c.name;
    EXPECT_EQ(CameraRegister(c.reg) & c.bits, c.expected) << c.name;
  }
}

TEST_F(GpioFpga, StatusJoinsTheCameraInputWithTheOutputSetHere) {
  CDevice* d = BuildWithPins();
  ASSERT_EQ(d->Trigger().GpioSetDirection(0x02), 1);  // pin 0 input, pin 1 output
  ASSERT_EQ(d->Trigger().GpioSetStatus(0x02), 1);
  struct Case {
    uint16_t line;
    uint8_t status;
  };
  for (const Case& c : {Case{1, 0x03}, Case{0, 0x02}}) {
    // Bit 0x0100 holds the output level set above, and bit 0 is the input pin's line.
    ASSERT_EQ(ZVCSim_SetFpgaRegister(0, 30, static_cast<uint16_t>(0x0100 | c.line)), 1);
    uint8_t status = 0xFF;
    EXPECT_EQ(d->Trigger().GpioGetStatus(&status), 1);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(d->Trigger().GpioInStatusGet(&status), 1);
    EXPECT_EQ(status, c.status);
    int pressed = -1;
    EXPECT_EQ(d->Trigger().SnapButtonStatus(&pressed), 1);
    EXPECT_EQ(pressed, c.line);
  }
  // The snap input must be an input.
  ASSERT_EQ(d->Trigger().GpioInModeSet(2), 1);
  int pressed = -1;
  // With input mode 2 the snap button is refused with -6.
  EXPECT_EQ(d->Trigger().SnapButtonStatus(&pressed), -6);
  int mode = -1;
  EXPECT_EQ(d->Trigger().GpioInModeGet(&mode), 1);
  EXPECT_EQ(mode, 2);
  // A camera whose FPGA cannot be read has no input level.
  zvc::DevicePeer::Cap(*d).Set(CapField::bmReadFpgaDead, 1);
  ZVCSim_JournalClear();
  uint8_t status = 0;
  // With the FPGA marked unreadable, the input read returns -3 before any request is sent.
  EXPECT_EQ(d->Trigger().GpioInStatusGet(&status), -3);
  EXPECT_TRUE(Requests().empty());
}

TEST_F(GpioFpga, FilterAndTheCapabilityGates) {
  CDevice* d = BuildWithPins();
  EXPECT_EQ(d->Trigger().GpioFilterSet(250), 1);
  // The filter value goes straight into register 31.
  EXPECT_EQ(CameraRegister(31), 250);
  uint16_t filter = 0;
  EXPECT_EQ(d->Trigger().GpioFilterGet(&filter), 1);
  EXPECT_EQ(filter, 250);

  zvc::DevicePeer::Cap(*d).Set(CapField::bmGpioNormal, 0);
  zvc::DevicePeer::Cap(*d).Set(CapField::bmIo, 0);
  zvc::DevicePeer::Cap(*d).Set(CapField::bmIoFilter, 0);
  ZVCSim_JournalClear();
  uint8_t byte = 0;
  int pressed = 0;
  // All nine calls are made while the list is built, before the loop checks any result.
  for (int ret :
       {d->Trigger().GpioSetDirection(1), d->Trigger().GpioGetDirection(&byte), d->Trigger().GpioSetStatus(2),
        d->Trigger().GpioGetStatus(&byte), d->Trigger().GpioInStatusGet(&byte), d->Trigger().GpioInModeSet(0),
        d->Trigger().GpioOutModeSet(0), d->Trigger().GpioFilterSet(250), d->Trigger().SnapButtonStatus(&pressed)}) {
    EXPECT_EQ(ret, -3);
  }
  EXPECT_TRUE(Requests().empty());
}

// The output level tests the pin first (-6 unless it is a general output);
// only then does the register write test the capability (-3).
TEST_F(GpioFpga, OutputLevelTestsThePinBeforeTheCapability) {
  CDevice* d = Build();
  zvc::DevicePeer::Cap(*d).Set(CapField::bmGpioNormal, 0);
  zvc::DevicePeer::FpgaShadow(*d).IoMode = 0;
  ZVCSim_JournalClear();
  EXPECT_EQ(d->Trigger().GpioOutStatusSet(1), -6);
  zvc::DevicePeer::FpgaShadow(*d).IoMode = 0x0100;  // output pin in general-output mode
  // The refusal comes from the pin shadow alone: 0 gives -6, and 0x0100 passes on to the
  // capability check, which gives -3. Neither case sends a request.
  EXPECT_EQ(d->Trigger().GpioOutStatusSet(1), -3);
  EXPECT_TRUE(Requests().empty());
}

}  // namespace
