/*
 * Maps the platform's read results onto FileRead and passes saves straight through to the
 * platform.
 */
#include "pipeline/data_file.h"

namespace zvc {

FileRead ReadWholeFile(const char* path, size_t maxBytes, std::vector<uint8_t>* data) {
  switch (platform::ReadRegularFile(path, maxBytes, data)) {
    case platform::RegularFileRead::kDone: return FileRead::kDone;
    case platform::RegularFileRead::kTooLong: return FileRead::kTooLong;
    // Any platform result other than the two above becomes kCannotRead.
    default: return FileRead::kCannotRead;
  }
}

bool WriteWholeFile(const char* path, std::initializer_list<FileChunk> chunks) {
  return platform::ReplaceFileContent(path, chunks);
}

}  // namespace zvc
