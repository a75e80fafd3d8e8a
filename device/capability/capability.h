// The capability record of a camera: four bit words and three clocks, and
// the named fields inside the words. The field names are the keys of the
// capability sections of the settings file; the one list below drives the
// overrides, the write-back, the dump and the query alike.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zvc {

enum class CapWord : uint8_t { Sensor, Hardware, Firmware, Fpga };

// The settings-file section a key is read from and written to.
enum class CapSection : uint8_t { Base, Fpga };

// Every named field, in the key order of the settings file: the "_CAP_BASE"
// keys (sensor, hardware, firmware word, each in bit order), then the
// "_CAP_FPGA" keys (FPGA word in bit order, except that the high/low
// fixed-frame-rate trigger follows the fixed-frame-rate trigger; the ADC
// resolution of the sensor word last).
// Columns: key, word, first bit, width, section, place in its block of the
// capability dump (-1: not dumped).
#define ZVC_CAPABILITY_FIELDS(X)                             \
  X(bmMono, Sensor, 0, 1, Base, 0)                           \
  X(bmBayerMode, Sensor, 1, 2, Base, 1)                      \
  X(bmMirror, Sensor, 3, 1, Base, 2)                         \
  X(bmFlip, Sensor, 4, 1, Base, 3)                           \
  X(bmSkip2, Sensor, 5, 1, Base, 4)                          \
  X(bmSkip3, Sensor, 6, 1, Base, 5)                          \
  X(bmSkip4, Sensor, 7, 1, Base, 6)                          \
  X(bmSkip8, Sensor, 8, 1, Base, 7)                          \
  X(bmBinning, Sensor, 9, 1, Base, 8)                        \
  X(bmGlobalReset, Sensor, 10, 1, Base, 9)                   \
  X(bmFovSizeFormat, Sensor, 11, 1, Base, 10)                \
  X(bmFovEndFormat, Sensor, 12, 1, Base, 11)                 \
  X(bmEven, Sensor, 13, 1, Base, 12)                         \
  X(bmAGC, Sensor, 14, 1, Base, 13)                          \
  X(bmAEC, Sensor, 15, 1, Base, 14)                          \
  X(bmFrameRestart, Sensor, 16, 1, Base, 15)                 \
  X(bmFlashEnable, Sensor, 17, 1, Base, 16)                  \
  X(bmFlashInvert, Sensor, 18, 1, Base, 17)                  \
  X(bmGlobalGain, Sensor, 19, 1, Base, 18)                   \
  X(bmNoNeedChangeBayerWhenFlip, Sensor, 20, 1, Base, 19)    \
  X(bmNoNeedChangeBayerWhenMirror, Sensor, 21, 1, Base, 20)  \
  X(bmIo, Hardware, 0, 1, Base, 0)                           \
  X(bmPD0_7, Hardware, 1, 1, Base, 1)                        \
  X(bmPD2_3, Hardware, 2, 1, Base, 2)                        \
  X(bmPD0_3, Hardware, 3, 1, Base, 3)                        \
  X(bmPE0_3, Hardware, 4, 1, Base, 4)                        \
  X(bmPD2_5, Hardware, 5, 1, Base, 5)                        \
  X(bmPD2_7, Hardware, 6, 1, Base, 6)                        \
  X(bmPD6, Hardware, 7, 1, Base, 7)                          \
  X(bmSnapIo0, Hardware, 8, 1, Base, 9)                      \
  X(bmSnapPC2, Hardware, 9, 1, Base, 10)                     \
  X(bmSnapPA1, Hardware, 10, 1, Base, 11)                    \
  X(bmOPT2, Hardware, 11, 1, Base, 8)                        \
  X(bmHasFpga, Hardware, 12, 1, Base, 12)                    \
  X(bmHasFifo, Hardware, 13, 1, Base, 13)                    \
  X(bmHasTmp101, Hardware, 14, 1, Base, 14)                  \
  X(bmE2PRomType, Hardware, 15, 3, Base, 15)                 \
  X(bmWorkingMode, Firmware, 0, 1, Base, -1)                 \
  X(bmResetDevice, Firmware, 1, 1, Base, -1)                 \
  X(bmSendPktEnd, Firmware, 2, 1, Base, -1)                  \
  X(bmReconnect, Firmware, 3, 1, Base, -1)                   \
  X(bmFastUpdate, Firmware, 4, 1, Base, -1)                  \
  X(bmProgramWorkingMode, Firmware, 5, 1, Base, -1)          \
  X(bmProgramSerialsDesc, Firmware, 6, 1, Base, -1)          \
  X(bmProgramLut, Firmware, 7, 1, Base, -1)                  \
  X(bmProgramGammaLut, Firmware, 8, 1, Base, -1)             \
  X(bmProgramWorkingModeEx, Firmware, 9, 1, Base, -1)        \
  X(bmProgramColorMode, Firmware, 10, 1, Base, -1)           \
  X(bmProgramColorMatrix, Firmware, 11, 1, Base, -1)         \
  X(bmSubCkNumInvert, Firmware, 12, 1, Base, -1)             \
  X(bmReadFpgaDead, Firmware, 13, 1, Base, -1)               \
  X(bmGetVersionStatus, Firmware, 14, 1, Base, -1)           \
  X(bmGetVersionStatusEx, Firmware, 15, 1, Base, -1)         \
  X(bmFixLast1Col, Firmware, 16, 1, Base, -1)                \
  X(bmFixLast2Col, Firmware, 17, 1, Base, -1)                \
  X(bmFixLast1Row, Firmware, 18, 1, Base, -1)                \
  X(bmFixLast2Row, Firmware, 19, 1, Base, -1)                \
  X(bmGetWorkingMode, Fpga, 0, 1, Fpga, 0)                   \
  X(bmTriggerModeExternal, Fpga, 1, 1, Fpga, 1)              \
  X(bmTriggerModeSoftware, Fpga, 2, 1, Fpga, 2)              \
  X(bmTriggerModeFixedFrameRate, Fpga, 3, 1, Fpga, 3)        \
  X(bmTriggerModeHighLowFixFramerate, Fpga, 47, 1, Fpga, -1) \
  X(bmLutEnable, Fpga, 4, 1, Fpga, 4)                        \
  X(bmTriggerMethodNegedge, Fpga, 5, 1, Fpga, 5)             \
  X(bmTriggerMethodPosedge, Fpga, 6, 1, Fpga, 6)             \
  X(bmTriggerMethodHig, Fpga, 7, 1, Fpga, 7)                 \
  X(bmTriggerMethodLow, Fpga, 8, 1, Fpga, 8)                 \
  X(bmEmptyFrameBuffer, Fpga, 9, 1, Fpga, 9)                 \
  X(bmSensitivityMode, Fpga, 10, 1, Fpga, 10)                \
  X(bm16BitsTransfer, Fpga, 11, 1, Fpga, 11)                 \
  X(bmBadPixelCorrection, Fpga, 12, 1, Fpga, 12)             \
  X(bmSetTriggerDelay, Fpga, 13, 1, Fpga, 13)                \
  X(bmGetTriggerDelay, Fpga, 14, 1, Fpga, 14)                \
  X(bmSetMultiFramesNum, Fpga, 15, 1, Fpga, 15)              \
  X(bmGetMultiFramesNum, Fpga, 16, 1, Fpga, 16)              \
  X(bmSetTriggerFixFrameRate, Fpga, 17, 1, Fpga, 17)         \
  X(bmGetTriggerFixFrameRate, Fpga, 18, 1, Fpga, 18)         \
  X(bmLutDownload, Fpga, 19, 1, Fpga, 19)                    \
  X(bmSetColorMode, Fpga, 20, 1, Fpga, 20)                   \
  X(bmGetColorMode, Fpga, 21, 1, Fpga, 21)                   \
  X(bmAwbPresettings, Fpga, 22, 1, Fpga, 22)                 \
  X(bmAwbPresettingsNum, Fpga, 23, 3, Fpga, 23)              \
  X(bmAwbAutoOnce, Fpga, 26, 1, Fpga, 24)                    \
  X(bmAwbAutoContinuous, Fpga, 27, 1, Fpga, 25)              \
  X(bmSetAwbMatrix, Fpga, 28, 1, Fpga, 26)                   \
  X(bmGetAwbMatrix, Fpga, 29, 1, Fpga, 27)                   \
  X(bmCcmPresettings, Fpga, 30, 1, Fpga, 28)                 \
  X(bmCcmPresettingsNum, Fpga, 31, 3, Fpga, 29)              \
  X(bmCcmAutoOnce, Fpga, 34, 1, Fpga, 30)                    \
  X(bmCcmAutoContinuous, Fpga, 35, 1, Fpga, 31)              \
  X(bmSetCcmMatrix, Fpga, 36, 1, Fpga, 32)                   \
  X(bmGetCcmMatrix, Fpga, 37, 1, Fpga, 33)                   \
  X(bmStrobeDelay, Fpga, 38, 1, Fpga, 34)                    \
  X(bmGpioNormal, Fpga, 39, 1, Fpga, 35)                     \
  X(bmIoFilter, Fpga, 40, 1, Fpga, 36)                       \
  X(bmWorkingModeEx, Fpga, 41, 1, Fpga, 37)                  \
  X(bmGammaLutEnable, Fpga, 42, 1, Fpga, 38)                 \
  X(bmWaterMarkMode, Fpga, 43, 1, Fpga, 39)                  \
  X(bmExposureLine, Fpga, 44, 1, Fpga, 40)                   \
  X(bmFixeFrameRateStep1uS, Fpga, 45, 1, Fpga, 41)           \
  X(bmGammaLutDownload, Fpga, 46, 1, Fpga, 42)               \
  X(bmResolution, Sensor, 22, 4, Fpga, 21)

