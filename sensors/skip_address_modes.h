// Sensors that program an address mode as a skip code in bits 0-2 (1x, 2x,
// 3x, 4x, 8x for modes 0..4) with an optional binning code above it.
#pragma once

#include <cstdint>

namespace zvc {

class Sensor;
class SensorRegisterMap;

constexpr int kSkipModeCount = 5;
constexpr uint32_t kSkipCodes[kSkipModeCount] = {0, 1, 2, 3, 7};

// The mode whose skip code bits 0-2 hold; 0 for a code of no mode.
constexpr int32_t SkipModeOfCode(uint32_t value) {
  for (int32_t mode = 0; mode < kSkipModeCount; ++mode) {
    if ((value & 7) == kSkipCodes[mode]) return mode;
  }
  return 0;
}

// The register values of modes 0..4, skipping alone and skipping binned.
struct AddressModeCodes {
  uint32_t plain[kSkipModeCount];
  uint32_t binned[kSkipModeCount];
  constexpr uint32_t For(int32_t mode, bool bin) const { return bin ? binned[mode] : plain[mode]; }
};

// Binning on or off with each address mode keeping its skip: the row mode
// register, then the column mode register; the group's bin state (the
// cache's group state) takes the new value once both are written.
int SetSkipBinning(Sensor& sensor, const SensorRegisterMap& map, int rowField, const AddressModeCodes& rowCodes,
                   int columnField, const AddressModeCodes& columnCodes, bool on);

}  // namespace zvc
