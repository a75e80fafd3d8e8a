// The library's own folder and folder creation.
#pragma once

#include <string>

namespace zvc::platform {

// Longest path the library builds, terminator excluded (MAX_PATH - 1).
constexpr size_t kMaxPath = 259;

// The folder holding the file that contains `anchor` (a function or object of
// that file), ending in '/'. Empty when it cannot be found.
std::string ModuleFolder(const void* anchor);

// Creates a folder with any missing parents. True when it exists afterwards
// as a folder; on failure the last error says why.
bool CreateFolderTree(const std::string& path);

}  // namespace zvc::platform
