// The strobe output of the Sony sensors that drive it from their own pulse
// generator: the output select (bits 0-1 on), the source select (bits 0-2
// equal 1: pulse 1) and pulse 1's control (bit 1 enable, bit 2 inverted).
#pragma once

#include "ZVCApi.h"
#include "sensors/sensor_register_cache.h"

namespace zvc {

struct PulseStrobeFields {
  int outputSelect, sourceSelect, pulseControl;  // fields of the group's map
};

namespace pulse_strobe {
constexpr uint32_t kOutputBits = 0x03, kSourceBits = 0x07, kPulseEnable = 0x02, kPulseInvert = 0x04;
}  // namespace pulse_strobe

// Writes the three registers in the order output, source, pulse control;
// the first failure is returned.
inline int PulseStrobeEnableSet(Sensor& d, const SensorRegisterMap& map, const PulseStrobeFields& f, bool on) {
  using namespace pulse_strobe;
  SensorWriteBatch batch(d, map);
  const uint32_t output = map.Value(d, f.outputSelect), source = map.Value(d, f.sourceSelect);
  if (int ret = map.WriteField(d, f.outputSelect, on ? output | kOutputBits : output & ~kOutputBits);
      ret != RET_SUCCESS) {
    return ret;
  }
  if (int ret = map.WriteField(d, f.sourceSelect, (source & ~kSourceBits) | (on ? 1u : 0u)); ret != RET_SUCCESS) {
    return ret;
  }
  return map.WriteBits(d, f.pulseControl, kPulseEnable, on);
}

inline bool PulseStrobeEnabled(const Sensor& d, const SensorRegisterMap& map, const PulseStrobeFields& f) {
  using namespace pulse_strobe;
  return (map.Value(d, f.outputSelect) & kOutputBits) == kOutputBits &&
         (map.Value(d, f.sourceSelect) & kSourceBits) == 1 && (map.Value(d, f.pulseControl) & kPulseEnable) != 0;
}

inline int PulseStrobeInvertSet(Sensor& d, const SensorRegisterMap& map, const PulseStrobeFields& f, bool on) {
  return map.WriteBits(d, f.pulseControl, pulse_strobe::kPulseInvert, on);
}
inline bool PulseStrobeInverted(const Sensor& d, const SensorRegisterMap& map, const PulseStrobeFields& f) {
  return (map.Value(d, f.pulseControl) & pulse_strobe::kPulseInvert) != 0;
}

}  // namespace zvc
