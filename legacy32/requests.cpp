/*
 * Wraps older vendor requests around CDevice::VendorCmd and the device's EEPROM byte requests. IN
 * requests go through ReadWithAck, which checks both the transport's result and the acknowledge
 * byte and logs either failure. The getters then take reply byte 1, or the little-endian word in
 * bytes 1 and 2. The 32-bit EEPROM helpers loop over four byte accesses, with long or short
 * addressing chosen by EEPROM type. The 3D parameter read goes through EepromMap once the
 * acquisition's set-up and setting lock are confirmed.
 */
#include "legacy32/requests.h"

#include <cstring>

#include "ZVCApi.h"
#include "device/scan3d/acquisition_3d.h"
#include "device/device.h"
#include "device/storage/eeprom_layout.h"
#include "pipeline/scan3d/run_parameters_3d.h"

namespace zvc::legacy {

namespace {

// bmRequestType values under the USB convention: 0xC0 is a device-to-host vendor request to the
// device, 0x40 the host-to-device one.
constexpr uint8_t kIn = 0xC0;
constexpr uint8_t kOut = 0x40;

// An IN request with an acknowledge byte. The lines name the request and,
// on success, the value read ("label = value").
int ReadWithAck(CDevice& device, const char* name, uint8_t request, uint16_t value, uint16_t length, uint8_t reply[3]) {
  // Any reply byte the transfer leaves unwritten keeps 0xFF, so an acknowledge that never arrived
  // reads as a refusal rather than as 0.
  std::memset(reply, 0xFF, 3);
  const int sent = device.VendorCmd(kIn, request, value, 0, length, reply);
  if (sent != RET_SUCCESS) {
    device.LogPrint(4, "ZVCAPI::--%s Error! ( Return = %d )", name, sent);
    return sent;
  }
  if (reply[0] != 0) {
    device.LogPrint(4, "ZVCAPI::--%s Error! ( Status = %d )", name, reply[0]);
    return RET_FAIL;
  }
  return RET_SUCCESS;
}

// A getter of the reply's second byte.
int ReadByteValue(CDevice& device, const char* name, const char* label, uint8_t request, uint16_t length, int* out) {
  // The null check comes before any request, so nothing is sent for a missing output.
  if (out == nullptr) return RET_PARAMERROR;
  uint8_t reply[3];
  const int ret = ReadWithAck(device, name, request, 0, length, reply);
  if (ret != RET_SUCCESS) return ret;
  *out = reply[1];
  // The success line names both the request and the value, at log level 4 like the error lines.
  device.LogPrint(4, "ZVCAPI::--%s Success. ( %s = %d ).", name, label, *out);
  return RET_SUCCESS;
}

// Byte 1 is the low half and byte 2 the high half: 0x34, 0x12 give 0x1234.
uint16_t ReplyWord(const uint8_t reply[3]) { return static_cast<uint16_t>(reply[1] | reply[2] << 8); }

// One EEPROM byte through the camera's EEPROM requests: the long ones on
// the 256 KiB chip (type 1), the short ones on the others.
constexpr int kLongAddressType = eeprom::kType256K;

// Only the long requests take the full 32-bit address; the short ones keep its low 16 bits.
int WriteEepromByte(CDevice& device, int type, uint32_t address, uint8_t byte) {
  return type == kLongAddressType ? device.VendorCmd_WrEEPROMEx(address, byte)
                                  : device.VendorCmd_WrEEPROM(static_cast<uint16_t>(address), byte);
}

int ReadEepromByte(CDevice& device, int type, uint32_t address, uint8_t* byte) {
  return type == kLongAddressType ? device.VendorCmd_RdEEPROMEx(address, byte)
                                  : device.VendorCmd_RdEEPROM(static_cast<uint16_t>(address), byte);
}

}  // namespace

// No data stage: a length of 0 and a null buffer.
int VendorCmd_Request5A(CDevice& device) { return device.VendorCmd(kOut, 0x5A, 0, 0, 0, nullptr); }

int VendorCmd_GetADResolution(CDevice& device, int* resolution) {
  // A length of 2 covers the acknowledge and the one value byte.
  return ReadByteValue(device, "VendorCmd_GetADResolution", "Resolution", 0xE4, 2, resolution);
}

int VendorCmd_GetBayerMode(CDevice& device, int* bayerMode) {
  return ReadByteValue(device, "VendorCmd_GetBayerMode", "BayerMode", 0xE6, 2, bayerMode);
}

int VendorCmd_GetEEPROMType(CDevice& device, int* romType) {
  return ReadByteValue(device, "VendorCmd_GetEEPROMType", "RomType", 0xE1, 2, romType);
}

int VendorCmd_GetPixClk(CDevice& device, int* pixelClock) {
  // Asks for 3 bytes, yet only byte 1 is returned as the clock value.
  return ReadByteValue(device, "VendorCmd_GetPixClk", "PixClk", 0xE3, 3, pixelClock);
}

int VendorCmd_RequestE5(CDevice& device, uint16_t value, uint16_t* result) {
  if (result == nullptr) return RET_PARAMERROR;
  uint8_t reply[3];
  const int ret = ReadWithAck(device, "VendorCmd_RequestE5", 0xE5, value, 3, reply);
  // The result is written only on success and left untouched otherwise.
  if (ret == RET_SUCCESS) *result = ReplyWord(reply);
  return ret;
}

int VendorCmd_GetColorMode(CDevice& device, uint16_t* colorMode) {
  if (colorMode == nullptr) return RET_PARAMERROR;
  uint8_t reply[3];
  const int ret = ReadWithAck(device, "VendorCmd_GetColorMode", 0xE7, 0, 3, reply);
  if (ret != RET_SUCCESS) return ret;
  *colorMode = ReplyWord(reply);
  device.LogPrint(4, "ZVCAPI::--VendorCmd_GetColorMode. ( ColorMode = 0x%04x )", *colorMode);
  return RET_SUCCESS;
}

int VendorCmd_WrAD9840AReg(CDevice& device, uint8_t reg, uint16_t value) {
  // Register 5 with value 0x1234 is sent as the bytes 5, 0x34, 0x12.
  uint8_t data[3] = {reg, static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
  const int ret = device.VendorCmd(kOut, 0x22, 0, 0, sizeof data, data);
  if (ret == RET_SUCCESS) device.LogPrint(4, "VendorCmd_WrAD9840AReg Success. ( %d, %d )", reg, value);
  return ret;
}

int WriteEepromU32(CDevice& device, int eepromType, uint32_t address, uint32_t value) {
  for (uint32_t i = 0; i < 4; ++i) {
    // For the value 0x11223344 at address A, 0x44 goes to A, 0x33 to A + 1, 0x22 to A + 2 and 0x11
    // to A + 3; bytes written before a failure stay written.
    const int ret = WriteEepromByte(device, eepromType, address + i, static_cast<uint8_t>(value >> (8 * i)));
    if (ret != RET_SUCCESS) return ret;
  }
  return RET_SUCCESS;
}

int ReadEepromU32(CDevice& device, int eepromType, uint32_t address, uint32_t* value) {
  if (value == nullptr) return RET_PARAMERROR;
  uint32_t result = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    uint8_t byte = 0;
    const int ret = ReadEepromByte(device, eepromType, address + i, &byte);
    if (ret != RET_SUCCESS) return ret;
    // Byte i lands at bit 8 x i; on any failure *value is left untouched, even though earlier
    // bytes were read.
    result |= uint32_t{byte} << (8 * i);
  }
  *value = result;
  return RET_SUCCESS;
}

int Read3DParamBlock(EepromMap& eeprom, uint8_t* block, int length) {
  // The checks run in this order, so a bad length answers -9 even with a null block or another
  // EEPROM type.
  if (length < 1 || length > kRunParameters3DMaxLength) return RET_FATALERROR;
  if (block == nullptr) return RET_PARAMERROR;
  if (eeprom.EepromType() != eeprom::kType256K) return RET_NOTSUPPORT;
  // The first value of RegionOf is the start address of the 3D parameter region on the 256K
  // layout.
  return eeprom.ReadLargeData(eeprom::RegionOf(eeprom::kType256K, eeprom::Item::kParams3D).first, length, block);
}

int Read3DParamFromCamera(Acquisition3D& acquisition, EepromMap& eeprom) {
  // Never waits for the control lock: a 3D callback may call in while a
  // stop holds it and waits for that callback's thread.
  int ret = RET_SUCCESS;
  // The lock is taken without waiting, and its failure is reported through ret. The set-up test
  // runs before ret is looked at, so a missing set-up answers -22 even when the lock was refused.
  auto lock = acquisition.SettingLock(&ret);
  if (!acquisition.IsSetUp()) return RET_3DNOTINIT;
  if (ret != RET_SUCCESS) return ret;
  int length = 0;
  // The block and its length belong to the acquisition, and the lock is held until the read
  // returns.
  uint8_t* block = acquisition.RunParameterBlock(&length);
  if (block == nullptr) return RET_3DNOTINIT;
  return Read3DParamBlock(eeprom, block, length);
}

}  // namespace zvc::legacy
