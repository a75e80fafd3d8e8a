// Gated FPGA register access, the register shadow (snapshot, cached write,
// restore, dump) and the FPGA version.
#include <cstdio>
#include <cstring>
#include <string>

#include "ZVCApi.h"
#include "device/device.h"

namespace zvc {

namespace {
// Written to the camera and reported as the value when the fixed frame rate can be set but not
// read; see the refused branch of Fpga_RdReg.
constexpr uint16_t kFallbackFixedFrameRate = 666;

// Snapshot order of the registers every FPGA camera keeps.
constexpr uint8_t kSnapshotRegisters[] = {3,  4,  8,  9,  16, 17, 18, 19, 20, 21, 22, 23, 24,
                                          25, 26, 27, 28, 69, 29, 30, 31, 33, 34, 35, 36};
// Restore order after the working mode and the trigger delay.
constexpr uint8_t kRestoreRegisters[] = {4,  8,  9,  16, 17, 18, 19, 20, 21, 22, 23, 24,
                                         25, 26, 27, 28, 69, 29, 30, 31, 33, 34, 35, 36};
// The restore order differs from the snapshot order: each start (43, 44) is written before the
// size it pairs with (1, 2).
constexpr uint8_t kWindowRegistersSnapshot[] = {1, 2, 43, 44};
constexpr uint8_t kWindowRegistersRestore[] = {43, 1, 44, 2};
constexpr uint8_t kReadoutRegisters[] = {1, 2, 38, 37, 50, 51, 52, 48};
constexpr uint8_t kCaptureControlRegisters[] = {65, 66, 67, 68};

bool IsOneOf(int value, std::initializer_list<int> list) {
  for (int v : list) {
    if (v == value) return true;
  }
  return false;
}

// Success and refusal both count as acceptable here, so a register the camera does not support
// never stops a snapshot, a restore or a version read.
bool Tolerated(int ret) { return ret == RET_SUCCESS || ret == RET_NOTSUPPORT; }
}  // namespace

// Only kCapability consults the capability field; the two FPGA gates test bits of m_FpgaCap and
// ignore it, and a gate value outside the enum falls through to closed.
bool CDevice::FpgaGateOpen(FpgaGate gate, CapField field) const {
  switch (gate) {
    case FpgaGate::kNone: return true;
    case FpgaGate::kCapability: return m_Cap.Has(field);
    case FpgaGate::kCaptureControl: return (m_Cap.m_FpgaCap & kFpgaCapCaptureControl) != 0;
    case FpgaGate::kFrameRateExt: return (m_Cap.m_FpgaCap & kFpgaCapFixedFrameRateExt) != 0;
  }
  return false;
}

// The FPGA-version test applies only to types 102 and 103: type 102 with FPGA major 20 keeps the
// window registers, with major 19 it does not.
bool CDevice::HasWindowShadow() const {
  return IsOneOf(m_nDeviceType, {111, 112, 117, 118, 123}) ||
         (IsOneOf(m_nDeviceType, {102, 103}) && m_byFpgaMajor >= 20);
}

// Unlike the window test, this one reads the firmware major, and for any device type.
bool CDevice::HasReadoutShadow() const {
  return IsOneOf(m_nDeviceType, {121, 122, 123, 131}) || m_byFirmwareMajor >= 20;
}

void CDevice::LogFpgaRefusal(const char* operation, uint8_t reg) {
  LogPrint(3, "CDevice:: -- %s. ( Not Support %s! )", operation, FpgaRuleOf(reg).text);
}

// The checks run in a fixed order. The dead-read capability blocks every register but the version
// before the output is cleared, so there *value is left as the caller passed it. After that, a
// refusal leaves *value at 0 unless a fallback fills it.
int CDevice::Fpga_RdReg(uint8_t reg, uint16_t* value) {
  if (value == nullptr) return RET_PARAMERROR;
  if (m_Cap.Has(CapField::bmReadFpgaDead) && reg != fpga::kVersion) {
    LogPrint(3, "%s", fpga::kReadDeadLogLine);
    return RET_NOTSUPPORT;
  }
  *value = 0;
  if (reg == fpga::kVersion && !m_Cap.Has(CapField::bmGetVersionStatus)) {
    LogPrint(3, "CDevice:: -- Fpga_RdReg. ( Not Support FPGAREG_VERSION_STATUS! Set to 0x0000! )");
    return RET_NOTSUPPORT;
  }
  // Relies on the shadow's Version having been read already: a kept version of 0xDF12 has high
  // byte 0xDF, below 0xE0, so the extended register is refused.
  if (reg == fpga::kVersionEx && (m_FpgaReg.Version >> 8) < 0xE0) {
    LogPrint(3, "CDevice:: -- Fpga_RdReg. ( Not Support FPGAREG_VERSION_STATUS_EX! Set to 0x0000! )");
    return RET_NOTSUPPORT;
  }
  const FpgaRegisterRule& rule = FpgaRuleOf(reg);
  if (!FpgaGateOpen(rule.readGate, rule.readCap)) {
    switch (reg) {
      case fpga::kWorkingMode:
        LogFpgaRefusal("Fpga_RdReg", reg);
        if (m_nDeviceType == 0 || m_nDeviceType == 1) return RET_NOTSUPPORT;
        return VendorCmd_GetWorkingMode(value) == RET_SUCCESS ? RET_SUCCESS : RET_NOTSUPPORT;
      case fpga::kTriggerDelay: {
        LogFpgaRefusal("Fpga_RdReg", reg);
        uint8_t reply[3] = {};
        // The three-byte reply is a status byte, which must be 0, then the delay low byte first: a
        // reply of {0, 0x34, 0x12} gives 0x1234.
        if (VendorCmd(0xC0, 0xD8, 0, 0, sizeof reply, reply) != RET_SUCCESS || reply[0] != 0) return RET_NOTSUPPORT;
        *value = static_cast<uint16_t>(reply[1] | reply[2] << 8);
        return RET_SUCCESS;
      }
      case fpga::kFixedFrameRate: {
        LogFpgaRefusal("Fpga_RdReg", reg);
        // A camera that can set but not read its frame rate is given a
        // known one.
        const int ret = Fpga_WrReg(reg, kFallbackFixedFrameRate);
        // A failed write leaves *value at 0, and the write's code is what the caller gets.
        if (ret == RET_SUCCESS) *value = kFallbackFixedFrameRate;
        return ret;
      }
      // The count is reported as 1 although the code is a refusal; Fpga_ReadInto keeps that 1 for
      // this register alone.
      case fpga::kMultiFrameNum:
        LogPrint(3, "CDevice:: -- Fpga_RdReg. ( Not Support FPGAREG_MULTIFRAMES_NUM! Set to 1! )");
        *value = 1;
        return RET_NOTSUPPORT;
      default: LogFpgaRefusal("Fpga_RdReg", reg); return RET_NOTSUPPORT;
    }
  }
  // Reads go to the read address, not the register number: register 3 is read at 0x83, register 0
  // at 0xFF and register 128 at 128.
  int ret = VendorCmd_RdFpga(fpga::ReadAddress(reg), value);
  if (reg == fpga::kMultiFrameNum && *value == 0) *value = 1;
  // Any failure reading the version becomes a refusal, so callers treat the version as absent
  // rather than as an error.
  if (reg == fpga::kVersion && !Tolerated(ret)) ret = RET_NOTSUPPORT;
  return ret;
}

// Working-mode writes skip the rule table and go out only as a vendor request, and every failure
// of it becomes a refusal.
int CDevice::Fpga_WrReg(uint8_t reg, uint16_t value) {
  if (reg == fpga::kWorkingMode) return VendorCmd_SetWorkingMode(value) == RET_SUCCESS ? RET_SUCCESS : RET_NOTSUPPORT;
  if (reg == fpga::kTriggerDelay && !m_Cap.Has(CapField::bmSetTriggerDelay)) {
    LogPrint(3, "CDevice:: -- Fpga_WrReg. ( Not Support FPGAREG_TRIGGER_DELAY Directly! )");
    uint8_t reply[1] = {0xFF};
    // Request 0xD6 carries the delay in its value field; the reply byte starts at 0xFF, so only a
    // reply of 0 counts as success.
    return VendorCmd(0xC0, 0xD6, value, 0, 1, reply) == RET_SUCCESS && reply[0] == 0 ? RET_SUCCESS : RET_NOTSUPPORT;
  }
  const FpgaRegisterRule& rule = FpgaRuleOf(reg);
  // A refused write reaches neither the camera nor, through Fpga_WriteRelateRegValue, the shadow.
  if (!FpgaGateOpen(rule.writeGate, rule.writeCap)) {
    // The capture-control registers have always been refused in read wording.
    LogFpgaRefusal(rule.writeGate == FpgaGate::kCaptureControl ? "Fpga_RdReg" : "Fpga_WrReg", reg);
    return RET_NOTSUPPORT;
  }
  // Without the extended frame-rate bit a zero rate is written as 1; with it, 0 goes out as given.
  if (reg == fpga::kFixedFrameRate && value == 0 && (m_Cap.m_FpgaCap & kFpgaCapFixedFrameRateExt) == 0) value = 1;
  return VendorCmd_WrFpga(reg, value);
}

// Applies the same gate as Fpga_WrReg, so callers can test a write without sending it; the working
// mode passes because its write gate is kNone.
bool CDevice::Fpga_CanWrite(uint8_t reg) const {
  // The trigger delay has a request of its own where the register is refused.
  if (reg == fpga::kTriggerDelay) return true;
  const FpgaRegisterRule& rule = FpgaRuleOf(reg);
  return FpgaGateOpen(rule.writeGate, rule.writeCap);
}

// reg must be one the shadow keeps, since the field is written without a null check. Only success
// and refusal reach the shadow and *last; any other code returns at once and leaves both
// untouched.
int CDevice::Fpga_ReadInto(uint8_t reg, int* last) {
  ShadowWord* field = m_FpgaReg.Field(reg);
  uint16_t value = 0;
  const int ret = Fpga_RdReg(reg, &value);
  if (!Tolerated(ret)) return ret;
  // A refused register keeps 0; the multi-frame count is never 0.
  *field = (ret == RET_SUCCESS || reg == fpga::kMultiFrameNum) ? value : 0;
  if (reg == fpga::kMultiFrameNum && *field == 0) *field = 1;
  *last = ret;
  return RET_SUCCESS;
}

// The shadow is reset first, so registers skipped below keep their defaults (0, and 1 for the
// multi-frame count). The result is the last recorded code, so a refusal of the final register
// read gives RET_NOTSUPPORT even when all others succeeded; a hard error returns at once with the
// shadow half filled.
int CDevice::Fpga_ReadRelateRegValue() {
  LogPrint(3, "CDevice:: ++ Fpga_ReadRelateRegValue");
  m_FpgaReg = FpgaRelateReg{};
  int last = RET_SUCCESS;
  // The version registers: a failed read counts as unsupported.
  if (m_Cap.Has(CapField::bmGetVersionStatus)) {
    uint16_t value = 0;
    // Read directly rather than through Fpga_RdReg; without bmGetVersionStatus the version stays 0
    // and last stays RET_SUCCESS.
    last = VendorCmd_RdFpga(fpga::kVersion, &value) == RET_SUCCESS ? RET_SUCCESS : RET_NOTSUPPORT;
    m_FpgaReg.Version = last == RET_SUCCESS ? value : 0;
  }
  // Must follow the version read: Fpga_RdReg decides on the extended register from the Version
  // just stored, and a version of 0 makes it a refusal that keeps 0.
  if (int ret = Fpga_ReadInto(fpga::kVersionEx, &last); ret != RET_SUCCESS) return ret;
  const FpgaRegisterRule& workingMode = FpgaRuleOf(fpga::kWorkingMode);
  if (FpgaGateOpen(workingMode.readGate, workingMode.readCap)) {
    if (int ret = Fpga_ReadInto(fpga::kWorkingMode, &last); ret != RET_SUCCESS) return ret;
  } else {
    // Only the fallback request's result is ignored.
    uint16_t mode = 0;
    // Fpga_RdReg's refused branch makes the vendor request here; a failed request leaves the reset
    // value 0.
    if (Fpga_RdReg(fpga::kWorkingMode, &mode) == RET_SUCCESS) m_FpgaReg.WorkingMode = mode;
  }
  // The command bit never stays in the shadow: a read of 0x0113 is kept as 0x0013.
  m_FpgaReg.WorkingMode &= static_cast<uint16_t>(~fpga::kEmptyFrameBufferBit);
  for (uint8_t reg : kSnapshotRegisters) {
    // Read through Fpga_RdReg, so a refused rate may write the fallback rate to the camera; the
    // value is kept whatever the code, and last is not updated.
    if (reg == fpga::kFixedFrameRate) {
      uint16_t value = 0;
      Fpga_RdReg(reg, &value);  // its result never ends the snapshot
      m_FpgaReg.wFixedFrameRate = value;
      continue;
    }
    if (int ret = Fpga_ReadInto(reg, &last); ret != RET_SUCCESS) return ret;
  }
  if (HasWindowShadow()) {
    for (uint8_t reg : kWindowRegistersSnapshot) {
      if (int ret = Fpga_ReadInto(reg, &last); ret != RET_SUCCESS) return ret;
    }
  }
  if (HasReadoutShadow()) {
    for (uint8_t reg : kReadoutRegisters) {
      if (int ret = Fpga_ReadInto(reg, &last); ret != RET_SUCCESS) return ret;
    }
  }
  if (m_Cap.m_FpgaCap & kFpgaCapCaptureControl) {
    for (uint8_t reg : kCaptureControlRegisters) {
      if (int ret = Fpga_ReadInto(reg, &last); ret != RET_SUCCESS) return ret;
    }
    // Bit 15 is dropped as in Fpga_WriteRelateRegValue, so the shadow never holds the
    // software-start command.
    m_FpgaReg.wStartEndMode &= 0x7FFF;
    m_3D.StoreNumberOfProfiles(m_FpgaReg.wMultiLine);
    if (int ret = Fpga_ReadInto(fpga::kTrigSignalPeriod, &last); ret != RET_SUCCESS) return ret;
  }
  LogPrint(3, "CDevice:: -- Fpga_ReadRelateRegValue");
  Fpga_OutputRelateRegValue();
  return last;
}

// Kept registers other than the two version registers are compared with the shadow first; an equal
// value returns success with no write and *pResult untouched. Since the shadow drops command bits,
// writing 0x0103 to the working mode over a kept 0x0003 still goes out, as does 0x8001 to register
// 65 over a kept 0x0001.
int CDevice::Fpga_WriteRelateRegValue(uint8_t reg, uint16_t value, uint8_t* pResult) {
  RegisterScope registers(Locks());
  ShadowWord* field = m_FpgaReg.Field(reg);
  const bool kept = field != nullptr && reg != fpga::kVersion && reg != fpga::kVersionEx;
  if (kept && *field == value) return RET_SUCCESS;
  const int ret = Fpga_WrReg(reg, value);
  if (ret != RET_SUCCESS) return ret;
  if (pResult != nullptr) *pResult = 1;
  if (!kept) return RET_SUCCESS;
  if (reg == fpga::kWorkingMode) {
    // The empty-frame-buffer bit is a command, never a state.
    *field = value & static_cast<uint16_t>(~fpga::kEmptyFrameBufferBit);
    Sensor_ApplyWorkingMode();
  } else if (reg == fpga::kStartEndMode) {
    *field = value & 0x7FFF;  // bit 15 is the software-start command
  } else {
    *field = value;
    // A new multi-frame count empties the frame buffer only after it is written and kept.
    if (reg == fpga::kMultiFrameNum) Device_EmptyFrameBuffer();
  }
  return RET_SUCCESS;
}

// The kept bits come from the shadow, not from a read of the camera: shadow 0x00F3, mask 0x000C
// and bits 0x0004 write 0x00F7. A register the shadow does not keep starts from 0.
int CDevice::Fpga_UpdateRelateRegBits(uint8_t reg, uint16_t mask, uint16_t bits) {
  RegisterScope registers(Locks());
  const ShadowWord* field = m_FpgaReg.Field(reg);
  const uint16_t kept = field != nullptr ? static_cast<uint16_t>(*field & ~mask) : 0;
  return Fpga_WriteRelateRegValue(reg, static_cast<uint16_t>(kept | (bits & mask)), nullptr);
}

int CDevice::Fpga_RestoreRelateRegValue() {
  // The kept tables go out among the registers: the table lock comes first.
  const LutDownloadScope tables(m_Luts);
  RegisterScope registers(Locks());
  int last = RET_SUCCESS;
  // A gate refusal is logged and recorded as RET_NOTSUPPORT but lets the restore go on; success or
  // a refusal from the camera continues too, and any other code ends the restore with that code.
  auto write = [&](uint8_t reg, uint16_t value) -> int {
    const FpgaRegisterRule& rule = FpgaRuleOf(reg);
    if (!FpgaGateOpen(rule.writeGate, rule.writeCap)) {
      LogFpgaRefusal("Fpga_WrReg", reg);
      last = RET_NOTSUPPORT;
      return RET_SUCCESS;
    }
    last = Fpga_WrReg(reg, value);
    return Tolerated(last) ? RET_SUCCESS : last;
  };
  VendorCmd_SetWorkingMode(m_FpgaReg.WorkingMode);
  // The working mode goes out first with its result ignored, then the trigger delay outside the
  // table: through the gated write with bmSetTriggerDelay, otherwise through Fpga_WrReg's vendor
  // request, whose result neither ends the restore nor changes last.
  if (m_Cap.Has(CapField::bmSetTriggerDelay)) {
    if (int ret = write(fpga::kTriggerDelay, m_FpgaReg.wTriggerDelay); ret != RET_SUCCESS) return ret;
  } else {
    Fpga_WrReg(fpga::kTriggerDelay, m_FpgaReg.wTriggerDelay);  // falls back to the direct request
  }
  for (uint8_t reg : kRestoreRegisters) {
    // Every register in these tables is one the shadow keeps, so the field pointers are not null.
    if (int ret = write(reg, *m_FpgaReg.Field(reg)); ret != RET_SUCCESS) return ret;
  }
  m_Luts.DownloadKeptTablesAgain();  // only the tables downloaded before
  if (HasWindowShadow()) {
    for (uint8_t reg : kWindowRegistersRestore) {
      if (int ret = write(reg, *m_FpgaReg.Field(reg)); ret != RET_SUCCESS) return ret;
    }
  }
  if (HasReadoutShadow()) {
    for (uint8_t reg : kReadoutRegisters) {
      if (int ret = write(reg, *m_FpgaReg.Field(reg)); ret != RET_SUCCESS) return ret;
    }
  }
  if (m_Cap.m_FpgaCap & kFpgaCapCaptureControl) {
    for (uint8_t reg : kCaptureControlRegisters) {
      if (int ret = write(reg, *m_FpgaReg.Field(reg)); ret != RET_SUCCESS) return ret;
    }
  }
  // RET_NOTSUPPORT when the last register written was refused, RET_SUCCESS otherwise.
  return last;
}

void CDevice::Fpga_OutputRelateRegValue() {
  struct Row {
    const char* name;
    uint32_t value;
    bool hex;
  };
  const FpgaRelateReg& r = m_FpgaReg;
  const Row rows[] = {
      {"Version", r.Version, true},
      {"VersionEx", r.VersionEx, true},
      {"WorkingMode", r.WorkingMode, true},
      {"wTriggerDelay", r.wTriggerDelay, false},
      {"wMultiFrameNum", r.wMultiFrameNum, false},
      {"ColorMode", r.ColorMode, true},
      {"wAwbR", r.wAwbR, true},
      {"wAwbG", r.wAwbG, true},
      {"wAwbB", r.wAwbB, true},
      {"wCcmGain00", r.wCcmGain[0], true},
      {"wCcmGain01", r.wCcmGain[1], true},
      {"wCcmGain02", r.wCcmGain[2], true},
      {"wCcmGain10", r.wCcmGain[3], true},
      {"wCcmGain11", r.wCcmGain[4], true},
      {"wCcmGain12", r.wCcmGain[5], true},
      {"wCcmGain20", r.wCcmGain[6], true},
      {"wCcmGain21", r.wCcmGain[7], true},
      {"wCcmGain22", r.wCcmGain[8], true},
      {"wFixedFrameRate", r.wFixedFrameRate, false},
      {"IoMode", r.IoMode, true},
      {"IoStatus", r.IoStatus, true},
      {"wIoFilter", r.wIoFilter, false},
      {"WorkingModeEx", r.WorkingModeEx, true},
      {"WaterMark", r.WaterMark, true},
      {"ExpLine", r.ExpLineValue(), false},
      {"bLoadLut", r.bLoadLut, false},
      {"bLoadGammaLut", r.bLoadGammaLut, false},
      {"usXStart", r.usXStart, false},
      {"usYStart", r.usYStart, false},
      {"usXSize", r.usXSize, false},
      {"usYSize", r.usYSize, false},
  };
  LogPrint(8, "CDevice:: ++ ++++ZVCLOG_OUTPUT_FPGA_RELATE_REG_VALUE++++.");
  for (const Row& row : rows) {
    char label[40];
    std::snprintf(label, sizeof label, "%s:", row.name);
    LogPrint(8, row.hex ? "ZVCAPI::%-30s0x%04x" : "ZVCAPI::%-30s%u", label, row.value);
  }
  LogPrint(8, "CDevice:: -- ----ZVCLOG_OUTPUT_FPGA_RELATE_REG_VALUE----.");
  LogPrint(8, "%s", std::string(59, '=').c_str());
}

// Reads the version register directly, with no capability check, and keeps what it reads in the
// shadow.
int CDevice::Fpga_GetVersion(uint16_t* version) {
  if (version == nullptr) return RET_PARAMERROR;
  *version = 0;
  uint16_t status = 0;
  int ret = VendorCmd_RdFpga(fpga::kVersion, &status);
  if (ret != RET_SUCCESS) {
    m_FpgaReg.Version = 0;
    return ret;
  }
  m_FpgaReg.Version = status;
  const uint8_t high = static_cast<uint8_t>(status >> 8);
  // An older version packs two numbers into the high byte: status 0x4C00 gives high 0x4C, 0x4C >>
  // 5 = 2 and (0x4C >> 2) & 7 = 3, so 0x0203.
  if (high < 0xE0) {
    *version = static_cast<uint16_t>((high >> 5) << 8 | ((high >> 2) & 7));
    return ret;
  }
  // Type 37 with bits 2 to 4 of the high byte equal to 100b reports 0x0704 without the extended
  // read: high 0xF0 & 0x1C = 0x10.
  if (m_nDeviceType == 37 && (high & 0x1C) == 0x10) {
    *version = 0x0704;
    return ret;
  }
  uint16_t extended = 0;
  ret = VendorCmd_RdFpga(fpga::kVersionEx, &extended);
  // A refusal still takes the extended value and is returned as RET_NOTSUPPORT; any other failure
  // zeroes the kept extended version.
  if (Tolerated(ret)) {
    m_FpgaReg.VersionEx = extended;
    *version = extended;
  } else {
    m_FpgaReg.VersionEx = 0;
  }
  return ret;
}

}  // namespace zvc
