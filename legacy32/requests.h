// Older request wrappers that only the 32-bit debug library carries. Each
// sends one vendor request through the device's transport; an IN request's
// first reply byte is the acknowledge (0 accepted, else -8). A null
// out-pointer answers -1. Nothing in the library calls them.
#pragma once

#include <cstdint>

namespace zvc {
class Acquisition3D;
class CDevice;
class EepromMap;
}  // namespace zvc

namespace zvc::legacy {

int VendorCmd_Request5A(CDevice& device);                                    // OUT 0x5A, no data
int VendorCmd_GetADResolution(CDevice& device, int* resolution);             // IN 0xE4
int VendorCmd_GetBayerMode(CDevice& device, int* bayerMode);                 // IN 0xE6
int VendorCmd_RequestE5(CDevice& device, uint16_t value, uint16_t* result);  // IN 0xE5
int VendorCmd_GetColorMode(CDevice& device, uint16_t* colorMode);            // IN 0xE7
int VendorCmd_GetEEPROMType(CDevice& device, int* romType);                  // IN 0xE1
int VendorCmd_GetPixClk(CDevice& device, int* pixelClock);                   // IN 0xE3
// OUT 0x22: the register, then the 16-bit value (little-endian).
int VendorCmd_WrAD9840AReg(CDevice& device, uint8_t reg, uint16_t value);

// A 32-bit value in the EEPROM as four byte accesses at address .. address
// + 3, least significant byte first; the first failure ends it.
int WriteEepromU32(CDevice& device, int eepromType, uint32_t address, uint32_t value);
int ReadEepromU32(CDevice& device, int eepromType, uint32_t address, uint32_t* value);

// The 3D run-parameter block (1 to 512 bytes, else -9) from its place in
// the EEPROM (0x3F900), read by block requests in pieces of at most 64
// bytes within 256-byte pages; -3 unless the EEPROM is of type 1, -1 for a
// null block.
int Read3DParamBlock(EepromMap& eeprom, uint8_t* block, int length);
// The same read into the block of the camera's 3D set-up (which the run
// context was made from). 1; -22 without a set-up; -6 while an acquisition
// runs, starts or stops; the read's code.
int Read3DParamFromCamera(Acquisition3D& acquisition, EepromMap& eeprom);

}  // namespace zvc::legacy
