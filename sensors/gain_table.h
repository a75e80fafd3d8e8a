// Sensors whose gain is an index into a table of register values: the value
// of an index, and the index a register value stands for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zvc {

template <size_t N>
using GainTable = std::array<uint16_t, N>;

// The register value of a gain index; an index past the table takes the
// last entry. The caller refuses negative indexes.
template <size_t N>
uint16_t GainValue(const GainTable<N>& table, int32_t index) {
  return table[static_cast<size_t>(index) < N ? static_cast<size_t>(index) : N - 1];
}

// The first index whose entry equals `value`; 0 when none does.
template <size_t N>
int32_t GainIndex(const GainTable<N>& table, uint32_t value) {
  for (size_t i = 0; i < N; ++i) {
    if (table[i] == value) return static_cast<int32_t>(i);
  }
  return 0;
}

}  // namespace zvc
