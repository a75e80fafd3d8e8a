/*
 * ZVCApi.h - C interface of the camera library (libZVCApi64.so).
 *
 * Every function answers an int return code: 1 for success, a negative
 * value for an error (see ZVC_GetErrorInfo for the texts). Cameras are
 * addressed by index, 0 to the camera count minus one, after ZVC_Init.
 * The header compiles as C and as C++.
 *
 * Codes every call on a camera may answer, besides those its comment
 * gives: -5 before ZVC_Init or when no camera has that index; -6 in the
 * cases below; -8 when the camera fails a request (unplugged, or it
 * refuses); -17 when a request must reach a camera whose driver handle is
 * closed (ZVC_Close) or that another process owns (an observing process
 * may still read); -3 for a feature the camera lacks; a setter -1 for an
 * argument outside its range or a null pointer. A call that reads frames
 * (captures, stream reads, dark and flat frames) may also answer -10 (the
 * camera was recovered; the frame is lost), -11 (the recovery failed), -13
 * (a short frame), -14 (an empty frame) and -16 (no frame within the
 * capture time-out).
 *
 * Callbacks. Every callback of this header runs while the library holds
 * none of its locks, so a callback may call the exports. The reports of a
 * frame's steps (auto exposure and focus, white balance, the AWB loop,
 * colour correction) reach their callbacks on the thread that read the
 * frame once that frame is done: for a capture just before the capture
 * returns, for a preview frame before the preview callbacks of that frame.
 * From a callback, a call that could only be served by waiting for the
 * callback's own caller answers -6 at once: ZVC_Init while ZVC_UnInit runs,
 * ZVC_UnInit itself, the 3D start while the 3D stop waits for the callback.
 * Preview and 3D callbacks run on threads of the library, and from such a
 * thread no call waits for another thread of the library, of any camera
 * (it may be running a callback that waits in turn): a preview's start,
 * stop or pause, ZVC_SetBufferCount, ZVC_DeviceClose (and
 * ZVC3D_DeviceClose) and a 3D stop answer -6 there, and so do a 3D start
 * while another thread starts or stops that acquisition, a change of a
 * camera's frame size while its preview runs or another thread starts or
 * stops it, and a parameter block's load, save, program or erase while
 * another thread runs one on that camera; so does any call on a camera
 * whose object could not be built at ZVC_Init (a transient open error),
 * until an application's thread builds it.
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
/* ZVC_Init answers -8 when the process had no thread-specific key left
 * for the library when it loaded (it says so on standard error then).
 * ZVC_UnInit waits for the calls in the library to end: from a callback,
 * or any thread of the library, it answers -6 and changes nothing. While
 * another thread's ZVC_UnInit waits for the call a callback runs in,
 * ZVC_Init and ZVC3D_Inital from that callback answer -6 as well. */
ZVC_EXPORT int ZVC_Init(void);
ZVC_EXPORT int ZVC_UnInit(void);
ZVC_EXPORT int ZVC3D_Inital(void);
ZVC_EXPORT int ZVC3D_UnInitial(void);
ZVC_EXPORT int ZVC_GetVersion(int* pnMajor, int* pnMinor, int* pnBuild, int* pnRevision);
ZVC_EXPORT int ZVC3D_GetAPIVersion(int* pnMajor, int* pnMinor, int* pnBuild, int* pnRevision);
/* Logs on or off, and their folder (null keeps it). 1; -1 a folder name
 * longer than a path may be (nothing changes); -8 a folder that cannot be
 * made (no logs are written). */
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
 * it), DeviceClose gives it up (ending a running 3D acquisition and
 * stopping a running preview first, so a preview or 3D start beside it
 * finds its run going or the camera given up, and answers -17 after it;
 * -6, giving nothing up, from a callback on a library thread, which cannot
 * stop them),
 * DeviceGetStatus tells (*pDs 1 owner, 0 not). */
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
 * first free driver path. Each is one step: opens and closes from several
 * threads leave one handle open or none, never one the library forgot. */
ZVC_EXPORT int ZVC_Open(int nIndex);
ZVC_EXPORT int ZVC_Close(int nIndex);
/* Restarts the sensor's frame (sensor register 11); -3 on sensors without. */
ZVC_EXPORT int ZVC_FrameRestart(int nIndex);
/* FPGA registers through their capability gates (-3 for a register the
 * camera lacks). The library's own record of the registers is not changed:
 * later settings compare against what the library last wrote. A null
 * pwValue answers -1. */
ZVC_EXPORT int ZVC_WrFpgaReg(int nIndex, uint8_t reg, uint16_t value);
ZVC_EXPORT int ZVC_RdFpgaReg(int nIndex, uint8_t reg, uint16_t* pwValue);
/* The FPGA reset request (0x29); a non-zero flag reloads its power-on values. */
ZVC_EXPORT int ZVC_ResetFpga(int nIndex, uint8_t flag);
/* The USB controller: special-function registers (8-bit addresses; the
 * high byte of reg is not used), external memory, and its CPU held in reset
 * (reset 1) or released (any other value). Null out-pointers answer -1; a
 * refusal by the camera -8. */
ZVC_EXPORT int ZVC_WrFx2Sfr(int nIndex, uint16_t reg, uint8_t value);
ZVC_EXPORT int ZVC_RdFx2Sfr(int nIndex, uint16_t reg, uint8_t* pbtValue);
ZVC_EXPORT int ZVC_WrFx2Reg(int nIndex, uint16_t reg, uint8_t value);
ZVC_EXPORT int ZVC_RdFx2Reg(int nIndex, uint16_t reg, uint8_t* pbtValue);
ZVC_EXPORT int ZVC_ResetFx2(int nIndex, uint8_t reset);
/* Temperature-sensor registers: not reachable through this library (-3). */
ZVC_EXPORT int ZVC_WrTMP101(int nIndex, uint8_t reg, uint16_t value);
ZVC_EXPORT int ZVC_RdTMP101(int nIndex, uint8_t reg, uint16_t* pwValue);
/* The state byte the camera reports for its USB link. */
ZVC_EXPORT int ZVC_GetUsbState(int nIndex, int* pUSBSpeed);
/* Restarts the camera: it leaves the bus and comes back on the same path. */
ZVC_EXPORT int ZVC_RebootDevice(int nIndex);
/* One register of a CCD camera's analog front end (request 0x27), sent as
 * it stands: the library's cached front-end values (gains, exposure) do not
 * follow it. */
ZVC_EXPORT int ZVC_WrAD9923A(int nIndex, uint16_t address, int value);
#ifdef ZVC_DECLARE_CPP_EXPORTS
/* Request type 0xC0; refused (-17) to a process that does not own the camera. */
ZVC_EXPORT_CPP int ZVC_VendorCmdEx(int nIndex, unsigned char bRequest, unsigned short wValue, unsigned short wIndex,
                                   unsigned short wLength, unsigned char* pData);
/* Raw FPGA access: no capability gate and no record kept. The read takes
 * the register's read address (register 0 at 255, registers below 112
 * with bit 7 set); a null pwValue answers -1. */
ZVC_EXPORT_CPP int ZVC_WrFpgaRegEx(int nIndex, unsigned char reg, unsigned short value);
ZVC_EXPORT_CPP int ZVC_RdFpgaRegEx(int nIndex, unsigned char reg, unsigned short* pwValue);
#endif

/* ---- Parameters and exposure ------------------------------------------ */
/* Ids of the generic parameter interface (ZVC_SetParam, ZVC_GetParam,
 * ZVC_GetParamRange). A parameter the camera lacks answers -3. */
typedef enum ZVC_PARAM {
  ZVC_EXPOSURE = 0, /* exposure time in whole ms */
  ZVC_RED = 1,      /* red (or global) gain; above the range
                                  * the largest; a negative gain answers -1,
                                  * but is the largest on IMX174 cameras */
  ZVC_GREEN = 2,
  ZVC_BLUE = 3,
  ZVC_GAMMA = 4,               /* software gamma -9..9 */
  ZVC_PREVIEW_COLUMNSTART = 5, /* preview window start */
  ZVC_PREVIEW_ROWSTART = 6,
  ZVC_CAPTURE_COLUMNSTART = 7, /* capture window start */
  ZVC_CAPTURE_ROWSTART = 8,
  ZVC_HORIZONTALBLANK = 9,
  ZVC_VERTICALBLANK = 10,
  ZVC_FLIP = 11, /* non-zero = on; see ZVC_MIRROR. Both answer
                                  * -6 while a 3D acquisition runs and land
                                  * wholly before one starts (see the
                                  * trigger setters). */
  ZVC_BIN = 12,
  ZVC_MIRROR = 13,     /* non-zero = on. The sensor turns the frame
                                  * where it can, the library where it cannot
                                  * and, on a colour camera, from the first
                                  * ZVC_SetImageFormat on. A flip or mirror an
                                  * earlier session left in the sensor reads
                                  * back as on after ZVC_Init. */
  ZVC_CONTRAST = 14,   /* software contrast -128..127 */
  ZVC_BRIGHTNESS = 15, /* software brightness -128..127 */
  ZVC_VGAGAIN = 16,    /* CCD analog front end */
  ZVC_CLAMPLEVEL = 17,
  ZVC_CDSGAIN = 18,
  ZVC_RED_SHIFT = 19, /* software colour shifts -255..255 */
  ZVC_GREEN_SHIFT = 20,
  ZVC_BLUE_SHIFT = 21,
  ZVC_COMPANDING = 22,
  ZVC_EXPOSURE_LINES = 23, /* a negative count answers -1, but is the
                                  * longest exposure on CMOS2592 cameras */
  ZVC_SATURATION = 24,     /* software saturation -128..127 */
  ZVC_TRIGGERDELAY = 25,
  ZVC_STROBEDELAY = 26,
  ZVC_TRIGGER_MODE = 27,
  ZVC_TRIGGER_METHOD = 28,
  ZVC_BLACKLEVEL = 29,
  ZVC_BLACKLEVEL_THRESHOLD_AUTO = 30,
  ZVC_BLACKLEVEL_THRESHOLD_LO = 31,
  ZVC_BLACKLEVEL_THRESHOLD_HI = 32
} ZVC_PARAM;
/* Limits of a parameter: 1; -3 for an id outside 0..32 (both limits 0);
 * -1 for a null pointer. */
ZVC_EXPORT int ZVC_GetParamRange(int nIndex, ZVC_PARAM param, int* pnMinValue, int* pnMaxValue);
ZVC_EXPORT int ZVC_SetParam(int nIndex, ZVC_PARAM param, int nValue);
/* *pnValue becomes 0 first; -3 for an id outside 0..32; -1 for a null pointer. */
ZVC_EXPORT int ZVC_GetParam(int nIndex, ZVC_PARAM param, int* pnValue);
/* Exposure time in ms (also ZVC_EXPOSURE). A time below zero is the
 * sensor's shortest exposure on every camera; one that is no number
 * answers -1. */
