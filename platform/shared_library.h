// Shared libraries loaded by path at run time. A library loaded here is
// never unloaded, so pointers into it stay valid for the process's life.
#pragma once

#include <string>

namespace zvc::platform {

// Loads the library at `path` (an absolute path: nothing is searched) with
// every symbol resolved now. The module, or null with the loader's reason
// in *error when `error` is given.
void* LoadSharedLibrary(const std::string& path, std::string* error = nullptr);

// The address of an exported symbol of a loaded module, or null.
void* SharedLibrarySymbol(void* module, const char* name);

}  // namespace zvc::platform
