/*
 * Supplies the 3D entry points from a static table of the linked functions or from a run-time
 * binding, chosen per build.
 */
#include "pipeline/scan3d/lib3d_linked.h"

namespace zvc {

#ifndef ZVC_BIND_3D_AT_RUN_TIME
int LinkedLib3D::Acquire(const Lib3DEntryPoints** entryPoints) {
  // Aggregate initialisation: the order must match the fields of Lib3DEntryPoints.
  static const Lib3DEntryPoints kLinked{ZVC_3DGetVersion,       ZVC_Get3DParamLength, ZVC_Init3DRunParam,
                                        ZVC_Uninit3DRunParam,   ZVC_Set3DROI,         ZVC_ImageToPointCloud,
                                        ZVC_GetMeasurementRange};
  *entryPoints = &kLinked;
  return kBind3DDone;
}
#endif

int BoundLib3D::Acquire(const Lib3DEntryPoints** entryPoints) {
  const int ret = m_Binding.Bind();
  if (ret == kBind3DDone) *entryPoints = &m_Binding.EntryPoints();
  return ret;
}

std::string BoundLib3D::Describe() const {
  // For the camera's log: the file's name without its folder, also where
  // the loader's reason repeats the path.
  const std::string& path = m_Binding.File();
  // Everything after the last slash; with no slash, npos + 1 wraps to 0 and the whole path is
  // kept.
  const std::string name = path.substr(path.find_last_of('/') + 1);
  std::string reason = m_Binding.LoadError();
  for (size_t at; !path.empty() && (at = reason.find(path)) != std::string::npos;)
    reason.replace(at, path.size(), name);
  // An empty reason means the load itself succeeded, since Bind clears it then.
  return name + (reason.empty() ? std::string(" (an entry point is missing)") : " (" + reason + ")");
}

Lib3DSource& DefaultLib3DSource() {
#ifdef ZVC_BIND_3D_AT_RUN_TIME
  static BoundLib3D source(CZVC3DWrapping::Binding());
#else
  static LinkedLib3D source;
#endif
  return source;
}

}  // namespace zvc
