/*
 * Loads the 3D library once under a mutex, fills the entry-point table by name, and keeps the load
 * error and lookup count for diagnostics; the process-wide binding is a function-local static
 * built on first use.
 */
#include "pipeline/scan3d/lib3d_binding.h"

#include "platform/files/files.h"
#include "platform/shared_library.h"

namespace zvc {

namespace {

constexpr char kLibraryName[] = "libZVC3DApi.so";

template <class Pointer>
bool LookUp(void* module, const char* name, Pointer* out, int* lookups) {
  // Counted before the result is known, so failed lookups count too: a bind missing entries still
  // adds seven.
  ++*lookups;
  *out = reinterpret_cast<Pointer>(platform::SharedLibrarySymbol(module, name));
  return *out != nullptr;
}

}  // namespace

int Lib3DBinding::Bind() {
  std::lock_guard<platform::Mutex> lock(m_mutex);
  if (m_bBound) return kBind3DDone;
  void* module = platform::LoadSharedLibrary(m_file, &m_loadError);
  // The loader's reason stays in m_loadError; m_bBound stays false, so the next call tries again.
  if (module == nullptr) return kBind3DNoLibrary;
  m_loadError.clear();
  Lib3DEntryPoints e{};
  // Every entry point is looked up, so the table shows all that are missing.
  bool all = LookUp(module, "ZVC_3DGetVersion", &e.GetVersion, &m_nLookups);
  all &= LookUp(module, "ZVC_Get3DParamLength", &e.GetParamLength, &m_nLookups);
  all &= LookUp(module, "ZVC_Init3DRunParam", &e.InitRunParam, &m_nLookups);
  all &= LookUp(module, "ZVC_Uninit3DRunParam", &e.UninitRunParam, &m_nLookups);
  all &= LookUp(module, "ZVC_Set3DROI", &e.SetRoi, &m_nLookups);
  all &= LookUp(module, "ZVC_ImageToPointCloud", &e.ImageToPointCloud, &m_nLookups);
  all &= LookUp(module, "ZVC_GetMeasurementRange", &e.GetMeasurementRange, &m_nLookups);
  // Stored even when incomplete: missing entries are null, and the next Bind loads and looks up
  // all seven again.
  m_entryPoints = e;
  if (!all) return kBind3DMissingEntry;
  m_bBound = true;
  return kBind3DDone;
}

int Lib3DBinding::Lookups() const {
  std::lock_guard<platform::Mutex> lock(m_mutex);
  return m_nLookups;
}

std::string Lib3DBinding::LoadError() const {
  std::lock_guard<platform::Mutex> lock(m_mutex);
  return m_loadError;
}

Lib3DBinding& CZVC3DWrapping::Binding() {
  static Lib3DBinding binding(platform::ModuleFolder(reinterpret_cast<const void*>(&CZVC3DWrapping::Bind)) +
                              kLibraryName);
  return binding;
}

int CZVC3DWrapping::Bind() { return Binding().Bind(); }

const Lib3DEntryPoints& CZVC3DWrapping::EntryPoints() { return Binding().EntryPoints(); }

}  // namespace zvc
