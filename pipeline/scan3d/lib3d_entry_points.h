// The entry points of the 3D computation library as one table, so the set-up
// and the processing thread call them the same way whether the library was
// linked or bound by name at run time.
#pragma once

#include "ZVC3DApi.h"

namespace zvc {

struct Lib3DEntryPoints {
  int (*GetVersion)(void);
  int (*GetParamLength)(void);
  int (*InitRunParam)(unsigned char* block, ZVC3DHANDLE* handle);
  int (*UninitRunParam)(ZVC3DHANDLE handle);
  int (*SetRoi)(ZVC3DHANDLE handle, int x, int y, int width, int height);
  int (*ImageToPointCloud)(unsigned char* frame, ZVC3DHANDLE handle, int threshold, float* z, float* x);
  int (*GetMeasurementRange)(ZVC3DHANDLE handle, float* xMin, float* xMax, float* zMin, float* zMax);
};

}  // namespace zvc
