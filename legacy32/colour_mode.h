// The older setters and getters of the FPGA's colour-mode register
// (register 9: bit 0 white balance on, bits 1-2 its mode, bits 3-7 its
// preset; bit 8 colour matrix on, bits 9-10 its mode, bits 11-15 its
// preset) that only the 32-bit debug library carries. Each writes the
// register through the shadowed FPGA write; the presets are those the
// camera's white balance and colour matrix keep. Nothing calls them.
#pragma once

namespace zvc {
class CDevice;
}

namespace zvc::legacy {

// White balance in the FPGA, modes 5 (preset), 6 (automatic once), 7
// (automatic continuous) and 8 (manual gains). -3 for a monochrome camera
// or another mode; else the register write's code.
int ColorModeWhiteBalanceSet(CDevice& device, int mode);
// Colour matrix in the FPGA, modes 3 (preset) and 4 (manual matrix).
int ColorModeMatrixSet(CDevice& device, int mode);

// Whether the FPGA's white balance (bit 0) or colour matrix (bit 8) is on,
// from the register's shadow: 1 (a null output is skipped); -3 for a
// monochrome camera or one without the colour-mode register (bmSetColorMode).
int ColorModeWhiteBalanceGet(CDevice& device, bool* on);
int ColorModeMatrixGet(CDevice& device, bool* on);

}  // namespace zvc::legacy