ZVC_EXPORT int ZVC_ExposureTimeSet(int nIndex, float fExpTimeMs);
ZVC_EXPORT int ZVC_ExposureTimeGet(int nIndex, float* pfExpTimeMs);
/* Global-reset shutter (sensors that have it; -3 otherwise). */
ZVC_EXPORT int ZVC_GlobalResetShutterSet(int nIndex, bool bEnable);
ZVC_EXPORT int ZVC_GlobalResetShutterGet(int nIndex, bool* pbGlobalReset);
/* Pre-exposure, in lines or in ms (sensors that have it; -3 otherwise). */
ZVC_EXPORT int ZVC_PreExposureRangeGet(int nIndex, int* pnMinValue, int* pnMaxValue);
ZVC_EXPORT int ZVC_PreExposureTimeSet(int nIndex, float fPreExpTimeMs);
ZVC_EXPORT int ZVC_PreExposureTimeGet(int nIndex, float* pfPreExpTimeMs);
ZVC_EXPORT int ZVC_PreExposureLinesSet(int nIndex, int nPreExpLines);
ZVC_EXPORT int ZVC_PreExposureLinesGet(int nIndex, int* pnPreExpLines);
/* Readout mode of sensors that have more than one (-3 on the others). */
ZVC_EXPORT int ZVC_SensorModeSet(int nIndex, int nMode);
ZVC_EXPORT int ZVC_SensorModeGet(int nIndex, int* pnMode);
/* No camera has this switch: -3 for every camera. */
ZVC_EXPORT int ZVC_GammaOn(int nIndex, bool bOn);
/* 16-bit samples from the camera: -3 on a camera without 16-bit transfer
 * (the getter then writes false). */
ZVC_EXPORT int ZVC_SetData16Bits(int nIndex, bool bEnable);
ZVC_EXPORT int ZVC_GetData16Bits(int nIndex, bool* pbEnabled);
/* The camera's ADC resolution field (0..15); -1 for a null pointer. */
ZVC_EXPORT int ZVC_GetADCResolution(int nIndex, int* pnResolution);

/* ---- Fields of view ---------------------------------------------------- */
/* The six values are column start, row start, column size, row size, column
 * address mode and row address mode. The setters and the check answer -23
 * on a camera set up for 3D acquisition. A setter that answers an error
 * changed nothing: a multi-frame count the camera cannot take (another
 * count on a camera without the multi-frame register) is refused with -3
 * before anything is sent, and so is an address mode the sensor cannot
 * do (-3): a skip mode without its capability (ZVC_QueryFunction), and any
 * mode but 0 in either direction on a sensor that reads every row and
 * column of its window (IMX174, IMX250, IMX265, IMX287, IMX290 and the
 * ISG sensors). A preview window set while a running preview
 * needs a restart for it (another size) stops and starts the preview
 * around the change, after a capture in progress; from a preview callback
 * such a window is refused with -6. */
/* 1 when the sensor takes the window unchanged. */
ZVC_EXPORT int ZVC_CheckFieldOfView(int nIndex, int nColStart, int nRowStart, int nColSize, int nRowSize,
                                    int nColumnAddressMode, int nRowAddressMode);
/* 0, 0, the sensor's largest width and height, 0, 0. */
ZVC_EXPORT int ZVC_CaptureGetDefaultFieldOfView(int nIndex, int* pnColStart, int* pnRowStart, int* pnColSize,
                                                int* pnRowSize, int* pnColumnAddressMode, int* pnRowAddressMode);
ZVC_EXPORT int ZVC_PreviewGetDefaultFieldOfView(int nIndex, int* pnColStart, int* pnRowStart, int* pnColSize,
                                                int* pnRowSize, int* pColAddressMode, int* pRowAddressMode);
ZVC_EXPORT int ZVC_CaptureSetFieldOfView(int nIndex, int nColStart, int nRowStart, int nColSize, int nRowSize,
                                         int nColumnAddressMode, int nRowAddressMode);
ZVC_EXPORT int ZVC_CaptureGetFieldOfView(int nIndex, int* pnColStart, int* pnRowStart, int* pnColSize, int* pnRowSize,
                                         int* pnColumnAddressMode, int* pnRowAddressMode);
ZVC_EXPORT int ZVC_PreviewSetFieldOfView(int nIndex, int nColStart, int nRowStart, int nColSize, int nRowSize,
                                         int nColumnAddressMode, int nRowAddressMode);
ZVC_EXPORT int ZVC_PreviewGetFieldOfView(int nIndex, int* pnColStart, int* pnRowStart, int* pnColSize, int* pnRowSize,
                                         int* pColAddressMode, int* pRowAddressMode);
/* The same with the multi-frame count: frames the camera sends per read
 * (the delivered height is the window's height times the count). */
ZVC_EXPORT int ZVC_CaptureSetFieldOfViewEx(int nIndex, int nColStart, int nRowStart, int nColSize, int nRowSize,
                                           int nColumnAddressMode, int nRowAddressMode, uint16_t wMultiFrameNum);
ZVC_EXPORT int ZVC_CaptureGetFieldOfViewEx(int nIndex, int* pnColStart, int* pnRowStart, int* pnColSize, int* pnRowSize,
                                           int* pColAddressMode, int* pRowAddressMode, uint16_t* pwMultiFrameNum);
ZVC_EXPORT int ZVC_PreviewSetFieldOfViewEx(int nIndex, int nColStart, int nRowStart, int nColSize, int nRowSize,
                                           int nColumnAddressMode, int nRowAddressMode, uint16_t wMultiFrameNum);
ZVC_EXPORT int ZVC_PreviewGetFieldOfViewEx(int nIndex, int* pnColStart, int* pnRowStart, int* pnColSize, int* pnRowSize,
                                           int* pColAddressMode, int* pRowAddressMode, uint16_t* pwMultiFrameNum);

/* ---- Trigger, GPIO and strobe ---------------------------------------- */
/* While a 3D acquisition runs on the camera it keeps the trigger and
 * timing it started with: the trigger mode and method, the trigger delay,
 * the signal period, the fixed frame rate, the capture control (start/end
 * mode, start delay and filter, lines per capture) and the input filter
 * answer -6 and change nothing, as ZVC_FLIP and ZVC_MIRROR do. Otherwise
 * each lands wholly before a 3D start begins: a start that comes meanwhile
 * waits for it (from a library thread it answers -6 instead). From a
 * library thread these setters answer -6 while another thread starts,
 * stops or changes a run of that camera. */
/* Trigger modes (working-mode bits 0, 1 and 12). The enumerators
 * ZVC_TRIGGER_MODE and ZVC_TRIGGER_METHOD of ZVC_PARAM share these names,
 * so the types are written with their enum keyword. */
enum ZVC_TRIGGER_MODE {
  ZVC_TRIGGER_INTERNAL = 0, /* free run */
  ZVC_TRIGGER_EXTERNAL = 1,
  /* In stream mode (ZVC_StreamStart) every frame read first triggers one
   * frame. Outside stream mode the library sends no trigger: a capture
   * waits for a frame the application triggers itself (the one-frame
   * request 0xC8 through ZVC_VendorCmd) and otherwise times out. */
  ZVC_TRIGGER_SOFTWARE = 2,
  ZVC_TRIGGER_FIXFRAMERATE = 3,
  ZVC_TRIGGER_HIGHLOWFIXFRAMERATE = 4
};
/* Trigger methods (working-mode bits 9-10). */
enum ZVC_TRIGGER_METHOD {
  ZVC_TRIGGER_FALLINGEDGE = 0,
  ZVC_TRIGGER_RISINGEDGE = 1,
  ZVC_TRIGGER_HIGHLEVEL = 2,
  ZVC_TRIGGER_LOWLEVEL = 3
};
/* Mode 0..4 (-3 outside it or without the mode's capability). A change
 * stops and restarts a running stream and preview. */
ZVC_EXPORT int ZVC_TriggerModeSet(int nIndex, enum ZVC_TRIGGER_MODE mode);
/* -1 for a null pointer. */
ZVC_EXPORT int ZVC_TriggerModeGet(int nIndex, enum ZVC_TRIGGER_MODE* pTriggerMode);
ZVC_EXPORT int ZVC_TriggerMethodSet(int nIndex, enum ZVC_TRIGGER_METHOD method);
ZVC_EXPORT int ZVC_TriggerMethodGet(int nIndex, enum ZVC_TRIGGER_METHOD* pTriggerMethod);
/* 1 in *pTriggerStaus when the camera reports a trigger state. */
ZVC_EXPORT int ZVC_TriggerStatusGet(int nIndex, int* pTriggerStaus);
/* Delay from trigger to exposure: 0..65535 (range -3 without the capability). */
ZVC_EXPORT int ZVC_TriggerDelayGetRange(int nIndex, uint16_t* wMin, uint16_t* wMax);
ZVC_EXPORT int ZVC_TriggerDelaySet(int nIndex, uint16_t delay);
ZVC_EXPORT int ZVC_TriggerDelayGet(int nIndex, uint16_t* pwDelay);
/* Trigger signal period: 0.003968254 .. 255; 0.005 and less answer -1. */
ZVC_EXPORT int ZVC_TriggerSignalPeriodGetRange(int nIndex, float* fMin, float* fMax);
ZVC_EXPORT int ZVC_TriggerSignalPeriodSet(int nIndex, float period);
ZVC_EXPORT int ZVC_TriggerSignalPeriodGet(int nIndex, float* pfPeriodCount);
/* Fixed frame rate in frames per second. */
ZVC_EXPORT int ZVC_GetFixedFrameRateRang(int nIndex, float* pfRateMin, float* pfRateMax);
ZVC_EXPORT int ZVC_SetFixedFrameRateEx(int nIndex, float fps);
ZVC_EXPORT int ZVC_GetFixedFrameRateEx(int nIndex, float* pfFps);
/* The older pair: bEnable is not used (ZVC_TriggerModeSet chooses the
 * fixed-rate mode); *pbEnable tells whether a rate could be read. */
ZVC_EXPORT int ZVC_SetFixedFrameRate(int nIndex, bool bEnable, float fFrameRate);
ZVC_EXPORT int ZVC_GetFixedFrameRate(int nIndex, bool* pbEnable, float* pfFrameRate);
/* Empties the camera's frame buffer (stream and preview stop around it);
 * the captures below empty it before they read. */
ZVC_EXPORT int ZVC_EmptyFrameBuffer(int nIndex);
ZVC_EXPORT int ZVC_CaptureRawDataAfterEmptyFrameBuffer(int nIndex, uint8_t* data);
ZVC_EXPORT int ZVC_CaptureRgbDataAfterEmptyFrameBuffer(int nIndex, uint8_t* data);
/* The sizes are written also when the capture fails; -1 for null data. */
ZVC_EXPORT int ZVC_CaptureRgbDataExAfterEmptyFrameBuffer(int nIndex, uint8_t* data, int* width, int* height,
                                                         int* bitCount);
/* Frame-read time-out (see ZVC_CaptureSetTimeOut) and the recovery switch. */
ZVC_EXPORT int ZVC_CaptureSetRecover(int nIndex, bool recover);
ZVC_EXPORT int ZVC_CaptureGetRecover(int nIndex, bool* pbRecover);
ZVC_EXPORT int ZVC_CaptureSetTimeOutEx(int nIndex, uint32_t timeOutMs, bool recover);
ZVC_EXPORT int ZVC_CaptureGetTimeOutEx(int nIndex, uint32_t* pdwTimeOut, bool* pbRecover);
/* Capture control of line-scan captures: -3 on a camera without it. Start
 * and end modes 0..5; delay, filter and lines 0..65535. */
ZVC_EXPORT int ZVC_StartEndModeSet(int nIndex, int mode);
ZVC_EXPORT int ZVC_StartEndModeGet(int nIndex, int* pSeMode);
ZVC_EXPORT int ZVC_CaptureStartDelayGetRange(int nIndex, uint16_t* wMin, uint16_t* wMax);
ZVC_EXPORT int ZVC_CaptureStartDelaySet(int nIndex, uint16_t delay);
ZVC_EXPORT int ZVC_CaptureStartDelayGet(int nIndex, uint16_t* pwDelay);
ZVC_EXPORT int ZVC_CaptureStartFilterRange(int nIndex, uint16_t* wMin, uint16_t* wMax);
ZVC_EXPORT int ZVC_CaptureStartFilterSet(int nIndex, uint16_t filter);
ZVC_EXPORT int ZVC_CaptureStartFilterGet(int nIndex, uint16_t* pwFilter);
ZVC_EXPORT int ZVC_CaptureMultiLineRange(int nIndex, uint16_t* wMin, uint16_t* wMax);
ZVC_EXPORT int ZVC_CaptureMultiLineSet(int nIndex, uint16_t lines);
ZVC_EXPORT int ZVC_CaptureMultiLineGet(int nIndex, uint16_t* pwMultiLine);
/* Starts one capture; every call sends the command. */
ZVC_EXPORT int ZVC_CaptureSoftwareStart(int nIndex);
/* GPIO: the FPGA's pins (bit 0 input pin, bit 1 output pin) or the USB
 * controller's port pins. -6 for a pin not in the mode the call needs. */
