// A loaded library (the one the tests link, or a copy) and its exports
// looked up by name with the types the public header declares.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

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
