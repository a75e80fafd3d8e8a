// The vendor-request wrappers: one per request of the camera, all sent
// through one table-driven sender.
#include <cstring>

#include "ZVCApi.h"
#include "device/device.h"
#include "support/build_profile.h"

namespace zvc {

namespace rq = requests;

namespace {
// Largest data stage one block request carries. The local piece buffers of WrEEPROMExEx and
// WriteLUT are this size, which is why WriteLUT refuses more than 64 bytes.
constexpr uint32_t kBlockPiece = 64;
// Block transfers are split so that no piece crosses a multiple of this address.
constexpr uint32_t kPageSize = 256;

// The first byte is the high byte, so bytes 0x12, 0x34 give 0x1234. Sensor and FPGA reads decode
// reply bytes 1-2 this way.
uint16_t BigEndianWord(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]); }
// The first byte is the low byte, so bytes 0x34, 0x12 give 0x1234. The firmware version and the
// working mode decode this way.
uint16_t LittleEndianWord(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

// The next piece of a block transfer: never more than 64 bytes, never
// across a 256-byte page.
uint32_t BlockPiece(uint32_t address, uint32_t remaining) {
  // Always 1 to 256. At address 0x1F0 (496), 496 % 256 = 240, so 16 bytes remain in the page.
  const uint32_t toPageEnd = kPageSize - (address % kPageSize);
  uint32_t piece = remaining < toPageEnd ? remaining : toPageEnd;
  // With remaining above 0 the result is never 0, so the block loops always advance. Address 0x1F0
  // with 100 bytes left gives 16, then 64 at 0x200, then 20 at 0x240.
  return piece < kBlockPiece ? piece : kBlockPiece;
}
}  // namespace

// kNone passes outright and kPreCatchFrameType is decided by device type alone. Every other gate
// is handed to HasRequestCapability.
bool CDevice::PassesGate(RequestGate gate) const {
  if (gate == RequestGate::kNone) return true;
  // The range is inclusive: types 46 through 51 pass, and 45 and 52 do not.
  if (gate == RequestGate::kPreCatchFrameType) return m_nDeviceType >= 46 && m_nDeviceType <= 51;
  return HasRequestCapability(gate);
}

// The gate is tested first, so a refused request returns RET_NOTSUPPORT without touching the bus.
// A transfer error from VendorCmd is returned unchanged, and the reply rule reads the buffer only
// after a successful transfer.
int CDevice::SendVendorRequest(const VendorRequest& spec, uint16_t value, uint16_t index, uint8_t* buffer,
                               uint16_t length) {
  if (!PassesGate(spec.gate)) return RET_NOTSUPPORT;
  // A fixed length wins over the argument. kDeviceInfo always moves 5 bytes, while kRdEepromBlock
  // with length 16 moves 16.
  const uint16_t size = spec.length == rq::kCallerLength ? length : spec.length;
  // A zero-length request passes no buffer, which lets Reboot send with a null pointer.
  const int ret = VendorCmd(spec.requestType, spec.request, value, index, size, size > 0 ? buffer : nullptr);
  if (ret != RET_SUCCESS) return ret;
  switch (spec.reply) {
    // kAck reads byte 0, so the buffer must be non-null for every kAck row. With prefill 0xFF, a
    // byte 0 that the transfer leaves unwritten counts as a refusal.
    case ReplyRule::kAck: return buffer[0] == 0 ? RET_SUCCESS : RET_FAIL;
    // Only bit 0 decides: 0xFE succeeds, while 0x01 and the 0xFF prefill fail.
    case ReplyRule::kResetAck: return (buffer[0] & 0x01) ? RET_FAIL : RET_SUCCESS;
    // Block reads and OUT requests have no acknowledge byte. The transfer's success is the result,
    // and the buffer is not read.
    case ReplyRule::kSenderResult: return RET_SUCCESS;
  }
  // Reached only for a ReplyRule value outside the three handled ones.
  return RET_FAIL;
}

