// Table files of the LUT and gamma-LUT format, built in memory for tests
// and fuzz seeds: a 32-byte header, `records` 8-byte records, the data.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace zvc_test {

struct LutFileSpec {
  char kind = 'A';           // 'A' LUT, 'C' gamma LUT
  uint8_t depth = 12;        // 2^depth entries
  uint32_t records = 0;      // 8-byte records before the data
  uint32_t dataSize = 4096;  // bytes (LUT) or entries (gamma), as the header says
  uint16_t magic = 0x0200;
  uint32_t recordsPresent = UINT32_MAX;  // records actually written, when fewer than `records`
};

// The header, the records (no more than `recordsPresent`), then `values` (one byte or one little-endian
// word each, as many as given).
inline std::vector<uint8_t> LutFileBytes(const LutFileSpec& spec, const std::vector<uint16_t>& values) {
  std::vector<uint8_t> file(32, 0);
  std::memcpy(&file[0], &spec.magic, 2);
  file[10] = static_cast<uint8_t>(spec.kind);
  file[11] = spec.depth;
  std::memcpy(&file[20], &spec.records, 4);
  std::memcpy(&file[28], &spec.dataSize, 4);
  const uint32_t present = spec.records < spec.recordsPresent ? spec.records : spec.recordsPresent;
  for (uint32_t r = 0; r < present; ++r) file.insert(file.end(), 8, static_cast<uint8_t>(0xA0 + r));
  for (uint16_t v : values) {
    file.push_back(static_cast<uint8_t>(v & 0xFF));
    if (spec.kind == 'C') file.push_back(static_cast<uint8_t>(v >> 8));
  }
  return file;
}

// A table of `n` entries that differs from the default tables.
inline std::vector<uint16_t> TableValues(size_t n, unsigned seed, uint16_t mask) {
  std::vector<uint16_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint16_t>((i * 37 + seed * 11 + 5) & mask);
  return v;
}

}  // namespace zvc_test
