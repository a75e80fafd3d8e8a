// The FPGA registers a camera keeps its trigger, timing, colour, I/O and
// watermark settings in, the capability each one needs, and the shadow of
// their values that each device object keeps.
#pragma once

#include <cstdint>

#include "device/capability.h"

namespace zvc {

// Register numbers.
namespace fpga {
constexpr uint8_t kWorkingMode = 0;
constexpr uint8_t kXSize = 1;
constexpr uint8_t kYSize = 2;
constexpr uint8_t kTriggerDelay = 3;
constexpr uint8_t kStrobeDelay = 4;
constexpr uint8_t kMultiFrameNum = 8;
constexpr uint8_t kColorMode = 9;
constexpr uint8_t kAwbR = 16;
constexpr uint8_t kCcmFirst = 19;
constexpr uint8_t kFixedFrameRate = 28;
constexpr uint8_t kIoMode = 29;
constexpr uint8_t kIoStatus = 30;
constexpr uint8_t kIoFilter = 31;
constexpr uint8_t kWorkingModeEx = 33;
constexpr uint8_t kWaterMark = 34;
constexpr uint8_t kExpLineLow = 35;
constexpr uint8_t kExpLineHigh = 36;
constexpr uint8_t kXStart = 43;
constexpr uint8_t kYStart = 44;
constexpr uint8_t kTrigSignalPeriod = 53;
constexpr uint8_t kStartEndMode = 65;
constexpr uint8_t kMultiLine = 68;
constexpr uint8_t kFixedFrameRateExt = 69;
constexpr uint8_t kVersion = 128;
constexpr uint8_t kVersionEx = 241;

// Working-mode bits that are commands: sent, never kept.
constexpr uint16_t kEmptyFrameBufferBit = 0x0100;
constexpr uint16_t k16BitTransferBit = 0x0010;

// Registers are written at their number and read at this address.
constexpr uint8_t ReadAddress(uint8_t reg) {
  return reg == 0 ? 0xFF : (reg < 0x70 ? static_cast<uint8_t>(reg | 0x80) : reg);
}
}  // namespace fpga

// The last value read from or written to each register the library keeps.
struct FpgaRelateReg {
  uint16_t Version = 0;
  uint16_t VersionEx = 0;
  uint16_t WorkingMode = 0;
  uint16_t wTriggerDelay = 0;
  uint16_t wStrobeDelay = 0;
  uint16_t wMultiFrameNum = 1;
  uint16_t ColorMode = 0;
  uint16_t wAwbR = 0, wAwbG = 0, wAwbB = 0;
  uint16_t wCcmGain[9] = {};
  uint16_t wFixedFrameRate = 0;
  uint16_t IoMode = 0;
  uint16_t IoStatus = 0;
  uint16_t wIoFilter = 0;
  uint16_t WorkingModeEx = 0;
  uint16_t WaterMark = 0;
  uint16_t ExpLine[2] = {};  // low half (register 35), high half (36)
  uint8_t bLoadLut = 0;
  uint8_t bLoadGammaLut = 0;
  uint16_t usXStart = 0, usYStart = 0;
  uint16_t usXSize = 0, usYSize = 0;
  uint16_t wReg38 = 0, wReg37 = 0, wReg50 = 0, wReg51 = 0, wReg52 = 0, wReg48 = 0;
  uint16_t wStartEndMode = 0, wCapStartFilter = 0, wCapStartDelay = 0, wMultiLine = 0;
  uint16_t wTrigSignalPeriod = 0;
  uint16_t wFixedFrameRateExt = 0;

  // The field that keeps a register, or null for one the shadow does not keep.
  uint16_t* Field(uint8_t reg);
  uint32_t ExpLineValue() const { return static_cast<uint32_t>(ExpLine[1]) << 16 | ExpLine[0]; }
};

// What reading or writing a register needs.
enum class FpgaGate : uint8_t {
  kNone,
  kCapability,      // the named capability field
  kCaptureControl,  // FPGA bit 49 (registers 65 to 68)
  kFrameRateExt,    // FPGA bit 50 (register 69)
};

struct FpgaRegisterRule {
  FpgaGate readGate;
  CapField readCap;
  FpgaGate writeGate;
  CapField writeCap;
  const char* text;  // names the register in a refusal line
};

// The rule of a register; registers without one pass unchecked.
const FpgaRegisterRule& FpgaRuleOf(uint8_t reg);

}  // namespace zvc
