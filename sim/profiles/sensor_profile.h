// What the simulated camera knows about its image sensor, as data: the
// registers a sensor starts with, where its window is programmed, its bit
// depth and Bayer pattern, and where the exposure sits. One frame engine
// serves every sensor through its profile; a device type without a profile
// has no sensor model (its registers read 0 and every read gets the bytes
// it asks for).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace zvcsim {

class SimCamera;
struct SensorRegisters;
struct SensorProfile;

// What a sensor computes from its registers where the plain fields of a
// profile do not describe it.
struct SensorModel {
  // Width and height of one delivered frame (after skipping and binning);
  // false when the registers give none. Null: the window registers.
  bool (*frameSize)(const SimCamera& camera, uint32_t* width, uint32_t* height);
  // The time one frame takes in free run as the registers program it.
  std::chrono::microseconds (*framePeriod)(const SimCamera& camera, const SensorProfile& profile);
  // The sensor's own response to a register write; may be null.
  void (*written)(SensorRegisters& sensor, uint16_t address);
  // The camera delivers whatever size a read asks (it is not programmed).
  bool readsAnySize;
  // The exposure in lines and the line length in pixel clocks the registers
  // program, where it is not the split of the profile's fields; may be null.
  void (*exposure)(const SimCamera& camera, uint32_t* lines, uint32_t* lineClocks) = nullptr;
};

// The way from the light a pixel sees to the bytes on the wire, for
// sensors with analog stages of their own or their own pixel order.
struct PixelPath {
  // The image column whose pixel leaves the sensor at `column` of a row.
  uint32_t (*imageColumn)(const SimCamera& camera, uint32_t column, uint32_t width);
  // The value leaving the sensor for the pixel at image column x that saw
  // `light` (0..255).
  int (*output)(const SimCamera& camera, uint32_t x, uint32_t width, int light);
};

// A window held in byte registers, lowest byte first at each address; the
// top register keeps `topBits`.
struct SensorWindowRegisters {
  uint16_t colStart, rowStart, width, height;
  uint8_t registers;
  uint16_t topBits;
};

// How bright a sensor sees a lit scene: its exposure in lines and the gain
// of each colour channel (0 red, 1 green, 2 blue) as its registers hold them.
struct SensorResponse {
  uint32_t (*exposureLines)(const SimCamera& camera, const SensorProfile& profile);
  float (*gain)(const SimCamera& camera, int channel);
};

struct SensorProfile {
  const char* name;
  std::vector<std::pair<uint16_t, uint16_t>> powerOn;  // register, value
  SensorWindowRegisters window;
  int bitDepth;  // significant bits of a 16-bit sample
  // 0 BGGR, 1 GRBG, 2 RGGB, 3 GBRG; -1 for a monochrome sensor. The first
  // generation's: later ones of some device types differ (SensorBayerPhase).
  int bayerPhase;
  // Exposure in lines = (extra frames + 1) x frame length - shutter line.
  uint16_t frameLength, shutterLine, extraFrames, lineLength;
  // The readout direction: the register and its flip (rows) and mirror
  // (columns) bits.
  uint16_t readoutRegister = 0;
  uint16_t flipBit = 0, mirrorBit = 0;
  // A flip or mirror that keeps the filter phase: the sensor moves its
  // readout by one row or column.
  bool flipKeepsPhase = false, mirrorKeepsPhase = false;
  // A flip bit that reverses the rows while it is clear.
  bool flipWhenClear = false;
  // The sensor has exactly the registers of `powerOn`: others are refused.
  bool strictRegisters = false;
  float pixelClockMHz = 0.0f;
  const SensorModel* model = nullptr;
  const SensorResponse* response = nullptr;  // null: a lit scene shows its colour as it is
  // FPGA registers that start with a value other than 0.
  std::vector<std::pair<uint16_t, uint16_t>> fpgaPowerOn{};
  const PixelPath* pixelPath = nullptr;
};

// The profile of a device type, or null.
const SensorProfile* SensorProfileFor(int deviceType);
// Profiles of the MT9M001, CMOS2592, CMOS2048, MT9V034, CMOS1280 and
// TestCam device types (sensor_profiles_group1.cpp), or null.
const SensorProfile* Group1SensorProfileFor(int deviceType);
// Profiles of the CCD cameras (ccd_profile.cpp) and of the segmented
// line-scan cameras (line_scan_profile.cpp), or null.
const SensorProfile* CcdSensorProfile(int deviceType);
const SensorProfile* LineScanSensorProfile(int deviceType);
// The Bayer phase the camera's sensor has (-1 monochrome): its generation's,
// by the table the library sets cameras up by.
int SensorBayerPhase(const SimCamera& camera, const SensorProfile& profile);
// Whether the camera's sensor has a register.
bool SensorHasRegister(const SimCamera& camera, uint16_t address);
// After a register write: the sensor's own response to it.
void SensorRegisterWritten(SimCamera& camera, uint16_t address);
// The time one frame takes in free run; nullopt for a sensor without timing.
std::optional<std::chrono::microseconds> SensorFramePeriod(const SimCamera& camera);
// The profiles of the IMX250, IMX265, IMX287, IMX290, IMX183, IMX226 and
// CMOS3096 device types (sensor_profiles_group2.cpp), or null.
const SensorProfile* Group2SensorProfileFor(int deviceType);
// Profiles of the AR0130, MT9M031, EV76C560, ISG1307, ISG4006A, ISG4006
// and CMOS4608 device types (sensor_profiles_group3.cpp), or null.
const SensorProfile* Group3SensorProfileFor(int deviceType);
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
// The programmed window's sensor column and row; false without a sensor model.
bool ProgrammedWindowStart(const SimCamera& camera, uint32_t* colStart, uint32_t* rowStart);
// Whether the sensor reads its rows bottom-up (flip) or its columns
// right-to-left (mirror).
void ReadoutDirection(const SimCamera& camera, bool* flip, bool* mirror);
// Bytes of one read as the camera is programmed (window x frames per read
// x bytes per sample); 0 for a camera without a sensor model.
uint32_t ProgrammedReadBytes(const SimCamera& camera);
// Exposure lines of a sensor whose exposure is (extra frames + 1) x frame
// length - shutter line, each a register pair, lowest byte first.
uint32_t FrameLengthExposureLines(const SimCamera& camera, const SensorProfile& profile);

}  // namespace zvcsim
