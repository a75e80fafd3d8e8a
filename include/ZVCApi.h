/*
 * ZVCApi.h - C interface of the camera library (libZVCApi64.so).
 *
 * Every function answers an int return code: 1 for success, a negative
 * value for an error (see ZVC_GetErrorInfo for the texts). Cameras are
 * addressed by index, 0 to the camera count minus one, after ZVC_Init.
 * The header compiles as C and as C++.
 */
#ifndef ZVCAPI_H
#define ZVCAPI_H

#include "ZVCDefs.h"

/* ---- Return codes ---------------------------------------------------- */
enum {
  RET_SUCCESS = 1,
  RET_PARAMERROR = -1,
  RET_MALLOCFAIL = -2,
  RET_NOTSUPPORT = -3,
  RET_NODEVICE = -4,
  RET_DEVICENOTINIT = -5,
  RET_ILLEGALOPERATION = -6,
  RET_NOPRIVILEGE = -7,
  RET_FAIL = -8,
  RET_FATALERROR = -9,
  RET_RECOVERY_SUCCESS = -10,
  RET_RECOVERY_FAIL = -11,
  RET_BADFRAME = -12,
  RET_INVALIDFRAME = -13,
  RET_ZEROFRAME = -14,
  RET_VERSIONERROR = -15,
  RET_TIMEOUT = -16,
  RET_DEVICECLOSED = -17,
  RET_BUSNOTINIT = -18,
  RET_CAMERANOTCREATED = -19,
  RET_INVALIDHANDLE = -20,
  RET_STREAMNOTSTART = -21,
  RET_3DNOTINIT = -22,
  RET_3DNOTSUPPORT = -23,
  RET_STOPSTREAMFIRST = -24,
  RET_IOERROR = -25,
  RET_3DINITFAIL = -26
};

/* Opaque window and device-context handles of the drawing layer. */
typedef void* ZVC_HWND;
typedef void* ZVC_HDC;

/* ---- Life cycle and diagnostics -------------------------------------- */
ZVC_EXPORT int ZVC_Init(void);
ZVC_EXPORT int ZVC_UnInit(void);
ZVC_EXPORT int ZVC3D_Inital(void);
ZVC_EXPORT int ZVC3D_UnInitial(void);
ZVC_EXPORT int ZVC_GetVersion(int* pnMajor, int* pnMinor, int* pnBuild, int* pnRevision);
ZVC_EXPORT int ZVC3D_GetAPIVersion(int* pnMajor, int* pnMinor, int* pnBuild, int* pnRevision);
ZVC_EXPORT int ZVC_LogSet(bool bEnable, const char* pszFolder);
ZVC_EXPORT int ZVC_LogGet(bool* pbEnable, char* pszFolder);
ZVC_EXPORT int ZVC_GetErrorInfo(int nCode, char* pszText);

/* ---- Devices ---------------------------------------------------------- */
/* The number of cameras the driver offers now (not a return code), or -5 before ZVC_Init. */
ZVC_EXPORT int ZVC_DeviceGetCount(void);
/* Device type, serial number and firmware version (major in the high byte). */
ZVC_EXPORT int ZVC_DeviceGetInformation(int nIndex, int* pDeviceType, int* pnIndex, uint16_t* pwFirmwareVersion);

/* ---- Image files ------------------------------------------------------ */
/* (image-file exports: keep this block together) */
/* ---- end of image files ----------------------------------------------- */

#include "ZVCCfa.h"

#endif /* ZVCAPI_H */
