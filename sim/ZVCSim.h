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

/* ---- Camera faults ------------------------------------------------------
 * Each fault applies to the next `count` matching events (count < 0: until
 * cleared with count 0). */

/* Replies of vendor request `request` (bRequest) carry `ackByte` as their
 * acknowledge byte (byte 0) instead of 0. */
ZVCSIM_API int ZVCSim_SetRequestAck(int path, int request, int ackByte, int count);
/* The driver refuses control requests with this bRequest (FALSE, error 31). */
ZVCSIM_API int ZVCSim_FailRequest(int path, int request, int count);
/* As ZVCSim_FailRequest, but the next `skip` requests with this bRequest
 * still go through first. */
ZVCSIM_API int ZVCSim_FailRequestEx(int path, int request, int skip, int count);
/* Control requests with this bRequest take `delayMs` before they complete. */
ZVCSIM_API int ZVCSim_DelayRequest(int path, int request, int delayMs, int count);
/* As ZVCSim_DelayRequest, but the requests wait until ZVCSim_EndRequestDelays
 * (or ZVCSim_Reset) lets them go, so a test decides when they complete. */
ZVCSIM_API int ZVCSim_HoldRequest(int path, int request, int count);
/* How many control requests with this bRequest are inside their delay or
 * hold now (sent, not yet done); -1 for a bad path or request. */
ZVCSIM_API int ZVCSim_RequestsInDelay(int path, int request);
/* Ends the delay or hold of every request with this bRequest inside it now:
 * each completes as if its time had run out (so a test may delay a request
 * for longer than anything waits and end it when it is done). */
ZVCSIM_API int ZVCSim_EndRequestDelays(int path, int request);

/* Frame-read faults. */
enum {
  ZVCSIM_READ_NORMAL = 0,          /* full frame */
  ZVCSIM_READ_ZERO = 1,            /* completes with 0 bytes */
  ZVCSIM_READ_SHORT = 2,           /* completes with `param` bytes fewer */
  ZVCSIM_READ_HANG = 3,            /* never completes until cancel, close, unplug or packet end (0xE2) */
  ZVCSIM_READ_LATE = 4,            /* completes with a full frame after `param` ms unless cancelled first */
  ZVCSIM_READ_ERROR = 5,           /* refused at once with error `param` (e.g. 31) */
  ZVCSIM_READ_COMPLETION_ERROR = 6 /* pending, then completes with error `param` */
};
ZVCSIM_API int ZVCSim_SetReadFault(int path, int kind, int count, int param);

/* ---- Camera state, for tests and tools -------------------------------- */

/* FPGA registers 0..255 as the camera holds them (register 0 is the
 * working mode). */
ZVCSIM_API int ZVCSim_GetFpgaRegister(int path, int reg, uint16_t* value);
ZVCSIM_API int ZVCSim_SetFpgaRegister(int path, int reg, uint16_t value);
/* Sensor registers by address (8- or 16-bit addresses). */
ZVCSIM_API int ZVCSim_GetSensorRegister(int path, int address, uint16_t* value);
ZVCSIM_API int ZVCSim_SetSensorRegister(int path, int address, uint16_t value);
/* 1 while the camera streams, 0 when not, -1 without a camera. */
ZVCSIM_API int ZVCSim_IsStreaming(int path);
/* Frames the camera has delivered since it was plugged. */
ZVCSIM_API int ZVCSim_FramesDelivered(int path);

/* The camera's EEPROM: type 0 (8 KiB), 1 (256 KiB) or 2 (16 KiB); the
 * content survives an unplug and a replug of the same camera. */
ZVCSIM_API int ZVCSim_SetEepromType(int path, int type);
ZVCSIM_API int ZVCSim_EepromRead(int path, uint32_t address, uint8_t* data, int length);
ZVCSIM_API int ZVCSim_EepromWrite(int path, uint32_t address, const uint8_t* data, int length);

