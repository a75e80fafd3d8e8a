// The FPGA register file: 256 16-bit registers, the read-address map and
// the registers that are commands or read-only rather than storage.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zvcsim {

class FpgaRegisters {
 public:
  static constexpr int kCount = 256;
  static constexpr int kWorkingMode = 0;
  static constexpr int kIoStatus = 30;
  static constexpr int kTriggerSignalPeriod = 53;
  static constexpr int kStartEndMode = 65;
  static constexpr int kVersionStatus = 128;
  static constexpr int kVersionStatusEx = 241;

  // Working-mode bits the camera acts on.
  static constexpr uint16_t kExternalTriggerBit = 0x0001;
  static constexpr uint16_t kHighLowBit = 0x0002;
  static constexpr uint16_t kEmptyFrameBufferBit = 0x0100;  // a command, never stored
  static constexpr uint16_t kSoftwareTriggerBit = 0x1000;
  static constexpr uint16_t kSoftwareStartBit = 0x8000;  // in register 65, a command

  FpgaRegisters(int deviceType, uint16_t fpgaVersion);

  // Back to the power-on values.
  void PowerOn();

  // The register a read address reaches: 0xFF is register 0, 0x80..0xEF
  // are registers 0x00..0x6F (0x80 itself is the version register 128), and
  // 0x70..0xFE read the register of that number. -1 for other addresses.
  static int RegisterAtReadAddress(uint16_t address);

  uint16_t Get(int reg) const { return m_regs[static_cast<std::size_t>(reg)]; }
  // Stores a value as a test tool would, keeping only the command bits out.
  void Set(int reg, uint16_t value);

  struct WriteEffect {
    bool emptyFrameBuffer = false;
    bool workingModeChanged = false;
  };
  // A write from the host: command bits act and are dropped, read-only
  // registers and input bits keep their value.
  WriteEffect Write(int reg, uint16_t value);

  uint16_t WorkingMode() const { return m_regs[kWorkingMode]; }

  // How the camera starts its exposures, decoded from the working mode.
  enum class Acquisition { kSelfTimed, kExternalTrigger, kSoftwareTrigger };
  Acquisition AcquisitionMode() const;

 private:
  int m_deviceType;
  uint16_t m_fpgaVersion;
  std::array<uint16_t, kCount> m_regs{};
};

}  // namespace zvcsim
