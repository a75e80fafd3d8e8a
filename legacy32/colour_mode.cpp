/*
 * Builds new values for the FPGA colour-mode register from the current value in
 * device.FpgaShadow() and writes them with Fpga_WriteRelateRegValue; the getters only read the
 * shadow. Each setter keeps every bit outside the field it changes. The preset modes copy the
 * five-bit preset reported by the device's white balance or colour matrix into the register.
 */
#include "legacy32/colour_mode.h"

#include "ZVCApi.h"
#include "device/device.h"

namespace zvc::legacy {

namespace {

constexpr uint16_t kWhiteBalanceOn = 1u << 0, kWhiteBalanceAutoOnce = 1u << 1, kWhiteBalanceAutoContinuous = 1u << 2;
constexpr uint16_t kWhiteBalanceModeBits = kWhiteBalanceAutoOnce | kWhiteBalanceAutoContinuous;
constexpr int kWhiteBalancePresetShift = 3;
constexpr uint16_t kMatrixOn = 1u << 8, kMatrixModeBits = 3u << 9;
constexpr int kMatrixPresetShift = 11;
// The preset is masked before it is shifted, so a reported preset of 33 is stored as 1.
constexpr uint16_t kPresetMask = 0x1F;  // five bits each

bool Mono(const CDevice& device) { return device.Capability().Has(CapField::bmMono); }

int WriteColorMode(CDevice& device, uint16_t value) {
  return device.Fpga_WriteRelateRegValue(fpga::kColorMode, value, nullptr);
}

int ColorModeBit(CDevice& device, uint16_t bit, bool* on) {
  if (Mono(device) || !device.Capability().Has(CapField::bmSetColorMode)) return RET_NOTSUPPORT;
  // This reads device.FpgaShadow().ColorMode; no register is read from the camera.
  if (on != nullptr) *on = (device.FpgaShadow().ColorMode & bit) != 0;
  return RET_SUCCESS;
}

}  // namespace

int ColorModeWhiteBalanceSet(CDevice& device, int mode) {
  // The setters test only for a monochrome camera; only the getters also require bmSetColorMode.
  if (Mono(device) || mode < 5 || mode > 8) return RET_NOTSUPPORT;
  const uint16_t current = device.FpgaShadow().ColorMode;
  // Sets the enable bit and clears both mode bits. Modes 6 and 7 then set one of them: from a zero
  // register, 6 writes 0x0003 and 7 writes 0x0005.
  uint16_t value = static_cast<uint16_t>((current | kWhiteBalanceOn) & ~kWhiteBalanceModeBits);
  switch (mode) {
    case 5: {
      int preset = 0;
      // The getter's return code is ignored, and 0 is written if it leaves preset unchanged.
      // Preset 2 from a zero register gives 0x0011.
      device.Auto().Balance().WhiteBalancePresettingGet(&preset);
      value = static_cast<uint16_t>((value & ~(kPresetMask << kWhiteBalancePresetShift)) |
                                    (preset & kPresetMask) << kWhiteBalancePresetShift);
      break;
    }
    case 6: value |= kWhiteBalanceAutoOnce; break;
    case 7: value |= kWhiteBalanceAutoContinuous; break;
    // Built from current, so the preset bits are kept and both mode bits are set: 0x0007 from a
    // zero register.
    default: value = static_cast<uint16_t>(current | kWhiteBalanceOn | kWhiteBalanceModeBits); break;  // 8
  }
  return WriteColorMode(device, value);
}

int ColorModeMatrixSet(CDevice& device, int mode) {
  if (Mono(device) || (mode != 3 && mode != 4)) return RET_NOTSUPPORT;
  const uint16_t current = device.FpgaShadow().ColorMode;
  // Keeps the preset bits and sets bits 8 to 10, so it adds 0x0700.
  if (mode == 4) return WriteColorMode(device, static_cast<uint16_t>(current | kMatrixOn | kMatrixModeBits));
  int preset = 0;
  device.Auto().Matrix().ColorCorrectionPresettingGet(&preset);
  // Clears bits 9 to 15 and keeps bits 0 to 8. Preset 2 then adds 0x1100.
  const uint16_t keptLow = static_cast<uint16_t>(current & ~(kMatrixModeBits | kPresetMask << kMatrixPresetShift));
  return WriteColorMode(device,
                        static_cast<uint16_t>(keptLow | kMatrixOn | (preset & kPresetMask) << kMatrixPresetShift));
}

int ColorModeWhiteBalanceGet(CDevice& device, bool* on) { return ColorModeBit(device, kWhiteBalanceOn, on); }

int ColorModeMatrixGet(CDevice& device, bool* on) { return ColorModeBit(device, kMatrixOn, on); }

}  // namespace zvc::legacy