ZVC_EXPORT int ZVC_SnapButtonStatus(int nIndex, int* pSnapButtonStatus);
ZVC_EXPORT int ZVC_GpioSetDirection(int nIndex, uint8_t direction);
ZVC_EXPORT int ZVC_GpioGetDirection(int nIndex, uint8_t* pbtDirection);
ZVC_EXPORT int ZVC_GpioSetStatus(int nIndex, uint8_t status);
ZVC_EXPORT int ZVC_GpioGetStatus(int nIndex, uint8_t* pbtGpioStatus);
/* Bit 0 the input level, bit 1 the output level, read from the camera. */
ZVC_EXPORT int ZVC_GpioInStatusGet(int nIndex, uint8_t* pbtValue);
/* Pin modes 0..3: the low two bits of the mode are written (4 sets 0, -1
 * sets 3), nothing is refused for its value; -3 on a camera without FPGA
 * GPIO. */
ZVC_EXPORT int ZVC_GpioInModeSet(int nIndex, int mode);
ZVC_EXPORT int ZVC_GpioInModeGet(int nIndex, int* pGpioInMode);
ZVC_EXPORT int ZVC_GpioOutModeSet(int nIndex, int mode);
/* 1 when the output pin is a general output, else 0. */
ZVC_EXPORT int ZVC_GpioOutModeGet(int nIndex, int* pGpioOutMode);
/* Level 0 or 1; -6 unless the output pin is a general output. */
ZVC_EXPORT int ZVC_GpioOutStatusSet(int nIndex, uint8_t level);
/* Input filter in microseconds. */
ZVC_EXPORT int ZVC_GpioFilterSet(int nIndex, uint16_t filterTimeUs);
ZVC_EXPORT int ZVC_GpioFilterGet(int nIndex, uint16_t* pwFilterTimeUs);
/* Strobe output of the sensor: enable, polarity and mode. The combined
 * setter answers the enable step's result only. */
ZVC_EXPORT int ZVC_FlashControlSet(int nIndex, bool enable, bool invert, int mode);
ZVC_EXPORT int ZVC_FlashControlGet(int nIndex, bool* pbEnable, bool* pbInvert, int* pnMode);
ZVC_EXPORT int ZVC_FlashEnableSet(int nIndex, bool enable);
ZVC_EXPORT int ZVC_FlashEnableGet(int nIndex, bool* pbEnable);
ZVC_EXPORT int ZVC_FlashInvertSet(int nIndex, bool invert);
ZVC_EXPORT int ZVC_FlashInvertGet(int nIndex, bool* pbInvert);
ZVC_EXPORT int ZVC_FlashSetMode(int nIndex, int mode);
ZVC_EXPORT int ZVC_FlashGetMode(int nIndex, int* pFlashMode);
/* Delay of the strobe after the exposure start (FPGA register 4); the
 * range is 0..65535, -3 on cameras without a strobe delay. */
ZVC_EXPORT int ZVC_StrobeDelaySet(int nIndex, uint16_t wDelay);
ZVC_EXPORT int ZVC_StrobeDelayGet(int nIndex, uint16_t* pwDelay);
ZVC_EXPORT int ZVC_StrobeDelayGetRange(int nIndex, uint16_t* pwMin, uint16_t* pwMax);

/* ---- Line-scan sensor controls ----------------------------------------- */
/* Segmented line-scan cameras (device types 98-101). A segment is chosen by
 * the low byte of nSegIndex; one not below the segment count answers -3, as
 * does every call but the first two and the split-segment pair on other
 * cameras (which report false and 0 segments). */
ZVC_EXPORT int ZVC_AWAIBA_IsUsed(int nIndex, bool* pbUsed);
ZVC_EXPORT int ZVC_AWAIBA_GetSegmentNum(int nIndex, int* pnSegNum);
/* 0..255 whatever the segment; -3 with 0 and 0 on other cameras. */
ZVC_EXPORT int ZVC_AWAIBA_GetGainRange(int nIndex, int nSegIndex, int* pnMin, int* pnMax);
/* A gain whose low 16 bits are 256 or more is the highest gain (255). */
ZVC_EXPORT int ZVC_AWAIBA_SetGain(int nIndex, int nSegIndex, int nGain);
ZVC_EXPORT int ZVC_AWAIBA_GetGain(int nIndex, int nSegIndex, int* pnGain);
/* 0..255 whatever the segment; -3 on other cameras, outputs untouched. */
ZVC_EXPORT int ZVC_AWAIBA_GetBlackLevelRange(int nIndex, int nSegIndex, int* pnMin, int* pnMax);
/* A level whose low 16 bits are above 255 is 255. */
ZVC_EXPORT int ZVC_AWAIBA_SetBlackLevel(int nIndex, int nSegIndex, int nBlackLevel);
ZVC_EXPORT int ZVC_AWAIBA_GetBlackLevel(int nIndex, int nSegIndex, int* pnBlackLevel);
/* Finds the segment's black level from captured frames (the camera should
 * look at a dark scene or be capped). A running preview stops for it and
 * starts again afterwards; asked from a preview callback, the search runs
 * between two of the preview's frames. Answers the first refused step's
 * code. */
ZVC_EXPORT int ZVC_AWAIBA_AutoBlackLevel(int nIndex, int nSegIndex);
/* With the flag set, raw frames of a camera of more than one segment come
 * back in image order: the camera sends the two halves of a row
 * interleaved. Stored for any camera. */
ZVC_EXPORT int ZVC_AWAIBA_SetSplitSegment(int nIndex, bool bSplit);
ZVC_EXPORT int ZVC_AWAIBA_GetSplitSegment(int nIndex, bool* pbSplit);

/* ---- Capture and streams ---------------------------------------------- */
/* A colour capture's buffer (ZVC_CaptureRgbData and the captures that
 * report a bit count) holds the capture field of view's width x height x
 * bit count / 8 bytes, the bit count of ZVC_CaptureGetSizeEx: the image's,
 * with 16-bit samples in the 16-bit formats and, with no format chosen, as
 * long as 16-bit transfer is on (16 for raw or grey, 48 and 64 for colour).
 * A raw capture's buffer (ZVC_CaptureRawData, ZVC_StreamReadRawData and
 * ...Ex) holds width x height x bits per sample / 8 bytes
 * (ZVC_CaptureGetSizeExEx): the samples as the camera sends them, reduced
 * to 8 bits in its first half while an 8-bit format is chosen.
 * Row order: a colour capture's image is bottom-up (its first row is the
 * window's last) except where this says top-down: in formats 2 and 3 with
 * filter mode 5 (the default), also when the format chosen is the one
 * ZVC_GetImageFormat reported before; with no format chosen, in Bayer modes
 * 4..7, 12..15 and 20..23, and, for 16-bit samples (16-bit transfer with
 * no format), in Bayer modes 0..3, 8..11 and 16..19 instead. Raw data (the
 * raw captures and stream reads, formats 0 and 6) comes as the camera sends
 * it, top-down. ZVC_FLIP on turns each of these over (raw data only with
 * no format or format 0 or 6 chosen); a monochrome camera starts with it
 * on, so its images and raw data come bottom-up.
 * A colour capture answers 1 only with its image in the buffer:
 * a window its demosaicing cannot convert (one column or row wide, of odd
 * size, or under 4 x 4 for the Laplacian filter) answers -1 and leaves the
 * buffer as it was, though raw captures of it work. A capture made while
 * the camera's preview runs keeps the preview from reading for its time:
 * it waits for the preview to be between two frame reads (after another
 * capture, for the preview's next frame first, which comes once the frame
 * before it is drawn) up to the capture time-out (ZVC_CaptureSetTimeOut),
 * and answers -8 when that does not come in time (a large window to draw,
 * a slow preview callback, a busy machine); the preview then runs on as
 * before. Capturing beside a preview, give the time-out room for a preview
 * frame. A capture made while a setting stops and restarts the preview
 * around its change waits for the preview to run again (up to the capture
 * time-out, then -8). While a 3D acquisition runs on the camera, captures
 * answer -6 (its frames are its own). A stream start or stop ends a frame
 * read another thread waits on, which is then made again in the new mode:
 * that capture waits for a frame of its own and does not fail. */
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
/* The preview's image, also the paused picture's: its bit count follows
 * the preview and Bayer modes (8, 24 or 32), not the image format of
 * captures, and its samples have 8 bits. */
ZVC_EXPORT int ZVC_PreviewGetSize(int nIndex, int* pnWidth, int* pnHeight);
ZVC_EXPORT int ZVC_PreviewGetSizeEx(int nIndex, int* pnWidth, int* pnHeight, int* pnBitCount);

/* ---- Capture control -------------------------------------------------- */
/* Frame-read time-out in ms (default 5000; 0xFFFFFFFF waits forever). */
ZVC_EXPORT int ZVC_CaptureSetTimeOut(int nIndex, uint32_t timeOutMs);
ZVC_EXPORT int ZVC_CaptureGetTimeOut(int nIndex, uint32_t* pdwTimeOut);

/* ---- Hardware LUT, gamma LUT and sensitivity --------------------------- */
/* A table has 2 to the power of the sensor's bit depth entries
 * (ZVC_GetADCResolution): 4096 for 12 bits, 1024 for 10; any other length
 * answers -1. A camera without the feature answers -3 and nothing is sent.
 * The camera keeps a downloaded table until power-off; the library
 * downloads it again after it recovered the camera. */
/* The LUT maps each sensor code to an 8-bit value (one byte per entry). */
ZVC_EXPORT int ZVC_LutDataDownload(int nIndex, unsigned char* pData, int nLength);
/* nLength entries of 16 bits, little-endian, in pData. */
ZVC_EXPORT int ZVC_GammaLutDataDownload(int nIndex, unsigned char* pData, int nLength);
/* A table file (32-byte header, magic 0x0200, kind 'A' for a LUT and 'C'
 * for a gamma LUT, then the table). -1 null path; -8 a file that cannot be
 * read, ends early, holds more than 4096 entries or fewer than 2 to the
 * power of its bit depth; -15 a foreign magic number; -6 a table of the
 * other kind; else the download's answer. */
ZVC_EXPORT int ZVC_LutFileDownload(int nIndex, const char* pszFileName);
ZVC_EXPORT int ZVC_GammaLutFileDownload(int nIndex, const char* pszFileName);
/* The tables on or off. The LUT getter answers false with -3 on a camera
 * without the LUT; the gamma getter answers on every camera. */
ZVC_EXPORT int ZVC_LutSetEnable(int nIndex, bool bEnable);
ZVC_EXPORT int ZVC_LutGetEnable(int nIndex, bool* pbEnable);
ZVC_EXPORT int ZVC_GammaLutSetEnable(int nIndex, bool bEnable);
ZVC_EXPORT int ZVC_GammaLutGetEnable(int nIndex, bool* pbEnable);
/* Sensitivity mode 0..7 (the mode's low three bits are used); the getter
 * answers 4 with -3 on a camera without it. */
