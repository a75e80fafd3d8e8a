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
  // A flip bit that reverses the rows while it is clear.
  bool flipWhenClear = false;
  // A sensor that starts its readout one row (column) further on a flip
  // (mirror) keeps its filter pattern.
  bool flipKeepsPattern = false, mirrorKeepsPattern = false;
  // For a window the byte registers above do not describe: the width and
  // height the sensor delivers as programmed (after sub-sampling).
  void (*deliveredWindow)(const SimCamera& camera, uint32_t* width, uint32_t* height) = nullptr;
  // FPGA registers that do not power on as 0: register, value.
  std::vector<std::pair<uint8_t, uint16_t>> fpgaPowerOn{};
};

// The profile of a device type, or null.
const SensorProfile* SensorProfileFor(int deviceType);
// The profiles of the start/end-address sensors (AR0130, MT9M031,
// CMOS4608), EV76C560 and the ISG sensors, or null.
const SensorProfile* SensorProfileGroup3For(int deviceType);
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
