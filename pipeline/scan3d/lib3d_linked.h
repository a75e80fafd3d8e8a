// Where a camera's 3D set-up finds the 3D computation library: the library
// this one is linked with, or (in a build that binds it at run time) the
// one bound by name the first time a camera is set up.
#pragma once

#include <string>

#include "pipeline/scan3d/lib3d_binding.h"
#include "pipeline/scan3d/lib3d_entry_points.h"

namespace zvc {

class Lib3DSource {
 public:
  // 1 with the entry points in *entryPoints, or the bind's answer (-8 the
  // library cannot be loaded, 0 an entry point is missing).
  virtual int Acquire(const Lib3DEntryPoints** entryPoints) = 0;
  // For a failed Acquire: the file looked for (its name, not its folder)
  // and why it was not bound.
  virtual std::string Describe() const = 0;

 protected:
  ~Lib3DSource() = default;
};

// The library linked at build time: always there.
class LinkedLib3D final : public Lib3DSource {
 public:
  int Acquire(const Lib3DEntryPoints** entryPoints) override;
  std::string Describe() const override { return "linked"; }
};

// A library bound by name through `binding`.
class BoundLib3D final : public Lib3DSource {
 public:
  explicit BoundLib3D(Lib3DBinding& binding) : m_Binding(binding) {}
  int Acquire(const Lib3DEntryPoints** entryPoints) override;
  std::string Describe() const override;

 private:
  Lib3DBinding& m_Binding;
};

// The source of this build: linked, or with ZVC_BIND_3D_AT_RUN_TIME the
// process's binding of "libZVC3DApi.so" (CZVC3DWrapping).
Lib3DSource& DefaultLib3DSource();

}  // namespace zvc
