// Sensor models of the AR0130, MT9M031, EV76C560, ISG1307, ISG4006A,
// ISG4006 and CMOS4608 cameras: the registers each powers on with (a full
// window and an exposure near 10 ms), where its window and readout
// direction are, and the filter pattern of each colour device type.
#include <cstdint>

#include "platform/driver/camera_variants.h"
#include "sensor_profile.h"
#include "sim_camera.h"

namespace zvcsim {

namespace {

using Registers = std::vector<std::pair<uint16_t, uint16_t>>;

constexpr int kMono = -1;
constexpr int kBggr = 0, kGrbg = 1, kRggb = 2, kGbrg = 3;

// A skip register holding an odd increment: every (increment + 1) / 2-th line is read.
uint32_t IncrementDivisor(uint16_t increment) { return increment < 1 ? 1u : (increment + 1u) / 2u; }

uint32_t Span(const SimCamera& camera, uint16_t start, uint16_t end) {
  const int span = camera.sensor.Get(end) - camera.sensor.Get(start) + 1;
  return span > 0 ? static_cast<uint32_t>(span) : 0u;
}

// ---- AR0130 and MT9M031: start and end addresses; 2 x 2 binning, or (MT9M031) skipped rows.
constexpr uint16_t kYOddInc = 0x30A6, kDigitalBinning = 0x3032;

bool StartEndWindow(const SimCamera& camera, uint32_t* width, uint32_t* height) {
  const uint16_t increment = camera.sensor.Get(kYOddInc);
  const bool binned = (camera.sensor.Get(kDigitalBinning) & 0x3) == 0x2;
  const uint32_t divisor = increment > 1 ? IncrementDivisor(increment) : (binned ? 2u : 1u);
  *width = Span(camera, 0x3004, 0x3008) / divisor;
  *height = Span(camera, 0x3002, 0x3006) / divisor;
  return *width > 0 && *height > 0;
}
// Coarse lines of the line length the sensor holds (the fine clocks left out).
void CoarseExposure(const SimCamera& camera, uint32_t* lines, uint32_t* lineClocks) {
  *lines = camera.sensor.Get(0x3012);
  *lineClocks = camera.sensor.Get(0x300C);
}
constexpr SensorModel kStartEndWindowModel{StartEndWindow, nullptr, nullptr, false, CoarseExposure};

Registers Ar0130PowerOn(uint16_t colOffset, uint16_t rowOffset) {
  return {
      {0x3002, rowOffset},
      {0x3004, colOffset},
      {0x3006, rowOffset + 959},
      {0x3008, colOffset + 1279},
      {0x300A, 990},
      {0x300C, 1650},
      {0x3012, 307},
      {0x3014, 0},  // about 10 ms at 50.6 MHz
      {0x3032, 0},
      {0x3040, 0},
      {0x3046, 0},
      {0x30A6, 1},
      {0x3056, 32},
      {0x3058, 32},
      {0x305A, 32},
      {0x305C, 32},
      {0x305E, 32},
      {0x302A, 6},
      {0x301E, 0xC8},
      {0x3064, 0x0180},
      {0x301A, 0x10D8},
      {0x30B0, 0x0080},
      {0x3100, 0},
      {0x3102, 0x0500},
      {0x311C, 0x03E0},
      {0x311E, 0x0002},
      {0x3140, 0},
      {0x3142, 0},
      {0x3144, 1280},
      {0x3146, 960},
      {0x3164, 0x0200},  // the exposure the sensor's own auto exposure settled on
  };
}

SensorProfile StartEndProfile(const char* name, Registers powerOn, int bayer) {
  SensorProfile p{name, std::move(powerOn), {}, 12, bayer, 0, 0, 0, 0, 0x3040, 0x8000, 0x4000};
  p.model = &kStartEndWindowModel;
  return p;
}

SensorProfile Ar0130Profile(int bayer) {
  SensorProfile p = StartEndProfile("AR0130", Ar0130PowerOn(0, 2), bayer);
  p.flipKeepsPhase = p.mirrorKeepsPhase = true;
  return p;
}

SensorProfile Mt9m031Profile(int bayer) {
  SensorProfile p = StartEndProfile("MT9M031", Ar0130PowerOn(2, 4), bayer);
  p.flipKeepsPhase = p.mirrorKeepsPhase = true;
  return p;
}

// ---- CMOS4608: start and end addresses, a skip register per direction.
Registers Cmos4608PowerOn(uint16_t colOffset, uint16_t rowOffset, uint16_t width, uint16_t height) {
  return {
      {0x3004, colOffset},
      {0x3002, rowOffset},
      {0x3008, colOffset + width - 1},
      {0x3006, rowOffset + height - 1},
      {0x30A2, 1},
      {0x30A6, 1},
      {0x300C, 3500},
      {0x3012, 343},
      {0x3014, 0},
      {0x302C, 32},
      {0x302E, 32},
      {0x302A, 32},
      {0x3030, 32},
      {0x3040, 0x0041},
      {0x315E, 0x0004},
      {0x301A, 0x10CC},
      {0x3046, 0},
  };
}

bool Cmos4608Window(const SimCamera& camera, uint32_t* width, uint32_t* height) {
  *width = Span(camera, 0x3004, 0x3008) / IncrementDivisor(camera.sensor.Get(0x30A2));
  *height = Span(camera, 0x3002, 0x3006) / IncrementDivisor(camera.sensor.Get(0x30A6));
  return *width > 0 && *height > 0;
}
constexpr SensorModel kCmos4608WindowModel{Cmos4608Window, nullptr, nullptr, false, CoarseExposure};

SensorProfile Cmos4608Profile(const Registers& powerOn, int bayer) {
  SensorProfile p = StartEndProfile("CMOS4608", powerOn, bayer);
  p.model = &kCmos4608WindowModel;
  return p;
}

// ---- EV76C560: start and size registers of 11 bits, sub-sampling codes per direction.
uint32_t SubsamplingDivisor(uint8_t code) {
  switch (code) {
    case 0x08: return 2;
    case 0x10: return 3;
    case 0x18: return 4;
    case 0x38: return 8;
    default: return 1;
  }
}

// Some firmware of the 1600 x 1200 cameras holds a sub-sampled size 4 short
// of the window it sends.
bool Ev76c560Window(const SimCamera& camera, uint32_t* width, uint32_t* height) {
  const uint16_t codes = camera.sensor.Get(0x1A);
  const CameraIdentity& id = camera.Identity();
  const bool heldShort =
      zvc::camera::HoldsSubsampledSizesShort(id.deviceType, static_cast<uint16_t>(id.firmwareVersion));
  const auto sent = [&](uint16_t sizeRegister, uint8_t code) {
    const uint32_t held = camera.sensor.Get(sizeRegister) & 0x7FFu, divisor = SubsamplingDivisor(code);
    return (divisor > 1 && heldShort ? held + zvc::camera::kSubsampledSizeHeldShortBy : held) / divisor;
  };
  *width = sent(0x15, static_cast<uint8_t>(codes >> 8));
  *height = sent(0x13, static_cast<uint8_t>(codes & 0xFF));
  return *width > 0 && *height > 0;
}
constexpr SensorModel kEv76c560WindowModel{Ev76c560Window, nullptr, nullptr, false};

SensorProfile Ev76c560Profile(uint16_t width, uint16_t height, int bayer) {
  Registers powerOn = {
      {0x04, 0x0123}, {0x06, 0},      {0x07, 0},      {0x08, 0x1810}, {0x09, 0},     {0x0A, 0},
      {0x0B, 0},      {0x0E, 245},  // about 10 ms at 57 MHz
      {0x11, 0x20},   {0x12, 6},      {0x13, height}, {0x14, 6},      {0x15, width}, {0x1A, 0},
      {0x36, 0x2020}, {0x37, 0x2020}, {0x49, 0},      {0x76, 0},      {0x3A, 0x40},
  };
  SensorProfile p{"EV76C560", std::move(powerOn), {}, 10, bayer, 0, 0, 0, 0, 0x07, 0x0040, 0x0080};
  p.model = &kEv76c560WindowModel;
  return p;
}

// ---- ISG: rows in the sensor (start and count, MSB at the lower address), columns in the FPGA.
constexpr uint8_t kFpgaXSize = 1;

uint32_t RowCount(const SimCamera& camera, uint16_t msb, uint32_t mask) {
  return ((camera.sensor.Get(msb) & 0xFFu) << 8 | (camera.sensor.Get(msb + 1) & 0xFFu)) & mask;
}

bool Isg1307Window(const SimCamera& camera, uint32_t* width, uint32_t* height) {
  *width = camera.fpga.Get(kFpgaXSize);
  *height = RowCount(camera, 0x158, 0xFFF);
  return *width > 0 && *height > 0;
}
constexpr SensorModel kIsg1307WindowModel{Isg1307Window, nullptr, nullptr, false};
bool Isg4006aWindow(const SimCamera& camera, uint32_t* width, uint32_t* height) {
  *width = camera.fpga.Get(kFpgaXSize);
  *height = RowCount(camera, 0x10B, 0xFFF);
  return *width > 0 && *height > 0;
}
constexpr SensorModel kIsg4006aWindowModel{Isg4006aWindow, nullptr, nullptr, false};
bool Isg4006Window(const SimCamera& camera, uint32_t* width, uint32_t* height) {
  *width = 2040;
  *height = RowCount(camera, 0x39, 0x1FFF);
  return *width > 0 && *height > 0;
}
constexpr SensorModel kIsg4006WindowModel{Isg4006Window, nullptr, nullptr, false};

SensorProfile Isg1307Profile(int bayer) {
  Registers powerOn = {{0x15B, 0},    {0x15A, 0},    {0x159, 0x00}, {0x158, 0x04},  // rows 0..1023
                       {0x1E, 4},     {0x194, 0x4D}, {0x193, 0x07}, {0x192, 0},     // 1869 lines: 10 ms at 600 MHz
                       {0x185, 0x40}, {0x196, 0x01}};
  SensorProfile p{"ISG1307", std::move(powerOn), {}, 12, bayer, 0, 0, 0, 0, 0x185, 0x40, 0};
  p.flipWhenClear = true;
  p.flipKeepsPhase = p.mirrorKeepsPhase = true;
  p.model = &kIsg1307WindowModel;
  p.fpgaPowerOn = {{kFpgaXSize, 1280}};
  return p;
}

SensorProfile Isg4006aProfile(int bayer) {
  Registers powerOn = {{0x10E, 0},   {0x10D, 0},    {0x10C, 0x00}, {0x10B, 0x08},  // rows 0..2047
                       {0x17, 4},    {0x146, 0x0E}, {0x145, 0x06}, {0x144, 0},     // 1550 lines: 10 ms at 400 MHz
                       {0x138, 0x00}};                                             // powers on flipped
  SensorProfile p{"ISG4006A", std::move(powerOn), {}, 12, bayer, 0, 0, 0, 0, 0x138, 0x40, 0};
  p.flipWhenClear = true;
  p.model = &kIsg4006aWindowModel;
  p.fpgaPowerOn = {{kFpgaXSize, 2048}};
  return p;
}

SensorProfile Isg4006Profile(int bayer) {
  Registers powerOn = {{0x3C, 0},    {0x3B, 0},    {0x3A, 0x00}, {0x39, 0x08},  // rows 0..2047
                       {0x05, 0x08}, {0x1D, 0x34}, {0x1C, 0x12}, {0x32, 0xD8},
                       {0x31, 0x04}, {0x30, 0},    {0x2F, 0xA8},  // 1240 lines: 10 ms at 320 MHz
                       {0x60, 0}};
  SensorProfile p{"ISG4006", std::move(powerOn), {}, 12, bayer, 0, 0, 0, 0, 0x60, 0x01, 0};
  p.model = &kIsg4006WindowModel;
  return p;
}

}  // namespace

const SensorProfile* Group3SensorProfileFor(int deviceType) {
  // The filter phase of each colour type's first generation (later ones of
  // some types differ: SensorBayerPhase); types that carry no sensor
  // description are colour BGGR.
  static const SensorProfile kAr0130[] = {Ar0130Profile(kGrbg), Ar0130Profile(kMono)};
  static const SensorProfile kMt9m031[] = {Mt9m031Profile(kGrbg), Mt9m031Profile(kMono)};
  static const SensorProfile kEv76c560[] = {Ev76c560Profile(1280, 1024, kBggr), Ev76c560Profile(1280, 1024, kMono),
                                            Ev76c560Profile(1600, 1200, kBggr), Ev76c560Profile(1600, 1200, kMono)};
  static const SensorProfile kIsg[] = {Isg1307Profile(kGbrg),  Isg1307Profile(kMono), Isg4006aProfile(kGbrg),
                                       Isg4006aProfile(kMono), Isg4006Profile(kRggb), Isg4006Profile(kMono)};
  // Three frame sizes.
  static const Registers k3488 = Cmos4608PowerOn(0, 8, 3488, 2616), k3856 = Cmos4608PowerOn(8, 8, 3856, 2764),
                         k4608 = Cmos4608PowerOn(8, 32, 4608, 3288);
  static const SensorProfile kCmos4608[] = {
      Cmos4608Profile(k3488, kBggr), Cmos4608Profile(k3856, kBggr), Cmos4608Profile(k3856, kGrbg),
      Cmos4608Profile(k4608, kGrbg), Cmos4608Profile(k4608, kBggr),
  };
  switch (deviceType) {
    case 17: return &kAr0130[0];
    case 18: return &kAr0130[1];
    case 62:
    case 79: return &kMt9m031[0];
    case 63:
    case 80: return &kMt9m031[1];
    case 58:
    case 81:
    case 82: return &kEv76c560[0];
    case 59: return &kEv76c560[1];
    case 64:
    case 83:
    case 84: return &kEv76c560[2];
    case 65: return &kEv76c560[3];
    case 117: return &kIsg[0];
    case 118: return &kIsg[1];
    case 111: return &kIsg[2];
    case 112: return &kIsg[3];
    case 108: return &kIsg[4];
    case 109: return &kIsg[5];
    case 13:
    case 25:
    case 43: return &kCmos4608[0];
    case 14:
    case 44:
    case 75: return &kCmos4608[1];
    case 26:
    case 54: return &kCmos4608[2];
    case 27:
    case 55:
    case 74: return &kCmos4608[3];
    case 45: return &kCmos4608[4];
    default: return nullptr;  // 15 and 16 are CMOS4608 types the library refuses
  }
}

}  // namespace zvcsim
