/*
 * Turns a chip type from eeprom_layout.h into the EepromRequests call that reaches an address, and
 * builds words and long transfers from those calls. Every function hands back the first code other
 * than RET_SUCCESS unchanged and stops there. A failed multi-step write therefore leaves the steps
 * before it written, and a failed read leaves the output untouched or partly filled.
 */
#include "device/storage/eeprom_access.h"

#include "ZVCApi.h"
#include "device/storage/eeprom_map.h"
#include "device/storage/eeprom_layout.h"

namespace zvc::eeprom {

int ReadByte(EepromRequests& device, int type, uint32_t address, uint8_t* value) {
  if (type == kType256K) return device.VendorCmd_RdEEPROMEx(address, value);
  // The short requests take a 16-bit address; every address in the 8 KiB and 16 KiB maps fits in
  // one, the highest being 0x3FFF.
  return device.VendorCmd_RdEEPROM(static_cast<uint16_t>(address), value);
}

int WriteByte(EepromRequests& device, int type, uint32_t address, uint8_t value) {
  if (type == kType256K) return device.VendorCmd_WrEEPROMEx(address, value);
  return device.VendorCmd_WrEEPROM(static_cast<uint16_t>(address), value);
}

int ReadWordByBytes(EepromRequests& device, int type, uint32_t address, uint16_t* value) {
  uint8_t low = 0, high = 0;
  int ret = ReadByte(device, type, address, &low);
  if (ret == RET_SUCCESS) ret = ReadByte(device, type, address + 1, &high);
  // The word is assembled only once both bytes have arrived: low 0x34 at address and high 0x12 at
  // address+1 give 0x1234.
  if (ret == RET_SUCCESS) *value = static_cast<uint16_t>(high << 8 | low);
  return ret;
}

int WriteWordByBytes(EepromRequests& device, int type, uint32_t address, uint16_t value) {
  const int ret = WriteByte(device, type, address, static_cast<uint8_t>(value & 0xFF));
  if (ret != RET_SUCCESS) return ret;
  return WriteByte(device, type, address + 1, static_cast<uint8_t>(value >> 8));
}

int ReadWord(EepromRequests& device, int type, uint32_t address, uint16_t* value) {
  if (!HasBlockAccess(type)) return ReadWordByBytes(device, type, address, value);
  uint8_t bytes[2] = {};
  const int ret = device.VendorCmd_RdEEPROMExEx(address, 2, bytes);
  // bytes[0] came from address, so it is the low byte, as in ReadWordByBytes.
  if (ret == RET_SUCCESS) *value = static_cast<uint16_t>(bytes[1] << 8 | bytes[0]);
  return ret;
}

int WriteWord(EepromRequests& device, int type, uint32_t address, uint16_t value) {
  if (!HasBlockAccess(type)) return WriteWordByBytes(device, type, address, value);
  const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
  return device.VendorCmd_WrEEPROMExEx(address, bytes, 2);
}

// The block wrappers split a piece of at most 64 bytes only at a page end.
int ReadPieces(EepromRequests& device, uint32_t address, uint8_t* data, uint32_t length) {
  for (uint32_t offset = 0; offset < length; offset += kBlockPiece) {
    // The last piece takes the remainder: length 150 gives pieces of 64, 64 and 22 at offsets 0,
    // 64 and 128, and length 0 sends no request and succeeds.
    const uint32_t piece = length - offset < kBlockPiece ? length - offset : kBlockPiece;
    const int ret = device.VendorCmd_RdEEPROMExEx(address + offset, static_cast<int>(piece), data + offset);
    if (ret != RET_SUCCESS) return ret;
  }
  return RET_SUCCESS;
}

int WritePieces(EepromRequests& device, uint32_t address, const uint8_t* data, uint32_t length) {
  for (uint32_t offset = 0; offset < length; offset += kBlockPiece) {
    const uint32_t piece = length - offset < kBlockPiece ? length - offset : kBlockPiece;
    const int ret = device.VendorCmd_WrEEPROMExEx(address + offset, data + offset, static_cast<int>(piece));
    if (ret != RET_SUCCESS) return ret;
  }
  return RET_SUCCESS;
}

}  // namespace zvc::eeprom