ZVC_EXPORT int ZVC_SensitivitySetMode(int nIndex, int nMode);
ZVC_EXPORT int ZVC_SensitivityGetMode(int nIndex, int* pSensitivityMode);

/* ---- Camera storage: EEPROM items, parameter blocks, raw access -------- */
/* What the camera keeps across power cycles, in its EEPROM. An item the
 * camera or its EEPROM type (ZVC_EEPROMTypeGet) lacks answers -3 before
 * anything is sent; white balance, colour matrix and colour mode need a
 * colour camera. Programming writes at once, item by item; a failure part
 * way leaves what was written. */
ZVC_EXPORT int ZVC_SetSerials(int nIndex, unsigned char btSerials);
ZVC_EXPORT int ZVC_GetSerials(int nIndex, unsigned char* pbtSerials);
/* The working mode the camera starts with; bit 8 makes it start in free
 * run with 8-bit transfer and sensitivity 0. */
ZVC_EXPORT int ZVC_WorkingModeProgram(int nIndex, unsigned short wWorkingMode);
ZVC_EXPORT int ZVC_WorkingModeReadout(int nIndex, unsigned short* pValue);
ZVC_EXPORT int ZVC_WorkingModeExProgram(int nIndex, unsigned short wWorkingModeEx);
ZVC_EXPORT int ZVC_WorkingModeExReadout(int nIndex, unsigned short* pValue);
ZVC_EXPORT int ZVC_ColorModeProgram(int nIndex, unsigned short wColorMode);
ZVC_EXPORT int ZVC_ColorModeReadout(int nIndex, unsigned short* pValue);
/* Eight UTF-16 code units (16 bytes), each '0'..'9' or 0 (-1 otherwise). */
ZVC_EXPORT int ZVC_SerialsDescProgram(int nIndex, unsigned char* pDesc);
ZVC_EXPORT int ZVC_SerialsDescReadout(int nIndex, unsigned char* pDesc);
/* Entry counts of the stored LUT and gamma LUT. */
ZVC_EXPORT int ZVC_LutInfoProgram(int nIndex, unsigned short wEntries);
ZVC_EXPORT int ZVC_LutInfoReadout(int nIndex, unsigned short* pValue);
ZVC_EXPORT int ZVC_GammaLutInfoProgram(int nIndex, unsigned short wEntries);
ZVC_EXPORT int ZVC_GammaLutInfoReadout(int nIndex, unsigned short* pValue);
/* White-balance gains R, G, B (0 to below 16) and the colour matrix row by
 * row (-8 to below 8), stored as value x 4096. Upload reads what the FPGA
 * uses now instead of what is stored. */
ZVC_EXPORT int ZVC_HWBMatrixProgram(int nIndex, float* pfGains);
ZVC_EXPORT int ZVC_HWBMatrixReadout(int nIndex, float* fMatrix);
ZVC_EXPORT int ZVC_HWBMatrixUpload(int nIndex, float* pfGains);
ZVC_EXPORT int ZVC_HCCMMatrixProgram(int nIndex, float* pfMatrix);
ZVC_EXPORT int ZVC_HCCMMatrixReadout(int nIndex, float* fMatrix);
ZVC_EXPORT int ZVC_HCCMMatrixUpload(int nIndex, float* fMatrix);
/* The LUT and gamma LUT stored in the camera (and downloaded): data, entry
 * count, then the download; the file forms take a file of the sensor's bit
 * depth (-6 otherwise; a gamma file of the other kind answers -1). The
 * readouts answer -8 when the stored count does not fit the sensor; null
 * data gives only the count. */
ZVC_EXPORT int ZVC_LutFileProgram(int nIndex, const char* pszFileName);
ZVC_EXPORT int ZVC_LutDataProgram(int nIndex, unsigned char* pData, int nEntries);
ZVC_EXPORT int ZVC_LutDataReadout(int nIndex, unsigned char* pData, int* pnEntries);
ZVC_EXPORT int ZVC_GammaLutFileProgram(int nIndex, const char* pszFileName);
ZVC_EXPORT int ZVC_GammaLutDataProgram(int nIndex, unsigned short* pData, int nEntries);
ZVC_EXPORT int ZVC_GammaLutDataReadout(int nIndex, unsigned short* pData, int* pnEntries);
/* 14 calibration values of 4 bytes behind a header with the capture size.
 * The readout answers -15 for a foreign header and -6 for more than 14. */
ZVC_EXPORT int ZVC_CalibrationProgram(int nIndex, unsigned char* pValues);
ZVC_EXPORT int ZVC_CalibrationReadout(int nIndex, unsigned char* pValues);
/* The parameter block: the camera's settings (fields of view, exposure,
 * gains, flip and mirror, trigger, delays, frame rate, strobe, 16-bit
 * transfer, sensitivity, capture time-out, Bayer and filter modes, GPIO and
 * the software corrections' settings) as one 202-byte record. The camera
 * applies the block stored in it whenever it is opened. Loading answers -9
 * for a record that is not a parameter block or is older than version 1.3;
 * settings the camera refuses are passed over. Loads, saves, programs and
 * erases of one camera run one after the other, each with the whole block:
 * two loads at once leave the settings of one file or the other. On a
 * camera set up for 3D the block's capture window is the 3D region (as
 * ZVC3D_SetRoi sets it, for the camera and the 3D computation alike): a
 * block whose window is no region of the largest one (outside it, skipping
 * or binning, empty) answers -23 and nothing of it is applied. */
ZVC_EXPORT int ZVC_ParamProgram(int nIndex);
ZVC_EXPORT int ZVC_LoadParamFromCamera(int nIndex);
ZVC_EXPORT int ZVC_ParamErase(int nIndex);
/* A parameter file holds one block in its first 202 bytes; a load reads
 * nothing after them. -1 null path; -8 a file that cannot be saved or read,
 * or that is shorter than 202 bytes. A save follows the rules given with
 * the image files: a failed or refused one leaves an older file as it was. */
ZVC_EXPORT int ZVC_SaveParamToFile(int nIndex, const char* pszFileName);
ZVC_EXPORT int ZVC_LoadParamFromFile(int nIndex, const char* pszFileName);
/* EEPROM type 0..7: 0 8 KiB (requests 0xC4/0xC5), 1 256 KiB (0xD2/0xD3
 * bytes, 0xD4/0xD5 blocks), 2 16 KiB (0xC4/0xC5 bytes, 0xD4/0xD5 blocks),
 * 3..7 none. */
ZVC_EXPORT int ZVC_EEPROMTypeGet(int nIndex, int* pType);
/* Raw access with the request the name gives and the address unchanged;
 * choose the one that fits the EEPROM type. An address or span outside the
 * EEPROM, a negative length or a null buffer answers -1 with nothing sent.
 * Blocks go in pieces of at most 64 bytes within 256-byte pages. */
ZVC_EXPORT int ZVC_WrEEPROM(int nIndex, unsigned short wAddress, unsigned char btValue);
ZVC_EXPORT int ZVC_RdEEPROM(int nIndex, unsigned short wAddress, unsigned char* pbtValue);
ZVC_EXPORT int ZVC_WrEEPROMEx(int nIndex, uint32_t dwAddress, unsigned char btValue);
ZVC_EXPORT int ZVC_RdEEPROMEx(int nIndex, uint32_t dwAddress, unsigned char* pbtValue);
ZVC_EXPORT int ZVC_WrEEPROMExEx(int nIndex, uint32_t dwAddress, unsigned char* pData, int nLength);
ZVC_EXPORT int ZVC_RdEEPROMExEx(int nIndex, uint32_t dwAddress, int nLength, unsigned char* pData);
#ifdef ZVC_DECLARE_CPP_EXPORTS
/* Writes only inside the application's area 0x3FBE0..0x3FFDE of the 256 KiB
 * EEPROM: -1 for any byte outside it or a length below 1, -3 on another
 * EEPROM type. */
ZVC_EXPORT_CPP int ZVC_WrEEPROMExExSafe(int nIndex, uint32_t dwAddress, unsigned char* pData, int nLength);
#endif

/* ---- Watermark --------------------------------------------------------- */
/* With the watermark on, the camera writes a 24-byte header ("*MARK*", frame
 * id, time stamp) over the start of each frame; the info calls read it from
 * the last 8-bit frame: -3 with the watermark off, -8 when that frame had
 * none. Mode 0..3 (the low two bits are used). */
ZVC_EXPORT int ZVC_WaterMarkSetMode(int nIndex, int nMode);
ZVC_EXPORT int ZVC_WaterMarkGetMode(int nIndex, int* pWaterMarkMode);
ZVC_EXPORT int ZVC_WaterMarkSetEnable(int nIndex, bool bEnable);
ZVC_EXPORT int ZVC_WaterMarkGetEnable(int nIndex, bool* pbEnable);
ZVC_EXPORT int ZVC_WaterMarkGetInfo(int nIndex, unsigned short* pwId, uint32_t* pdwTimestampLowPart,
                                    uint32_t* pdwTimestampHighPart);
/* With the extended header: the id's high half in *pwId, the trigger
 * counter and the further value (0 and 0 without it). */
ZVC_EXPORT int ZVC_WaterMarkGetInfoEx(int nIndex, uint32_t* pwId, uint32_t* pdwTimestampLowPart,
                                      uint32_t* pdwTimestampHighPart, int* pnExposure, unsigned short* pwGain);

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

/* ---- Preview ---------------------------------------------------------- */
/* A live preview reads, converts and shows frames on a thread of its own.
 * Each frame goes to the preview callback, then to the extended callback
 * (with a device context on a copy of the frame, see ZVCDraw.h), then into
 * the window rectangle set by ZVC_PreviewSetPos (nothing is drawn while the
 * rectangle's width or height is 0). Callbacks run on the preview thread;
 * there they cannot start, stop or pause a preview, of this camera or
 * another (-6). Captures and settings asked from a callback run between
 * two of the preview's reads; a setting that would change a preview's
 * frame size there (16-bit transfer or a 16-bit image format, a preview
 * window of another size) answers -6 while that preview runs or is being
 * stopped. Once a stop has answered, no callback of that preview runs. The image is the
 * preview field of view, its rows in the order of a capture without an
 * image format (bottom-up in the default Bayer modes; see the capture
 * exports), with the bit count of the preview mode (8 raw; 24, 32 or 8 in
 * colour by the Bayer mode). */
typedef void (*ZVC_PREVIEW_CALLBACK)(unsigned char* pImageData, int nWidth, int nHeight, int nBitCount,
                                     void* lpContext);
typedef void (*ZVC_PREVIEW_CALLBACK_EX)(ZVC_HDC hDC, unsigned char* pImageData, int nWidth, int nHeight, int nBitCount,
                                        void* lpContext);
/* The window and the destination rectangle of the drawing. 1. */
ZVC_EXPORT int ZVC_PreviewSetPos(int nIndex, ZVC_HWND hWnd, int x, int y, int nWidth, int nHeight);
ZVC_EXPORT int ZVC_PreviewGetPos(int nIndex, int* px, int* py, int* pnWidth, int* pnHeight);
/* Preview mode 0 raw 8-bit, 1 colour. 1; -1 outside 0..1; -3 colour with a
 * Bayer mode outside 0..23. */
ZVC_EXPORT int ZVC_PreviewSetMode(int nIndex, int nMode);
ZVC_EXPORT int ZVC_PreviewGetMode(int nIndex, int* pPreviewMode);
/* 0 for a monochrome camera, 1 otherwise. */
ZVC_EXPORT int ZVC_PreviewGetDefaultMode(int nIndex, int* pPreviewMode);
/* Start (true) or stop (false). A start answers -17 when another process
 * owns the camera, -8 when a preview exists already, and the sensor's code
 * (starting nothing) when the preview field of view cannot be programmed
 * (on a CCD camera, a window other than its frame); a stop returns the
 * sensor to the capture field of view and always answers 1 once the
 * preview thread has ended. A start answers -6 while a 3D acquisition runs
 * on the camera. */
