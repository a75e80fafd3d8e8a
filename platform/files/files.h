// The library's own folder, folder creation, and the reading and rewriting
// of the files the library loads (saving is platform/files/file_save.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/file_offsets.h"

namespace zvc::platform {

// Longest path the library builds, terminator excluded (MAX_PATH - 1).
constexpr size_t kMaxPath = 259;

// The folder holding the file that contains `anchor` (a function or object of
// that file), ending in '/'. Empty when it cannot be found.
std::string ModuleFolder(const void* anchor);

// Creates a folder with any missing parents. True when it exists afterwards
// as a folder; on failure the last error says why.
bool CreateFolderTree(const std::string& path);

// What reading a caller-named file found.
enum class RegularFileRead {
  kDone,
  kMissing,     // no file at the path
  kNotRegular,  // a folder, FIFO, device or socket: never read
  kTooLong,     // more bytes than the caller accepts
  kFailed,      // cannot be opened or read (errno says why)
};

// Reads a whole regular file of at most maxBytes into *data (empty unless
// kDone). Opening never waits (a FIFO opens at once), the type and size
// are checked on the opened descriptor, and only then is anything read.
RegularFileRead ReadRegularFile(const char* path, size_t maxBytes, std::vector<uint8_t>* data);

// ReadRegularFile for text: true with its contents, or with none for a
// missing file; false, with the reason in *problem, otherwise.
bool ReadSmallFile(const std::string& path, size_t maxBytes, std::string* text, std::string* problem);

// Rewrites a small file that several threads or processes may change at
// once: under an exclusive lock (a ".lock" file beside it, never removed)
// `edit` turns the current contents (empty when the file is missing) into
// the new ones, which are saved through ReplaceFileContent. False, and
// the file left as it is, when it cannot be read whole (ReadSmallFile) or
// the new contents cannot be written.
bool RewriteFileLocked(const std::string& path, size_t maxBytes,
                       const std::function<std::string(const std::string&)>& edit);
// Opens an existing regular file for reading ("rb"), as ReadRegularFile
// opens it; null for a missing or unreadable file and for anything else.
std::FILE* OpenRegularFileForReading(const char* path);

}  // namespace zvc::platform
