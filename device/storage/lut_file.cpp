#include "device/storage/lut_file.h"

#include <memory>

#include "ZVCApi.h"
#include "device/storage/eeprom_layout.h"
#include "platform/files/files.h"

namespace zvc {

namespace {

bool ReadExactly(std::FILE* file, void* buffer, size_t bytes) { return std::fread(buffer, 1, bytes, file) == bytes; }

}  // namespace

int ReadLutFile(std::FILE* file, const LutFileRules& rules, LutFileTable* table) {
  if (file == nullptr || table == nullptr) return RET_PARAMERROR;
  LutFileHeader header{};
  if (!ReadExactly(file, &header, sizeof header)) return RET_FAIL;
  if (header.wMagic != kLutFileMagic) return RET_VERSIONERROR;
  if (header.cKind != static_cast<char>(rules.kind)) return rules.wrongKindCode;
  // Skipped, not read one by one: a count of four thousand million costs
  // one seek, and a count that runs past the end leaves the data short.
  // At most 32 GiB, which a 64-bit file offset holds in every build.
  const uint64_t records = uint64_t{header.dwRecordCount} * kLutFileRecordSize;
  if (records > 0 && fseeko(file, static_cast<off_t>(records), SEEK_CUR) != 0) return RET_FAIL;
  const uint32_t size = header.dwDataSize;
  if (size > static_cast<uint32_t>(eeprom::kLutMaxEntries)) return RET_FAIL;
  if (rules.requiredDepth >= 0 && header.byBitDepth != rules.requiredDepth) return RET_ILLEGALOPERATION;
  // The table must be there whole: 2^depth entries, no more than the data holds.
  const int entries = eeprom::TableEntriesForDepth(header.byBitDepth);
  if (entries == 0 || static_cast<uint32_t>(entries) > size) return RET_FAIL;

  const bool gamma = rules.kind == LutKind::kGamma;
  std::vector<uint8_t> data(gamma ? 2 * size : size);
  if (!ReadExactly(file, data.data(), data.size())) return RET_FAIL;
  table->bitDepth = header.byBitDepth;
  table->values.resize(static_cast<size_t>(entries));
  for (size_t i = 0; i < table->values.size(); ++i) {
    table->values[i] = gamma ? static_cast<uint16_t>(data[2 * i] | data[2 * i + 1] << 8) : data[i];
  }
  return RET_SUCCESS;
}

int LoadLutFile(const char* path, const LutFileRules& rules, LutFileTable* table) {
  if (path == nullptr) return RET_PARAMERROR;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(platform::OpenRegularFileForReading(path), &std::fclose);
  if (!file) return RET_FAIL;
  return ReadLutFile(file.get(), rules, table);
}

}  // namespace zvc