// Callers pass an 8-byte reply and the row's own length, so only rows whose fixed length is at
// most 8 belong here.
int CDevice::SendTraced(const VendorRequest& spec, uint16_t value, uint16_t index, uint8_t reply[8]) {
  // Every byte starts at the row's prefill, so bytes the transfer does not write hold a known
  // value.
  std::memset(reply, spec.prefill, 8);
  // A row logs only when both its own flag and the build profile allow it.
  const bool traces = spec.traces && kBuild.requestTraces;
  if (traces) LogPrint(4, "CDevice:: ++ %s()", spec.name);
  const int ret = SendVendorRequest(spec, value, index, reply);
  if (traces) LogPrint(4, "CDevice:: -- %s()  Return(Ack)=0x%04X nRet=%d", spec.name, reply[0], ret);
  return ret;
}

// Logs at level 4 on every call, whatever the build profile, because it does not go through
// SendTraced. The mode goes out as the value argument.
int CDevice::VendorCmd_ResetDevice(uint16_t mode) {
  LogPrint(4, "CDevice:: ++ VendorCmd_ResetDevice(%d)", mode);
  uint8_t reply[8];
  std::memset(reply, rq::kResetDevice.prefill, sizeof reply);
  const int ret = SendVendorRequest(rq::kResetDevice, mode, 0, reply);
  LogPrint(4, "CDevice:: -- VendorCmd_ResetDevice()  Return(Ack)=0x%04X nRet=%d", reply[0], ret);
  return ret;
}

int CDevice::VendorCmd_ReconnectDevice() {
  uint8_t reply[8];
  return SendTraced(rq::kReconnectDevice, 0, 0, reply);
}
int CDevice::VendorCmd_SendPktEnd() {
  uint8_t reply[8];
  return SendTraced(rq::kSendPktEnd, 0, 0, reply);
}
int CDevice::VendorCmd_TriggerOneFrame() {
  uint8_t reply[8];
  return SendTraced(rq::kTriggerOneFrame, 0, 0, reply);
}
// Sent to every camera, while StopStream and GetStreamStatus return RET_NOTSUPPORT unless the
// kStream gate passes.
int CDevice::VendorCmd_StartStream() {
  uint8_t reply[8];
  return SendTraced(rq::kStartStream, 0, 0, reply);
}
int CDevice::VendorCmd_StopStream() {
  uint8_t reply[8];
  return SendTraced(rq::kStopStream, 0, 0, reply);
}
int CDevice::VendorCmd_SetWorkingMode(uint16_t mode) {
  uint8_t reply[8];
  return SendTraced(rq::kSetWorkingMode, mode, 0, reply);
}
// The register address goes in the value field and the 16-bit data in the index field. The data
// stage carries only the acknowledge.
int CDevice::VendorCmd_WrSensor(uint8_t address, uint16_t value) {
  uint8_t reply[8];
  return SendTraced(rq::kWrSensor, address, value, reply);
}
int CDevice::VendorCmd_WrSensorX(uint16_t address, uint16_t value) {
  uint8_t reply[8];
  return SendTraced(rq::kWrSensor, address, value, reply);
}
int CDevice::VendorCmd_WrFpga(uint8_t reg, uint16_t value) {
  uint8_t reply[8];
  return SendTraced(rq::kWrFpga, reg, value, reply);
}
// The EEPROM address rides in the value field and the byte in the index field.
int CDevice::VendorCmd_WrEEPROM(uint16_t address, uint8_t value) {
  uint8_t reply[8];
  return SendTraced(rq::kWrEeprom, address, value, reply);
}
int CDevice::VendorCmd_WrFx2Sfr(uint8_t reg, uint8_t value) {
  uint8_t reply[8];
  return SendTraced(rq::kWrFx2Sfr, reg, value, reply);
}
// Without a device type of 46 to 51 this returns RET_NOTSUPPORT and sends nothing.
int CDevice::VendorCmd_PreCatchFrame() {
  uint8_t reply[8];
  return SendTraced(rq::kPreCatchFrame, 0, 0, reply);
}
// Any nonzero flag is sent as 1. This OUT request has no data stage.
int CDevice::VendorCmd_ResetFpga(uint8_t flag) {
  uint8_t reply[8];
  return SendTraced(rq::kResetFpga, 0, flag != 0 ? 1 : 0, reply);
}

