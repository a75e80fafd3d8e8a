/*
 * ZVCSim.h - the simulated camera (libZVCSim.so).
 *
 * On Linux the library talks to this in-process driver: cameras are plugged
 * into the driver's 32 path slots ("\\.\qvusbimager-0" .. "-O"), answer the
 * vendor requests a camera answers, and can be made to fail. Applications
 * use it to develop without hardware; tests use its journal to see exactly
 * what the library sent. Functions answer 1 on success and -1 on a bad
 * argument unless stated otherwise.
 */
#ifndef ZVCSIM_H
#define ZVCSIM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZVCSIM_API __attribute__((visibility("default")))

/* Plugs a camera into path slot 0..31 (-1 when the slot is taken).
 * firmwareVersion and fpgaVersion are version words (major in the high
 * byte: 0x0818 is 8.24); serial is the one byte the camera reports. A
 * camera plugged after an unplug of the same identity is a replug: it comes
 * back with its power-on state. */
ZVCSIM_API int ZVCSim_PlugCamera(int path, int deviceType, int serial, int firmwareVersion, int fpgaVersion);
/* Unplugs a camera: its path no longer opens (error 2), calls on handles
 * still open fail with error 1167 and pending reads end with that error. */
ZVCSIM_API int ZVCSim_UnplugCamera(int path);
/* Unplugs every camera and clears faults and the journal. */
ZVCSIM_API void ZVCSim_Reset(void);

/* The USB vendor and product ids of the camera's device descriptor
 * (default 0x1CE6/0x0001; 0x04B4/0x8613 is an unprogrammed controller). */
ZVCSIM_API int ZVCSim_SetUsbIds(int path, int vendorId, int productId);
/* The driver version the camera's driver reports (default 0x08000000). */
ZVCSIM_API int ZVCSim_SetDriverVersion(int path, uint32_t version);

/* Faults. An open error (a Win32 code, 0 clears it) makes opens of the
 * path fail with that code whether or not a camera is plugged. A refused
 * control code fails the next `count` calls of that code on the path
 * (count < 0: until cleared with count 0). */
ZVCSIM_API int ZVCSim_SetOpenError(int path, uint32_t error);
/* As ZVCSim_SetOpenError, but the next `skip` opens of the path still work
 * and then `count` opens fail (count < 0: every later open). */
ZVCSIM_API int ZVCSim_SetOpenErrorEx(int path, uint32_t error, int skip, int count);
ZVCSIM_API int ZVCSim_RefuseIoctl(int path, uint32_t code, int count);

/* The journal: every driver call, in order. */
enum {
  ZVCSIM_CALL_OPEN = 1,
  ZVCSIM_CALL_CLOSE = 2,
  ZVCSIM_CALL_IOCTL = 3,
  ZVCSIM_CALL_READ = 4,
  ZVCSIM_CALL_CANCEL = 5
};
typedef struct ZVCSimJournalEntry {
  int call;             /* ZVCSIM_CALL_* */
  int path;             /* path slot, -1 when the handle was unknown */
  uint32_t code;        /* control code (0 for open, close and plain reads) */
  uint32_t result;      /* Win32-style error code of the call, 0 = success */
  /* For control requests (code 0x222000): the setup packet. */
  uint8_t requestType;
  uint8_t request;
  uint16_t value;
  uint16_t index;
  uint16_t length;
  /* Data stage (OUT data, or IN data as answered), first 64 bytes. */
  uint32_t dataLength;
  uint8_t data[64];
} ZVCSimJournalEntry;

ZVCSIM_API int ZVCSim_JournalCount(void);
/* Copies entry i (0 = oldest) into *entry; -1 when there is none. */
ZVCSIM_API int ZVCSim_JournalGet(int i, ZVCSimJournalEntry* entry);
ZVCSIM_API void ZVCSim_JournalClear(void);

#ifdef __cplusplus
}
#endif

#endif /* ZVCSIM_H */
