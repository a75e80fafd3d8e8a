// Trigger, capture-control, GPIO and strobe exports end to end on an IMX174
// camera: the frame's -5 answers, one main path per export, the values the
// device refuses, and a capture in software-trigger mode.
#include <functional>
#include <vector>

#include "api/library_fixture.h"

namespace {

constexpr int kImx174Colour = 86;

// Reads one FPGA register of simulated camera 0 and records a test failure when the simulator does
// not answer 1; the value is preset to 0xDEAD so that a read which never writes it cannot pass for
// a zero register.
uint16_t FpgaRegister(int reg) {
  uint16_t value = 0xDEAD;
  EXPECT_EQ(ZVCSim_GetFpgaRegister(0, reg, &value), 1);
  return value;
}

// Each test calls PlugCamera before ZVC_Init, so the library finds an IMX174 colour camera at
// index 0 when it initialises.
class TriggerGpio : public LibraryTest {
 protected:
  void PlugCamera() {
    // The camera goes into simulator slot 0 only, which leaves index 1 empty for the
    // missing-camera checks.
    ASSERT_EQ(ZVCSim_PlugCamera(0, kImx174Colour, 17, 0x1418, 0x1803), 1);
    ASSERT_EQ(ZVCSim_SetEepromType(0, 1), 1);
  }
};

// Every export, called for a camera index with harmless arguments.
std::vector<std::function<int(int)>> EveryExport() {
  // The lambdas below capture nothing, so every out-parameter they pass is a static shared by all
  // of them; the values written there are never inspected.
  static uint8_t byte;
  static uint16_t word, word2;
  static int value;
  static float real, real2;
  static bool flag, flag2;
  static uint32_t timeOut;
  static enum ZVC_TRIGGER_MODE mode;
  static enum ZVC_TRIGGER_METHOD method;
  // Only sixteen bytes, which is enough because EveryExport is used only where each call must
  // return -5.
  static uint8_t frame[16];
  return {
      [](int i) { return ZVC_TriggerModeSet(i, ZVC_TRIGGER_INTERNAL); },
      [](int i) { return ZVC_TriggerModeGet(i, &mode); },
      [](int i) { return ZVC_TriggerMethodSet(i, ZVC_TRIGGER_RISINGEDGE); },
      [](int i) { return ZVC_TriggerMethodGet(i, &method); },
      [](int i) { return ZVC_TriggerStatusGet(i, &value); },
      [](int i) { return ZVC_TriggerDelayGetRange(i, &word, &word2); },
      [](int i) { return ZVC_TriggerDelaySet(i, 1); },
      [](int i) { return ZVC_TriggerDelayGet(i, &word); },
      [](int i) { return ZVC_TriggerSignalPeriodGetRange(i, &real, &real2); },
      [](int i) { return ZVC_TriggerSignalPeriodSet(i, 1.0f); },
      [](int i) { return ZVC_TriggerSignalPeriodGet(i, &real); },
      [](int i) { return ZVC_GetFixedFrameRateRang(i, &real, &real2); },
      [](int i) { return ZVC_SetFixedFrameRateEx(i, 10.0f); },
      [](int i) { return ZVC_GetFixedFrameRateEx(i, &real); },
      [](int i) { return ZVC_EmptyFrameBuffer(i); },
      [](int i) { return ZVC_CaptureRawDataAfterEmptyFrameBuffer(i, frame); },
      [](int i) { return ZVC_CaptureRgbDataAfterEmptyFrameBuffer(i, frame); },
      [](int i) { return ZVC_CaptureRgbDataExAfterEmptyFrameBuffer(i, frame, &value, &value, &value); },
      [](int i) { return ZVC_CaptureSetRecover(i, true); },
      [](int i) { return ZVC_CaptureGetRecover(i, &flag); },
      [](int i) { return ZVC_CaptureSetTimeOutEx(i, 100, true); },
      [](int i) { return ZVC_CaptureGetTimeOutEx(i, &timeOut, &flag); },
      [](int i) { return ZVC_StartEndModeSet(i, 1); },
      [](int i) { return ZVC_StartEndModeGet(i, &value); },
      [](int i) { return ZVC_CaptureStartDelayGetRange(i, &word, &word2); },
      [](int i) { return ZVC_CaptureStartDelaySet(i, 1); },
      [](int i) { return ZVC_CaptureStartDelayGet(i, &word); },
      [](int i) { return ZVC_CaptureStartFilterRange(i, &word, &word2); },
      [](int i) { return ZVC_CaptureStartFilterSet(i, 1); },
      [](int i) { return ZVC_CaptureStartFilterGet(i, &word); },
      [](int i) { return ZVC_CaptureMultiLineRange(i, &word, &word2); },
      [](int i) { return ZVC_CaptureMultiLineSet(i, 1); },
      [](int i) { return ZVC_CaptureMultiLineGet(i, &word); },
      [](int i) { return ZVC_CaptureSoftwareStart(i); },
      [](int i) { return ZVC_SnapButtonStatus(i, &value); },
      [](int i) { return ZVC_GpioSetDirection(i, 2); },
      [](int i) { return ZVC_GpioGetDirection(i, &byte); },
      [](int i) { return ZVC_GpioSetStatus(i, 2); },
      [](int i) { return ZVC_GpioGetStatus(i, &byte); },
      [](int i) { return ZVC_GpioInStatusGet(i, &byte); },
      [](int i) { return ZVC_GpioInModeSet(i, 1); },
      [](int i) { return ZVC_GpioInModeGet(i, &value); },
      [](int i) { return ZVC_GpioOutModeSet(i, 1); },
      [](int i) { return ZVC_GpioOutModeGet(i, &value); },
      [](int i) { return ZVC_GpioOutStatusSet(i, 1); },
      [](int i) { return ZVC_GpioFilterSet(i, 1); },
      [](int i) { return ZVC_GpioFilterGet(i, &word); },
      [](int i) { return ZVC_FlashControlSet(i, true, false, 0); },
      [](int i) { return ZVC_FlashControlGet(i, &flag, &flag2, &value); },
      [](int i) { return ZVC_FlashEnableSet(i, true); },
      [](int i) { return ZVC_FlashEnableGet(i, &flag); },
      [](int i) { return ZVC_FlashInvertSet(i, true); },
      [](int i) { return ZVC_FlashInvertGet(i, &flag); },
      [](int i) { return ZVC_FlashSetMode(i, 0); },
      [](int i) { return ZVC_FlashGetMode(i, &value); },
  };
}

TEST_F(TriggerGpio, EveryExportAnswersMinus5BeforeInitAndForAMissingCamera) {
  // The camera is already plugged, so the -5 answers before ZVC_Init come from the missing
  // initialisation and not from a missing device.
  PlugCamera();
  const auto exports = EveryExport();
  // Before initialisation even the plugged index 0 must answer -5.
  for (size_t n = 0; n < exports.size(); ++n) EXPECT_EQ(exports[n](0), -5) << "export #" << n;
  ASSERT_EQ(ZVC_Init(), 1);
  for (size_t n = 0; n < exports.size(); ++n) {
    // After initialisation, index 1 has no camera and -1 is out of range, and both must still
    // answer -5 for every export.
    EXPECT_EQ(exports[n](1), -5) << "export #" << n;
    EXPECT_EQ(exports[n](-1), -5) << "export #" << n;
  }
}

TEST_F(TriggerGpio, SettersReachTheirGettersAndRegisters) {
  PlugCamera();
  ASSERT_EQ(ZVC_Init(), 1);
  // One row of the table: set must return setRet, then read must return expected; read may add its
  // own EXPECTs for the getter's return code.
  struct Case {
    const char* name;
    std::function<int()> set;
    int setRet;
    std::function<int()> read;  // the value read back (getter or register)
    int expected;
  };
  // The cases run in order on the same camera, so each one starts from the state the previous one
  // left. For example, the 8.8 case expects 2.5 × 256 = 640 = 0x0280 in register 53.
  const Case cases[] = {
      {"trigger mode", [] { return ZVC_TriggerModeSet(0, ZVC_TRIGGER_SOFTWARE); }, 1,
       [] {
         // The variable starts at a different value than the one set, so a getter that succeeds
         // without writing would fail the comparison.
         enum ZVC_TRIGGER_MODE m = ZVC_TRIGGER_INTERNAL;
         EXPECT_EQ(ZVC_TriggerModeGet(0, &m), 1);
         return int(m);
       },
       2},
      {"trigger mode register", [] { return ZVC_TriggerModeSet(0, ZVC_TRIGGER_EXTERNAL); }, 1,
       [] { return FpgaRegister(0) & 0x1001; }, 0x0001},
      {"trigger method", [] { return ZVC_TriggerMethodSet(0, ZVC_TRIGGER_HIGHLEVEL); }, 1,
       [] {
         enum ZVC_TRIGGER_METHOD m = ZVC_TRIGGER_FALLINGEDGE;
         EXPECT_EQ(ZVC_TriggerMethodGet(0, &m), 1);
         return int(m);
       },
       2},
      {"trigger delay", [] { return ZVC_TriggerDelaySet(0, 1234); }, 1,
       [] {
         uint16_t w = 0;
         EXPECT_EQ(ZVC_TriggerDelayGet(0, &w), 1);
         // Answers -1 unless the getter and FPGA register 3 agree, so the single expected value
         // checks both the cached setting and the hardware.
         return w == FpgaRegister(3) ? int(w) : -1;
       },
       1234},
      {"signal period 8.8", [] { return ZVC_TriggerSignalPeriodSet(0, 2.5f); }, 1, [] { return int(FpgaRegister(53)); },
       0x0280},
      {"signal period", [] { return ZVC_TriggerSignalPeriodSet(0, 3.25f); }, 1,
       [] {
         float f = 0;
         EXPECT_EQ(ZVC_TriggerSignalPeriodGet(0, &f), 1);
         // 3.25 is exact in binary, so 3.25 × 100 truncates to exactly 325.
         return int(f * 100);
       },
       325},
      {"fixed frame rate", [] { return ZVC_SetFixedFrameRateEx(0, 10.0f); }, 1,
       [] {
         float f = 0;
         EXPECT_EQ(ZVC_GetFixedFrameRateEx(0, &f), 1);
         // Adding 0.5 rounds instead of truncating: a read-back of 9.98 gives 10 where plain
         // truncation would give 9.
         return int(f + 0.5f);
       },
       10},
      {"recover", [] { return ZVC_CaptureSetRecover(0, false); }, 1,
       [] {
         bool b = true;
         EXPECT_EQ(ZVC_CaptureGetRecover(0, &b), 1);
         return int(b);
       },
       0},
      {"time-out ex", [] { return ZVC_CaptureSetTimeOutEx(0, 1500, true); }, 1,
       [] {
         uint32_t t = 0;
         bool b = false;
         EXPECT_EQ(ZVC_CaptureGetTimeOutEx(0, &t, &b), 1);
         // Packs both outputs into one number: 1500 plus 1 for the true flag gives 1501, so a lost
         // flag shows as 1500.
         return int(t) + (b ? 1 : 0);
       },
       1501},
      {"gpio in mode", [] { return ZVC_GpioInModeSet(0, 2); }, 1,
       [] {
         int m = -1;
         EXPECT_EQ(ZVC_GpioInModeGet(0, &m), 1);
         // The mode must equal the low two bits of register 29, otherwise the case gives -1.
         return m == (FpgaRegister(29) & 3) ? m : -1;
       },
       2},
      {"gpio out mode", [] { return ZVC_GpioOutModeSet(0, 1); }, 1,
       [] {
         int m = -1;
         EXPECT_EQ(ZVC_GpioOutModeGet(0, &m), 1);
         return m;
       },
       1},
      {"gpio out level",
       [] {
         // The output level is accepted only in output mode 1 (in mode 0 it answers -6, as the
         // refused-values test shows), so the mode is set again here instead of relying on the
         // previous case.
         EXPECT_EQ(ZVC_GpioOutModeSet(0, 1), 1);
         return ZVC_GpioOutStatusSet(0, 1);
       },
       1, [] { return (FpgaRegister(30) >> 8) & 1; }, 1},
      {"gpio filter", [] { return ZVC_GpioFilterSet(0, 77); }, 1,
       [] {
         uint16_t w = 0;
         EXPECT_EQ(ZVC_GpioFilterGet(0, &w), 1);
         // The same getter-against-register check as for the trigger delay, this time on register
         // 31.
         return w == FpgaRegister(31) ? int(w) : -1;
       },
       77},
      {"flash enable", [] { return ZVC_FlashEnableSet(0, true); }, 1,
       [] {
         bool b = false;
         EXPECT_EQ(ZVC_FlashEnableGet(0, &b), 1);
         return int(b);
       },
       1},
      {"flash invert", [] { return ZVC_FlashInvertSet(0, true); }, 1,
       [] {
         bool b = false;
         EXPECT_EQ(ZVC_FlashInvertGet(0, &b), 1);
         return int(b);
       },
       1},
      {"flash control", [] { return ZVC_FlashControlSet(0, true, false, 0); }, 1,
       [] {
         bool e = false, v = true;
         int m = -1;
         // The return code is not checked. If the getter writes nothing, e stays false and v stays
         // true, giving 1 instead of 10.
         ZVC_FlashControlGet(0, &e, &v, &m);
         // Enabled is true and the second flag false, so 1 × 10 + 0 = 10; each flag keeps its own
         // decimal digit.
         return int(e) * 10 + int(v);
       },
       10},
  };
  // The set must run before its read, and each row depends on the rows above it.
  for (const Case& c : cases) {
    EXPECT_EQ(c.set(), c.setRet) << c.name;
    EXPECT_EQ(c.read(), c.expected) << c.name;
  }
}

TEST_F(TriggerGpio, RefusedValuesAnswerTheDeviceCode) {
  PlugCamera();
  ASSERT_EQ(ZVC_Init(), 1);
  // These locals outlive the table and are captured by reference by the range cases; their values
  // are not used afterwards.
  uint16_t w = 0, w2 = 0;
  float f = 0, f2 = 0;
  struct Case {
    const char* name;
    std::function<int()> call;
    int expected;
  };
  // Expected codes: -3 for values or features the device refuses, -1 for null pointers and
  // out-of-range values, -6 for an action the current mode does not allow.
  const Case cases[] = {
      {"trigger mode 5", [] { return ZVC_TriggerModeSet(0, static_cast<enum ZVC_TRIGGER_MODE>(5)); }, -3},
      {"trigger mode -1", [] { return ZVC_TriggerModeSet(0, static_cast<enum ZVC_TRIGGER_MODE>(-1)); }, -3},
      {"trigger mode null", [] { return ZVC_TriggerModeGet(0, nullptr); }, -1},
      {"trigger method 4", [] { return ZVC_TriggerMethodSet(0, static_cast<enum ZVC_TRIGGER_METHOD>(4)); }, -3},
      {"signal period minimum", [] { return ZVC_TriggerSignalPeriodSet(0, 0.003968254f); }, -1},
      {"signal period 256", [] { return ZVC_TriggerSignalPeriodSet(0, 256.0f); }, -1},
      {"signal period range", [&] { return ZVC_TriggerSignalPeriodGetRange(0, &f, &f2) == 1 && f2 == 255.0f ? 1 : 0; },
       1},
      {"frame rate 0", [] { return ZVC_SetFixedFrameRateEx(0, 0.0f); }, -1},
      {"capture-ex null data",
       [] {
         // One int receives all three size outputs; only the null data pointer is expected to
         // cause the -1.
         int v = 0;
         return ZVC_CaptureRgbDataExAfterEmptyFrameBuffer(0, nullptr, &v, &v, &v);
       },
       -1},
      {"start/end mode", [] { return ZVC_StartEndModeSet(0, 1); }, -3},
      {"start delay range", [&] { return ZVC_CaptureStartDelayGetRange(0, &w, &w2); }, -3},
      {"multi line", [] { return ZVC_CaptureMultiLineSet(0, 2); }, -3},
      {"software start", [] { return ZVC_CaptureSoftwareStart(0); }, -3},
      {"gpio in mode 4 is mode 0", [] { return ZVC_GpioInModeSet(0, 4); }, 1},
      {"gpio out mode 4 is mode 0", [] { return ZVC_GpioOutModeSet(0, 4); }, 1},
      {"gpio in mode -1 is mode 3",
       [] {
         int m = 0;
         // The in-mode results agree with keeping the low two bits: -1 & 3 = 3 and, for the case
         // above, 4 & 3 = 0.
         return ZVC_GpioInModeSet(0, -1) == 1 && ZVC_GpioInModeGet(0, &m) == 1 ? m : 0;
       },
       3},
      {"gpio out level in mode 0",
       [] {
         // Output mode 0 is set first, so the level write that follows is the call expected to
         // answer -6.
         EXPECT_EQ(ZVC_GpioOutModeSet(0, 0), 1);
         return ZVC_GpioOutStatusSet(0, 1);
       },
       -6},
      {"gpio direction null", [] { return ZVC_GpioGetDirection(0, nullptr); }, -1},
      {"snap button null", [] { return ZVC_SnapButtonStatus(0, nullptr); }, -1},
  };
  // Each case carries its name into the failure message, since the table is checked in a single
  // loop.
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.name;
}

TEST_F(TriggerGpio, SoftwareTriggerModeCapturesOnlyATriggeredFrame) {
  PlugCamera();
  ASSERT_EQ(ZVC_Init(), 1);
  // A short time-out makes the untriggered read below fail quickly with -16 instead of waiting for
  // a frame.
  ASSERT_EQ(ZVC_CaptureSetTimeOut(0, 200), 1);
  ASSERT_EQ(ZVC_TriggerModeSet(0, ZVC_TRIGGER_SOFTWARE), 1);
  int width = 0, height = 0, bits = 0;
  // The capture size is read after the trigger mode is set, so the buffer matches the size in
  // effect for the reads.
  ASSERT_EQ(ZVC_CaptureGetSizeEx(0, &width, &height, &bits), 1);
  // Four bytes a pixel covers every bit depth the call can report; the cast to size_t keeps width
  // × height × 4 from overflowing int.
  std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 4);
  // No trigger: the read times out.
  EXPECT_EQ(ZVC_CaptureRawData(0, frame.data()), -16);
  // One software trigger (the camera's one-frame request) gives one frame.
  const ZVC_SETUP_PACKET trigger = {0xC0, 0xC8, 0, 0, 1};
  // The acknowledgement byte is preset to 0xFF; its value is not checked afterwards.
  uint8_t ack = 0xFF;
  ASSERT_EQ(ZVC_VendorCmd(0, &trigger, &ack), 1);
  // The count is taken after the trigger and before the read, so the check that follows sees
  // exactly the frame that read consumed.
  const int before = ZVCSim_FramesDelivered(0);
  EXPECT_EQ(ZVC_CaptureRawData(0, frame.data()), 1);
  EXPECT_EQ(ZVCSim_FramesDelivered(0), before + 1);
  // The frame-buffer empty is refused in software-trigger mode.
  EXPECT_EQ(ZVC_EmptyFrameBuffer(0), -3);
}

}  // namespace
