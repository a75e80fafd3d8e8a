// Byte, word and block access to a camera's EEPROM by chip type: which
// request reaches an address, and how long transfers are cut into pieces.
#pragma once

#include <cstdint>

namespace zvc {
class EepromRequests;
}

namespace zvc::eeprom {

// One byte: the long requests (0xD2/0xD3) on the 256 KiB chip, the short
// ones (0xC4/0xC5) on every other type.
int ReadByte(EepromRequests& device, int type, uint32_t address, uint8_t* value);
int WriteByte(EepromRequests& device, int type, uint32_t address, uint8_t value);

// A little-endian word as two byte transfers, low byte first; the first
// failure ends it.
int ReadWordByBytes(EepromRequests& device, int type, uint32_t address, uint16_t* value);
int WriteWordByBytes(EepromRequests& device, int type, uint32_t address, uint16_t value);

// A little-endian word: by bytes on the 8 KiB chip, else one block transfer.
int ReadWord(EepromRequests& device, int type, uint32_t address, uint16_t* value);
int WriteWord(EepromRequests& device, int type, uint32_t address, uint16_t value);

// Long transfers on the chips with block requests: 64-byte pieces counted
// from the start, each split again where it crosses a 256-byte page. The
// first failing piece ends the transfer; what was written stays written.
int ReadPieces(EepromRequests& device, uint32_t address, uint8_t* data, uint32_t length);
int WritePieces(EepromRequests& device, uint32_t address, const uint8_t* data, uint32_t length);

}  // namespace zvc::eeprom
