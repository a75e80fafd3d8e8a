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

/* One USB control request: the 8-byte setup packet. */
typedef struct ZVC_SETUP_PACKET {
  uint8_t bmRequestType; /* 0xC0 vendor IN, 0x40 vendor OUT */
  uint8_t bRequest;
  uint16_t wValue;
  uint16_t wIndex;
  uint16_t wLength;
} ZVC_SETUP_PACKET;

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
/* As above, plus the FPGA version. */
ZVC_EXPORT int ZVC_DeviceGetInformationEx(int nIndex, int* pDeviceType, int* pnIndex, uint16_t* pwFirmwareVersion,
                                          uint16_t* pwFpgaVersion);
/* Ownership between processes: a camera is owned by one process; others
 * observe it. DeviceOpen takes ownership (-6 while another process owns
 * it), DeviceClose gives it up, DeviceGetStatus tells (*pDs 1 owner, 0 not). */
ZVC_EXPORT int ZVC_DeviceOpen(int nIndex);
ZVC_EXPORT int ZVC_DeviceClose(int nIndex);
ZVC_EXPORT int ZVC_DeviceGetStatus(int nIndex, int* pDs);

/* ---- Low-level access ------------------------------------------------- */
/* Any control request; an observing process may send only 0xC0, 0xC2, 0xC9
 * and 0x2A. data holds wLength bytes. */
ZVC_EXPORT int ZVC_VendorCmd(int nIndex, const ZVC_SETUP_PACKET* pSetup, uint8_t* pData);
ZVC_EXPORT int ZVC_WrSensorReg(int nIndex, uint8_t address, uint16_t value);
ZVC_EXPORT int ZVC_RdSensorReg(int nIndex, uint8_t address, uint16_t* pwValue);
ZVC_EXPORT int ZVC_WrSensorRegX(int nIndex, uint16_t address, uint16_t value);
ZVC_EXPORT int ZVC_RdSensorRegX(int nIndex, uint16_t address, uint16_t* pwValue);
ZVC_EXPORT int ZVC_ResetDevice(int nIndex);
ZVC_EXPORT int ZVC_ReconnectDevice(int nIndex);
ZVC_EXPORT int ZVC_ResetHost(int nIndex);
/* Ends a frame read that waits in another thread. */
ZVC_EXPORT int ZVC_SendPktEnd(int nIndex);
/* Cancels this thread's pending frame read. */
ZVC_EXPORT int ZVC_CancelIo(int nIndex);
ZVC_EXPORT int ZVC_ClearFeature(int nIndex);
ZVC_EXPORT int ZVC_ResetPipe(int nIndex);
ZVC_EXPORT int ZVC_UsbHostResetDevice(int nIndex);
/* Closes the driver handle (and ownership); ZVC_Open opens it again on the
 * first free driver path. */
ZVC_EXPORT int ZVC_Open(int nIndex);
ZVC_EXPORT int ZVC_Close(int nIndex);
#ifdef __cplusplus
/* Request type 0xC0; refused (-17) to a process that does not own the camera. */
ZVC_EXPORT_CPP int ZVC_VendorCmdEx(int nIndex, unsigned char bRequest, unsigned short wValue, unsigned short wIndex,
                                   unsigned short wLength, unsigned char* pData);
#endif

/* ---- Capture and streams ---------------------------------------------- */
/* Buffers hold the capture field of view's width x height x bit count / 8
 * bytes (ZVC_CaptureGetSizeEx); 16-bit data doubles the samples
 * (ZVC_CaptureGetSizeExEx). Rows are bottom-up. */
