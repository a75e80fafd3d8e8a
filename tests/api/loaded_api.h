// A loaded library (the one the tests link, or a copy) and its exports
// looked up by name with the types the public header declares.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

struct Api {
  void* handle;
  template <class Fn>
  Fn* Get(const char* name) const {
    auto* fn = reinterpret_cast<Fn*>(dlsym(handle, name));
    if (fn == nullptr) ADD_FAILURE() << "missing export " << name;
    return fn;
  }
};

// An export of `api` (an Api in scope), typed as declared.
#define CALL(fn) api.Get<decltype(fn)>(#fn)

// The library of a copy in `dir` (see LibraryCopy), loaded beside the one
// the tests link. It stays loaded: the library keeps process-wide state
// until exit. A null handle, with the loader's reason as a failure, when it
// cannot be loaded.
inline Api LoadCopy(const std::string& dir) {
  const Api api{dlopen((dir + "/libZVCApi64.so").c_str(), RTLD_NOW | RTLD_LOCAL)};
  if (api.handle == nullptr) ADD_FAILURE() << dlerror();
  return api;
}
