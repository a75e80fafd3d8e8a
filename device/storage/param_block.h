// The parameter block: a camera's working settings as one 202-byte record
// (signature "PS", a version, then the settings), kept in the camera's
// EEPROM or in a parameter file. Cameras and files in the field carry this
// layout, so no field ever moves; newer versions only added fields at the
// end. A block of version 1.3 or later is taken, each version applying the
// fields it had.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace zvc {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the block is read and written as little-endian memory");

#pragma pack(push, 1)
struct ParamFieldOfView {
  int32_t nColStart, nRowStart, nColSize, nRowSize;
  int32_t nAddressMode;  // column and row address mode alike
};

struct ParamBlock {
  uint16_t wSignature;  // kParamSignature
  uint8_t byMinorVersion;
  uint8_t byMajorVersion;
  ParamFieldOfView previewFov;
  ParamFieldOfView captureFov;
  int32_t nExposureLines;
  int32_t nGainRed;  // or the global gain
  int32_t nGainGreen;
  int32_t nGainBlue;
  uint8_t byFlags;  // kParamFlag* bits
  // From 1.3: white balance and colour matrix (software or FPGA).
  uint8_t byWBMode;
  int32_t nWBAutoValue;
  uint8_t byWBPresetting;
  float fWBGains[3];  // R, G, B
  uint8_t byCCMMode;
  uint8_t byCCMPresetting;
  float fCCMMatrix[9];  // row by row
  // From 1.3: software auto exposure.
  int32_t nAERegion[4];  // x, y, width, height
  float fAEMinExpMs;
  float fAEMaxExpMs;
  int32_t nAEMaxCount;
  int32_t nAETarget;
  // From 1.4: shutter, frame rate, delays, trigger and sensor bits.
  uint8_t byGlobalResetShutter;
  uint16_t wPreExposureLines;
  float fFixedFrameRate;
  uint16_t wTriggerDelay;
  uint16_t wStrobeDelay;
  uint16_t wTriggerBits;  // kTriggerBits* fields (1.4 to 1.6 kept another layout)
  // From 1.5.
  int32_t nCaptureTimeOut;
  uint8_t byCaptureRecover;
  // From 1.6.
  uint8_t byBayerMode;
  uint8_t byFilterMode;
  int32_t nContrast;
  int32_t nBrightness;
  int32_t nGamma;
  int32_t nSaturation;
  // From 1.8.
  int32_t nSensitivity;
  // From 1.9: GPIO.
  uint8_t byGpioDirection;
  uint16_t wIoStatus;
  // From 1.10: capture control and the input filter.
  uint16_t wStartEndMode;
  uint16_t wCapStartFilter;
  uint16_t wCapStartDelay;
  uint16_t wMultiLine;
  uint16_t wIoFilter;
};
#pragma pack(pop)
static_assert(sizeof(ParamBlock) == 202, "ParamBlock is 202 bytes");
static_assert(offsetof(ParamBlock, byFlags) == 60 && offsetof(ParamBlock, fCCMMatrix) == 81 &&
                  offsetof(ParamBlock, nAERegion) == 117 && offsetof(ParamBlock, byGlobalResetShutter) == 149 &&
                  offsetof(ParamBlock, wTriggerBits) == 160 && offsetof(ParamBlock, byBayerMode) == 167 &&
                  offsetof(ParamBlock, nSensitivity) == 185 && offsetof(ParamBlock, wStartEndMode) == 192 &&
                  offsetof(ParamBlock, wIoFilter) == 200,
              "ParamBlock fields at their offsets");

constexpr uint16_t kParamSignature = 0x5350;  // "PS"
// A block is written with the version of the build profile (1.11, or 1.10
// in the 32-bit library); both versions carry every field.

// byFlags.
constexpr uint8_t kParamFlagFlip = 0x01;
constexpr uint8_t kParamFlagMirror = 0x02;
constexpr uint8_t kParamFlagCalibrationPreview = 0x04;
constexpr uint8_t kParamFlagCalibrationCapture = 0x08;
constexpr uint8_t kParamFlagAutoExposure = 0x10;

// wTriggerBits, as written since 1.7.
namespace trigger_bits {
constexpr int kModeShift = 0, kModeMask = 0x7;
constexpr int kMethodShift = 3, kMethodMask = 0x3;
constexpr int kFlashModeShift = 5, kFlashModeMask = 0x3;
constexpr int kFlashEnableShift = 7;
constexpr int kFlashInvertShift = 8;
constexpr int k16BitShift = 9;
constexpr int kSensitivityShift = 10, kSensitivityMask = 0x7;
constexpr int kBadPixelShift = 13;
constexpr int kBadPixelLevelShift = 14, kBadPixelLevelMask = 0x3;
}  // namespace trigger_bits

// How much of a block its version carries; each stage adds to the one
// before. kRefused: a foreign signature or a version older than 1.3.
enum class ParamStage : int {
  kRefused = 0,
  kImage,          // 1.3: exposure, gains, fields of view, flags, white balance, colour matrix, AE
  kTrigger,        // 1.4: trigger, frame rate, delays, flash, 16 bits, sensitivity, bad pixels
  kCapture,        // 1.5: capture time-out and recovery
  kProcessing,     // 1.6 and 1.7: Bayer and filter modes, contrast, brightness, gamma, saturation
  kSensitivity,    // 1.8: the sensitivity field
  kGpio,           // 1.9: GPIO direction and status
  kCaptureControl  // 1.10 and later, and every major version above 1
};
ParamStage StageOf(const ParamBlock& block);

// The trigger word in the layout of 1.7 and later: blocks of 1.4 to 1.6
// kept the method in bits 2-3 and nothing in bit 4.
uint16_t CurrentTriggerBits(const ParamBlock& block);

// A parameter file from its start: 1 with the block its first 202 bytes
// hold (the rest is not read), or -8 for a shorter file (`block` is then
// left alone).
int ReadParamFile(std::FILE* file, ParamBlock* block);

}  // namespace zvc
