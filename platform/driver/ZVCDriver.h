/*
 * ZVCDriver.h - the camera driver's interface as the library's platform
 * layer calls it: open a device path, control codes, asynchronous frame
 * reads with a completion callback, cancel and close. libZVCSim.so
 * implements it with simulated cameras. All errors are Win32-style codes
 * (0 = success, 2 = no such device, 6 = invalid handle, 997 = pending,
 * 995 = aborted, 1167 = device not connected, 31 = general failure).
 */
#ifndef ZVCDRIVER_H
#define ZVCDRIVER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZVCDRV_API __attribute__((visibility("default")))

/* Control codes of the camera driver. */
#define ZVCDRV_IOCTL_RESET_DEVICE 0x220004u
#define ZVCDRV_IOCTL_RESET_PIPE 0x220008u
#define ZVCDRV_IOCTL_GET_DESCRIPTOR 0x22000Cu
#define ZVCDRV_IOCTL_CLEAR_FEATURE 0x220010u
#define ZVCDRV_IOCTL_CONTROL_REQUEST 0x222000u
#define ZVCDRV_IOCTL_DRIVER_VERSION 0x222004u
#define ZVCDRV_IOCTL_STREAM_READ 0x22200Au
/* Not an ioctl: a plain read of the frame pipe. */
#define ZVCDRV_READ_FILE 0u

typedef uint64_t ZVCDrvHandle;

/* Input of ZVCDRV_IOCTL_CONTROL_REQUEST: one USB control request, packed,
 * little-endian: 31 bytes in a 64-bit process, 23 in a 32-bit one (pointer
 * and reserved field are pointer-sized). The data pointer is also the
 * ioctl's output buffer, uLength bytes long, for requests in both
 * directions. */
#pragma pack(push, 1)
typedef struct IO_BLOCK_EX {
  uint32_t uOffset; /* wValue */
  uint32_t uLength; /* wLength */
  uint32_t uIndex;  /* wIndex */
  uint8_t bRequest;
  uint8_t bmRequestType;
  uint8_t fTransferDirectionIn; /* bmRequestType & 0x80 */
  uint8_t* pbyData;
  uint8_t reserved[sizeof(void*)]; /* zero */
} IO_BLOCK_EX;
#pragma pack(pop)
#define ZVCDRV_IO_BLOCK_SIZE (15 + 2 * sizeof(void*))
#ifdef __cplusplus
static_assert(sizeof(IO_BLOCK_EX) == ZVCDRV_IO_BLOCK_SIZE, "IO_BLOCK_EX is 31 bytes (23 in 32 bits)");
#else
_Static_assert(sizeof(IO_BLOCK_EX) == ZVCDRV_IO_BLOCK_SIZE, "IO_BLOCK_EX is 31 bytes (23 in 32 bits)");
#endif

/* Called exactly once per started read, with the bytes delivered and the
 * completion error (0 on success). It may run before ZVCDrv_StartRead
 * returns, or later on a driver thread. */
typedef void (*ZVCDrvCompletion)(void* context, uint32_t bytes, uint32_t error);

/* Who shares a camera's ownership mark: every process of the machine (the
 * cameras of a real driver), or only the calling process (cameras that live
 * inside it). */
#define ZVCDRV_OWNERSHIP_MACHINE 0u
#define ZVCDRV_OWNERSHIP_PROCESS 1u
ZVCDRV_API uint32_t ZVCDrv_OwnershipScope(void);

ZVCDRV_API uint32_t ZVCDrv_Open(const char* path, uint32_t access, uint32_t share, ZVCDrvHandle* handle);
/* Ends every pending read of the handle (error 995) before it returns. */
ZVCDRV_API uint32_t ZVCDrv_Close(ZVCDrvHandle handle);
/* A synchronous control code; *returned receives the bytes written to out. */
ZVCDRV_API uint32_t ZVCDrv_Ioctl(ZVCDrvHandle handle, uint32_t code, const void* in, uint32_t inLength, void* out,
                                 uint32_t outLength, uint32_t* returned);
/* Starts a frame read (ZVCDRV_READ_FILE or ZVCDRV_IOCTL_STREAM_READ) into
 * buffer. Answers 997 when the read is pending or 0 when it completed at
 * once (the completion has then run); any other code means it did not
 * start and no completion will run. *request names it for a cancel. */
ZVCDRV_API uint32_t ZVCDrv_StartRead(ZVCDrvHandle handle, uint32_t code, void* buffer, uint32_t length,
                                     ZVCDrvCompletion completion, void* context, uint64_t* request);
/* Cancels a pending read. When it returns, the read's completion has run
 * and the driver writes nothing more into its buffer. */
ZVCDRV_API uint32_t ZVCDrv_CancelRead(ZVCDrvHandle handle, uint64_t request);

#ifdef __cplusplus
}
#endif

#endif /* ZVCDRIVER_H */
