// Reads and writes of the correction data files (colour-correct tables,
// flat field, calibration map), over the platform's file helpers. Only a
// regular file is read, opened without waiting on it, so anything else (a
// FIFO, a device) is refused at once; a loader reads the header first and
// the rest only once the size the header announces is the file's. A save
// follows platform::FileSave's rules: an older file is only replaced by a
// complete new one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/files/file_save.h"
#include "platform/files/files.h"

namespace zvc {

enum class FileRead {
  kDone,
  kCannotRead,  // missing, not a regular file, unreadable, or a read error
  kTooLong,     // more bytes than the caller can accept
};

// Reads the whole file into `data` when it is a regular file of at most
// `maxBytes` bytes.
FileRead ReadWholeFile(const char* path, size_t maxBytes, std::vector<uint8_t>* data);

// A regular file read from its start, piece by piece, so that a loader can
// check a header, and the size it announces against Size(), before it
// reads (and allocates for) anything more; the rest it then reads straight
// into the buffers that keep it.
class DataFileReader {
 public:
  explicit DataFileReader(const char* path);

  // The file's size in bytes when it was opened.
  uint64_t Size() const { return m_size; }
  // The next `bytes` bytes; false when the file ends first, a read fails,
  // or the path named no regular file.
  bool Read(void* data, size_t bytes);

 private:
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_file;
  uint64_t m_size = 0;
};

// The same for a file's bytes already in memory.
class MemoryReader {
 public:
  MemoryReader(const uint8_t* data, size_t size) : m_data(data), m_size(data != nullptr ? size : 0) {}

  uint64_t Size() const { return m_size; }
  bool Read(void* data, size_t bytes);

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

// Numbers read straight from a little-endian file into memory: right as
// they are on a little-endian host; elsewhere each one's bytes are turned
// round.
template <typename T>
void FromLittleEndian(T* values, size_t count) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  auto* bytes = reinterpret_cast<uint8_t*>(values);
  for (size_t i = 0; i < count; ++i, bytes += sizeof(T)) std::reverse(bytes, bytes + sizeof(T));
#else
  (void)values;
  (void)count;
#endif
}

using FileChunk = platform::FileChunk;

// Saves the chunks one after the other as the file's new content
// (platform::ReplaceFileContent). True when all of them got there; a
// failure is logged with its reason.
bool WriteWholeFile(const char* path, std::initializer_list<FileChunk> chunks);

}  // namespace zvc
