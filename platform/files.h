// The library's own folder, folder creation, and the reading, rewriting and
// replacing of the small files the library loads and saves.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/file_offsets.h"

namespace zvc::platform {

// Longest path the library builds, terminator excluded (MAX_PATH - 1).
constexpr size_t kMaxPath = 259;

// The folder holding the file that contains `anchor` (a function or object of
// that file), ending in '/'. Empty when it cannot be found.
std::string ModuleFolder(const void* anchor);

// Creates a folder with any missing parents. True when it exists afterwards
// as a folder; on failure the last error says why.
bool CreateFolderTree(const std::string& path);

// Reads a whole file that is a regular file of at most maxBytes (opening
// never waits on a FIFO). True with its contents, or with none for a
// missing file; false, with the reason in *problem, otherwise.
bool ReadSmallFile(const std::string& path, size_t maxBytes, std::string* text, std::string* problem);

// Rewrites a small file that several threads or processes may change at
// once: under an exclusive lock (a ".lock" file beside it, never removed)
// `edit` turns the current contents (empty when the file is missing) into
// the new ones, which reach the disk through a temporary file renamed over
// the original. False, and the file left as it is, when it cannot be read
// whole (ReadSmallFile) or the new contents cannot be written.
bool RewriteFileLocked(const std::string& path, size_t maxBytes,
                       const std::function<std::string(const std::string&)>& edit);
// Opens an existing regular file for reading ("rb"); null for a missing or
// unreadable file and for anything else (a FIFO or a device is never opened
// in a way that could block).
std::FILE* OpenRegularFileForReading(const char* path);

// Writes `size` bytes as the whole new content of `path`: first into a
// temporary file beside it, then renamed over it. On failure the temporary
// file is removed and an older file at `path` stays as it was.
bool ReplaceFileContent(const char* path, const void* data, size_t size);

}  // namespace zvc::platform