/* The journal: every driver call, in order. */
enum {
  ZVCSIM_CALL_OPEN = 1,
  ZVCSIM_CALL_CLOSE = 2,
  ZVCSIM_CALL_IOCTL = 3,
  ZVCSIM_CALL_READ = 4,
  ZVCSIM_CALL_CANCEL = 5
};
typedef struct ZVCSimJournalEntry {
  int call;        /* ZVCSIM_CALL_* */
  int path;        /* path slot, -1 when the handle was unknown */
  uint32_t code;   /* control code (0 for open, close and plain reads) */
  uint32_t result; /* Win32-style error code of the call, 0 = success */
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
/* Driver handles open now: opened and not yet closed, whatever became of
 * their camera (an unplug or ZVCSim_Reset leaves them open). The journal
 * keeps only its last entries; this count tells over any length of run
 * whether a library closes every handle it opens. */
ZVCSIM_API int ZVCSim_OpenHandleCount(void);

/* ---- How the simulated camera behaves -----------------------------------
 *
 * Requests. The camera answers the vendor requests of the camera protocol;
 * it stalls (driver answer FALSE, error 31) a request it does not know, one
 * sent with the wrong direction or a reply length too short, and one it
 * refuses (an EEPROM address outside its chip or a request of another EEPROM
 * type, an EEPROM block over 64 bytes or across a 256-byte page, an FPGA read
 * address that reaches no register). A request answered with an injected
 * acknowledge byte (ZVCSim_SetRequestAck) is not carried out, except the
 * reset request 0xDB when bit 0 of that byte is clear. Requests without an
 * acknowledge byte (OUT requests, block read 0xD4) ignore that fault. A
 * delayed request (ZVCSim_DelayRequest) is carried out after its delay;
 * when its handle was closed meanwhile it answers 995 and does nothing.
 * While the controller's CPU is held in reset (0xA0 writing 1 at 0xE600)
 * every other request stalls and no frames are produced.
 *
 * Power-on state. A camera plugged (or replugged, or back from the reboot
 * request 0xD7, which unplugs it and plugs it in again at the same path
 * after 200 ms) starts with every FPGA register 0 except the version
 * registers (128: major in bits 15-13 and minor in bits 12-10, all of bits
 * 15-13 set when the version does not fit, and then 241 holds the version
 * word; device type 110 also reports its largest frame, 2048 x 2040, in
 * registers 1 and 2), no sensor values except those of its sensor model
 * (see "Sensor models" below), no controller, front-end or LUT values (all
 * read 0; port lines not driven read high), stream off, no frames buffered.
 * The reset request 0xDB and an empty-frame-buffer pulse (working-mode bit
 * 8, never stored) drop buffered frames; 0xDB also ends every read in
 * flight with error 995. Registers keep their values through 0xDB. Host
 * writes leave registers 128 and 241 and bit 0 of register 30 (the input
 * pin) alone; bit 15 of register 65 is a command and is not kept; the FPGA
 * reset request 0x29 with a non-zero wIndex reloads the power-on values.
 * The USB ids, driver version, USB state and port lines set for a camera
 * survive its reboot.
 *
 * EEPROM. One store per identity (device type, serial, firmware version):
 * a camera plugged again with the same identity finds its EEPROM as it left
 * it; cameras plugged at the same time with the same identity share it.
 * ZVCSim_Reset forgets every store. A new store is of the chip the
 * camera's device type carries with that firmware (the EEPROM type of the
 * library's capability presets: type 1 for device types 52 to 59, 62 to 65,
 * 86 and most of the newer types, 2 for the older CCD and several CMOS
 * types, 0 for the rest) until ZVCSim_SetEepromType picks another chip;
 * a chip starts with its own
 * factory content: zero everywhere except the serial byte at the last
 * address (0x1FFF, 0x3FFFF, 0x3FFF); on types 1 and 2 white-balance gains
 * of 1.0 (0x1000) and the identity colour matrix (at 0x3F000 / 0x3A00); on
 * type 1 the serial descriptor at 0x3FFE0 holding the serial in eight
 * decimal digits. So the stored working mode and colour mode read 0, no LUT
 * is stored (size words 0) and there is no parameter block. Request 0xC9
 * always reports the serial given to ZVCSim_PlugCamera.
 *
 * Frames. Byte i of the k-th frame a camera delivers is (i + k) & 0xFF,
 * with k counted from 0 since the camera was plugged; short frames count,
 * empty ones do not. A read is completed with a frame at once (StartRead
 * answers 0) while the camera times itself (free run or a fixed frame
 * rate); with external or software trigger (working-mode bit 0 or bit 12
 * alone) it waits for a trigger (ZVCSim_ExternalTrigger, one frame per
 * signal period; request 0xC8), and the camera holds up to 4 triggered
 * frames that no read took yet.
 * Stream reads (ZVCDRV_IOCTL_STREAM_READ) are refused with error 31 while
 * the stream is off. The packet-end request 0xE2 ends every read in flight
 * with the bytes delivered so far (0). Read faults act when the read
 * starts, whatever the trigger mode; a completion error completes from the
 * driver's thread shortly after the start. Cancel, close, unplug and reset
 * end pending reads synchronously (995, 995, 1167, 1167): once they return,
 * nothing is written into the read's buffer.
 *
 * Journal of reads. A read's entry holds its requested length (capped at
 * 0xFFFF), result 997 while it is pending and then the completion's error,
 * dataLength the bytes delivered and data the first of them.
 */

/* A signal on the camera's trigger input: answers 1 when it made a frame
 * the camera holds for a read, 0 otherwise (the camera does not wait for
 * external triggers, the signal does not complete a signal period, or the
 * camera holds 4 frames already and drops this one). Under external
 * trigger the camera makes one frame per signal period (FPGA register 53,
 * 8.8 fixed point: whole signals in the high byte, 1/256 signals in the
 * low byte): a frame whenever the signals counted reach the next multiple
 * of the period, so 2.5 makes frames at the 3rd, 5th, 8th, 10th ...
 * signal; a period below one signal (0 included) makes a frame of every
 * signal. The count starts afresh at power-on, at a write of register 53
 * or of the working mode, and when the camera drops its held frames. */
ZVCSIM_API int ZVCSim_ExternalTrigger(int path);
/* The USB state byte request 0xEE reports (default 1). */
ZVCSIM_API int ZVCSim_SetUsbState(int path, int state);
/* The value an older diagnostic request (0xE3 to 0xE7) reports, as far as
 * its reply reaches: low byte, then high byte, after the acknowledge byte
 * (default 0). */
ZVCSIM_API int ZVCSim_SetDiagnosticValue(int path, int request, int value);
/* Registers of the CCD front end as written by request 0x27. */
ZVCSIM_API int ZVCSim_GetFrontEndRegister(int path, int address, uint32_t* value);
/* LUT RAM: bytes of the 4096-byte LUT (0xDD) and 16-bit entries of the
 * 4096-entry gamma LUT (0xE9). */
ZVCSIM_API int ZVCSim_ReadLut(int path, int offset, uint8_t* data, int length);
ZVCSIM_API int ZVCSim_ReadGammaLut(int path, int entry, uint16_t* entries, int count);
/* The USB controller: a special-function register as its firmware reads it
 * (a port shows its output latch on enabled pins and the line elsewhere),
 * and a byte of its external data memory. */
ZVCSIM_API int ZVCSim_GetControllerSfr(int path, int sfr, uint8_t* value);
ZVCSIM_API int ZVCSim_GetControllerXdata(int path, int address, uint8_t* value);
/* Levels on the lines of a controller port, named by its register (0x80
 * port A, 0x90 B, 0xA0 C, 0xB0 D, 0xB1 E); a pressed snap button pulls its
 * line low. Default 0xFF. */
ZVCSIM_API int ZVCSim_SetPortLines(int path, int portSfr, int levels);

/* ---- Trigger, frame rate and GPIO lines ---------------------------------
 *
 * Triggered modes: with working-mode bit 0 alone (external trigger) a frame
 * comes for each ZVCSim_ExternalTrigger, with bit 12 alone (software
 * trigger) for each request 0xC8. Every other combination of bits 0, 1 and
 * 12 is a fixed frame rate: the camera starts one frame per programmed
 * period, so reads complete no faster than that (the first at once when
 * the camera has been idle for a period). The period is register 28 in
 * steps of the camera's frame-period clock (default 20000 steps per second,
 * 50 us); an extended camera adds register 69 as the high 16 bits. A zero
 * period counts as one step. With all three bits clear frames come at once.
 *
 * GPIO lines: the FPGA input pin is bit 0 of register 30, set with
 * ZVCSim_SetFpgaRegister (host writes leave it alone); the controller's
 * port lines are set with ZVCSim_SetPortLines. */

/* The clock the camera counts its fixed-frame-rate period in: steps per
 * second (1000000 for 1 us steps, the FPGA clock in Hz for extended
 * cameras) and whether register 69 extends register 28. Survives a reboot. */
ZVCSIM_API int ZVCSim_SetFramePeriodClock(int path, uint32_t stepsPerSecond, int extended);

/* ---- Sensor models ------------------------------------------------------
 *
 * A camera whose device type has a sensor model starts with the sensor
 * registers of that model and sends frames of the size its registers
 * program: window width x window height x the frames per read of FPGA
 * register 8 (0 counts as 1) x 2 when working-mode bit 4 (16-bit samples)
 * is set. A read that asks for more bytes completes short with the
 * programmed frame; a read that asks for fewer gets that many bytes of the
 * frame. A wrongly programmed window therefore shows as a wrong frame size.
 * Frame content keeps the pattern described under "Frames".
 *
 * IMX174 (device types 86, 87, 92, 93, 106, 107): 8-bit registers at 16-bit
 * addresses, low byte at the lower address. Window: column start
 * 0x301/0x302, row start 0x303/0x304, width 0x305/0x306, height
 * 0x307/0x308 (bits 0-2 of each high register count). Power-on: window 0,0
 * 1936 x 1216, frame length (0x217/0x218) 1254, shutter line (0x29A/0x29B)
 * 749, extra frames (0x29C/0x29D) 0, line length (0x21A/0x21B) 1960 on
 * types 92 and 93, 992 on 86 and 87, 608 on 106 and 107; every other
 * register 0. 12-bit samples, RGGB on the colour types.
 *
 * The other Sony sensors and the CMOS3096 start with their full window and
 * about 10 ms of exposure (5 ms on the IMX287); all have 12-bit samples,
 * RGGB filters on the colour types (88, 94, 96, 102, 104, 113, 115, 119,
 * 131). Unless told otherwise the window is column start, row start,
 * width, height at the addresses given, lowest byte first.
 * - IMX250 (94, 95, 104, 105), IMX265 (119, 120), IMX287 (113, 114):
 *   window 0x510/0x512/0x514/0x516, 2464 x 2056, 2064 x 1544, 728 x 544;
 *   line length 0x214/0x215 (1256 on 94/95, 640 on 104/105, 1064, 780),
 *   frame length 0x210-0x212 (height + 38, + 32, + 42), shutter line
 *   0x28D-0x28F, extra frames 0x290/0x291; flip and mirror 0x20E bits 0, 1.
 * - IMX290 (115, 116): window 0x240/0x23C/0x242/0x23E (11 bits), 1944 x
 *   1096, line length 0x21C 4000, exposure VMAX (0x218-0x21A) - SHS
 *   (0x220-0x222) - 1; flip and mirror 0x207 bits 0, 1.
 * - IMX183 (102, 103, 123): 5472 x 3648, binned 2 x 2 while MDSEL1 (0x04)
 *   is 25; with FPGA 20.0 or later (and on type 123) the frame is FPGA
 *   registers 1 x 2 (power-on 5472 x 3648). Exposure (SVR 0x0D + 1) x 3740
 *   - SHR (0x0B), or with firmware 20.20 or later (type 123 always) FPGA
 *   registers 35/36 in a trigger mode and FPGA 38 - SHR + 1 in free run.
 *   Flip 0x1A bit 0.
 * - IMX226 (96, 97, 122): the format of register 0x04: 4072 x 3046, 4152 x
 *   2160 (128) or 2076 x 1080 (137); exposure as the IMX183 with the
 *   format's frame length, firmware 20.0 or later (type 122 always).
 * - CMOS3096 (88, 89, 121, 131): width 0x39E/0x39F, height 0x3A2/0x3A3,
 *   halved while bits 0-5 of 0x20E are 0x23; line length 0x22F/0x230;
 *   exposure (extra frames 0x241 + 1) x frame length (0x22C-0x22E) -
 *   shutter line (0x234-0x236), or on 121 and 131 register 0x237/0x238.
 *   Flip and mirror 0x20F bits 0, 1.
 * Sensors that flip or mirror without the library changing its Bayer
 * pattern (the no-change capability bits of their type) shift their
 * readout so the pattern stays.
 *
 * CCD (device types 46-51, 90, 91): no sensor registers; the frame is fixed
 * by the type, 1628 x 1236 on types 48 and 49 and 1360 x 1024 on the others.
 * Exposure and gains are parameters of the analog front end, which keeps
 * what request 0x27 writes (ZVCSim_GetFrontEndRegister). 12-bit samples,
 * GRBG on types 46 and 48, RGGB on 50 and 90, monochrome on the others.
 *
 * Line scan (device types 98-101): 8-bit register addresses. A line of 2048
 * (98, 99) or 4096 (100, 101) pixels is divided into equal segments: 2 on
 * types 98 and 101, 1 on 99, 4 on 100. Segment s keeps its registers at
 * s x 16 + 1..10; register 3 is its gain stored inverted (255 - gain),
 * register 4 its black level. Registers 112 (exposure, power-on 1000), 113
 * (line period, 1090) and 114 (control) are global. The frame is 2 rows
 * (98, 100, GRBG colour) or 1 row (99, 101, monochrome) times the frames per
 * read of FPGA register 8. A pixel of segment s that sees light v (0..255)
 * is sent as v x (64 + gain) / 128 + 160 + offset(s) - black level, clamped
 * to 0..255; while bit 8 of register 114 is set (the black-level search) the
 * light counts as 0. Power-on: gain 64 and black level 100 in every
 * segment, offsets 0. With more than one segment the camera sends a row's
 * two halves interleaved: pixel k of the left half, then pixel k of the
 * right half. On the counting pattern the pattern is the light.
 */

/* The exposure the camera's sensor registers (and, for FPGA-timed sensors,
 * FPGA registers) program: in lines, and the line length in pixel clocks.
 * The MT9M001, CMOS2592, CMOS2048 and MT9V034 report their shutter width
 * and the line their timing gives (the width as skipped or binned, the
 * blanking and the shutter delay; the CMOS2592 counts its line in pairs of
 * clocks, reported here as clocks). -1 without a camera or a model of its
 * exposure. */
ZVCSIM_API int ZVCSim_GetSensorExposure(int path, uint32_t* lines, uint32_t* lineClocks);

/* The filter phase of the camera's sensor, as its frames are sampled
 * through it with the readout neither flipped nor mirrored: 0 BGGR, 1 GRBG,
 * 2 RGGB, 3 GBRG, or -1 for a monochrome sensor. 1, or -1 without a
 * camera, for a camera without a sensor model or for a null pointer. */
ZVCSIM_API int ZVCSim_GetBayerPhase(int path, int* phase);

/* The dark-level offset of segment 0..3 of a line-scan camera (-255..255,
 * default 0); it stays when the camera reboots. */
ZVCSIM_API int ZVCSim_SetSegmentOffset(int path, int segment, int offset);

/* ---- Scenes ----------------------------------------------------------
 * What a camera with a sensor model looks at. The default scene is the
 * counting pattern above; the others are sampled through the sensor's colour
 * filter (a monochrome sensor sees their brightness, 0.299 R + 0.587 G +
 * 0.114 B), rows top-down, every frame alike. A scene stays when the camera
 * reboots. Cameras without a sensor model always send the pattern. */
enum {
  ZVCSIM_SCENE_PATTERN = 0,
  ZVCSIM_SCENE_UNIFORM = 1,  /* rgb = 0xRRGGBB everywhere */
  ZVCSIM_SCENE_BARS = 2,     /* white, yellow, cyan, green, magenta, red, blue, black */
  ZVCSIM_SCENE_GRADIENT = 3, /* red = x, green = y (0..255 across the window), blue 128 */
  ZVCSIM_SCENE_LASER = 4     /* the laser line of a 3D camera (see below) */
};
ZVCSIM_API int ZVCSim_SetScene(int path, int scene, uint32_t rgb);
/* A lit grey or tinted scene: one colour whose brightness follows the
 * exposure and the gains the camera's sensor is programmed with. It shows
 * rgb (0xRRGGBB) at `referenceLines` lines of exposure and unit gain, and
 * rgb x (exposure lines / referenceLines) x channel gain otherwise, each
 * channel rounded and clipped to 255. Sensors that model it: IMX174 (one
 * gain in 0.1 dB steps) and MT9M001 (red, green and blue gains of n/8,
 * doubled by bit 6). Other sensors show rgb as a uniform scene. 1, or -1
 * for a bad argument, no camera at the path or referenceLines 0.
 *
 * Every colour scene also passes through the FPGA's colour processing as
 * the camera is programmed: with white balance on (register 9 bit 0) each
 * channel is multiplied by its gain register (16 red, 17 green, 18 blue;
 * value / 4096, 0 counting as 1) and rounded; with the colour matrix on
 * (bit 8) the colour is multiplied by registers 19-27 (signed value / 4096,
 * rows the output R, G, B) and truncated; results are clipped to 0..255. */
ZVCSIM_API int ZVCSim_SetLitScene(int path, uint32_t rgb, uint32_t referenceLines);

/* ---- Watermark and 3D laser-profile cameras -----------------------------
 *
 * Watermark. Every frame a camera sends gets the next frame id (1 for the
 * first frame after power-on). Under external trigger the ids count
 * trigger signals instead: every signal on the trigger input takes the
 * next id, and a frame carries the id of the signal that completed its
 * signal period (see ZVCSim_ExternalTrigger), so with a period of 2 the
 * ids of consecutive frames are 2 apart, and a frame the camera dropped
 * for want of room leaves a gap. While watermark mode is on (bit 0 of FPGA
 * register 34) the first 24 bytes of the frame are its header instead of
 * pixels: "*MARK*", the id's low half (u16 at 6), the time stamp in
 * microseconds since power-on (u64 at 8, never 0), the id's high half (u16
 * at 16), the trigger counter (u32 at 18: the frames sent, and the signals
 * counted under external trigger) and 0 (u16 at 22), all little-endian.
 *
 * 3D cameras. ZVCSim_Make3DCamera turns a plugged camera into a laser-
 * profile camera: its EEPROM becomes type 1 and holds the 64-byte run
 * parameters at 0x3F900 (as the 3D computation library reads them: 'Z',
 * the window, the range maxima, the flip flag, the scales) and the camera's
 * name at 0x3FF9F, FPGA register 68 (profiles per scan) holds 800, and its
 * sensor looks at the laser line. The line lies
 * at the rows the surface gives (ZVCSim_Set3DSurface; the default is a flat
 * surface at the middle row of the window): for window column x at row
 * `row + slope * x`, moved by `stepRows` from `stepColumn` on. A pixel's
 * brightness falls linearly from `brightness` at the line's centre to
 * `background` one row away, so a line between two rows lights both rows
 * in proportion. A camera with a sensor model is needed (e.g. device type
 * 107 with FPGA 27.x, which has the 3D registers). Lost frames and a
 * restarted scan are made with ZVCSim_SetNextWatermarkId; the frame that
 * ends a scan is a read that completes with 0 bytes (ZVCSIM_READ_ZERO).
 */
typedef struct ZVCSim3DCamera {
  int colStart, rowStart, width, height; /* the sensor window of the run parameters */
  int rangeMax[3];                       /* measurement-range maxima stored with them */
  int flip;                              /* the flip flag stored with them */
  float xScale, zScale;                  /* mm per window column and per row (0: 1.0) */
  float xOffset, zOffset;                /* X of column 0, Z of the bottom row, mm */
  char name[64];                         /* the camera's name, stored as it is */
} ZVCSim3DCamera;
ZVCSIM_API int ZVCSim_Make3DCamera(int path, const ZVCSim3DCamera* camera);

typedef struct ZVCSim3DSurface {
  float row;      /* the line's row in the window at column 0 */
  float slope;    /* rows the line moves per column: a ramp */
  int stepColumn; /* first window column of a step */
  float stepRows; /* rows the line moves on the step (0: no step) */
  int brightness; /* the line's peak, 1..255 */
  int background; /* every other pixel, 0..brightness-1 */
} ZVCSim3DSurface;
ZVCSIM_API int ZVCSim_Set3DSurface(int path, const ZVCSim3DSurface* surface);

/* The id of the camera's next frame (under external trigger, of its next
 * trigger signal): higher than the next one the camera would send makes a
 * gap (lost frames), lower makes the ids go backwards, the id of the last
 * frame repeats it. */
ZVCSIM_API int ZVCSim_SetNextWatermarkId(int path, uint32_t id);

#ifdef __cplusplus
}
#endif

#endif /* ZVCSIM_H */
