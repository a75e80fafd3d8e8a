// Helpers of the segmented line-scan sensors and of other sensor groups that
// only the 32-bit debug library carries. Each works on the camera's own
// group through its register cache and write rule (an unchanged value sends
// nothing; a refused request keeps the cache) and answers -3 on a camera of
// another group. Nothing in the library calls them.
//
// Kin of these that every library has: the inverted segment gain
// (CDevice::AWAIBA_GetGain), the field of view by index
// (CDevice::GetFieldOfView), the gains of the MT9V034 (register 53) and
// CMOS1280 (register 205) groups, the MT9M001 strobe output (register 30 bit
// 9, CDevice::FlashEnableSet) and the exposure written from a time
// (CDevice::ExposureTimeSet).
#pragma once

#include <cstdint>

namespace zvc {
class CDevice;
}

namespace zvc::legacy {

// ---- segmented line-scan sensors (DR2K, DR4K)

// Line period (register 113) = the exposure in the cache (register 112)
// + 90 lines, at least 1058.
int LineScan_WriteLinePeriod(CDevice& device);
// Stores a capture (0) or preview (1) field of view, fitted to the sensor's
// fixed frame, after writing the multi-frame count to the FPGA (register
// 8): the count write's code, where a refusal (-3) still stores the record;
// -1 for another index or address mode.
int LineScan_SetFieldOfView(CDevice& device, int index, int32_t colStart, int32_t rowStart, int32_t colSize,
                            int32_t rowSize, int32_t colMode, int32_t rowMode, uint16_t multiFrames);
// The gain of every segment (register 16 x segment + 3, kept inverted:
// 255 - gain, 0 for 256 or more); the first refusal ends it.
int LineScan_SetGainAllSegments(CDevice& device, int32_t gain);

// ---- flags and stubs of the groups that lack a setting
// Writes false (a null output is skipped); 1.
int GetFlagOff(bool* flag);
int StubAccepted();      // 1
int StubNotSupported();  // -3

// ---- registers of the camera's group, by address
// The cached register, and its low byte; -3 for a register the group does
// not keep (null outputs are skipped).
int Sensor_GetCachedRegister(CDevice& device, uint16_t address, int32_t* value);
int Sensor_GetCachedLowByte(CDevice& device, uint16_t address, int32_t* value);

// MT9M001: bit 9 or 11 of register 30 (read mode 1); -1 for another bit.
int MT9M001_ReadMode1BitSet(CDevice& device, int bit, bool on);
int MT9M001_ReadMode1BitGet(CDevice& device, int bit, bool* on);

// EV76C560: the exposure in line mode, ms in units of 8 pixel clocks
// (rounded, at most 2047), into the low 11 bits of register 4 (the high 5
// kept). -1 for a negative time.
int EV76C560_WriteLineModeExposure(CDevice& device, float ms);
// EV76C560 gain, 0..255 (above: 255; negative: -1): a monochrome camera's
// in the low byte of register 17 (the high byte kept), a colour camera's
// in both bytes of register 55 and then of register 54.
int EV76C560_SetGain(CDevice& device, int32_t gain);

// CMOS1280, whose pixel clock is 66 MHz. The frame time of the window in
// the cache: rows x (columns / 4 + 68) + 2790 pixel clocks, with columns
// and rows halved while binning (register 192 bit 8); a line (register
// 199) is the frame length's unit. Off: frame length (register 200) = the
// frame time in lines, rounded, + 30. On: -3 for a rate whose period is
// shorter than the frame time, else the frame length = the period in
// lines, rounded, and an exposure (register 201) longer than that frame is
// cut to it. -1 for a rate of 0 or less (on) or a frame length beyond 16
// bits; -8 without a line length. Nothing is sent on a refusal.
int CMOS1280_SetFrameRate(CDevice& device, bool on, float fps);

// A time in pixel clocks (time / clock period, rounded) as two 16-bit
// factors whose product comes nearest to it: *factor x *multiplier, the
// multiplier as small as the factor's 16 bits allow. 1; -1 for a time or
// period of 0 or less, a count that rounds to 0, or one beyond 65535 x
// 65535.
int SplitPeriod(double time, double clockPeriod, uint16_t* factor, uint16_t* multiplier);

// ---- mode tests
// IMX183 window: 1 when both address modes are 0, 2 when both are 1, for
// the full 5472 x 3648 window, or for any window with `anyWindow` (the
// cameras that cut the window in their FPGA); else 0.
int IMX183_WindowModeTest(int32_t width, int32_t height, int32_t colMode, int32_t rowMode, bool anyWindow);
// CMOS3096: the cached mode register 0x20E holds the pattern 0x23 in its
// low six bits (2 x 2 readout).
bool CMOS3096_IsBinnedPattern(CDevice& device);
// AR0130 and MT9M031: the cached digital binning register (0x3032) holds 2
// in its low two bits.
bool AR0130_IsDigitalBinning(CDevice& device);

}  // namespace zvc::legacy
