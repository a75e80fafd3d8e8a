// The camera's EEPROM: a byte image whose size depends on the chip type.
// It is non-volatile, so the driver keeps one per camera identity and hands
// it to every plug of that camera.
#pragma once

#include <cstdint>
#include <vector>

namespace zvcsim {

class Eeprom {
 public:
  static constexpr int kTypes = 3;
  // Largest transfer of a block request, and the page it must stay within.
  static constexpr uint32_t kBlockLimit = 64;
  static constexpr uint32_t kPageSize = 256;

  // Bytes of a chip type (0: 8 KiB, 1: 256 KiB, 2: 16 KiB); 0 for others.
  static uint32_t SizeOfType(int type);

  // The image a camera leaves the factory with (see ZVCSim.h).
  static Eeprom Fresh(int type, uint8_t serial);

  int Type() const { return m_type; }
  uint32_t Size() const { return static_cast<uint32_t>(m_image.size()); }
  bool Contains(uint32_t address, uint32_t length) const { return address <= Size() && length <= Size() - address; }
  // A block transfer: within the chip, at most 64 bytes, inside one page.
  bool BlockAllowed(uint32_t address, uint32_t length) const;

  // Callers check Contains first.
  void Read(uint32_t address, uint8_t* data, uint32_t length) const;
  void Write(uint32_t address, const uint8_t* data, uint32_t length);
  uint8_t Byte(uint32_t address) const { return m_image[address]; }
  void SetByte(uint32_t address, uint8_t value) { m_image[address] = value; }

 private:
  Eeprom(int type, uint32_t size) : m_type(type), m_image(size, 0) {}
  void PutWord(uint32_t address, uint16_t value);

  int m_type;
  std::vector<uint8_t> m_image;
};

}  // namespace zvcsim
