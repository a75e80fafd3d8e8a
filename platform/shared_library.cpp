/*
 * Opens shared libraries through dlopen and finds their symbols with dlsym.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace zvc::platform {

void* LoadSharedLibrary(const std::string& path, std::string* error) {
  // A relative or empty path is refused before dlopen, so the loader never searches its
  // directories for it.
  if (path.empty() || path.front() != '/') {
    if (error != nullptr) *error = "not an absolute path: " + path;
    return nullptr;
  }
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr && error != nullptr) {
    const char* reason = dlerror();
    *error = reason != nullptr ? reason : "cannot be loaded";
  }
  return module;
}

void* SharedLibrarySymbol(void* module, const char* name) {
  return module != nullptr && name != nullptr ? dlsym(module, name) : nullptr;
}

}  // namespace zvc::platform