ZVC_EXPORT int ZVC_CaptureRawData(int nIndex, uint8_t* data);
ZVC_EXPORT int ZVC_CaptureRgbData(int nIndex, uint8_t* data);
ZVC_EXPORT int ZVC_CaptureRgbDataEx(int nIndex, uint8_t* data, int* pnWidth, int* pnHeight, int* pnBitCount);
ZVC_EXPORT int ZVC_StreamStart(int nIndex);
ZVC_EXPORT int ZVC_StreamStop(int nIndex);
ZVC_EXPORT int ZVC_StreamReadRawData(int nIndex, uint8_t* data);
ZVC_EXPORT int ZVC_StreamReadRgbData(int nIndex, uint8_t* data);
ZVC_EXPORT int ZVC_StreamReadRawDataEx(int nIndex, uint8_t* data, int* pDataSize);
/* Not supported: always -3. */
ZVC_EXPORT int ZVC_StreamReadRgbDataEx(int nIndex, void* pReserved1, void* pReserved2);
ZVC_EXPORT int ZVC_IsSupportStreamMode(int nIndex, bool* pbSupport);
ZVC_EXPORT int ZVC_StreamIsStart(int nIndex, bool* pbStart);
ZVC_EXPORT int ZVC_CaptureGetSize(int nIndex, int* pnWidth, int* pnHeight);
ZVC_EXPORT int ZVC_CaptureGetSizeEx(int nIndex, int* pnWidth, int* pnHeight, int* pnBitCount);
ZVC_EXPORT int ZVC_CaptureGetSizeExEx(int nIndex, int* pnWidth, int* pnHeight, int* pnBitCount, int* pnBitsPerSample);
ZVC_EXPORT int ZVC_PreviewGetSize(int nIndex, int* pnWidth, int* pnHeight);
ZVC_EXPORT int ZVC_PreviewGetSizeEx(int nIndex, int* pnWidth, int* pnHeight, int* pnBitCount);

/* ---- Capture control -------------------------------------------------- */
/* Frame-read time-out in ms (default 5000; 0xFFFFFFFF waits forever). */
ZVC_EXPORT int ZVC_CaptureSetTimeOut(int nIndex, uint32_t timeOutMs);
ZVC_EXPORT int ZVC_CaptureGetTimeOut(int nIndex, uint32_t* pdwTimeOut);

/* ---- Capabilities ----------------------------------------------------- */
/* Function ids of ZVC_QueryFunction. */
enum {
  ZVC_FN_MONO = 0,
  ZVC_FN_RESOLUTION = 1,
  ZVC_FN_MIRROR = 2,
  ZVC_FN_FLIP = 3,
  ZVC_FN_SKIP2 = 4,
  ZVC_FN_SKIP3 = 5,
  ZVC_FN_SKIP4 = 6,
  ZVC_FN_SKIP8 = 7,
  ZVC_FN_BINNING = 8,
  ZVC_FN_AGC = 9,
  ZVC_FN_AEC = 10,
  ZVC_FN_TRIGGER_EXTERNAL = 11,
  ZVC_FN_TRIGGER_SOFTWARE = 12,
  ZVC_FN_TRIGGER_FIXFRAMERATE = 13,
  ZVC_FN_RESERVED14 = 14,
  ZVC_FN_SET_FIXFRAMERATE = 15,
  ZVC_FN_LUT = 16,
  ZVC_FN_TRIGGER_FALLINGEDGE = 17,
  ZVC_FN_TRIGGER_RISINGEDGE = 18,
  ZVC_FN_TRIGGER_HIGHLEVEL = 19,
  ZVC_FN_TRIGGER_LOWLEVEL = 20,
  ZVC_FN_EMPTYFRAMEBUFFER = 21,
  ZVC_FN_SENSITIVITYMODE = 22,
  ZVC_FN_16BITS = 23,
  ZVC_FN_BADPIXELCORRECTION = 24,
  ZVC_FN_LUTDOWNLOAD = 25,
  ZVC_FN_AWB_PRESETTINGS = 26,
  ZVC_FN_AWB_PRESETTINGS_NUM = 27,
  ZVC_FN_AWB_AUTOONCE = 28,
  ZVC_FN_AWB_AUTOCONTINUOUS = 29,
  ZVC_FN_CCM_PRESETTINGS = 30,
  ZVC_FN_CCM_PRESETTINGS_NUM = 31,
  ZVC_FN_GAMMALUT = 32,
  ZVC_FN_GAMMALUTDOWNLOAD = 33,
  ZVC_FN_TRIGGERDELAY = 34,
  ZVC_FN_MULTIFRAMES = 35,
  ZVC_FN_AWB_MATRIX = 36,
  ZVC_FN_CCM_MATRIX = 37,
  ZVC_FN_GPIO_NORMAL = 38,
  ZVC_FN_IO_FILTER = 39,
  ZVC_FN_WATERMARK = 40,
  ZVC_FN_FPGA = 41,
  ZVC_FN_RESETDEVICE = 42,
  ZVC_FN_SENDPKTEND = 43,
  ZVC_FN_RECONNECT = 44,
  ZVC_FN_FASTUPDATE = 45,
  ZVC_FN_PROGRAM_WORKINGMODE = 46,
  ZVC_FN_PROGRAM_SERIALSDESC = 47,
  ZVC_FN_PROGRAM_LUT = 48,
  ZVC_FN_PROGRAM_GAMMALUT = 49,
  ZVC_FN_PROGRAM_WORKINGMODEEX = 50,
  ZVC_FN_PROGRAM_COLORMODE = 51,
  ZVC_FN_PROGRAM_COLORMATRIX = 52,
  ZVC_FN_SNAP_INPUT = 53,
  ZVC_FN_GPIO_LAYOUT = 54,
  ZVC_FN_TRIGGER_HIGHLOWFIXFRAMERATE = 55,
  ZVC_FN_FPGA_BIT48 = 56,
  ZVC_FN_CAPTURE_CONTROL = 57
};
/* What the camera can do, as the library knows it from the camera's type,
 * versions and the settings file. *pInfo gets the answer (most are 0 or 1;
 * ZVC_FN_RESOLUTION the ADC bits, the *_NUM ids a preset count,
 * ZVC_FN_GPIO_LAYOUT a port layout code). 1; -1 null pInfo, or an unknown
 * id (then *pInfo = 0); -5 no such camera. */