enum class CapField : uint8_t {
#define ZVC_CAP_FIELD_ID(key, word, bit, width, section, dump) key,
  ZVC_CAPABILITY_FIELDS(ZVC_CAP_FIELD_ID)
#undef ZVC_CAP_FIELD_ID
};

struct CapabilityField {
  const char* key;
  CapWord word;
  uint8_t firstBit;
  uint8_t width;
  CapSection section;
  int8_t dumpPlace;  // -1: not dumped
};

inline constexpr CapabilityField kCapabilityFields[] = {
#define ZVC_CAP_FIELD_ROW(key, word, bit, width, section, dump) \
  {#key, CapWord::word, bit, width, CapSection::section, dump},
    ZVC_CAPABILITY_FIELDS(ZVC_CAP_FIELD_ROW)
#undef ZVC_CAP_FIELD_ROW
};

inline constexpr size_t kCapabilityFieldCount = sizeof kCapabilityFields / sizeof kCapabilityFields[0];

constexpr const CapabilityField& FieldOf(CapField field) { return kCapabilityFields[static_cast<size_t>(field)]; }

// FPGA bits without a settings-file key: they come from the presets only.
inline constexpr uint64_t kFpgaCapStreamMode = uint64_t{1} << 48;         // stream start/stop and status requests
inline constexpr uint64_t kFpgaCapCaptureControl = uint64_t{1} << 49;     // capture-control registers 65 to 68
inline constexpr uint64_t kFpgaCapFixedFrameRateExt = uint64_t{1} << 50;  // FPGA register 69
inline constexpr uint64_t kFpgaCapExtendedWaterMark = uint64_t{1} << 51;  // watermark header with bytes 16-23

// What a camera can do. Built once per device object; read-only afterwards.
struct DeviceCapability {
  uint64_t m_FpgaCap = 0;
  uint32_t m_FirmwareCap = 0;
  uint32_t m_HardwareCap = 0;
  uint32_t m_SensorCap = 0;
  float m_fPixClkMHz = 0.0f;    // sensor pixel clock
  float m_fClkPeriodMs = 0.0f;  // one pixel clock: 1 / (m_fPixClkMHz x 1000)
  float m_fFpgaClkMHz = 0.0f;   // FPGA clock (fixed-frame-rate conversion)

  constexpr uint32_t Get(CapField field) const {
    const CapabilityField& f = FieldOf(field);
    return static_cast<uint32_t>((Word(f.word) >> f.firstBit) & Mask(f.width));
  }
  constexpr bool Has(CapField field) const { return Get(field) != 0; }

  // A one-bit field is set by any non-zero value; a wider field takes the
  // low bits of the value.
  constexpr void Set(CapField field, uint32_t value) {
    const CapabilityField& f = FieldOf(field);
    const uint64_t bits = f.width == 1 ? (value != 0 ? 1u : 0u) : (value & Mask(f.width));
    const uint64_t word = (Word(f.word) & ~(Mask(f.width) << f.firstBit)) | (bits << f.firstBit);
    switch (f.word) {
      case CapWord::Sensor: m_SensorCap = static_cast<uint32_t>(word); break;
      case CapWord::Hardware: m_HardwareCap = static_cast<uint32_t>(word); break;
      case CapWord::Firmware: m_FirmwareCap = static_cast<uint32_t>(word); break;
      case CapWord::Fpga: m_FpgaCap = word; break;
    }
  }

  constexpr uint64_t Word(CapWord word) const {
    switch (word) {
      case CapWord::Sensor: return m_SensorCap;
      case CapWord::Hardware: return m_HardwareCap;
      case CapWord::Firmware: return m_FirmwareCap;
      case CapWord::Fpga: return m_FpgaCap;
    }
    return 0;
  }

 private:
  static constexpr uint64_t Mask(unsigned width) { return (uint64_t{1} << width) - 1; }
};

}  // namespace zvc
