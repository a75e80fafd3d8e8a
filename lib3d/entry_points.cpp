// The library's C entry points: argument checks around the run context.
#include <new>

#include "ZVC3DApi.h"
#include "run_context.h"

namespace {
constexpr int kVersion = 0x0100;  // 1.0
}  // namespace

extern "C" {

#ifndef ZVC3D_OMIT_VERSION_ENTRY  // a test build leaves it out to check the binding refuses such a library
int ZVC_3DGetVersion(void) { return kVersion; }
#endif

int ZVC_Get3DParamLength(void) { return static_cast<int>(sizeof(ZVC3DParamBlock)); }

int ZVC_Init3DRunParam(unsigned char* pParam, ZVC3DHANDLE* phRunParam) {
  if (pParam == nullptr || phRunParam == nullptr) return ZVC3D_ERROR_PARAM;
  // Parsing fills a local copy, so *phRunParam stays unchanged on every failure.
  zvc3d::RunParameters params{};
  if (!zvc3d::ParseRunParameters(pParam, &params)) return ZVC3D_ERROR_PARAM;
  // The nothrow form turns an allocation failure into a null pointer, which is reported as
  // ZVC3D_ERROR_MEMORY.
  ZVC3DRunContext* context = new (std::nothrow) ZVC3DRunContext(params);
  if (context == nullptr) return ZVC3D_ERROR_MEMORY;
  *phRunParam = context;
  return 1;
}

int ZVC_Uninit3DRunParam(ZVC3DHANDLE hRunParam) {
  if (hRunParam == nullptr) return ZVC3D_ERROR_PARAM;
  // The handle is invalid after this call and must not be passed again.
  delete hRunParam;
  return 1;
}

int ZVC_Set3DROI(ZVC3DHANDLE hRunParam, int nX, int nY, int nWidth, int nHeight) {
  if (hRunParam == nullptr) return ZVC3D_ERROR_PARAM;
  // If SetRegion refuses, the region already in force stays.
  return hRunParam->SetRegion(zvc3d::Region{nX, nY, nWidth, nHeight}) ? 1 : ZVC3D_ERROR_PARAM;
}

int ZVC_ImageToPointCloud(unsigned char* pImage, ZVC3DHANDLE hRunParam, int nThreshold, float* pZ, float* pX) {
  if (pImage == nullptr || hRunParam == nullptr || pZ == nullptr || pX == nullptr) return ZVC3D_ERROR_PARAM;
  // Convert resizes its per-column buffers, which can throw. The exception is caught here so it
  // never leaves the C entry point.
  try {
    return hRunParam->Convert(pImage, nThreshold, pZ, pX);
  } catch (const std::bad_alloc&) {
    return ZVC3D_ERROR_MEMORY;
  }
}

int ZVC_GetMeasurementRange(ZVC3DHANDLE hRunParam, float* pfXMin, float* pfXMax, float* pfZMin, float* pfZMax) {
  if (hRunParam == nullptr) return ZVC3D_ERROR_PARAM;
  // Null output pointers are skipped inside, so any subset may be requested.
  hRunParam->MeasurementRange(pfXMin, pfXMax, pfZMin, pfZMax);
  return 1;
}

}  // extern "C"
