#include "fpga_registers.h"

#include "profiles/sensor_profile.h"

namespace zvcsim {

namespace {

constexpr int kTestCamType = 110;
// The largest frame the test camera's FPGA generates (registers 1 and 2).
constexpr uint16_t kTestCamMaxWidth = 2048;
constexpr uint16_t kTestCamMaxHeight = 2040;

// The version register packs the major version into bits 15-13 and the
// minor into bits 12-10. A version that does not fit sets bits 15-13 all
// and lives whole in register 241; the minor's low bits stay in the field.
void EncodeVersion(uint16_t version, uint16_t* status, uint16_t* statusEx) {
  const unsigned major = version >> 8;
  const unsigned minor = version & 0xFF;
  const bool fits = major < 7 && minor < 8;
  unsigned high = ((fits ? major : 7u) << 5) | ((minor & 7u) << 2);
  *status = static_cast<uint16_t>(high << 8);
  *statusEx = fits ? 0 : version;
}

}  // namespace

FpgaRegisters::FpgaRegisters(int deviceType, uint16_t fpgaVersion)
    : m_deviceType(deviceType), m_fpgaVersion(fpgaVersion) {
  PowerOn();
}

void FpgaRegisters::PowerOn() {
  m_regs.fill(0);
  EncodeVersion(m_fpgaVersion, &m_regs[kVersionStatus], &m_regs[kVersionStatusEx]);
  if (m_deviceType == kTestCamType) {
    m_regs[1] = kTestCamMaxWidth;
    m_regs[2] = kTestCamMaxHeight;
  }
  for (const auto& [reg, value] : FpgaPowerOn(m_deviceType)) m_regs[reg] = value;
}

int FpgaRegisters::RegisterAtReadAddress(uint16_t address) {
  if (address == 0xFF) return kWorkingMode;
  if (address == 0x80) return kVersionStatus;
  if (address > 0x80 && address < 0xF0) return address & 0x7F;
  if ((address >= 0x70 && address < 0x80) || (address >= 0xF0 && address < 0xFF)) return address;
  return -1;
}

void FpgaRegisters::Set(int reg, uint16_t value) {
  if (reg == kWorkingMode) value &= static_cast<uint16_t>(~kEmptyFrameBufferBit);
  if (reg == kStartEndMode) value &= static_cast<uint16_t>(~kSoftwareStartBit);
  m_regs[static_cast<std::size_t>(reg)] = value;
}

FpgaRegisters::WriteEffect FpgaRegisters::Write(int reg, uint16_t value) {
  WriteEffect effect;
  switch (reg) {
    case kVersionStatus:
    case kVersionStatusEx: return effect;
    case kWorkingMode:
      effect.emptyFrameBuffer = (value & kEmptyFrameBufferBit) != 0;
      effect.workingModeChanged = true;
      break;
    case kIoStatus:
      value = static_cast<uint16_t>((value & ~1u) | (m_regs[kIoStatus] & 1u));  // bit 0 is the input pin
      break;
    default: break;
  }
  Set(reg, value);
  return effect;
}

FpgaRegisters::Acquisition FpgaRegisters::AcquisitionMode() const {
  const uint16_t mode = WorkingMode();
  const bool external = (mode & kExternalTriggerBit) != 0;
  const bool software = (mode & kSoftwareTriggerBit) != 0;
  const bool highLow = (mode & kHighLowBit) != 0;
  // Only the plain trigger combinations wait for a trigger; every other
  // combination is a fixed frame rate the camera times itself.
  if (software && !external && !highLow) return Acquisition::kSoftwareTrigger;
  if (external && !software && !highLow) return Acquisition::kExternalTrigger;
  return Acquisition::kSelfTimed;
}

}  // namespace zvcsim