ZVC_EXPORT int ZVC_PreviewStart(int nIndex, bool bStart);
/* As ZVC_PreviewStart, with the engine chosen by bParallel: the parallel
 * engine reads frames on one thread into a ring of ZVC_SetBufferCount
 * slots and converts and shows only the newest on another, so a slow
 * callback never holds up the camera (frames that came meanwhile are not
 * shown). A stop stops the engine that runs, whichever bParallel names. */
ZVC_EXPORT int ZVC_PreviewStartEx(int nIndex, bool bStart, bool bParallel);
/* Pause (true): waits up to the capture time-out until the preview thread
 * is between frames (1; -6 no preview; -8 no answer). Resume (false): 1, or
 * -6 unless paused. A paused preview redraws its last frame, callbacks
 * included: the serial engine about once a second, the parallel engine
 * continuously. */
ZVC_EXPORT int ZVC_PreviewPause(int nIndex, bool bPause);
/* 0 stopped, 1 running, 2 paused. */
ZVC_EXPORT int ZVC_PreviewGetStatus(int nIndex, int* pPreviewStatus);
ZVC_EXPORT int ZVC_PreviewGetStatusEx(int nIndex, int* pPreviewStatus, bool* pbParallel);
/* Frames per second over the last two seconds, while running (else 0 and
 * -3): frames read, and frames shown (paused redraws included). */
ZVC_EXPORT int ZVC_PreviewGetFrameRate(int nIndex, float* fFrameRate);
ZVC_EXPORT int ZVC_PreviewGetFrameRateEx(int nIndex, float* fFrameRateCapture, float* fFrameRateShow);
/* Frames read and frames shown since the start (0 once stopped). */
ZVC_EXPORT int ZVC_GetPreviewFrameCount(int nIndex, int* pnCaptureFrameCount, int* pnShowFrameCount);
/* The frame shown last before the application paused the preview (bit
 * count / 8 x preview pixels bytes), kept while a setting restarts the
 * preview. 1; -8 unless the application has it paused; -1 null buffer. */
ZVC_EXPORT int ZVC_PreviewGetPausedData(int nIndex, unsigned char* data);
ZVC_EXPORT int ZVC_PreviewGetPausedDataEx(int nIndex, unsigned char* data, int* pnWidth, int* pnHeight,
                                          int* pnBitCount);
/* Ring size of the parallel engine: 0 or less stores 5, above 4096 stores
 * 4096. -6 while a preview exists. */
ZVC_EXPORT int ZVC_SetBufferCount(int nIndex, int nCount);
ZVC_EXPORT int ZVC_GetBufferCount(int nIndex, int* pnCount);
/* Callbacks (null removes one); they take effect at once, or at the next
 * start when set while no preview runs: once the call answers, the old
 * callback no longer runs and its context may be freed. Called from a
 * callback of another camera's preview or of a 3D acquisition, the setter
 * does not wait for a call of the old callback still running. 1. */
ZVC_EXPORT int ZVC_PreviewSetCallback(int nIndex, ZVC_PREVIEW_CALLBACK pCallback, void* lpContext);
ZVC_EXPORT int ZVC_PreviewSetCallbackEx(int nIndex, ZVC_PREVIEW_CALLBACK_EX pCallback, void* lpContext);
/* Image format of captures (0 raw, 1 grey, 2 BGR24, 3 BGR32, 4 RGB24,
 * 5 RGB32; 6..11 their 16-bit forms: 6 raw, 7 grey, 8 BGR48, 9 BGR64,
 * 10 RGB48, 11 RGB64). 1; -1 outside 0..11 (nothing changes) or for a
 * format a monochrome camera cannot deliver (it delivers 0, 1, 6 and 7).
 * Formats 6..11 turn 16-bit transfer on and answer as that switch does:
 * -3 on a camera without 16-bit transfer, which keeps its format; the
 * others turn it off. A call with a format of 0..11 makes captures follow
 * the format from then on, whatever it answers. A running preview is
 * restarted around the change. On a colour camera the first such call hands
 * flip and mirror to the library: a flip or mirror the sensor was doing goes
 * on in software (ZVC_FLIP and ZVC_MIRROR keep their values), and the call
 * answers the sensor's code when it refused to stop it; each later call
 * then asks the sensor again (and answers its code) until it stops, with
 * flip and mirror as set meanwhile. */
ZVC_EXPORT int ZVC_SetImageFormat(int nIndex, int nFormat);
ZVC_EXPORT int ZVC_GetImageFormat(int nIndex, int* pImageFormat);
/* The Bayer mode of the preview and of captures without an image format
 * (0..23: 0..7 give 24-bit, 8..15 32-bit, 16..23 8-bit grey images; the
 * mode's low two bits are the pattern: 0 BGGR, 1 GRBG, 2 RGGB, 3 GBRG), and
 * the sensor's own pattern. -1 outside 0..23. */
ZVC_EXPORT int ZVC_BayerGetDefaultMode(int nIndex, int* pBayerMode);
ZVC_EXPORT int ZVC_BayerSetMode(int nIndex, int nMode);
ZVC_EXPORT int ZVC_BayerGetMode(int nIndex, int* pBayerMode);
/* The demosaicing filter: 0 nearest neighbour, 1 and 5 bilinear, 2 smooth
 * hue, 3 edge sensing, 4 Laplacian-corrected. -1 outside 0..5. */
ZVC_EXPORT int ZVC_FilterSetMode(int nIndex, int nMode);
ZVC_EXPORT int ZVC_FilterGetMode(int nIndex, int* pFilterMode);

/* ---- Hardware LUT access ---------------------------------------------- */
/* No camera has LEDs to switch: -3 whatever the arguments. */
ZVC_EXPORT int ZVC_LedSetStatus(int nIndex, int nLed, int nStatus);
ZVC_EXPORT int ZVC_LedGetStatus(int nIndex, int nLed, int* pnStatus);
#ifdef ZVC_DECLARE_CPP_EXPORTS
/* 1 when the camera has a hardware LUT, else -3. */
ZVC_EXPORT_CPP int ZVC_IsSupportLUT(int nIndex);
/* The LUT switch (-3 without a LUT; the getter then reports false). */
ZVC_EXPORT_CPP int ZVC_EnableLUT(int nIndex, bool bEnable);
ZVC_EXPORT_CPP int ZVC_IsEnableLUT(int nIndex, bool* pbEnable);
/* Writes nLength (0..64) bytes of the LUT at byte wOffset; -1 for a null
 * pData or a length outside 0..64. */
ZVC_EXPORT_CPP int ZVC_WriteLUT(int nIndex, unsigned short wOffset, unsigned char* pData, int nLength);
/* The LUT cannot be read back: -3 whatever the arguments. */
ZVC_EXPORT_CPP int ZVC_ReadLUT(int nIndex, unsigned short wOffset, int nLength, unsigned char* pData);
/* ZVC_LutFileDownload under its other name; bFlag is not used. */
ZVC_EXPORT_CPP int ZVC_LoadMapTableFile(int nIndex, bool bFlag, const char* pszFile);
#endif

/* ---- AVI recording ---------------------------------------------------- */
/* One AVI file per camera at a time: the live preview (every new frame it
 * shows goes into the file, not the redraws of a paused one) or frames the
 * application adds. Stopping the camera's preview ends either. The frame
 * rate is stored as fFps x 100 (truncated) over 100. The compressor comes
 * from the current user's stored options (the file "zvcapi/user.reg" in
 * $XDG_CONFIG_HOME or ~/.config, key "SOFTWARE\Quorvane\ZVCAPI\Compossor",
 * value "fccHandler": 0 or "DIB " uncompressed, "MJPG" Motion JPEG with
 * "dwQuality" 0..10000; any other code records uncompressed). There is no
 * compressor dialog: a start that would show it takes the stored options,
 * uncompressed when none are stored, and stores them. Files past 1 GiB get
 * the extended (OpenDML) index. A recording follows the rules of the image
 * files' saves (below): it is written into a file without a name beside
 * pszFile and appears at pszFile, whole, by a rename once the recording has
 * stopped (a stop, a preview stop, ZVC_UnInit); until then, and when it
 * fails or its process dies, pszFile (its other names, a link and the file
 * it names) keeps what it had. A path the saves would refuse (a file with
 * other names, a file the caller may not write, a file in an append-only
 * folder) or that is no regular file (a FIFO, a device) fails the start. */

/* Start recording the running preview into pszFile (bStart true), or stop
 * (false: 1, also when not recording; -8 when the file could not be
 * completed, as on a full disk: nothing of it is kept). 1; -6 recording
 * already, or no preview running unpaused; -8 fFps below 0.01, or the file
 * cannot be written or may not be replaced (nothing is left of it); -1
 * null path. The compressor dialog's choice is taken and stored. */
ZVC_EXPORT int ZVC_RecordStart(int nIndex, bool bStart, float fFps, const char* pszFile);
/* As ZVC_RecordStart; bShowDialog false takes the stored options without
 * storing them. */
ZVC_EXPORT int ZVC_RecordStartEx(int nIndex, bool bStart, float fFps, const char* pszFile, bool bShowDialog);
/* Start recording the application's frames of nWidth x nHeight at
 * nBitCount (8 grey, 24 BGR, 32 BGRX; rows bottom-up, not padded); no
 * preview needed. As ZVC_RecordStartEx, -6 only while recording, and -1
 * for a size or bit count outside those, or a frame of 2 GiB or more. */
ZVC_EXPORT int ZVC_RecordStartExEx(int nIndex, bool bStart, float fFps, int nWidth, int nHeight, int nBitCount,
                                   const char* pszFile, bool bShowDialog);
/* One frame (nWidth x nBitCount / 8 x nHeight bytes) as frame nFrameIndex
 * of the file; positions only grow, and ones skipped stay empty. 1; -3 not
 * recording; -1 null data, a negative index or size; -8 not written (a size
 * other than the recording's, a position already passed): the recording
 * goes on. */
ZVC_EXPORT int ZVC_RecordAddOneFrame(int nIndex, const void* pData, int nFrameIndex, int nWidth, int nHeight,
                                     int nBitCount);
/* Whether a recording runs. 1. */
ZVC_EXPORT int ZVC_RecordStatusGet(int nIndex, bool* pbStart);

/* ---- Image processing ------------------------------------------------- */
/* Software corrections of the frames a camera delivers, in this order: on
 * the 8-bit raw frame bad pixels, gamma, contrast, brightness, flat field
 * and the calibration map (raw preview mode); on colour images saturation,
 * hue and saturation and the calibration map (colour preview mode).
 * Settings take effect with the next frame. */

/* Flat field: out = (in - dark) x gain per byte of 8-bit raw frames of its
 * own field of view (fitted to the sensor as the capture one is). */
ZVC_EXPORT int ZVC_SetFlatFieldCorrectionFieldOfView(int nIndex, int nColStart, int nRowStart, int nColSize,
                                                     int nRowSize, int nColAddressMode, int nRowAddressMode,
                                                     uint16_t wMultiFrameNum);
ZVC_EXPORT int ZVC_GetFlatFieldCorrectionFieldOfView(int nIndex, int* pnColStart, int* pnRowStart, int* pnColSize,
                                                     int* pnRowSize, int* pColAddressMode, int* pRowAddressMode,
                                                     uint16_t* pwMultiFrameNum);
