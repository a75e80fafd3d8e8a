/*
 * Maps FPGA register numbers to their shadow fields and to the rules that gate reading and writing
 * them. Field hands out a pointer into one FpgaRelateReg, or null for a register it does not keep.
 * FpgaRuleOf hands out one of the static rules below, falling back to an unchecked rule that
 * passes both gates. The two maps are independent: registers 1, 2, 43 and 44 are kept yet pass
 * unchecked, while every gated register is also kept. Registers 19 to 27 map in order onto the
 * nine colour-matrix entries in both.
 */
#include "device/fpga/fpga_shadow.h"

namespace zvc {

// Register 23 gives &wCcmGain[4] and register 5 gives null; the version fields sit at 128 and 241,
// their register numbers, not their read addresses.
ShadowWord* FpgaRelateReg::Field(uint8_t reg) {
  switch (reg) {
    case 0: return &WorkingMode;
    case 1: return &usXSize;
    case 2: return &usYSize;
    case 3: return &wTriggerDelay;
    case 4: return &wStrobeDelay;
    case 8: return &wMultiFrameNum;
    case 9: return &ColorMode;
    case 16: return &wAwbR;
    case 17: return &wAwbG;
    case 18: return &wAwbB;
    case 28: return &wFixedFrameRate;
    case 29: return &IoMode;
    case 30: return &IoStatus;
    case 31: return &wIoFilter;
    case 33: return &WorkingModeEx;
    case 34: return &WaterMark;
    case 35: return &ExpLine[0];
    case 36: return &ExpLine[1];
    case 37: return &wReg37;
    case 38: return &wReg38;
    case 43: return &usXStart;
    case 44: return &usYStart;
    case 48: return &wReg48;
    case 50: return &wReg50;
    case 51: return &wReg51;
    case 52: return &wReg52;
    case 53: return &wTrigSignalPeriod;
    case 65: return &wStartEndMode;
    case 66: return &wCapStartFilter;
    case 67: return &wCapStartDelay;
    case 68: return &wMultiLine;
    case 69: return &wFixedFrameRateExt;
    case 128: return &Version;
    case 241: return &VersionEx;
    default:
      // Register 19 is entry 0 and register 27 is entry 8.
      if (reg >= 19 && reg <= 27) return &wCcmGain[reg - 19];
      return nullptr;
  }
}

namespace {
using G = FpgaGate;
using C = CapField;
// clang-format off
constexpr FpgaRegisterRule kUnchecked       {G::kNone, C::bmMono, G::kNone, C::bmMono, nullptr};
// The working mode's read needs bmGetWorkingMode but its write is open; with kNone gates, as in
// kUnchecked, the capability field is never consulted.
constexpr FpgaRegisterRule kWorkingModeRule {G::kCapability, C::bmGetWorkingMode, G::kNone, C::bmMono, "FPGAREG_WORKING_MODE"};
constexpr FpgaRegisterRule kTriggerDelay    {G::kCapability, C::bmGetTriggerDelay, G::kCapability, C::bmSetTriggerDelay, "FPGAREG_TRIGGER_DELAY"};
constexpr FpgaRegisterRule kStrobeDelay     {G::kCapability, C::bmStrobeDelay, G::kCapability, C::bmStrobeDelay, "FPGAREG_STROBE_DELAY"};
constexpr FpgaRegisterRule kMultiFrames     {G::kCapability, C::bmGetMultiFramesNum, G::kCapability, C::bmSetMultiFramesNum, "FPGAREG_MULTIFRAMES_NUM"};
constexpr FpgaRegisterRule kColorMode       {G::kCapability, C::bmGetColorMode, G::kCapability, C::bmSetColorMode, "FPGAREG_COLOR_MODE"};
constexpr FpgaRegisterRule kAwb             {G::kCapability, C::bmGetAwbMatrix, G::kCapability, C::bmSetAwbMatrix, "FPGAREG_AWB"};
constexpr FpgaRegisterRule kCcm             {G::kCapability, C::bmGetCcmMatrix, G::kCapability, C::bmSetCcmMatrix, "FPGAREG_CCM"};
constexpr FpgaRegisterRule kFixedFrameRate  {G::kCapability, C::bmGetTriggerFixFrameRate, G::kCapability, C::bmSetTriggerFixFrameRate, "FPGAREG_FIXED_FRAME_RATE"};
// GPIO mode and status share one capability for both directions.
constexpr FpgaRegisterRule kIoMode          {G::kCapability, C::bmGpioNormal, G::kCapability, C::bmGpioNormal, "FPGAREG_IO_MODE"};
constexpr FpgaRegisterRule kIoStatus        {G::kCapability, C::bmGpioNormal, G::kCapability, C::bmGpioNormal, "FPGAREG_IO_STATUS"};
constexpr FpgaRegisterRule kIoFilter        {G::kCapability, C::bmIoFilter, G::kCapability, C::bmIoFilter, "FPGAREG_IO_FILTER"};
constexpr FpgaRegisterRule kWorkingModeEx   {G::kCapability, C::bmWorkingModeEx, G::kCapability, C::bmWorkingModeEx, "FPGAREG_WORKING_MODE_EX"};
constexpr FpgaRegisterRule kWaterMark       {G::kCapability, C::bmWaterMarkMode, G::kCapability, C::bmWaterMarkMode, "FPGAREG_WATERMARK_MODE"};
// Both exposure-line halves share one field, so they open and close together.
constexpr FpgaRegisterRule kExpLineLow      {G::kCapability, C::bmExposureLine, G::kCapability, C::bmExposureLine, "FPGAREG_EXP_LINE_LSB"};
constexpr FpgaRegisterRule kExpLineHigh     {G::kCapability, C::bmExposureLine, G::kCapability, C::bmExposureLine, "FPGAREG_EXP_LINE_MSB"};
// One rule covers 65 to 68; its gate tests an FPGA bit, so the capability field is unused.
constexpr FpgaRegisterRule kCaptureControl  {G::kCaptureControl, C::bmMono, G::kCaptureControl, C::bmMono, "FPGAREG_CAP_XXX setting"};
constexpr FpgaRegisterRule kFrameRateExt    {G::kFrameRateExt, C::bmMono, G::kFrameRateExt, C::bmMono, "FPGAREG_FIXED_FRAME_RATE_EXT"};
// clang-format on
}  // namespace

// Returns references to namespace-scope constants, so they stay valid for the program's life; 17
// gives kAwb and 100 gives kUnchecked.
const FpgaRegisterRule& FpgaRuleOf(uint8_t reg) {
  switch (reg) {
    case 0: return kWorkingModeRule;
    case 3: return kTriggerDelay;
    case 4: return kStrobeDelay;
    case 8: return kMultiFrames;
    case 9: return kColorMode;
    case 16:
    case 17:
    case 18: return kAwb;
    case 28: return kFixedFrameRate;
    case 29: return kIoMode;
    case 30: return kIoStatus;
    case 31: return kIoFilter;
    case 33: return kWorkingModeEx;
    case 34: return kWaterMark;
    case 35: return kExpLineLow;
    case 36: return kExpLineHigh;
    case 65:
    case 66:
    case 67:
    case 68: return kCaptureControl;
    case 69: return kFrameRateExt;
    default:
      if (reg >= 19 && reg <= 27) return kCcm;
      return kUnchecked;
  }
}

}  // namespace zvc
