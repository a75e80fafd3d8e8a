// Whole-file reads and the saves of the correction data files
// (colour-correct tables, flat field, calibration map), over the platform's
// file helpers. A read takes a regular file at once with a bound on its
// size, so a loader checks everything before it changes anything; anything
// else (a FIFO, a device) is refused without waiting on it. A save follows
// platform::FileSave's rules: an older file is only replaced by a complete
// new one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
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

using FileChunk = platform::FileChunk;

// Saves the chunks one after the other as the file's new content
// (platform::ReplaceFileContent). True when all of them got there.
bool WriteWholeFile(const char* path, std::initializer_list<FileChunk> chunks);

}  // namespace zvc
