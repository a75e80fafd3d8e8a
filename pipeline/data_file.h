// Reads and writes of the correction data files (colour-correct tables,
// flat field, calibration map), over the platform's file helpers. Only a
// regular file is read, opened without waiting on it, so anything else (a
// FIFO, a device) is refused at once; a loader reads the header first and
// the rest only once the size the header announces is the file's. A save
// follows platform::FileSave's rules: an older file is only replaced by a
// complete new one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/file_save.h"
#include "platform/files.h"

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
// reads (and allocates for) anything more.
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


using FileChunk = platform::FileChunk;

// Saves the chunks one after the other as the file's new content
// (platform::ReplaceFileContent). True when all of them got there; a
// failure is logged with its reason.
bool WriteWholeFile(const char* path, std::initializer_list<FileChunk> chunks);

}  // namespace zvc