// Reply layout: byte 0 is the acknowledge, byte 1 the device type, byte 2 the serial, and bytes
// 3-4 the firmware version, low byte first. Bytes 00 2E 07 10 02 give type 46, serial 7 and
// firmware 0x0210.
int CDevice::VendorCmd_GetDeviceInformation(int* deviceType, int* serial, uint16_t* firmwareVersion) {
  LogPrint(4, "CDevice:: ++ VendorCmd_GetDeviceInformation()");
  uint8_t reply[8];
  std::memset(reply, rq::kDeviceInfo.prefill, sizeof reply);
  const int ret = SendVendorRequest(rq::kDeviceInfo, 0, 0, reply);
  // Decoded before the result is checked, so the exit log shows it even on failure.
  const uint16_t firmware = LittleEndianWord(reply + 3);
  // Outputs are written only on success, and each null output is skipped on its own.
  if (ret == RET_SUCCESS) {
    if (deviceType != nullptr) *deviceType = reply[1];
    if (serial != nullptr) *serial = reply[2];
    if (firmwareVersion != nullptr) *firmwareVersion = firmware;
  }
  LogPrint(4,
           "CDevice:: -- VendorCmd_GetDeviceInformation() Ack=%d pusDeviceType=0x%04x, pnSerials=0x%04x, "
           "pusFirmwareVersion=0x%04x, nRet=%d",
           reply[0], reply[1], reply[2], firmware, ret);
  return ret;
}

// A null running pointer still sends the request and returns its result. A nonzero byte 1 means
// running.
int CDevice::VendorCmd_GetStreamStatus(bool* running) {
  uint8_t reply[8];
  const int ret = SendTraced(rq::kStreamStatus, 0, 0, reply);
  if (ret == RET_SUCCESS && running != nullptr) *running = reply[1] != 0;
  return ret;
}

int CDevice::VendorCmd_GetWorkingMode(uint16_t* mode) {
  // Checked before sending, so a null pointer costs no request.
  if (mode == nullptr) return RET_PARAMERROR;
  uint8_t reply[8];
  const int ret = SendTraced(rq::kGetWorkingMode, 0, 0, reply);
  // Bytes 1-2 are read low byte first. The 0x00 prefill leaves 0 in any byte the transfer does not
  // write.
  if (ret == RET_SUCCESS) *mode = LittleEndianWord(reply + 1);
  return ret;
}

// A null value still sends the request, while RdSensorX refuses a null pointer before sending.
int CDevice::VendorCmd_RdSensor(uint8_t address, uint16_t* value) {
  uint8_t reply[8];
  const int ret = SendTraced(rq::kRdSensor, address, 0, reply);
  if (ret == RET_SUCCESS && value != nullptr) *value = BigEndianWord(reply + 1);
  return ret;
}

int CDevice::VendorCmd_RdSensorX(uint16_t address, uint16_t* value) {
  if (value == nullptr) return RET_PARAMERROR;
  uint8_t reply[8];
  const int ret = SendTraced(rq::kRdSensor, address, 0, reply);
  if (ret == RET_SUCCESS) *value = BigEndianWord(reply + 1);
  return ret;
}

int CDevice::VendorCmd_RdFpga(uint8_t readAddress, uint16_t* value) {
  // Refused addresses return RET_NOTSUPPORT with no request sent.
  if (!FpgaReadAllowed(readAddress)) return RET_NOTSUPPORT;
  uint8_t reply[8];
  const int ret = SendTraced(rq::kRdFpga, readAddress, 0, reply);
  if (ret == RET_SUCCESS && value != nullptr) *value = BigEndianWord(reply + 1);
  return ret;
}

