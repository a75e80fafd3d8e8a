// The memory of one RGB-to-RGB look-up table (2^24 entries of 3 bytes,
// 48 MiB) and its filling. The memory is reserved once and kept: reserving
// costs no time (pages are only backed when written), so a setter can
// reserve it and report a failure while the frame thread fills it. Large
// pages are asked for, since frames look colours up all over the table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pipeline/corrections/correction_kernels.h"

namespace zvc {

class RgbTable {
 public:
  RgbTable() = default;
  ~RgbTable();
  RgbTable(const RgbTable&) = delete;
  RgbTable& operator=(const RgbTable&) = delete;

  // Reserves the memory once; true when it is there.
  bool Reserve();
  bool Reserved() const { return m_pData != nullptr; }
  const uint8_t* Data() const { return m_pData; }

  // Sets every entry (B, G, R) to what `colour` makes of it; the work is
  // shared by a few threads, each filling planes of one blue value.
  using ColourFunction = void (*)(uint8_t bgr[3], const void* context);
  void Fill(ColourFunction colour, const void* context);

 private:
  uint8_t* m_pData = nullptr;
  size_t m_nMappedBytes = 0;
};

}  // namespace zvc
