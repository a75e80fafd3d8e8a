#include "eeprom.h"

#include <cstring>

namespace zvcsim {

namespace {

// Factory items per chip type. The rest of the chip is cleared to zero, so
// the stored working mode and colour mode read 0, no LUT or gamma LUT is
// stored (size words 0) and the parameter block has no signature.
struct FactoryLayout {
  uint32_t serial;            // the one-byte serial number: the last byte
  uint32_t colourGains;       // R, G, B gains x4096, then the 3x3 matrix x4096
  uint32_t serialDescriptor;  // 8 UTF-16 digits, 0 when the chip has none
};

constexpr FactoryLayout kLayouts[Eeprom::kTypes] = {
    {0x1FFF, 0, 0},
    {0x3FFFF, 0x3F000, 0x3FFE0},
    {0x3FFF, 0x3A00, 0},
};

constexpr uint16_t kUnity = 0x1000;  // 1.0 in the x4096 fixed point

}  // namespace

uint32_t Eeprom::SizeOfType(int type) {
  switch (type) {
    case 0: return 0x2000;
    case 1: return 0x40000;
    case 2: return 0x4000;
    default: return 0;
  }
}

Eeprom Eeprom::Fresh(int type, uint8_t serial) {
  Eeprom e(type, SizeOfType(type));
  if (type < 0 || type >= kTypes) return e;
  const FactoryLayout& layout = kLayouts[type];
  e.m_image[layout.serial] = serial;
  if (layout.colourGains != 0) {
    // Neutral white balance and the identity colour matrix.
    for (uint32_t i = 0; i < 3; ++i) e.PutWord(layout.colourGains + 2 * i, kUnity);
    for (uint32_t i = 0; i < 3; ++i) e.PutWord(layout.colourGains + 6 + 2 * (4 * i), kUnity);
  }
  if (layout.serialDescriptor != 0) {
    // The serial number in eight decimal digits, e.g. "00000042".
    unsigned rest = serial;
    for (int i = 7; i >= 0; --i) {
      e.m_image[layout.serialDescriptor + 2 * static_cast<uint32_t>(i)] = static_cast<uint8_t>('0' + rest % 10);
      rest /= 10;
    }
  }
  return e;
}

bool Eeprom::BlockAllowed(uint32_t address, uint32_t length) const {
  return Contains(address, length) && length <= kBlockLimit && (address % kPageSize) + length <= kPageSize;
}

void Eeprom::Read(uint32_t address, uint8_t* data, uint32_t length) const {
  if (length > 0) std::memcpy(data, m_image.data() + address, length);
}

void Eeprom::Write(uint32_t address, const uint8_t* data, uint32_t length) {
  if (length > 0) std::memcpy(m_image.data() + address, data, length);
}

void Eeprom::PutWord(uint32_t address, uint16_t value) {
  m_image[address] = static_cast<uint8_t>(value & 0xFF);
  m_image[address + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace zvcsim
