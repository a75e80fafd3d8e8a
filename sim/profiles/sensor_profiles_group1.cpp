// Sensor models of the MT9M001, CMOS2592, CMOS2048, MT9V034 and CMOS1280
// device types and of the test camera (type 110): their register files with
// power-on values, how each delivers its window (skipping and binning), how
// long a frame takes at the programmed timing and (all but the CMOS1280 and
// the test camera) the exposure the registers program. Colour types carry
// the Bayer phase of their camera generation.
#include <algorithm>
#include <chrono>

#include "sensor_profile.h"
#include "sim_camera.h"

namespace zvcsim {

namespace {

using Registers = std::vector<std::pair<uint16_t, uint16_t>>;
using std::chrono::microseconds;

constexpr int kMono = -1;
constexpr int kBggr = 0, kGrbg = 1, kRggb = 2, kGbrg = 3;

uint32_t Reg(const SimCamera& c, uint16_t address) { return c.sensor.Get(address); }

// The larger of the readout and the exposure, in pixel clocks, as time.
microseconds FrameTime(uint64_t readoutClocks, uint64_t exposureClocks, const SensorProfile& profile) {
  const double clocks = static_cast<double>(std::max(readoutClocks, exposureClocks));
  return microseconds(static_cast<int64_t>(clocks / profile.pixelClockMHz));
}

// Divisor of a skip code in bits 0-2 (1x, 2x, 3x, 4x, 8x).
uint32_t SkipDivisor(uint32_t code) {
  switch (code & 7) {
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    case 7: return 8;
    default: return 1;
  }
}

bool Delivered(uint32_t w, uint32_t h, uint32_t* width, uint32_t* height) {
  *width = w;
  *height = h;
  return w > 0 && h > 0;
}

// ---- MT9M001: window start + 20/12, sizes - 1; skip bits in read modes 1 and 2.
uint32_t Mt9m001ColumnDivisor(const SimCamera& c) {
  if (Reg(c, 32) & 0x0008) return 2;
  if (Reg(c, 30) & 0x0004) return 4;
  return (Reg(c, 30) & 0x0010) ? 8 : 1;
}
uint32_t Mt9m001RowDivisor(const SimCamera& c) {
  if (Reg(c, 32) & 0x0010) return 2;
  if (Reg(c, 30) & 0x0008) return 4;
  return (Reg(c, 30) & 0x0020) ? 8 : 1;
}
bool Mt9m001Frame(const SimCamera& c, uint32_t* width, uint32_t* height) {
  return Delivered(((Reg(c, 4) & 0x7FF) + 1) / Mt9m001ColumnDivisor(c),
                   ((Reg(c, 3) & 0x7FF) + 1) / Mt9m001RowDivisor(c), width, height);
}
microseconds Mt9m001Period(const SimCamera& c, const SensorProfile& p) {
  uint32_t width = 0, height = 0;
  Mt9m001Frame(c, &width, &height);
  const uint64_t line = width + std::max<uint32_t>(Reg(c, 5) & 0x7FF, 19) + 226;
  return FrameTime((height + std::max<uint32_t>(Reg(c, 6) & 0x7FF, 25)) * line, (Reg(c, 9) & 0x3FFF) * line, p);
}
// The exposure in rows of a line that follows the width as the skip mode
// reads it, the horizontal blanking (at least 19) and the shutter delay.
void Mt9m001Exposure(const SimCamera& c, uint32_t* lines, uint32_t* lineClocks) {
  int32_t width = static_cast<int32_t>(Reg(c, 4) & 0x7FF);
  if (Reg(c, 32) & 0x0008) {
    width = width / 4 * 2 + 1;
  } else if (Reg(c, 30) & 0x0004) {
    width = width / 8 * 2 + 1;
  } else if (Reg(c, 30) & 0x0010) {
    width = width / 16 * 2 + 1;
  }
  const int32_t plain = width + static_cast<int32_t>(std::max<uint32_t>(Reg(c, 5) & 0x7FF, 19)) + 226;
  const int32_t delay = static_cast<int32_t>(Reg(c, 12) & 0x7FF);
  *lines = Reg(c, 9) & 0x3FFF;
  *lineClocks = static_cast<uint32_t>(delay > (plain - 548) / 4 ? 4 * delay + 548 - plain : plain);
}
const SensorModel kMt9m001{Mt9m001Frame, Mt9m001Period, nullptr, false, Mt9m001Exposure};
uint32_t Mt9m001Lines(const SimCamera& c, const SensorProfile&) { return Reg(c, 9) & 0x3FFF; }
// Gains of n/8 (bits 0-5), doubled by bit 6; green from the first green gain.
float Mt9m001Gain(const SimCamera& c, int channel) {
  static constexpr uint16_t kRegister[3] = {45, 43, 44};
  const uint32_t v = Reg(c, kRegister[channel]);
  return static_cast<float>(v & 0x3F) / 8.0f * ((v & 0x40) ? 2.0f : 1.0f);
}
const SensorResponse kMt9m001Response{Mt9m001Lines, Mt9m001Gain};

// ---- CMOS2592 and CMOS2048: skip codes in registers 35 (columns) and 34 (rows).
bool SkipCodeFrame(const SimCamera& c, uint32_t* width, uint32_t* height) {
  return Delivered(((Reg(c, 4) & 0xFFF) + 1) / SkipDivisor(Reg(c, 35)),
                   ((Reg(c, 3) & 0xFFF) + 1) / SkipDivisor(Reg(c, 34)), width, height);
}
microseconds Cmos2592Period(const SimCamera& c, const SensorProfile& p) {
  uint32_t width = 0, height = 0;
  SkipCodeFrame(c, &width, &height);
  const uint64_t line = 2 * (width + std::max<uint32_t>(Reg(c, 5) + 1, 635));  // counted in pairs of clocks
  const uint64_t lines = uint64_t{Reg(c, 8)} << 16 | Reg(c, 9);
  return FrameTime((height + std::max<uint32_t>(Reg(c, 6), 8) + 1) * line, lines * line, p);
}
// Its global gain sets the four colour gains.
void Cmos2592Written(SensorRegisters& sensor, uint16_t address) {
  if (address != 53) return;
  for (uint16_t colour : {43, 44, 45, 46}) sensor.values[colour] = sensor.Get(53);
}
// A 32-bit count of lines; the line, in units of two pixel clocks, follows
// the skipped width, the binning and the horizontal blanking.
void Cmos2592Exposure(const SimCamera& c, uint32_t* lines, uint32_t* lineClocks) {
  const uint32_t rowBin = (Reg(c, 34) >> 4) & 3, columnMode = Reg(c, 35);
  const uint32_t columns = (Reg(c, 4) + 1) / ((columnMode & 7) * 2 + 2) + 1;
  const uint32_t binTerm = rowBin == 1 ? 776 : rowBin == 3 ? 1468 : 430;
  const uint32_t least = 346 * rowBin + ((columnMode & 0x30) != 0 ? binTerm : binTerm + 20) / 2 + 410;
  const uint32_t units = std::max(346 * rowBin + 486, std::max(least, Reg(c, 5) + 1) + columns);
  *lines = Reg(c, 8) << 16 | Reg(c, 9);
  *lineClocks = 2 * units;
}
const SensorModel kCmos2592{SkipCodeFrame, Cmos2592Period, Cmos2592Written, false, Cmos2592Exposure};

microseconds Cmos2048Period(const SimCamera& c, const SensorProfile& p) {
  uint32_t width = 0, height = 0;
  SkipCodeFrame(c, &width, &height);
  const uint64_t line = width + std::max<uint32_t>(Reg(c, 5) & 0x7FF, 21) + 369;
  return FrameTime((height + std::max<uint32_t>(Reg(c, 6) & 0x7FF, 3)) * line, Reg(c, 9) * line, p);
}
// The line is the longer of the shutter's and the readout's, which follow
// the binning, the shutter delay, the blanking and the skipped width.
void Cmos2048Exposure(const SimCamera& c, uint32_t* lines, uint32_t* lineClocks) {
  static constexpr uint32_t kRowBinClocks[4] = {331, 673, 999, 331};
  static constexpr uint32_t kColumnBinClocks[4] = {38, 22, 14, 38};
  const uint32_t rowClocks = kRowBinClocks[(Reg(c, 34) >> 4) & 3], columnBin = (Reg(c, 35) >> 4) & 3;
  const uint32_t shutter = rowClocks + 316 * columnBin + (Reg(c, 12) & 0x7FF) + 316;
  const uint32_t readout = kColumnBinClocks[columnBin] + std::max<uint32_t>(Reg(c, 5) & 0x7FF, 21) + rowClocks +
                           ((((Reg(c, 4) & 0x7FF) + 1) / ((Reg(c, 35) & 7) + 1)) & ~1u);
  *lines = Reg(c, 8) << 16 | Reg(c, 9);
  *lineClocks = std::max(shutter, readout);
}
const SensorModel kCmos2048{SkipCodeFrame, Cmos2048Period, nullptr, false, Cmos2048Exposure};

// ---- MT9V034: width and height as they are; binning codes in the read mode.
uint32_t BinDivisor(uint32_t code) { return code == 1 ? 2 : code == 2 ? 4 : 1; }
bool Mt9v034Frame(const SimCamera& c, uint32_t* width, uint32_t* height) {
  const uint32_t readMode = Reg(c, 13);
  return Delivered((Reg(c, 4) & 0x3FF) / BinDivisor((readMode >> 2) & 3),
                   (Reg(c, 3) & 0x1FF) / BinDivisor(readMode & 3), width, height);
}
microseconds Mt9v034Period(const SimCamera& c, const SensorProfile& p) {
  const uint64_t line = (Reg(c, 4) & 0x3FF) + (Reg(c, 5) & 0x3FF);
  return FrameTime(((Reg(c, 3) & 0x1FF) + Reg(c, 6)) * line, Reg(c, 11) * line, p);
}
// The sensor keeps the horizontal blanking its column binning needs.
void Mt9v034Written(SensorRegisters& sensor, uint16_t address) {
  if (address != 4 && address != 13) return;
  static constexpr uint16_t kLeastBlanking[4] = {61, 71, 91, 91};
  const uint16_t least = kLeastBlanking[(sensor.Get(13) >> 2) & 3];
  if (sensor.Get(5) < least) sensor.values[5] = least;
}
void Mt9v034Exposure(const SimCamera& c, uint32_t* lines, uint32_t* lineClocks) {
  *lines = Reg(c, 11);
  *lineClocks = (Reg(c, 4) & 0x3FF) + (Reg(c, 5) & 0x3FF);
}
const SensorModel kMt9v034{Mt9v034Frame, Mt9v034Period, Mt9v034Written, false, Mt9v034Exposure};

// ---- CMOS1280: columns in units of 8 (first and last unit in one register),
// first and last row; binning halves both.
bool Cmos1280Frame(const SimCamera& c, uint32_t* width, uint32_t* height) {
  const uint32_t window = Reg(c, 256);
  const int64_t columns = (int64_t{window >> 8} - int64_t{window & 0xFF}) * 8 + 8;
  const int64_t rows = int64_t{Reg(c, 258) & 0x3FF} - int64_t{Reg(c, 257) & 0x3FF} + 1;
  const uint32_t divisor = (Reg(c, 192) & 0x180) == 0x180 ? 2 : 1;
  return Delivered(columns > 0 ? static_cast<uint32_t>(columns) / divisor : 0,
                   rows > 0 ? static_cast<uint32_t>(rows) / divisor : 0, width, height);
}
microseconds Cmos1280Period(const SimCamera& c, const SensorProfile& p) {
  uint32_t width = 0, height = 0;
  Cmos1280Frame(c, &width, &height);
  const uint64_t line = Reg(c, 199);
  return FrameTime(std::max<uint64_t>(Reg(c, 200), height) * line, Reg(c, 201) * line, p);
}
const SensorModel kCmos1280{Cmos1280Frame, Cmos1280Period, nullptr, false};

// ---- The test camera: its FPGA generates frames of the size it reports in
// registers 1 and 2 and sends whatever a read asks; it has no sensor.
bool TestCamFrame(const SimCamera& c, uint32_t* width, uint32_t* height) {
  return Delivered(c.fpga.Get(1), c.fpga.Get(2), width, height);
}
const SensorModel kTestCam{TestCamFrame, nullptr, nullptr, true};

// ---- Register files with their power-on values.
const Registers kMt9m001Registers = {
    {1, 12},      {2, 20}, {3, 1023}, {4, 1279}, {5, 9},  {6, 25}, {9, 1049},    {12, 0},      {30, 0x8000},
    {32, 0x1104}, {43, 8}, {44, 8},   {45, 8},   {46, 8}, {53, 8}, {95, 0x231D}, {98, 0x0498},
};
const Registers kCmos2592Registers = {
    {1, 54},      {2, 16},      {3, 1943}, {4, 2591}, {5, 1000}, {6, 8},  {8, 0},  {9, 1000}, {12, 0},
    {30, 0x4000}, {32, 0x0040}, {34, 0},   {35, 0},   {43, 8},   {44, 8}, {45, 8}, {46, 8},   {53, 8},
};
const Registers kCmos2048Registers = {
    {1, 20}, {2, 32},      {3, 1535}, {4, 2047}, {5, 0},  {6, 25}, {8, 0},  {9, 500}, {12, 0},
    {30, 0}, {32, 0x0040}, {34, 0},   {35, 0},   {43, 8}, {44, 8}, {45, 8}, {46, 8},
};
// AEC and AGC start switched on; 186 and 187 are the gain and exposure they chose.
const Registers kMt9v034Registers = {
    {1, 1},   {2, 4},    {3, 480}, {4, 752},   {5, 94},  {6, 45},   {11, 480},  {13, 0x0300},  {27, 0},  {28, 0x0002},
    {53, 16}, {171, 64}, {172, 1}, {173, 480}, {175, 3}, {186, 16}, {187, 480}, {194, 0x0018}, {213, 0},
};
const Registers kCmos1280Registers = {
    {192, 0}, {194, 0}, {197, 8},  {199, 1300},   {200, 355}, {201, 369},
    {202, 0}, {203, 0}, {205, 16}, {256, 0x9F00}, {257, 0},   {258, 1023},
};

struct Readout {
  uint16_t reg, flip, mirror;
};

SensorProfile Make(const char* name, const Registers& registers, int bitDepth, int phase, Readout readout,
                   bool keepsPhase, float clockMHz, const SensorModel* model) {
  SensorProfile p{name, registers, {0, 0, 0, 0, 0, 0}, bitDepth,     phase,         0, 0,
                  0,    0,         readout.reg,        readout.flip, readout.mirror};
  p.flipKeepsPhase = p.mirrorKeepsPhase = keepsPhase;
  p.strictRegisters = true;
  p.pixelClockMHz = clockMHz;
  p.model = model;
  return p;
}

constexpr Readout kMt9m001Readout{32, 0x8000, 0};
constexpr Readout kReadMode2{32, 0x8000, 0x4000};
constexpr Readout kMt9v034Readout{13, 0x10, 0x20};
constexpr Readout kNoReadout{0, 0, 0};

}  // namespace

const SensorProfile* Group1SensorProfileFor(int deviceType) {
  auto mt9m001 = [](int phase, bool keeps) {
    SensorProfile p = Make("MT9M001", kMt9m001Registers, 10, phase, kMt9m001Readout, keeps, 48, &kMt9m001);
    p.response = &kMt9m001Response;
    return p;
  };
  auto cmos2592 = [](int phase, bool keeps, float mhz) {
    return Make("CMOS2592", kCmos2592Registers, 12, phase, kReadMode2, keeps, mhz, &kCmos2592);
  };
  auto cmos2048 = [](int phase) {
    return Make("CMOS2048", kCmos2048Registers, 10, phase, kReadMode2, false, 48, &kCmos2048);
  };
  auto mt9v034 = [](int phase, bool keeps) {
    return Make("MT9V034", kMt9v034Registers, 10, phase, kMt9v034Readout, keeps, 27, &kMt9v034);
  };
  static const SensorProfile kMt9m001Colour = mt9m001(kRggb, false), kMt9m001Mono = mt9m001(kMono, false),
                             kMt9m001MonoKeeping = mt9m001(kMono, true), kMt9m001Plain = mt9m001(kBggr, false);
  // The first generation's phases; later generations of some types differ
  // (SensorBayerPhase).
  static const SensorProfile kCmos2592Grbg = cmos2592(kGrbg, false, 48), kCmos2592Fast = cmos2592(kGrbg, false, 96),
                             kCmos2592FastRggb = cmos2592(kRggb, false, 96), kCmos2592Mono = cmos2592(kMono, false, 48),
                             kCmos2592FastMono = cmos2592(kMono, false, 96),
                             kCmos2592MonoKeeping = cmos2592(kMono, true, 48),
                             kCmos2592Plain = cmos2592(kBggr, false, 48);
  static const SensorProfile kCmos2048Grbg = cmos2048(kGrbg), kCmos2048Rggb = cmos2048(kRggb),
                             kCmos2048Plain = cmos2048(kBggr);
  static const SensorProfile kMt9v034Colour = mt9v034(kBggr, false), kMt9v034Mono = mt9v034(kMono, false),
                             kMt9v034Keeping = mt9v034(kGbrg, true);
  static const SensorProfile kCmos1280Colour =
      Make("CMOS1280", kCmos1280Registers, 10, kGrbg, kNoReadout, false, 48, &kCmos1280);
  static const SensorProfile kCmos1280Mono =
      Make("CMOS1280", kCmos1280Registers, 10, kMono, kNoReadout, false, 48, &kCmos1280);
  static const SensorProfile kTestCamProfile = Make("TestCam", {}, 8, kBggr, kNoReadout, false, 0, &kTestCam);
  switch (deviceType) {
    case 0:
    case 4:
    case 33:
    case 66: return &kMt9m001Colour;
    case 1:
    case 5:
    case 34:
    case 67:
    case 76: return &kMt9m001Mono;
    case 39: return &kMt9m001MonoKeeping;
    case 38: return &kMt9m001Plain;
    case 8:
    case 10:
    case 41: return &kCmos2592Grbg;
    case 52: return &kCmos2592Fast;
    case 72: return &kCmos2592FastRggb;
    case 9:
    case 11: return &kCmos2592Mono;
    case 53:
    case 73: return &kCmos2592FastMono;
    case 32:
    case 42: return &kCmos2592MonoKeeping;
    case 31:
    case 77:
    case 78: return &kCmos2592Plain;
    case 3:
    case 7:
    case 35:
    case 40: return &kCmos2048Grbg;
    case 68: return &kCmos2048Rggb;
    case 30: return &kCmos2048Plain;
    case 28:
    case 29:
    case 36: return &kMt9v034Colour;
    case 37:
    case 61: return &kMt9v034Mono;
    case 60: return &kMt9v034Keeping;
    case 56: return &kCmos1280Colour;
    case 57: return &kCmos1280Mono;
    case 110: return &kTestCamProfile;
    default: return nullptr;
  }
}

}  // namespace zvcsim
