// Register-level commands on the FPGA shadow: white balance and colour
// matrix registers, watermark, emptying the frame buffer, trigger decoding.
#include "ZVCApi.h"
#include "device/device.h"
#include "device/transport/stream_stop_scope.h"
#include "pipeline/auto/colour_fixed_point.h"

namespace zvc {

// Works the trigger mode out of the shadow copy of the working-mode register, without reading the
// device; both empty-frame-buffer commands refuse when it gives 2.
int CDevice::TriggerModeFromShadow() const { return m_Trigger.WorkingModeToTriggerMode(m_FpgaReg.WorkingMode); }

namespace {
// A preset index takes bits 3-7 of its byte of the colour-mode register: a
// larger one would wrap into another preset.
constexpr int kPresetIndexes = 32;
// Example: preset 31 gives (31 << 3) | 1 = 0xF9, which fits its byte; preset 32 gives 0x101, which
// would spill into the next byte.
bool FitsPresetBits(int preset) { return preset >= 0 && preset < kPresetIndexes; }
}  // namespace

// A mono camera refuses every colour register whatever its caps. Otherwise each listed cap must be
// present; an empty list checks only for mono.
bool CDevice::ColourRegistersAllowed(std::initializer_list<CapField> needs) const {
  if (m_Cap.Has(CapField::bmMono)) return false;
  for (CapField need : needs) {
    if (!m_Cap.Has(need)) return false;
  }
  return true;
}

int CDevice::Fpga_AwbDisable() {
  if (!ColourRegistersAllowed({CapField::bmSetColorMode})) return RET_NOTSUPPORT;
  // Clears only bit 0, so the preset index in bits 3-7 stays in the shadow.
  return Fpga_UpdateRelateRegBits(fpga::kColorMode, 0x0001, 0);
}

int CDevice::Fpga_AwbPresettingSet(int preset) {
  if (!ColourRegistersAllowed({CapField::bmSetColorMode, CapField::bmAwbPresettings})) return RET_NOTSUPPORT;
  if (!FitsPresetBits(preset)) return RET_PARAMERROR;
  // Mask 0x00FF replaces the whole low byte, including bits 1-2 that the matrix mode sets. Preset
  // 5 writes 0x29.
  return Fpga_UpdateRelateRegBits(fpga::kColorMode, 0x00FF, static_cast<uint16_t>((preset << 3) | 1));
}

int CDevice::Fpga_AwbMatrixSet(const float gains[3]) {
  if (!ColourRegistersAllowed({CapField::bmSetColorMode, CapField::bmSetAwbMatrix})) return RET_NOTSUPPORT;
  if (gains == nullptr) return RET_PARAMERROR;
  // A gain the register cannot hold would wrap into another gain: refused before anything is sent.
  uint16_t words[3];
  for (int i = 0; i < 3; ++i) {
    // All three gains are converted before the lock is taken, so a bad gain leaves every register
    // unwritten.
    if (!colour_fixed_point::GainToWord(gains[i], &words[i])) return RET_PARAMERROR;
  }
  // The mode and the three gains as one operation.
  RegisterScope registers(Locks());
  // Sets bits 0-2 under mask 0x0007, so the preset bits 3-7 keep whatever they held.
  Fpga_UpdateRelateRegBits(fpga::kColorMode, 0x0007, 0x0007);
  for (int i = 0; i < 3; ++i) {
    const int ret = Fpga_WriteRelateRegValue(static_cast<uint8_t>(fpga::kAwbR + i), words[i], nullptr);
    // Gains go to kAwbR, kAwbR+1 and kAwbR+2 in order. A failure returns at once, leaving the
    // earlier gains written.
    if (ret != RET_SUCCESS) return ret;
  }
  return RET_SUCCESS;
}

// Refreshes count consecutive shadow words under the register lock. The code returned is the one
// from the last register handled, so a later success can hide an earlier failure.
int CDevice::ReadBackColourRegisters(uint8_t first, int count, CapField readCap) {
  RegisterScope registers(Locks());
  int ret = RET_SUCCESS;
  for (int i = 0; i < count; ++i) {
    const uint8_t reg = static_cast<uint8_t>(first + i);
    ShadowWord* field = m_FpgaReg.Field(reg);
    if (m_Cap.Has(CapField::bmReadFpgaDead)) {
      LogPrint(3, "%s", fpga::kReadDeadLogLine);
      ret = RET_NOTSUPPORT;
      continue;
    }
    if (!m_Cap.Has(readCap)) {
      LogFpgaRefusal("Fpga_RdReg", reg);
      *field = 0;
      ret = RET_NOTSUPPORT;
      continue;
    }
    uint16_t value = 0;
    ret = VendorCmd_RdFpga(fpga::ReadAddress(reg), &value);
    // A failed read leaves the shadow word as it was.
    if (ret == RET_SUCCESS) *field = value;
  }
  return ret;
}

int CDevice::Fpga_AwbMatrixGet(float gains[3]) {
  if (!ColourRegistersAllowed({CapField::bmSetAwbMatrix})) return RET_NOTSUPPORT;
  if (gains == nullptr) return RET_PARAMERROR;
  const int ret = ReadBackColourRegisters(fpga::kAwbR, 3, CapField::bmGetAwbMatrix);
  const uint16_t values[3] = {m_FpgaReg.wAwbR, m_FpgaReg.wAwbG, m_FpgaReg.wAwbB};
  // Gains are filled from the shadow even when the read-back failed, so they may come from the
  // last write or from zeroed words.
  for (int i = 0; i < 3; ++i) gains[i] = colour_fixed_point::GainFromWord(values[i]);
  return ret;
}

int CDevice::Fpga_CcmDisable() {
  if (!ColourRegistersAllowed({CapField::bmSetColorMode})) return RET_NOTSUPPORT;
  // Bit 8 is bit 0 of the high byte, which carries the matrix enable.
  return Fpga_UpdateRelateRegBits(fpga::kColorMode, 0x0100, 0);
}

int CDevice::Fpga_CcmPresettingSet(int preset) {
  if (!ColourRegistersAllowed({CapField::bmSetColorMode, CapField::bmCcmPresettings})) return RET_NOTSUPPORT;
  if (!FitsPresetBits(preset)) return RET_PARAMERROR;
  // Same layout as the white-balance byte, shifted into the high byte: preset 5 writes 0x2900.
  return Fpga_UpdateRelateRegBits(fpga::kColorMode, 0xFF00, static_cast<uint16_t>(((preset << 3) | 1) << 8));
}

int CDevice::Fpga_CcmMatrixSet(const float matrix[9]) {
  if (!ColourRegistersAllowed({CapField::bmSetColorMode, CapField::bmSetCcmMatrix})) return RET_NOTSUPPORT;
  if (matrix == nullptr) return RET_PARAMERROR;
  uint16_t words[9];
  for (int i = 0; i < 9; ++i) {
    if (!colour_fixed_point::CoefficientToWord(matrix[i], &words[i])) return RET_PARAMERROR;
  }
  RegisterScope registers(Locks());
  Fpga_UpdateRelateRegBits(fpga::kColorMode, 0x0700, 0x0700);
  for (int i = 0; i < 9; ++i) {
    const int ret = Fpga_WriteRelateRegValue(static_cast<uint8_t>(fpga::kCcmFirst + i), words[i], nullptr);
    if (ret != RET_SUCCESS) return ret;
  }
  return RET_SUCCESS;
}

int CDevice::Fpga_CcmMatrixGet(float matrix[9]) {
  if (!ColourRegistersAllowed({CapField::bmSetCcmMatrix})) return RET_NOTSUPPORT;
  if (matrix == nullptr) return RET_PARAMERROR;
  const int ret = ReadBackColourRegisters(fpga::kCcmFirst, 9, CapField::bmGetCcmMatrix);
  // wCcmGain[i] shadows register kCcmFirst + i, so matrix[i] keeps the order in which it was
  // written.
  for (int i = 0; i < 9; ++i) matrix[i] = colour_fixed_point::CoefficientFromWord(m_FpgaReg.wCcmGain[i]);
  return ret;
}

int CDevice::WaterMarkSetMode(int mode) {
  if (!m_Cap.Has(CapField::bmWaterMarkMode)) return RET_NOTSUPPORT;
  // Only the low two bits of mode are kept, placed in bits 1-2: mode 5 becomes 1 and writes
  // 0x0002.
  return Fpga_UpdateRelateRegBits(fpga::kWaterMark, 0x0006, static_cast<uint16_t>((mode & 3) << 1));
}

int CDevice::WaterMarkGetMode(int* mode) const {
  // Reads the shadow only and always succeeds.
  if (mode != nullptr) *mode = (m_FpgaReg.WaterMark >> 1) & 3;
  return RET_SUCCESS;
}

int CDevice::WaterMarkGetEnable(bool* enable) const {
  if (enable != nullptr) *enable = (m_FpgaReg.WaterMark & 1) != 0;
  return RET_SUCCESS;
}

int CDevice::WaterMarkSetEnable(bool enable) {
  return Fpga_UpdateRelateRegBits(fpga::kWaterMark, 0x0001, enable ? 1 : 0);
}

int CDevice::Device_EmptyFrameBuffer() {
  if (!m_Cap.Has(CapField::bmEmptyFrameBuffer) || TriggerModeFromShadow() == 2) return RET_NOTSUPPORT;
  LogPrint(4, "CDevice:: ++ Device_EmptyFrameBuffer()  ");
  // Always sent: the shadow never holds the command bit.
  const int ret = Fpga_UpdateRelateRegBits(fpga::kWorkingMode, fpga::kEmptyFrameBufferBit, fpga::kEmptyFrameBufferBit);
  LogPrint(4, "CDevice:: -- Device_EmptyFrameBuffer()  ");
  return ret;
}

int CDevice::FPGA_EmptyFrameBuffer() {
  if (!m_Cap.Has(CapField::bmEmptyFrameBuffer) || TriggerModeFromShadow() == 2) return RET_NOTSUPPORT;
  LogPrint(4, "CDevice:: ++ FPGA_EmptyFrameBuffer()  ");
  int ret;
  {
    // Only a camera that can empty its buffer loses its preview frames to
    // it; the 3D acquisition's frames are not dropped under it.
    PreviewChangeScope change(m_Runs);
    ret = change.Code();
    if (ret == RET_SUCCESS) {
      // Declared inside the preview scope, so the stream restarts before the preview resumes.
      StreamStopScope<CDevice> stream(*this, m_bIsStreamStart);
      ret = Fpga_UpdateRelateRegBits(fpga::kWorkingMode, fpga::kEmptyFrameBufferBit, fpga::kEmptyFrameBufferBit);
    }
  }
  LogPrint(4, "CDevice:: -- FPGA_EmptyFrameBuffer()  ");
  return ret;
}

}  // namespace zvc
