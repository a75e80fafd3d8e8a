// Raw EEPROM access for the application: its own request and address, kept
// inside the chip so that a transfer never runs partly off its end.
#include "ZVCApi.h"
#include "device/storage/eeprom_layout.h"
#include "device/storage/eeprom_map.h"

namespace zvc {

// A chip size of zero marks an EEPROM type without a known size, so every span passes. The sum is
// taken in 64 bits so that a span near the top of the address range cannot wrap around. With a
// 256-byte chip, address 250 and length 8 reach 258 and fail, while a zero length at address 256
// passes.
bool EepromMap::InsideChip(uint32_t address, int length) const {
  if (length < 0) return false;
  const uint32_t chip = eeprom::ChipSize(EepromType());
  if (chip == 0) return true;
  return address <= chip && static_cast<uint64_t>(address) + static_cast<uint64_t>(length) <= chip;
}

int EepromMap::RawRdEEPROM(uint16_t address, uint8_t* value) {
  if (value == nullptr || !InsideChip(address, 1)) return RET_PARAMERROR;
  return m_Requests.VendorCmd_RdEEPROM(address, value);
}

int EepromMap::RawWrEEPROM(uint16_t address, uint8_t value) {
  if (!InsideChip(address, 1)) return RET_PARAMERROR;
  // The write lock is taken only after the checks, so a refused call never waits for it; the reads
  // take no lock at all.
  platform::CriticalSectionLock write(m_csWrite);
  return m_Requests.VendorCmd_WrEEPROM(address, value);
}

int EepromMap::RawRdEEPROMEx(uint32_t address, uint8_t* value) {
  if (value == nullptr || !InsideChip(address, 1)) return RET_PARAMERROR;
  return m_Requests.VendorCmd_RdEEPROMEx(address, value);
}

int EepromMap::RawWrEEPROMEx(uint32_t address, uint8_t value) {
  if (!InsideChip(address, 1)) return RET_PARAMERROR;
  platform::CriticalSectionLock write(m_csWrite);
  return m_Requests.VendorCmd_WrEEPROMEx(address, value);
}

int EepromMap::RawRdEEPROMExEx(uint32_t address, int length, uint8_t* data) {
  if (data == nullptr || !InsideChip(address, length)) return RET_PARAMERROR;
  return m_Requests.VendorCmd_RdEEPROMExEx(address, length, data);
}

int EepromMap::RawWrEEPROMExEx(uint32_t address, const uint8_t* data, int length) {
  if (data == nullptr || !InsideChip(address, length)) return RET_PARAMERROR;
  // The lock is held across the whole multi-byte request, so no other write of the map can
  // interleave with it.
  platform::CriticalSectionLock write(m_csWrite);
  return m_Requests.VendorCmd_WrEEPROMExEx(address, data, length);
}

}  // namespace zvc