ZVC_EXPORT int ZVC_QueryFunction(int nIndex, int nFunction, int* pInfo);

/* ---- Image files ------------------------------------------------------ */
/* (image-file exports: keep this block together) */
/* Stateless; they work without ZVC_Init. Images are 8-bit grey, BGR or
 * BGRX pixels (bit count 8, 24 or 32), rows stored bottom-up. The BMP writer
 * and the scaled copy take rows padded to four bytes; JPEG and TIFF take
 * unpadded rows. A writer that fails leaves no file behind. */

/* BMP file; 8 bits get a grey palette. 1; -1 bad argument; -8 file not
 * created or not fully written. */
ZVC_EXPORT int ZVC_HelperSaveToBmp(const uint8_t* pData, int nWidth, int nHeight, int nBitCount,
                                   const char* pszFileName);
/* Bytes of a BMP header: 1078 for 8 bits, else 54. 1; -1 bad bit count or null pointer. */
ZVC_EXPORT int ZVC_HelperGetBmpFileHeaderSize(int nBitCount, int* pnSize);
/* The BMP header of an image with unpadded rows into pHeader (the size
 * above). 1; -1 bad argument. */
ZVC_EXPORT int ZVC_HelperGetBmpFileHeader(int nWidth, int nHeight, int nBitCount, uint8_t* pHeader);
/* Baseline JPEG, grey for 8 bits, RGB otherwise; nQuality 0..100.
 * 1; -8 bad argument or the file could not be written. */
ZVC_EXPORT int ZVC_HelperSaveToJpg(const uint8_t* pData, int nWidth, int nHeight, int nBitCount, int nQuality,
                                   const char* pszFileName);
/* Uncompressed TIFF, one strip; 8 or 16 bits per sample, 1, 3 or 4 samples
 * (BGR / BGRA order in the buffer). 1; -1 bad argument; -8 file not written
 * or no memory. */
ZVC_EXPORT int ZVC_HelperSaveToTiff(const uint8_t* pData, int nWidth, int nHeight, int nBitsPerSample,
                                    int nSamplesPerPixel, const char* pszFileName);
/* ASCII PCD 0.7 of nWidth x nHeight points; x == -1000 marks a point
 * without measurement. 1; -1 bad argument; -8 file not written. */
ZVC_EXPORT int ZVC3D_HelperSaveToPCD(int nWidth, int nHeight, float* pX, float* pY, float* pZ,
                                     const char* pszFileName);
/* Scaled copy of pSrc into pDst (same bit count). 1; -1 bad argument; -2 no memory. */
ZVC_EXPORT int ZVC_HelperStretchBmp(const uint8_t* pSrc, int nSrcWidth, int nSrcHeight, int nBitCount, uint8_t* pDst,
                                    int nDstWidth, int nDstHeight);
/* ---- end of image files ----------------------------------------------- */

#include "ZVCCfa.h"

#endif /* ZVCAPI_H */
