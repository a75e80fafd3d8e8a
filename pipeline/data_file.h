// Whole-file reads and writes of the correction data files (colour-correct
// tables, flat field, calibration map). A read takes the file at once with
// a bound on its size, so a loader checks everything before it changes
// anything. A write goes to a new file beside the target that replaces it
// only when every byte is there: a failed save leaves no partial file and
// an older file whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace zvc {

enum class FileRead {
  kDone,
  kCannotRead,  // missing, unreadable, or a read error
  kTooLong,     // more bytes than the caller can accept
};

// Reads the whole file into `data` when it holds at most `maxBytes` bytes.
FileRead ReadWholeFile(const char* path, size_t maxBytes, std::vector<uint8_t>* data);

struct FileChunk {
  const void* data;
  size_t size;
};

// Writes the chunks one after the other as the file's new content. True
// when all of them reached the file. A target that is not a regular file (a
// device, a pipe) is written in place; a symbolic link keeps pointing at the
// file it names.
bool WriteWholeFile(const char* path, std::initializer_list<FileChunk> chunks);

}  // namespace zvc
