// The tables construction keeps from the camera's EEPROM.
#include <cstring>

#include "ZVCApi.h"
#include "device/eeprom_map.h"

namespace zvc {

void EepromMap::LoadStoredLuts() {
  // Defaults: 12-bit codes to their top 8 bits, and the identity gamma.
  for (int i = 0; i < kLutEntries; ++i) {
    m_byLut[i] = static_cast<uint8_t>(i >> 4);
    m_wGammaLut[i] = static_cast<uint16_t>(i);
  }
  // A table is taken only when it was read whole.
  int entries = 0;
  if (m_Cap.Has(CapField::bmProgramLut)) {
    uint8_t stored[kLutEntries];
    if (LutDataReadout(stored, &entries) == RET_SUCCESS) std::memcpy(m_byLut, stored, static_cast<size_t>(entries));
  }
  if (m_Cap.Has(CapField::bmProgramGammaLut)) {
    uint16_t stored[kLutEntries];
    if (GammaLutDataReadout(stored, &entries) == RET_SUCCESS) {
      std::memcpy(m_wGammaLut, stored, sizeof stored[0] * static_cast<size_t>(entries));
    }
  }
}

}  // namespace zvc