/* Averages nCount frames of that field of view (lens covered, or a
 * uniform bright scene), read as one operation: other captures and window
 * changes wait for it, a running preview pauses, and the capture field of
 * view stays as it is. The frames are summed one by one as they come, so
 * the memory it takes (about five frames' worth) does not grow with
 * nCount. 1; -1 nCount below 1; -2 no memory; -6 while a correction is
 * switched on; a read's or field of view's code. */
ZVC_EXPORT int ZVC_MakeDarkFrame(int nIndex, int nCount);
ZVC_EXPORT int ZVC_MakeFlatFieldFrame(int nIndex, int nCount);
/* Switches for previews and captures: -6 without a dark frame and gains. */
ZVC_EXPORT int ZVC_PreviewSetFlatFieldCorrection(int nIndex, bool bEnable);
ZVC_EXPORT int ZVC_PreviewGetFlatFieldCorrection(int nIndex, bool* pbEnable);
ZVC_EXPORT int ZVC_CaptureSetFlatFieldCorrection(int nIndex, bool bEnable);
ZVC_EXPORT int ZVC_CaptureGetFlatFieldCorrection(int nIndex, bool* pbEnable);
/* The field of view, dark frame and gains as a file (42-byte field-of-view
 * record, the dark frame, the gains as floats). A save follows the rules
 * given with the image files; a load reads the record first and the rest
 * only when the file is as long as the record says; a load that fails
 * changes nothing. 1 or -8. */
ZVC_EXPORT int ZVC_SaveFlatFieldCorrection(int nIndex, const char* pszFile);
ZVC_EXPORT int ZVC_LoadFlatFieldCorrection(int nIndex, const char* pszFile);

/* Calibration map: remaps frames of the map's size to remove the lens
 * distortion; computed from the calibration the camera keeps, or loaded
 * from a map file ("CM"). A null file name frees the map. Load: 1; -8 the
 * file cannot be read or is short; -15 not a map file, or inconsistent (the
 * header, and the length it announces against the file's, are checked
 * before the maps are read). */
ZVC_EXPORT int ZVC_PreviewSetCalibration(int nIndex, bool bEnable);
ZVC_EXPORT int ZVC_PreviewGetCalibration(int nIndex, bool* pbEnable);
ZVC_EXPORT int ZVC_CaptureSetCalibration(int nIndex, bool bEnable);
ZVC_EXPORT int ZVC_CaptureGetCalibration(int nIndex, bool* pbEnable);
ZVC_EXPORT int ZVC_LoadCalibrationMapFile(int nIndex, const char* pszFile);
/* 1 bilinear interpolation (default); any other value the nearest pixel. */
ZVC_EXPORT int ZVC_SetCalibrationMapMode(int nIndex, int nMapMode);
ZVC_EXPORT int ZVC_GetCalibrationMapMode(int nIndex, int* pMapMode);

/* Bad pixels: done by the camera's FPGA where it can (1), else in software
 * (the getter then answers -3 with the software values). */
ZVC_EXPORT int ZVC_BadPixelCorrectionSet(int nIndex, bool bEnable, int nLevel);
ZVC_EXPORT int ZVC_BadPixelCorrectionGet(int nIndex, bool* pbEnable, int* pnLevel);
/* The software correction's thresholds over the neighbours two (byLow) and
 * four (byHigh) columns away; -3 where the FPGA corrects. */
ZVC_EXPORT int ZVC_BadPixelCorrectionSetThreshold(int nIndex, uint8_t byLow, uint8_t byHigh);
ZVC_EXPORT int ZVC_BadPixelCorrectionGetThreshold(int nIndex, uint8_t* pbyLow, uint8_t* pbyHigh);

/* Contrast and brightness -128..127, gamma -9..9, saturation -128..127:
 * values outside are clamped; 0 leaves the image as it is. */
ZVC_EXPORT int ZVC_ProcessContrastGetRange(int nIndex, int* pnMinContrast, int* pnMaxContrast);
ZVC_EXPORT int ZVC_ProcessContrastSet(int nIndex, int nContrast);
ZVC_EXPORT int ZVC_ProcessContrastGet(int nIndex, int* pnContrast);
ZVC_EXPORT int ZVC_ProcessBrightnessGetRange(int nIndex, int* pnMinBrightness, int* pnMaxBrightness);
ZVC_EXPORT int ZVC_ProcessBrightnessSet(int nIndex, int nBrightness);
ZVC_EXPORT int ZVC_ProcessBrightnessGet(int nIndex, int* pnBrightness);
/* -3 with 0, 0 on monochrome cameras. */
ZVC_EXPORT int ZVC_ProcessSaturationGetRange(int nIndex, int* pnMinSaturation, int* pnMaxSaturation);
ZVC_EXPORT int ZVC_ProcessSaturationSet(int nIndex, int nSaturation);
ZVC_EXPORT int ZVC_ProcessSaturationGet(int nIndex, int* pnSaturation);
ZVC_EXPORT int ZVC_GammaGetRange(int nIndex, int* pnMinGamma, int* pnMaxGamma);
ZVC_EXPORT int ZVC_GammaSetValue(int nIndex, int nGamma);
ZVC_EXPORT int ZVC_GammaGetValue(int nIndex, int* pnValue);

/* Hue and saturation by colour range: 0 every colour, 1..6 the sectors of
 * red, yellow, green, cyan, blue, magenta (-1 for another range); hue
 * -180..180, saturation and lightness -100..100. Switching it on the first
 * time can answer -2 (its 48 MiB table cannot be had). */
ZVC_EXPORT int ZVC_HueSaturationSet(int nIndex, int nRange, int nHue, int nSaturation, int nLightness);
ZVC_EXPORT int ZVC_HueSaturationGet(int nIndex, int nRange, int* pnHue, int* pnSaturation, int* pnLightness);
ZVC_EXPORT int ZVC_HueSaturationSetEnable(int nIndex, bool bEnable);
ZVC_EXPORT int ZVC_HueSaturationGetEnable(int nIndex, bool* pbEnable);

/* ---- Colour-correct tables --------------------------------------------- */
/* Three 256-entry tables (red, green, blue) that map each channel of colour
 * images, after the white balance and before the colour matrix. Mode 0 off;
 * 1 shifts measured from the channel means of the next raw frame; 2
 * histogram equalisation per colour, 3 of the grey level, on the next raw
 * frame; 4 the tables of the gains a white-balance measurement finds in the
 * next colour image as the white balance leaves it (the white balance keeps
 * its own gains, applied once; the gains found are reported through the
 * white-balance gains callback). Setting a mode asks for that one
 * measurement, over the region of ZVC_AWBSetRegion as it lies in the colour
 * image, in every Bayer mode, flip and mirror (modes 1-3 darken the
 * measured pixels of that frame by 10); the targets are kept and reported
 * only. Once an image format is chosen (ZVC_SetImageFormat), captures do
 * not apply the tables and never take a mode-4 measurement (a mode-4
 * request waits for a colour preview frame, since previews follow no
 * format), while modes 1-3 still measure the next raw frame, darken its
 * measured pixels and, in mode 1, call back. The shifts are also the
 * parameters ZVC_RED_SHIFT, ZVC_GREEN_SHIFT and ZVC_BLUE_SHIFT. Monochrome
 * cameras answer -3 to the mode and callback. */
typedef void (*ZVC_COLOR_CORRECT_CALLBACK)(bool bSuccess, int nRedShift, int nGreenShift, int nBlueShift,
                                           void* lpContext);
/* Called after a mode-1 measurement, with its shifts. */
ZVC_EXPORT int ZVC_ColorCorrectSetCallback(int nIndex, ZVC_COLOR_CORRECT_CALLBACK pfCallback, void* lpContext);
ZVC_EXPORT int ZVC_ColorCorrectSet(int nIndex, int nMode, int nRTarget, int nGTarget, int nBTarget);
ZVC_EXPORT int ZVC_ColorCorrectGet(int nIndex, int* pnMode);
ZVC_EXPORT int ZVC_ColorCorrectGetEx(int nIndex, int* pnMode, int* pnRTarget, int* pnGTarget, int* pnBTarget);
/* The mode, shifts, targets and tables as an 812-byte file ("ZVCC"). Save:
 * -8 in mode 0 (nothing to save) or when the file cannot be saved (the
 * rules given with the image files; an older file then stays whole); -1 for
 * a null path. Load: a null path switches the tables off (mode 0,
 * identities); -8 a file that cannot be read or is short, -15 a foreign or
 * damaged file; a failed load changes nothing. */
ZVC_EXPORT int ZVC_ColorCorrectTableSave(int nIndex, const char* pszFile);
ZVC_EXPORT int ZVC_ColorCorrectTableLoad(int nIndex, const char* pszFile);
/* Whether the tables in use came from a file. */
ZVC_EXPORT int ZVC_IsColorCorrectTableLoad(int nIndex, bool* pbLoad);

/* ---- Software AE, AWB and AF ------------------------------------------ */
/* Auto exposure (AE) runs on the raw frames of captures and previews: every
 * 5th frame (2nd with software trigger) it measures the mean of its region
 * and changes the exposure lines until the mean is within 10 of the
 * target. Callbacks run on the thread that read the frame, once it is done
 * (see Callbacks at the top). The extended callback's
 * status: 0 reached, 1 count exhausted, 2 oscillating, 3 at an exposure
 * bound (runs with a count; they end the run), 4 exposure changed (also
 * while the sensor's own AE is in charge), 5, 6, 7 as 0, 2, 3 in a
 * continuous run (count -1), which goes on. Exposure in whole ms. */
typedef void (*ZVC_AE_CALLBACK)(bool bSuccess, int nExposureMs, void* lpContext);
typedef void (*ZVC_AE_CALLBACK_EX)(int nStatus, int nExposureMs, void* lpContext);
/* Sharpness of the AF region, 0 (flat) .. 10200, on every frame. */
typedef void (*ZVC_AF_CALLBACK)(int nSharpness, void* lpContext);
/* Result of the automatic white-balance gain loop and the sensor gains. */
typedef void (*ZVC_AWB_CALLBACK)(bool bSuccess, int nRed, int nGreen, int nBlue, void* lpContext);
/* Regions are image coordinates, clamped to each frame before use. */
ZVC_EXPORT int ZVC_AESetRegion(int nIndex, int nX, int nY, int nW, int nH);
ZVC_EXPORT int ZVC_AEGetRegion(int nIndex, int* pnX, int* pnY, int* pnW, int* pnH, bool* pbShow);
ZVC_EXPORT int ZVC_AEShowRegion(int nIndex, bool bShow);
/* Extra weight of saturated pixels in the mean, clamped to 0..1; -1 for
 * NaN, with the weight kept. */
ZVC_EXPORT int ZVC_AESetPeakAveRatio(int nIndex, float fRatio);
ZVC_EXPORT int ZVC_AEGetPeakAveRatio(int nIndex, float* pfRatio);
/* Exposure bounds of the AE, cut to the sensor's range. */
ZVC_EXPORT int ZVC_AESetExposureTimeRange(int nIndex, float fMinExpMs, float fMaxExpMs);
ZVC_EXPORT int ZVC_AEGetExposureTimeRange(int nIndex, float* pfMinExpMs, float* pfMaxExpMs);
/* Iteration limit (-1 continuous; always -1 while the sensor runs its own AE). */
ZVC_EXPORT int ZVC_AESetMaxCount(int nIndex, int nMaxCount);
/* Target mean 0..255 (clamped). -3 for sensors whose own AE takes none. */
ZVC_EXPORT int ZVC_AESetTarget(int nIndex, int nTarget);
/* Starts (stops) a run; nMaxCount counts iterations (stored as frames, x 5). */
ZVC_EXPORT int ZVC_AEStart(int nIndex, bool bStart, int nMaxCount, int nTarget);
ZVC_EXPORT int ZVC_AEStartEx(int nIndex, bool bStart);
ZVC_EXPORT int ZVC_AEGetStatusEx(int nIndex, bool* pbStart, int* pnMaxCount, int* pnTarget);
ZVC_EXPORT int ZVC_AESetCallback(int nIndex, ZVC_AE_CALLBACK pfCallback, void* lpContext);
ZVC_EXPORT int ZVC_AESetCallbackEx(int nIndex, ZVC_AE_CALLBACK_EX pfCallbackEx, void* lpContext);
/* Automatic white balance by the sensor's red, green and blue gains: one
 * step per channel and frame towards the target means; -3 on monochrome
 * cameras and on sensors with one global gain. */
