// The FPGA registers a camera keeps its trigger, timing, colour, I/O and
// watermark settings in, the capability each one needs, and the shadow of
// their values that each device object keeps.
#pragma once

#include <atomic>
#include <cstdint>

#include "device/capability/capability.h"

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
// Working-mode fields that several setters change.
constexpr uint16_t kTriggerBits = 0x1003;      // bits 0, 1 and 12: the trigger mode
constexpr uint16_t kSensitivityBits = 0x00E0;  // bits 5-7: the sensitivity mode
constexpr uint16_t kLutEnableBit = 0x0800;     // bit 11

// Registers are written at their number and read at this address.
constexpr uint8_t ReadAddress(uint8_t reg) {
  return reg == 0 ? 0xFF : (reg < 0x70 ? static_cast<uint8_t>(reg | 0x80) : reg);
}
// The line a read logs (level 3) when it is refused because the camera's
// FPGA registers cannot be read back (bmReadFpgaDead).
constexpr const char kReadDeadLogLine[] = "CDevice:: -- Fpga_RdReg. ( Not Support READ_FPGA! )";

}  // namespace fpga

// One kept register value. The shadow takes no lock: a setter writes it on
// its caller's thread while frame threads read it (the working mode's
// transfer width and LUT bits, the watermark switch) and so does window
// fitting. Each read and write is therefore one whole atomic access; a value
// orders nothing else, so relaxed order suffices and costs a plain load.
class ShadowWord {
 public:
  ShadowWord() noexcept = default;
  explicit ShadowWord(uint16_t value) noexcept : m_value(value) {}
  ShadowWord(const ShadowWord& other) noexcept : m_value(static_cast<uint16_t>(other)) {}
  ShadowWord& operator=(const ShadowWord& other) noexcept { return *this = static_cast<uint16_t>(other); }
  ShadowWord& operator=(uint16_t value) noexcept {
    m_value.store(value, std::memory_order_relaxed);
    return *this;
  }
  operator uint16_t() const noexcept { return m_value.load(std::memory_order_relaxed); }
  ShadowWord& operator&=(uint16_t bits) noexcept { return *this = static_cast<uint16_t>(*this & bits); }
  ShadowWord& operator|=(uint16_t bits) noexcept { return *this = static_cast<uint16_t>(*this | bits); }

 private:
  std::atomic<uint16_t> m_value{0};
};

// The last value read from or written to each register the library keeps.
struct FpgaRelateReg {
  ShadowWord Version;
  ShadowWord VersionEx;
  ShadowWord WorkingMode;
  ShadowWord wTriggerDelay;
  ShadowWord wStrobeDelay;
  ShadowWord wMultiFrameNum{1};
  ShadowWord ColorMode;
  ShadowWord wAwbR, wAwbG, wAwbB;
  ShadowWord wCcmGain[9];
  ShadowWord wFixedFrameRate;
  ShadowWord IoMode;
  ShadowWord IoStatus;
  ShadowWord wIoFilter;
  ShadowWord WorkingModeEx;
  ShadowWord WaterMark;
  ShadowWord ExpLine[2];  // low half (register 35), high half (36)
  uint8_t bLoadLut = 0;
  uint8_t bLoadGammaLut = 0;
  ShadowWord usXStart, usYStart;
  ShadowWord usXSize, usYSize;
  ShadowWord wReg38, wReg37, wReg50, wReg51, wReg52, wReg48;
  ShadowWord wStartEndMode, wCapStartFilter, wCapStartDelay, wMultiLine;
  ShadowWord wTrigSignalPeriod;
  ShadowWord wFixedFrameRateExt;

  // The field that keeps a register, or null for one the shadow does not keep.
  ShadowWord* Field(uint8_t reg);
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
