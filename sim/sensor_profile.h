// What the simulated camera knows about its image sensor, as data: the
// registers a sensor starts with, where its window is programmed, its bit
// depth and Bayer pattern, and where the exposure sits. One frame engine
// serves every sensor through its profile; a device type without a profile
// has no sensor model (its registers read 0 and every read gets the bytes
// it asks for).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace zvcsim {

class SimCamera;
struct SensorRegisters;

// A window held in byte registers, lowest byte first at each address; the
// top register keeps `topBits`.
struct SensorWindowRegisters {
  uint16_t colStart, rowStart, width, height;
  uint8_t registers;
  uint16_t topBits;
};

struct SensorProfile {
  const char* name;
  std::vector<std::pair<uint16_t, uint16_t>> powerOn;  // register, value
  SensorWindowRegisters window;
  int bitDepth;    // significant bits of a 16-bit sample
  int bayerPhase;  // 0 BGGR, 1 GRBG, 2 RGGB, 3 GBRG; -1 for a monochrome sensor
  // Exposure in lines = (extra frames + 1) x frame length - shutter line.
  uint16_t frameLength, shutterLine, extraFrames, lineLength;
  // The readout direction: the register and its flip (rows) and mirror
  // (columns) bits.
  uint16_t readoutRegister = 0;
  uint16_t flipBit = 0, mirrorBit = 0;
  // A sensor that shifts its readout by a row (column) when it flips
  // (mirrors), so that its colour pattern stays the same.
  bool flipKeepsPattern = false, mirrorKeepsPattern = false;
  // For a sensor whose delivered frame is not simply the window registers
  // (fixed formats, binning, a window cut by the FPGA): the frame's width
  // and height as the registers program them.
  bool (*deliveredWindow)(const SimCamera& camera, uint32_t* width, uint32_t* height) = nullptr;
  // For a sensor whose exposure is not the split above: the exposure in
  // lines and the line length in pixel clocks the registers program.
  void (*exposure)(const SimCamera& camera, uint32_t* lines, uint32_t* lineClocks) = nullptr;
  // FPGA registers that start with a value other than 0.
  std::vector<std::pair<uint16_t, uint16_t>> fpgaPowerOn{};
};

// The profile of a device type, or null.
const SensorProfile* SensorProfileFor(int deviceType);
// The profiles of the IMX250, IMX265, IMX287, IMX290, IMX183, IMX226 and
// CMOS3096 device types (sensor_profiles_group2.cpp), or null.
const SensorProfile* Group2SensorProfile(int deviceType);
// A sensor quantity of `registers` byte registers, lowest byte first, with
// only `topBits` of the top register.
uint32_t SensorValue(const SimCamera& camera, uint16_t address, int registers, uint16_t topBits = 0xFF);
// The FPGA registers of the type's camera that do not start at 0.
const std::vector<std::pair<uint16_t, uint16_t>>& FpgaPowerOn(int deviceType);
// The exposure the sensor registers program, in lines, and the line length
// in pixel clocks; false without a sensor model.
bool ProgrammedExposure(const SimCamera& camera, uint32_t* lines, uint32_t* lineClocks);
// Loads the power-on register values of the type's sensor.
void PowerOnSensor(SensorRegisters& sensor, int deviceType);
// The programmed window's width and height; false without a sensor model.
bool ProgrammedWindow(const SimCamera& camera, uint32_t* width, uint32_t* height);
// Whether the sensor reads its rows bottom-up (flip) or its columns
// right-to-left (mirror).
void ReadoutDirection(const SimCamera& camera, bool* flip, bool* mirror);
// Bytes of one read as the camera is programmed (window x frames per read
// x bytes per sample); 0 for a camera without a sensor model.
uint32_t ProgrammedReadBytes(const SimCamera& camera);

}  // namespace zvcsim