ZVC_EXPORT int ZVC_AWBSetRegion(int nIndex, int nX, int nY, int nW, int nH);
ZVC_EXPORT int ZVC_AWBGetRegion(int nIndex, int* pnX, int* pnY, int* pnW, int* pnH, bool* pbShow);
ZVC_EXPORT int ZVC_AWBShowRegion(int nIndex, bool bShow);
ZVC_EXPORT int ZVC_AWBSetCallback(int nIndex, ZVC_AWB_CALLBACK pfCallback, void* lpContext);
ZVC_EXPORT int ZVC_AWBStart(int nIndex, bool bStart, int nMaxCount, int nTargetR, int nTargetG, int nTargetB);
ZVC_EXPORT int ZVC_AFSetRegion(int nIndex, int nX, int nY, int nW, int nH);
ZVC_EXPORT int ZVC_AFGetRegion(int nIndex, int* pnX, int* pnY, int* pnW, int* pnH, bool* pbShow);
ZVC_EXPORT int ZVC_AFShowRegion(int nIndex, bool bShow);
ZVC_EXPORT int ZVC_AFSetCallback(int nIndex, ZVC_AF_CALLBACK pfCallback, void* lpContext);
ZVC_EXPORT int ZVC_AFStart(int nIndex, bool bStart);
/* The sensor's own exposure control (exposure lines); -3 without one. */
ZVC_EXPORT int ZVC_AECSetEnable(int nIndex, bool bEnable);
ZVC_EXPORT int ZVC_AECGetEnable(int nIndex, bool* pbEnable);
ZVC_EXPORT int ZVC_AECSetRange(int nIndex, uint16_t wMin, uint16_t wMax);
ZVC_EXPORT int ZVC_AECGetRange(int nIndex, uint16_t* pwMin, uint16_t* pwMax);
ZVC_EXPORT int ZVC_AECGetCur(int nIndex, uint16_t* pwExposureLines);
/* The sensor's own gain control (MT9V034 group; -3 for others): the
 * largest gain it may choose (0..48 above 1x; wMin is ignored, the range
 * reads back 16 as its minimum) and the gain it chose. */
ZVC_EXPORT int ZVC_AGCSetEnable(int nIndex, bool bEnable);
ZVC_EXPORT int ZVC_AGCGetEnable(int nIndex, bool* pbEnable);
ZVC_EXPORT int ZVC_AGCSetRange(int nIndex, uint16_t wMin, uint16_t wMax);
ZVC_EXPORT int ZVC_AGCGetRange(int nIndex, uint16_t* pwMin, uint16_t* pwMax);
ZVC_EXPORT int ZVC_AGCGetCur(int nIndex, uint16_t* pwCurGain);

/* ---- White balance and colour matrix ------------------------------------ */
/* White balance modes: 0 off, 1 software preset, 2 software auto once, 3
 * software auto continuous, 4 software manual, 5 FPGA preset, 6 FPGA auto
 * once, 7 FPGA auto continuous, 8 FPGA manual. Colour matrix modes: 0 off,
 * 1 software preset, 2 software manual, 3 FPGA preset, 4 FPGA manual.
 * Software gains and matrices act on the colour frames of captures and
 * previews. Gains R, G, B; matrices nine values, rows the output R, G, B.
 * Monochrome cameras answer -3 (readers still write their value). */
typedef void (*ZVC_WB_AUTO_CALLBACK)(float* pfRGBGains, void* lpContext);
typedef void (*ZVC_WB_AUTO_CALLBACK_EX)(float fRed, float fGreen, float fBlue, void* lpContext);
/* 1; -1 mode outside 0..8 (or a software preset index without a preset,
 * or for mode 8 gains the FPGA cannot hold); -3 without the capability; an
 * FPGA code. */
ZVC_EXPORT int ZVC_WhiteBalanceSet(int nIndex, int nMode);
ZVC_EXPORT int ZVC_WhiteBalanceGet(int nIndex, int* pWbMode);
/* Threshold of the measurement: pixels whose luma minus |Cb| and |Cr| is
 * above it count as grey. */
ZVC_EXPORT int ZVC_WhiteBalanceAutoSet(int nIndex, int nPhi);
ZVC_EXPORT int ZVC_WhiteBalanceAutoGet(int nIndex, int* pnPhi);
/* Gains in modes 4 and 8 (-6 otherwise); -1 for a null pointer, and in
 * mode 8 for a gain the FPGA cannot hold (below 0, 16 or above), with
 * nothing kept or sent. */
ZVC_EXPORT int ZVC_WhiteBalanceMatrixSet(int nIndex, const float* pfMatrix);
ZVC_EXPORT int ZVC_WhiteBalanceMatrixGet(int nIndex, float* pfMatrix);
/* Called with the gains whenever a mode reports them (the first when set). */
ZVC_EXPORT int ZVC_WhiteBalanceAutoSetCallBack(int nIndex, ZVC_WB_AUTO_CALLBACK pfCallback, void* lpContext);
ZVC_EXPORT int ZVC_WhiteBalanceAutoSetCallBackEx(int nIndex, ZVC_WB_AUTO_CALLBACK_EX pfCallbackEx, void* lpContext);
/* Preset index 0..2 (software, mode 1: -1 for another) or 0..31 (the
 * FPGA's, mode 5: -1 for another, or the FPGA's code); the other modes keep
 * any index for a later switch to mode 1 or 5. A refused index changes
 * nothing, ZVC_WhiteBalancePresettingGet included. */
ZVC_EXPORT int ZVC_WhiteBalancePresettingSet(int nIndex, int nPresetting);
ZVC_EXPORT int ZVC_WhiteBalancePresettingGet(int nIndex, int* pWbPresetting);
/* A mode outside 0..4 answers 1 and changes nothing; mode 4 answers -1
 * and sends nothing when the matrix holds a value the FPGA cannot hold. */
ZVC_EXPORT int ZVC_ColorCorrectionSet(int nIndex, int nMode);
ZVC_EXPORT int ZVC_ColorCorrectionGet(int nIndex, int* pCcmMode);
/* Matrix in modes 2 and 4; -1 for a null pointer, and in mode 4 for a
 * value the FPGA cannot hold (below -8, 8 or above), with nothing kept or
 * sent. */
ZVC_EXPORT int ZVC_ColorCorrectionMatrixSet(int nIndex, const float* pfMatrix);
ZVC_EXPORT int ZVC_ColorCorrectionMatrixGet(int nIndex, float* pfMatrix);
/* Preset index 0..7 (software, mode 1) or 0..31 (the FPGA's, mode 3; -1
 * for another); -6 in other modes. A refused index changes nothing. */
ZVC_EXPORT int ZVC_ColorCorrectionPresettingSet(int nIndex, int nPresetting);
ZVC_EXPORT int ZVC_ColorCorrectionPresettingGet(int nIndex, int* pCcmPresettings);

/* ---- Image files ------------------------------------------------------ */
/* (image-file exports: keep this block together) */
/* Stateless; they work without ZVC_Init. Images are 8-bit grey, BGR or
 * BGRX pixels (bit count 8, 24 or 32), rows stored bottom-up. The BMP writer
 * and the scaled copy take rows padded to four bytes; JPEG and TIFF take
 * unpadded rows. Every file save of the library (these writers, the
 * parameter, colour-correct and flat-field files, AVI recordings) follows
 * the same rules: the path is resolved once, so a link swapped in during
 * the save reaches nothing (a link the system will not follow, another
 * user's in a sticky folder under fs.protected_symlinks, is refused); the
 * new content is written into a file without a name beside the file (a
 * process that dies meanwhile leaves nothing) and appears at the file's
 * name by a rename once complete (a folder watcher sees it arrive as a
 * rename, never the old file closed after writing; in an append-only
 * folder, where nothing can be renamed, a new file is linked at its name
 * and an existing one is refused with -8); an
 * existing file is replaced only by a complete new one that keeps its
 * owner, group, mode and extended attributes, its access control list
 * among them (a failure, a full disk too, leaves it as it was and no
 * partial file); a file that is a mount point (bind-mounted) is written
 * in place; a symbolic link stays and the file it names gets the new
 * content (a dangling link gets that file created); a FIFO or character
 * device is opened without waiting and written (-8 at once for a FIFO
 * without a reader); a file the caller may not write, a file with more
 * than one name (hard links), a file whose owner, group, mode or an
 * extended attribute the replacement could not keep, and a link loop are
 * refused with -8, the reason in the library's log (never the file's
 * name). SIGPIPE and SIGXFSZ that a save's own write raises fail the save,
 * not the process; the same signals sent by anybody else meanwhile reach
 * the application's handling once the save is over. */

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
ZVC_EXPORT int ZVC3D_HelperSaveToPCD(int nWidth, int nHeight, float* pX, float* pY, float* pZ, const char* pszFileName);
/* Scaled copy of pSrc into pDst (same bit count). 1; -1 bad argument; -2 no memory. */
ZVC_EXPORT int ZVC_HelperStretchBmp(const uint8_t* pSrc, int nSrcWidth, int nSrcHeight, int nBitCount, uint8_t* pDst,
                                    int nDstWidth, int nDstHeight);
/* One colour capture (ZVC_CaptureRgbData) put on the clipboard as a packed
 * DIB: a 40-byte header, a grey palette for 8 bits, then the capture field
 * of view's pixels (rows bottom-up, not padded). 1; -3 while the camera
 * sends 16-bit samples; -8 when the clipboard cannot be opened; a failed
 * capture's code. A failure puts nothing on the clipboard. */
ZVC_EXPORT int ZVC_CaptureRgbDataToClipboard(int nIndex);
/* ---- end of image files ----------------------------------------------- */

/* ---- 3D laser-profile cameras ----------------------------------------
 * A 3D camera images a laser line; every frame becomes one height profile
 * (one X and Z per image column, in millimetres; X and Z are -1000.0 where
 * the column shows no line) and a run of profiles a point cloud. Callbacks
 * run on the camera's 3D processing thread; each gets the camera index
 * first and the registered context last. Buffers passed to them are valid
 * only during the call. Images are 8-bit grey, rows bottom-up.
 *
 * A profile's Y is the trigger signals since the scan's first profile
 * times the Y step (ZVC3D_SetYResolution), counted from the frame ids
 * (which count frames in free run and at an internal frequency, and
 * trigger signals with the external data trigger, where the camera makes
 * a frame per signal period of ZVC_TriggerSignalPeriodSet or the
 * divider). nLostFrames is the count of frames the camera made that never
 * arrived: since the previous profile, or in the point cloud; never
 * negative (an id that repeats or does not advance lost nothing). */
typedef void (*ZVC3D_LIVE_IMAGE_CALLBACK)(int nIndex, unsigned char* pImage, int nWidth, int nHeight, int nBitCount,
                                          void* lpContext);
typedef void (*ZVC3D_PROFILE_DATA_CALLBACK)(int nIndex, int nPointCount, float fY, int nProfileIndex, float* pX,
                                            float* pZ, int nLostFrames, void* lpContext);