int CDevice::VendorCmd_UsbState(uint8_t* state) {
  uint8_t reply[8];
  const int ret = SendTraced(rq::kUsbState, 0, 0, reply);
  if (ret == RET_SUCCESS && state != nullptr) *state = reply[1];
  return ret;
}

int CDevice::VendorCmd_RdEEPROM(uint16_t address, uint8_t* value) {
  if (value == nullptr) return RET_PARAMERROR;
  uint8_t reply[8];
  const int ret = SendTraced(rq::kRdEeprom, address, 0, reply);
  if (ret == RET_SUCCESS) *value = reply[1];
  return ret;
}

// The high half goes in value and the low half in index, so 0x00012345 sends value 0x0001 and
// index 0x2345.
int CDevice::VendorCmd_RdEEPROMEx(uint32_t address, uint8_t* value) {
  if (value == nullptr) return RET_PARAMERROR;
  uint8_t reply[8];
  const int ret =
      SendTraced(rq::kRdEepromEx, static_cast<uint16_t>(address >> 16), static_cast<uint16_t>(address & 0xFFFF), reply);
  if (ret == RET_SUCCESS) *value = reply[1];
  return ret;
}

int CDevice::VendorCmd_WrEEPROMEx(uint32_t address, uint8_t value) {
  // The address travels in the data stage, most significant byte first.
  uint8_t data[4] = {static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
                     static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
  // The row fixes the data stage at 4 bytes, so 0x00012345 goes out as 00 01 23 45, with the byte
  // itself in the index field.
  return SendVendorRequest(rq::kWrEepromEx, 0, value, data);
}

// A length of zero or less sends nothing and succeeds. The null check applies only when bytes are
// wanted.
int CDevice::VendorCmd_RdEEPROMExEx(uint32_t address, int length, uint8_t* buffer) {
  if (length > 0 && buffer == nullptr) return RET_PARAMERROR;
  for (uint32_t remaining = length > 0 ? static_cast<uint32_t>(length) : 0; remaining > 0;) {
    // 100 bytes from 0x1F0 are read as 16, 64 and 20 bytes at 0x1F0, 0x200 and 0x240.
    const uint32_t piece = BlockPiece(address, remaining);
    const int ret = SendVendorRequest(rq::kRdEepromBlock, static_cast<uint16_t>(address >> 16),
                                      static_cast<uint16_t>(address & 0xFFFF), buffer, static_cast<uint16_t>(piece));
    // The first failure ends the read. Pieces already read stay in the buffer, and later bytes are
    // left as they were.
    if (ret != RET_SUCCESS) return ret;
    address += piece;
    buffer += piece;
    remaining -= piece;
  }
  return RET_SUCCESS;
}

int CDevice::VendorCmd_WrEEPROMExEx(uint32_t address, const uint8_t* data, int length) {
  if (length > 0 && data == nullptr) return RET_PARAMERROR;
  // BlockPiece never returns more than 64, so each copy fits.
  uint8_t piece[kBlockPiece];
  for (uint32_t remaining = length > 0 ? static_cast<uint32_t>(length) : 0; remaining > 0;) {
    const uint32_t size = BlockPiece(address, remaining);
    std::memcpy(piece, data, size);  // the request's data buffer is writable
    const int ret = SendVendorRequest(rq::kWrEepromBlock, static_cast<uint16_t>(address >> 16),
                                      static_cast<uint16_t>(address & 0xFFFF), piece, static_cast<uint16_t>(size));
    // A failed piece stops the write, and earlier pieces have already been sent.
    if (ret != RET_SUCCESS) return ret;
    address += size;
    data += size;
    remaining -= size;
  }
  return RET_SUCCESS;
}

int CDevice::VendorCmd_WriteLUT(uint16_t offset, const uint8_t* data, int length) {
  // The gate is tested before the arguments, so an unsupported camera gets RET_NOTSUPPORT even for
  // bad input. The sender tests it again.
  if (!PassesGate(rq::kWriteLut.gate)) return RET_NOTSUPPORT;
  // One request with no splitting takes 0 to 64 bytes. A null pointer is refused even when the
  // length is 0.
  if (data == nullptr || length < 0 || length > static_cast<int>(kBlockPiece)) return RET_PARAMERROR;
  uint8_t piece[kBlockPiece];
  std::memcpy(piece, data, static_cast<size_t>(length));
  // A length of 0 sends no data stage, because the sender then passes a null buffer.
  return SendVendorRequest(rq::kWriteLut, offset, 0, piece, static_cast<uint16_t>(length));
}

int CDevice::VendorCmd_Reboot() {
  LogPrint(9, "+++++> VendorCmd_Reboot +++++");
  // No data stage and kSenderResult, so the null buffer is never read.
  const int ret = SendVendorRequest(rq::kReboot, 0, 0, nullptr);
  LogPrint(9, " Send command CMD_RESET_FX3=%d nRet=%d ", rq::kReboot.request, ret);
  return ret;
}

int CDevice::VendorCmd_WrAD9923AReg(uint16_t address, uint32_t value) {
  // The address comes first, then the value, each low byte first. Address 0x0012 with value
  // 0x00ABCDEF sends 12 00 EF CD AB 00.
  uint8_t data[6] = {static_cast<uint8_t>(address),     static_cast<uint8_t>(address >> 8),
                     static_cast<uint8_t>(value),       static_cast<uint8_t>(value >> 8),
                     static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return SendVendorRequest(rq::kWrAD9923A, 0, 0, data);
}

int CDevice::VendorCmd_RdFx2Sfr(uint8_t reg, uint8_t* value) {
  uint8_t reply[8];
  const int ret = SendTraced(rq::kRdFx2Sfr, reg, 0, reply);
  if (ret == RET_SUCCESS && value != nullptr) *value = reply[1];
  return ret;
}

int CDevice::DeviceGetInformation(int* deviceType, int* serial, uint16_t* firmwareVersion) {
  LogPrint(3, "CDevice:: ++ DeviceGetInformation. [m_nCamDeviceIndex=%d]", m_nCamDeviceIndex.load());
  // A missing device answers with fixed values and success, without any request.
  if (m_bMissingDevice) {
    if (deviceType != nullptr) *deviceType = kMissingDeviceType;
    if (serial != nullptr) *serial = 0;
    if (firmwareVersion != nullptr) *firmwareVersion = 0;
    LogPrint(3, "CDevice:: -- DeviceGetInformation Missing Device nRet = %d!", RET_SUCCESS);
    return RET_SUCCESS;
  }
  const int ret = VendorCmd_GetDeviceInformation(deviceType, serial, firmwareVersion);
  LogPrint(3, "CDevice:: -- DeviceGetInformation nRet = %d!", ret);
  return ret;
}

int CDevice::GetDeviceInformationEx(int* deviceType, int* serial, uint16_t* firmwareVersion, uint16_t* fpgaVersion) {
  // Repeated here rather than left to DeviceGetInformation so that fpgaVersion is zeroed too.
  if (m_bMissingDevice) {
    LogPrint(3, "CDevice:: ++ DeviceGetInformation. [m_nCamDeviceIndex=%d]", m_nCamDeviceIndex.load());
    if (deviceType != nullptr) *deviceType = kMissingDeviceType;
    if (serial != nullptr) *serial = 0;
    if (firmwareVersion != nullptr) *firmwareVersion = 0;
    if (fpgaVersion != nullptr) *fpgaVersion = 0;
    LogPrint(3, "CDevice:: -- GetDeviceInformationEx Missing Device nRet = %d!", RET_SUCCESS);
    return RET_SUCCESS;
  }
  const int ret = DeviceGetInformation(deviceType, serial, firmwareVersion);
  // The version as the FPGA reports it now; that read's result is not used.
  if (ret == RET_SUCCESS && fpgaVersion != nullptr) Fpga_GetVersion(fpgaVersion);
  LogPrint(3, "CDevice:: -- GetDeviceInformationEx nRet = %d!", ret);
  return ret;
}

}  // namespace zvc
