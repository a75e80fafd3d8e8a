// The LUT and gamma-LUT table file: a 32-byte header, a number of 8-byte
// records the library skips, then the table (one byte per LUT entry, one
// little-endian 16-bit word per gamma-LUT entry).
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace zvc {

#pragma pack(push, 1)
struct LutFileHeader {
  uint16_t wMagic;  // kLutFileMagic
  uint8_t byUnused1[8];
  char cKind;          // 'A' LUT, 'C' gamma LUT
  uint8_t byBitDepth;  // the table has 2 to this power entries
  uint8_t byUnused2[8];
  uint32_t dwRecordCount;  // 8-byte records after the header, skipped
  uint8_t byUnused3[4];
  uint32_t dwDataSize;  // bytes of a LUT, entries of a gamma LUT; at most 4096
};
#pragma pack(pop)
static_assert(sizeof(LutFileHeader) == 32, "LutFileHeader is 32 bytes");

constexpr uint16_t kLutFileMagic = 0x0200;
constexpr uint32_t kLutFileRecordSize = 8;

enum class LutKind : char { kLut = 'A', kGamma = 'C' };

// A table file that passed every check.
struct LutFileTable {
  uint32_t bitDepth = 0;
  std::vector<uint16_t> values;  // 2^bitDepth entries (LUT entries fit a byte)
};

// How a reader answers a file of the other kind, and the bit depth it
// insists on (-1: any).
struct LutFileRules {
  LutKind kind;
  int wrongKindCode;
  int requiredDepth = -1;
};

// Reads a table file from its start: 1 with `table` filled, else
// -15 a foreign magic number, the rules' code for the other kind,
// -6 a depth other than the required one, and -8 for a file that ends
// early (header, records or data), a data size above 4096 or a table of
// 2^depth entries that is larger than its data. `table` is left alone on
// failure.
int ReadLutFile(std::FILE* file, const LutFileRules& rules, LutFileTable* table);

// The same for a file by path: -1 for a null path, -8 when it cannot be
// opened as a regular file.
int LoadLutFile(const char* path, const LutFileRules& rules, LutFileTable* table);

}  // namespace zvc
