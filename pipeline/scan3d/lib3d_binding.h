// Binding the 3D computation library by name at run time: the library is
// loaded the first time a camera is set up for 3D, and the library works
// without it until then.
#pragma once

#include <mutex>
#include <string>

#include "pipeline/scan3d/lib3d_entry_points.h"
#include "platform/sync/sync.h"

namespace zvc {

// Answers of a bind.
constexpr int kBind3DDone = 1;
constexpr int kBind3DNoLibrary = -8;    // the library cannot be loaded
constexpr int kBind3DMissingEntry = 0;  // an entry point is missing

// One binding of a library file. Once bound it stays bound and the library
// stays loaded; a failed bind is tried afresh by the next call.
class Lib3DBinding {
 public:
  explicit Lib3DBinding(std::string file) : m_file(std::move(file)) {}
  Lib3DBinding(const Lib3DBinding&) = delete;
  Lib3DBinding& operator=(const Lib3DBinding&) = delete;

  // Loads the file and looks up the seven entry points by name, in the
  // order of Lib3DEntryPoints. kBind3DDone (at once when bound before),
  // kBind3DNoLibrary or kBind3DMissingEntry. Safe from several threads.
  int Bind();
  // The table; complete only after Bind answered kBind3DDone.
  const Lib3DEntryPoints& EntryPoints() const { return m_entryPoints; }
  const std::string& File() const { return m_file; }
  // Entry-point lookups made so far (diagnostics: a bound library is not
  // looked up again).
  int Lookups() const;
  // Why the last load failed, or empty.
  std::string LoadError() const;

 private:
  const std::string m_file;
  mutable platform::Mutex m_mutex{platform::LockId::kLib3DBinding};
  bool m_bBound = false;
  int m_nLookups = 0;
  std::string m_loadError;
  Lib3DEntryPoints m_entryPoints{};
};

// The process's binding of "libZVC3DApi.so". It is loaded from the folder
// of this library only, never through the loader's search path, so no
// library planted in the working folder or on a search path can take its
// place.
class CZVC3DWrapping {
 public:
  static int Bind();
  static const Lib3DEntryPoints& EntryPoints();
  static Lib3DBinding& Binding();
};

}  // namespace zvc