typedef void (*ZVC3D_PROFILE_IMAGE_CALLBACK)(int nIndex, unsigned char* pImage, int nWidth, int nHeight, int nBitCount,
                                             void* lpContext);
typedef void (*ZVC3D_POINT_CLOUD_DATA_CALLBACK)(int nIndex, int nPointCount, int nProfileCount, float* pX, float* pY,
                                                float* pZ, int nLostFrames, void* lpContext);
typedef void (*ZVC3D_POINT_CLOUD_IMAGE_CALLBACK)(int nIndex, unsigned char* pImage, int nWidth, int nProfileCount,
                                                 int nBitCount, void* lpContext);

/* Set-up and release: ZVC3D_Inital sets every camera up for 3D from the
 * run parameters stored in it (ZVC_Init followed by ZVC3D_Inital sets up
 * nothing); ZVC3D_UnInitial is ZVC_UnInit. ZVC3D_Inital answers the set-up
 * of the last camera: -3 a camera with no storage for run parameters (a 2D
 * camera), -9 run parameters missing or damaged, -8 no camera or one that
 * fails. Per camera, -22 means the camera has no 3D set-up and -6 that an
 * acquisition runs.
 *
 * From its start to the end of its stop an acquisition has the camera's
 * frames and keeps the frame format, window and trigger it started with.
 * Meanwhile every other call that would read the camera's frames or change
 * them answers -6 at once and changes nothing: captures and stream reads,
 * dark and flat frames, a preview start, ZVC_StreamStop,
 * ZVC_EmptyFrameBuffer, the parameter loads (ZVC_LoadParamFromFile,
 * ZVC_LoadParamFromCamera), the image format and 16-bit transfer, the
 * window starts of ZVC_SetParam, and the trigger settings (mode, method,
 * delay, signal period, fixed frame rate, capture control, input filter,
 * and ZVC_SetParam's trigger ids). The field-of-view setters answer -23 on
 * a camera set up for 3D, acquiring or not: its capture window is the 3D
 * region (ZVC3D_SetRoi, or a parameter load's window). */

/* The number of cameras the driver offers now (counted afresh; written only
 * after ZVC3D_Inital or ZVC_Init, while the 32-bit library writes -5 before).
 * Always 1. */
ZVC_EXPORT int ZVC3D_GetDeviceCount(int* pnCount);
ZVC_EXPORT int ZVC3D_GetDeviceInformation(int nIndex, int* pnDeviceType, int* pnSerialNumber,
                                          uint16_t* pwFirmwareVersion, uint16_t* pwFpgaVersion);
/* true when the camera is set up for 3D. */
ZVC_EXPORT int ZVC3D_Is3DCamera(int nIndex, bool* pb3DCamera);
/* The camera's stored name: 64 bytes into pszName (which must hold 64),
 * not terminated when the name fills them; untouched without a 3D set-up. */
ZVC_EXPORT int ZVC3D_GetCameraName(int nIndex, char* pszName);

/* Callbacks (-6 while acquiring: the old one stays). */
ZVC_EXPORT int ZVC3D_RegisterLiveImageCB(int nIndex, ZVC3D_LIVE_IMAGE_CALLBACK pfCallback, void* lpContext);
ZVC_EXPORT int ZVC3D_RegisterProfileDataCB(int nIndex, ZVC3D_PROFILE_DATA_CALLBACK pfCallback, void* lpContext);
ZVC_EXPORT int ZVC3D_RegisterProfileImageCB(int nIndex, ZVC3D_PROFILE_IMAGE_CALLBACK pfCallback, void* lpContext);
ZVC_EXPORT int ZVC3D_RegisterPointCloudDataCB(int nIndex, ZVC3D_POINT_CLOUD_DATA_CALLBACK pfCallback, void* lpContext);
ZVC_EXPORT int ZVC3D_RegisterPointCloudImageCB(int nIndex, ZVC3D_POINT_CLOUD_IMAGE_CALLBACK pfCallback,
                                               void* lpContext);

/* The 3D region, in columns and rows of the largest one (ZVC3D_GetRoiMax):
 * an origin outside it becomes 0 and the size is cut to fit; where the
 * sensor cannot take the region exactly (its steps), the nearest region it
 * takes inside the largest one is programmed (ZVC3D_GetRoi tells it); -8
 * when nothing is left or no such region exists. ZVC3D_GetRoi answers -9
 * while the capture field of view skips or bins. */
ZVC_EXPORT int ZVC3D_GetRoiMax(int nIndex, int* pnColMax, int* pnRowMax);
ZVC_EXPORT int ZVC3D_SetRoi(int nIndex, int nColStart, int nRowStart, int nColSize, int nRowSize);
ZVC_EXPORT int ZVC3D_GetRoi(int nIndex, int* pnColStart, int* pnRowStart, int* pnColSize, int* pnRowSize);

/* Exposure (ms) and gain. */
ZVC_EXPORT int ZVC3D_GetExposureTimeRange(int nIndex, float* pfMinMs, float* pfMaxMs);
ZVC_EXPORT int ZVC3D_SetExposureTime(int nIndex, float fExposureMs);
ZVC_EXPORT int ZVC3D_GetExposureTime(int nIndex, float* pfExposureMs);
ZVC_EXPORT int ZVC3D_GetGainRange(int nIndex, int* pnMin, int* pnMax);
ZVC_EXPORT int ZVC3D_SetGain(int nIndex, int nGain);
ZVC_EXPORT int ZVC3D_GetGain(int nIndex, int* pnGain);

/* Start trigger: a scan starts on the trigger input (mode 0 or 1); the
 * source is not used. Filter and delay of the start signal. -3 on cameras
 * without capture control. */
ZVC_EXPORT int ZVC3D_SetStartTrigger(int nIndex, int nSource, bool bEnable, int nMode);
ZVC_EXPORT int ZVC3D_GetStartTrigger(int nIndex, int* pnSource, bool* pbEnable, int* pnMode);
ZVC_EXPORT int ZVC3D_SetStartTriggerParameters(int nIndex, int nFilter, int nDelay);
ZVC_EXPORT int ZVC3D_GetStartTriggerParameters(int nIndex, int* pnFilter, int* pnDelay);

/* Data trigger: what makes the camera take a profile. 0 free run, 1 an
 * internal frequency (Hz), 2 the external trigger input with its divider
 * (trigger signals per profile, 1..255), delay, filter and edge (0 falling,
 * 1 rising). */
ZVC_EXPORT int ZVC3D_SetDataTriggerMode(int nIndex, int nMode);
ZVC_EXPORT int ZVC3D_GetDataTriggerMode(int nIndex, int* pnMode);
ZVC_EXPORT int ZVC3D_SetDataTriggerInternalFrequency(int nIndex, int nFrequencyHz);
ZVC_EXPORT int ZVC3D_GetDataTriggerInternalFrequency(int nIndex, int* pnFrequencyHz);
ZVC_EXPORT int ZVC3D_SetDataTriggerExternalTriggerParameters(int nIndex, int nDivider, int nDelay, int nFilter,
                                                             int nEdge);
ZVC_EXPORT int ZVC3D_GetDataTriggerExternalTriggerParameters(int nIndex, int* pnDivider, int* pnDelay, int* pnFilter,
                                                             int* pnEdge);

/* Profiles per point cloud, 1..65535 (-1 otherwise). */
ZVC_EXPORT int ZVC3D_SetMaxNumberOfProfilesToCapture(int nIndex, int nProfiles);
ZVC_EXPORT int ZVC3D_GetMaxNumberOfProfilesToCapture(int nIndex, int* pnProfiles);

/* The acquisition: profiles and clouds reach the callbacks, which run on
 * the library's processing thread with no lock of the library held. Start
 * answers -17 on a camera this process does not own (another process owns
 * it, or ZVC_DeviceClose gave it up); -26 when its buffers cannot be made
 * (no profiles or an empty region) or when the camera's window is no 3D
 * region (it skips or bins, or leaves the largest region); -6 while a
 * preview runs on the camera (or a setting is about to start it again);
 * and -6 when called from a 3D callback while another thread stops the
 * acquisition (the stop waits for that callback to return), or from a
 * preview callback while another thread starts or stops it or a preview
 * operation (or a trigger, flip or mirror setting) is under way. A capture
 * or dark frame under way ends before the acquisition starts. Stop ends
 * both threads within bounded waits (where the camera refuses the packet
 * end that ends a frame read, the driver cancels the read) and answers -6
 * when called from a 3D or preview callback (on a thread of the library).
 * A close of the camera ends the acquisition first. */
ZVC_EXPORT int ZVC3D_StartAcquisition(int nIndex);
ZVC_EXPORT int ZVC3D_StopAcquisition(int nIndex);

/* Settings that may change while acquiring: deliver valid points only
 * (default true), the laser line's brightness threshold (a pixel must be
 * brighter; any int: below 0 a column's whole height is its line, 255 or
 * more finds none), the Z range mapped to grey 0..255 and to the profile
 * image's rows (-1, changing nothing, when a bound is infinite or no number
 * or min > max; equal bounds split the heights at them) and the Y step per
 * trigger signal (-1, changing nothing, when it is not positive, no number,
 * or so large that Y at 2^32 - 1 trigger signals would pass the largest
 * float: above about 7.9e28). */
ZVC_EXPORT int ZVC3D_SetObliterateInvalidData(int nIndex, bool bObliterate);
ZVC_EXPORT int ZVC3D_GetObliterateInvalidData(int nIndex, bool* pbObliterate);
ZVC_EXPORT int ZVC3D_Set3DLaserLineBrightnessThreshold(int nIndex, int nThreshold);
ZVC_EXPORT int ZVC3D_Get3DLaserLineBrightnessThreshold(int nIndex, int* pnThreshold);
ZVC_EXPORT int ZVC3D_SetZMap(int nIndex, float fMin, float fMax);
ZVC_EXPORT int ZVC3D_GetZMap(int nIndex, float* pfMin, float* pfMax);
ZVC_EXPORT int ZVC3D_SetYResolution(int nIndex, float fStep);
ZVC_EXPORT int ZVC3D_GetYResolution(int nIndex, float* pfStep);

/* Laser: 0 off, 1 on, 2 driven by the strobe. */
ZVC_EXPORT int ZVC3D_LaserModeSet(int nIndex, int nMode);
ZVC_EXPORT int ZVC3D_LaserModeGet(int nIndex, int* pnMode);

/* The camera's largest measurement range as stored with its run parameters
 * (X span, Z span, stand-off, um), and the X and Z range (mm) of the 3D
 * region now (null pointers are skipped). */
ZVC_EXPORT int ZVC3D_GetMeasurementRangeMax(int nIndex, int* pnFirst, int* pnSecond, int* pnThird);
ZVC_EXPORT int ZVC3D_GetMeasurementRange(int nIndex, float* pfXMin, float* pfXMax, float* pfZMin, float* pfZMax);

/* Frames and trigger signals per second over the last 100 frames. */
ZVC_EXPORT int ZVC3D_GetTransmissionRate(int nIndex, float* pfRate);
ZVC_EXPORT int ZVC3D_GetExternalTriggerRate(int nIndex, float* pfRate);

/* Ownership, as ZVC_DeviceOpen and ZVC_DeviceClose; the status is true
 * while this process owns the camera. */
ZVC_EXPORT int ZVC3D_DeviceOpen(int nIndex);
ZVC_EXPORT int ZVC3D_DeviceClose(int nIndex);
ZVC_EXPORT int ZVC3D_DeviceGetStatus(int nIndex, bool* pbOpen);
/* ---- end of 3D laser-profile cameras ----------------------------------- */

#include "ZVCCfa.h"

#endif /* ZVCAPI_H */
