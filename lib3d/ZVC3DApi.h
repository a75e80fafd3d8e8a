/*
 * ZVC3DApi.h - the 3D computation library (libZVC3DApi_x64.so).
 *
 * Turns one frame of a laser-profile camera into one height profile: in
 * every image column the sub-pixel centre of the laser line, converted to X
 * and Z with the scales of the camera's run parameters. The camera library
 * links it; applications normally reach it only through the ZVC3D_ exports
 * of ZVCApi.h.
 *
 * Call order: ZVC_Get3DParamLength, then (with that many bytes of run
 * parameters read from the camera) ZVC_Init3DRunParam; then any number of
 * ZVC_Set3DROI and ZVC_ImageToPointCloud calls; ZVC_Uninit3DRunParam last.
 * One run context serves one camera; calls on one context come from one
 * thread at a time (ZVC_GetMeasurementRange may run beside a conversion).
 *
 * Results: 1 (or a count) on success, ZVC3D_ERROR_PARAM for a bad argument,
 * ZVC3D_ERROR_MEMORY when a context cannot be allocated.
 */
#ifndef ZVC3DAPI_H
#define ZVC3DAPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZVC3D_API __attribute__((visibility("default")))

#define ZVC3D_ERROR_PARAM (-1)
#define ZVC3D_ERROR_MEMORY (-8)

/* X and Z of a column without a laser point. */
#define ZVC3D_INVALID_VALUE (-1000.0f)

/* Bytes a frame may begin with: when it starts with the watermark magic
 * "*MARK*", its first ZVC3D_WATERMARK_BYTES bytes are the camera's header
 * and not pixels. */
#define ZVC3D_WATERMARK_BYTES 24

/* The run parameters as the camera stores them (little-endian, packed).
 * The window is the sensor region the laser line can appear in and the
 * largest 3D region; the scales convert image columns and rows into
 * millimetres (0 stands for 1.0). */
#pragma pack(push, 1)
typedef struct ZVC3DParamBlock {
  char magic;            /*  0: 'Z' */
  uint8_t reserved0[3];  /*  1 */
  int32_t colStart;      /*  4: sensor column of the window */
  int32_t rowStart;      /*  8: sensor row of the window */
  int32_t width;         /* 12: window columns */
  int32_t height;        /* 16: window rows */
  int32_t rangeMax[3];   /* 20: the camera's largest measurement range (X span, Z span, stand-off, in um) */
  uint8_t flip;          /* 32: 1 when the camera reads its rows bottom-up */
  uint8_t reserved1[3];  /* 33 */
  float xScale;          /* 36: mm per image column */
  float zScale;          /* 40: mm per image row */
  float xOffset;         /* 44: X of window column 0, mm */
  float zOffset;         /* 48: Z of the line on the window's bottom row, mm */
  uint8_t reserved2[12]; /* 52 */
} ZVC3DParamBlock;
#pragma pack(pop)

typedef struct ZVC3DRunContext* ZVC3DHANDLE;

/* Version of the library: major in the high byte, minor in the low byte. */
ZVC3D_API int ZVC_3DGetVersion(void);

/* Bytes of run parameters the camera keeps (sizeof(ZVC3DParamBlock)). */
ZVC3D_API int ZVC_Get3DParamLength(void);

/* Makes a run context from the block as read from the camera. The region
 * starts as the whole window. 1; ZVC3D_ERROR_PARAM for a null argument, a
 * block not starting with 'Z', a window without columns or rows, scales
 * and offsets that are not finite, or ones that put X or Z of the window,
 * or the range between its ends, beyond a float; ZVC3D_ERROR_MEMORY. */
ZVC3D_API int ZVC_Init3DRunParam(unsigned char* pParam, ZVC3DHANDLE* phRunParam);

/* Releases a run context. 1; ZVC3D_ERROR_PARAM for a null handle. */
ZVC3D_API int ZVC_Uninit3DRunParam(ZVC3DHANDLE hRunParam);

/* The region the following frames show: column and row offset inside the
 * window (rows counted from the top of the image as the camera delivers
 * it) and its size. 1; ZVC3D_ERROR_PARAM when the region is empty or leaves
 * the window (the region in force stays). */
ZVC3D_API int ZVC_Set3DROI(ZVC3DHANDLE hRunParam, int nX, int nY, int nWidth, int nHeight);

/* Converts one 8-bit frame of the region (width x height bytes, rows
 * top-down; nothing after them is read, and a frame shorter than the
 * watermark header is all pixels) into one profile: pZ and pX get one
 * value per column, both ZVC3D_INVALID_VALUE where no pixel is brighter
 * than nThreshold. The line of a column is the run of pixels above the
 * threshold around its brightest pixel; its centre is weighted by
 * brightness above the threshold. Any int is a threshold: one below 0 makes
 * a column's whole height its line, one of 255 or more finds none.
 * Answers the number of columns with a point, or ZVC3D_ERROR_PARAM for a
 * null argument. */
ZVC3D_API int ZVC_ImageToPointCloud(unsigned char* pImage, ZVC3DHANDLE hRunParam, int nThreshold, float* pZ, float* pX);

/* The X and Z (mm) the current region can measure. Null pointers are
 * skipped. 1; ZVC3D_ERROR_PARAM for a null handle. */
ZVC3D_API int ZVC_GetMeasurementRange(ZVC3DHANDLE hRunParam, float* pfXMin, float* pfXMax, float* pfZMin,
                                      float* pfZMax);

#ifdef __cplusplus
}
#endif

#endif /* ZVC3DAPI_H */
