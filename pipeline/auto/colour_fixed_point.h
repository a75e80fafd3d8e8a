// The camera's fixed point for white-balance gains and colour-matrix
// coefficients, in its FPGA registers and its EEPROM alike: the value x
// 4096, truncated toward zero, in 16 bits; gains unsigned (0 to just under
// 16), coefficients two's complement (-8 to just under 8).
#pragma once

#include <cmath>
#include <cstdint>

namespace zvc::colour_fixed_point {

constexpr float kOne = 4096.0f;

// The word of a value; false, nothing written, for a value its 16 bits
// cannot hold (NaN included): it would wrap into another value.
inline bool GainToWord(float value, uint16_t* word) {
  if (!(value >= 0.0f && value < 16.0f)) return false;
  *word = static_cast<uint16_t>(std::trunc(value * kOne));
  return true;
}
inline bool CoefficientToWord(float value, uint16_t* word) {
  if (!(value >= -8.0f && value < 8.0f)) return false;
  *word = static_cast<uint16_t>(static_cast<int32_t>(std::trunc(value * kOne)) & 0xFFFF);
  return true;
}

inline float GainFromWord(uint16_t word) { return static_cast<float>(word) / kOne; }
inline float CoefficientFromWord(uint16_t word) { return static_cast<float>(static_cast<int16_t>(word)) / kOne; }

// True when every value has a word.
inline bool GainsFit(const float* gains, int count) {
  uint16_t word;
  for (int i = 0; i < count; ++i) {
    if (!GainToWord(gains[i], &word)) return false;
  }
  return true;
}
inline bool CoefficientsFit(const float* coefficients, int count) {
  uint16_t word;
  for (int i = 0; i < count; ++i) {
    if (!CoefficientToWord(coefficients[i], &word)) return false;
  }
  return true;
}

}  // namespace zvc::colour_fixed_point
