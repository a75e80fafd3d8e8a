// Sensor models of the IMX250, IMX265, IMX287, IMX290, IMX183, IMX226 and
// CMOS3096 cameras: power-on registers with a full window and about 10 ms
// of exposure (5 ms on the IMX287), the window the frame is delivered in,
// and the exposure the registers program. Colour types carry RGGB filters,
// the others are monochrome; all deliver 12-bit samples.
#include <utility>
#include <vector>

#include "sensor_profile.h"
#include "sim_camera.h"

namespace zvcsim {

namespace {

using Registers = std::vector<std::pair<uint16_t, uint16_t>>;

constexpr int kBits = 12;
constexpr int kRggb = 2, kMono = -1;
constexpr uint16_t kTriggerBits = 0x0001 | 0x0002 | 0x1000;  // working-mode bits of the trigger modes

// Appends a quantity of `count` byte registers, lowest byte first.
void Put(Registers& r, uint16_t address, uint32_t value, int count = 2) {
  for (int i = 0; i < count; ++i) r.emplace_back(static_cast<uint16_t>(address + i), (value >> (8 * i)) & 0xFF);
}

bool InTriggerMode(const SimCamera& c) { return (c.fpga.WorkingMode() & kTriggerBits) != 0; }
int FirmwareMajor(const SimCamera& c) { return c.Identity().firmwareVersion >> 8; }
int FirmwareMinor(const SimCamera& c) { return c.Identity().firmwareVersion & 0xFF; }
int FpgaMajor(const SimCamera& c) { return c.Identity().fpgaVersion >> 8; }

// ---- IMX250, IMX265, IMX287: exposure = (SVS + 1) x VMAX - SHS lines of HMAX clocks.

void Imx250Exposure(const SimCamera& c, uint32_t* lines, uint32_t* lineClocks) {
  const int64_t exposure = (int64_t{SensorValue(c, 0x290, 2)} + 1) * (SensorValue(c, 0x210, 3, 0x0F) & 0xFFFF) -
                           SensorValue(c, 0x28D, 3, 0x0F);
  *lines = exposure < 0 ? 0 : static_cast<uint32_t>(exposure);
  *lineClocks = SensorValue(c, 0x214, 2);
}

const SensorModel kImx250Model{nullptr, nullptr, nullptr, false, Imx250Exposure};

SensorProfile Imx250Family(const char* name, int width, int height, uint16_t hmax, uint16_t vmax, uint32_t svs,
                           uint32_t shs, int bayer, bool keepsPhase) {
  Registers r;
  Put(r, 0x214, hmax);
  Put(r, 0x210, vmax, 3);
  Put(r, 0x28D, shs, 3);
  Put(r, 0x290, svs);
  Put(r, 0x514, static_cast<uint32_t>(width));
  Put(r, 0x516, static_cast<uint32_t>(height));
  SensorProfile p{name, r, {0x510, 0x512, 0x514, 0x516, 2, 0x1F}, kBits, bayer, 0, 0, 0, 0, 0x20E, 0x01, 0x02};
  p.flipKeepsPhase = p.mirrorKeepsPhase = keepsPhase;
  p.model = &kImx250Model;
  return p;
}

// ---- IMX290: exposure = VMAX - SHS - 1 lines of HMAX clocks.

void Imx290Exposure(const SimCamera& c, uint32_t* lines, uint32_t* lineClocks) {
  const int64_t exposure = int64_t{SensorValue(c, 0x218, 3) & 0x3FFFF} - (SensorValue(c, 0x220, 3) & 0x3FFFF) - 1;
  *lines = exposure < 0 ? 0 : static_cast<uint32_t>(exposure);
  *lineClocks = SensorValue(c, 0x21C, 2);
}

const SensorModel kImx290Model{nullptr, nullptr, nullptr, false, Imx290Exposure};

SensorProfile Imx290(int bayer) {
  Registers r;
  Put(r, 0x21C, 4000);  // HMAX
  Put(r, 0x218, 1121, 3);
  Put(r, 0x220, 749, 3);   // 371 lines
  Put(r, 0x23A, 0x0C, 1);  // optical-black rows
  Put(r, 0x242, 1944);
  Put(r, 0x23E, 1096);
  Put(r, 0x618, 1096);
  Put(r, 0x672, 1944);
  SensorProfile p{"IMX290", r, {0x240, 0x23C, 0x242, 0x23E, 2, 0x07}, kBits, bayer, 0, 0, 0, 0, 0x207, 0x01, 0x02};
  p.flipKeepsPhase = p.mirrorKeepsPhase = true;
  p.model = &kImx290Model;
  return p;
}

// ---- IMX183 and IMX226: SHR and SVR in the sensor; cameras with the newer
// firmware time the exposure in FPGA registers 35-38 and 50-52.

// The exposure of these sensors in frames of `frameLines` lines.
uint32_t FpgaTimedLines(const SimCamera& c, bool newFirmware, uint32_t frameLines) {
  const int64_t shr = SensorValue(c, 0x0B, 2);
  int64_t lines;
  if (!newFirmware) {
    lines = (int64_t{SensorValue(c, 0x0D, 2)} + 1) * frameLines - shr;
  } else if (InTriggerMode(c)) {
    lines = int64_t{c.fpga.Get(36)} << 16 | c.fpga.Get(35);
  } else {
    const uint16_t frame = c.fpga.Get(38);
    lines = (frame != 0 ? frame : frameLines) - shr + 1;
  }
  return lines < 0 ? 0 : static_cast<uint32_t>(lines);
}

constexpr uint32_t kImx183Frame = 3740;
bool Imx183Binned(const SimCamera& c) { return c.sensor.Get(0x04) == 25; }

void Imx183Exposure(const SimCamera& c, uint32_t* lines, uint32_t* lineClocks) {
  const bool newFirmware =
      c.Identity().deviceType == 123 || FirmwareMajor(c) > 20 || (FirmwareMajor(c) == 20 && FirmwareMinor(c) >= 20);
  *lines = FpgaTimedLines(c, newFirmware, kImx183Frame);
  *lineClocks = Imx183Binned(c) ? 440 : 1080;
}

// The newer FPGA cuts the window (registers 1 and 2); the older one sends
// the whole frame, binned 2 x 2 in mode 1.
bool Imx183Window(const SimCamera& c, uint32_t* width, uint32_t* height) {
  if (c.Identity().deviceType == 123 || FpgaMajor(c) >= 20) {
    *width = c.fpga.Get(1);
    *height = c.fpga.Get(2);
  } else {
    const uint32_t factor = Imx183Binned(c) ? 2 : 1;
    *width = 5472 / factor;
    *height = 3648 / factor;
  }
  return true;
}

const SensorModel kImx183Model{Imx183Window, nullptr, nullptr, false, Imx183Exposure};

SensorProfile Imx183(int bayer) {
  Registers r;
  Put(r, 0x0B, 3073);  // SHR: 667 lines without the FPGA timing
  Put(r, 0x04, 0, 1);  // MDSEL1..4: full frame
  Put(r, 0x05, 3, 1);
  Put(r, 0x06, 16, 1);
  Put(r, 0x07, 0, 1);
  SensorProfile p{"IMX183", r, {0, 0, 0, 0, 0, 0}, kBits, bayer, 0, 0, 0, 0, 0x1A, 0x01, 0};
  p.flipKeepsPhase = true;
  p.model = &kImx183Model;
  p.fpgaPowerOn = {{1, 5472}, {2, 3648}, {35, 667}, {37, 1080}, {38, kImx183Frame}, {50, 10}, {51, 10}, {52, 677}};
  return p;
}

// Register 0x04 selects the format: 128 is 4152 x 2160, 137 the same read 2 x 2.
struct Imx226Format {
  uint32_t width, height, frameLines, lineClocks;
};
Imx226Format Imx226FormatOf(const SimCamera& c) {
  switch (c.sensor.Get(0x04)) {
    case 128: return {4152, 2160, 2216, 2184};
    case 137: return {2076, 1080, 2224, 628};
    default: return {4072, 3046, 3120, 2184};
  }
}

void Imx226Exposure(const SimCamera& c, uint32_t* lines, uint32_t* lineClocks) {
  const Imx226Format f = Imx226FormatOf(c);
  *lines = FpgaTimedLines(c, c.Identity().deviceType == 122 || FirmwareMajor(c) >= 20, f.frameLines);
  *lineClocks = f.lineClocks;
}

bool Imx226Window(const SimCamera& c, uint32_t* width, uint32_t* height) {
  const Imx226Format f = Imx226FormatOf(c);
  *width = f.width;
  *height = f.height;
  return true;
}

const SensorModel kImx226Model{Imx226Window, nullptr, nullptr, false, Imx226Exposure};

SensorProfile Imx226(int bayer) {
  SensorProfile p{"IMX226", {}, {0, 0, 0, 0, 0, 0}, kBits, bayer, 0, 0, 0, 0, 0x1A, 0x01, 0};
  p.flipKeepsPhase = true;
  p.model = &kImx226Model;
  p.fpgaPowerOn = {{1, 4072}, {2, 3046}, {35, 440}, {37, 2184}, {38, 3120}, {50, 10}, {51, 10}, {52, 450}};
  return p;
}

// ---- CMOS3096: types 88 and 89 split the exposure into extra frames and a
// shutter line, types 121 and 131 hold it in one register.

bool Cmos3096FpgaTimed(const SimCamera& c) { return c.Identity().deviceType == 121 || c.Identity().deviceType == 131; }

void Cmos3096Exposure(const SimCamera& c, uint32_t* lines, uint32_t* lineClocks) {
  if (Cmos3096FpgaTimed(c)) {
    *lines = SensorValue(c, 0x237, 2);
  } else {
    const int64_t exposure =
        (int64_t{SensorValue(c, 0x241, 2, 0x03)} + 1) * SensorValue(c, 0x22C, 3, 0x01) - SensorValue(c, 0x234, 3, 0x01);
    *lines = exposure < 0 ? 0 : static_cast<uint32_t>(exposure);
  }
  *lineClocks = SensorValue(c, 0x22F, 2);
}

// The window registers, halved while register 0x20E holds the 2 x 2 pattern.
bool Cmos3096Window(const SimCamera& c, uint32_t* width, uint32_t* height) {
  const uint32_t factor = (c.sensor.Get(0x20E) & 0x3F) == 0x23 ? 2 : 1;
  *width = SensorValue(c, 0x39E, 2, 0x0F) / factor;
  *height = SensorValue(c, 0x3A2, 2, 0x1F) / factor;
  return true;
}

const SensorModel kCmos3096Model{Cmos3096Window, nullptr, nullptr, false, Cmos3096Exposure};

SensorProfile Cmos3096(int bayer, bool fpgaTimed, bool flipKeepsPhase) {
  Registers r;
  Put(r, 0x22C, 2110, 3);  // frame length
  Put(r, 0x39E, 3096);
  Put(r, 0x3A2, 2080);
  Put(r, 0x20D, 0x01, 1);
  SensorProfile p{"CMOS3096", {}, {0, 0, 0, 0, 0, 0}, kBits, bayer, 0, 0, 0, 0, 0x20F, 0x01, 0x02};
  if (fpgaTimed) {
    Put(r, 0x22F, 1580);
    Put(r, 0x237, 627);
    p.fpgaPowerOn = {{1, 3096}, {2, 2080}, {35, 627}, {37, 1580}, {38, 2110}};
  } else {
    Put(r, 0x22F, 1175);
    Put(r, 0x234, 1478, 3);  // 632 lines
  }
  p.powerOn = r;
  p.flipKeepsPhase = flipKeepsPhase;
  p.mirrorKeepsPhase = true;
  p.model = &kCmos3096Model;
  return p;
}

}  // namespace

const SensorProfile* Group2SensorProfileFor(int deviceType) {
  // IMX250 types 94/104 and IMX265 type 119 flip and mirror on the host;
  // the other sensors keep their colour pattern when they flip or mirror.
  static const SensorProfile kImx250Narrow = Imx250Family("IMX250", 2464, 2056, 1256, 2094, 0, 1306, kRggb, false);
  static const SensorProfile kImx250NarrowMono = Imx250Family("IMX250", 2464, 2056, 1256, 2094, 0, 1306, kMono, false);
  static const SensorProfile kImx250Wide = Imx250Family("IMX250", 2464, 2056, 640, 2094, 0, 547, kRggb, false);
  static const SensorProfile kImx250WideMono = Imx250Family("IMX250", 2464, 2056, 640, 2094, 0, 547, kMono, false);
  static const SensorProfile kImx265 = Imx250Family("IMX265", 2064, 1544, 1064, 1576, 0, 646, kRggb, false);
  static const SensorProfile kImx265Mono = Imx250Family("IMX265", 2064, 1544, 1064, 1576, 0, 646, kMono, false);
  static const SensorProfile kImx287 = Imx250Family("IMX287", 728, 544, 780, 586, 1, 537, kRggb, true);
  static const SensorProfile kImx287Mono = Imx250Family("IMX287", 728, 544, 780, 586, 1, 537, kMono, true);
  static const SensorProfile kImx290 = Imx290(kRggb);
  static const SensorProfile kImx290Mono = Imx290(kMono);
  static const SensorProfile kImx183 = Imx183(kRggb);
  static const SensorProfile kImx183Mono = Imx183(kMono);
  static const SensorProfile kImx226 = Imx226(kRggb);
  static const SensorProfile kImx226Mono = Imx226(kMono);
  static const SensorProfile kCmos3096 = Cmos3096(kRggb, false, false);
  static const SensorProfile kCmos3096Mono = Cmos3096(kMono, false, false);
  static const SensorProfile kCmos3096Fpga = Cmos3096(kRggb, true, true);
  static const SensorProfile kCmos3096FpgaMono = Cmos3096(kMono, true, true);
  switch (deviceType) {
    case 94: return &kImx250Narrow;
    case 95: return &kImx250NarrowMono;
    case 104: return &kImx250Wide;
    case 105: return &kImx250WideMono;
    case 119: return &kImx265;
    case 120: return &kImx265Mono;
    case 113: return &kImx287;
    case 114: return &kImx287Mono;
    case 115: return &kImx290;
    case 116: return &kImx290Mono;
    case 102: return &kImx183;
    case 103:
    case 123: return &kImx183Mono;
    case 96: return &kImx226;
    case 97:
    case 122: return &kImx226Mono;
    case 88: return &kCmos3096;
    case 89: return &kCmos3096Mono;
    case 131: return &kCmos3096Fpga;
    case 121: return &kCmos3096FpgaMono;
    default: return nullptr;
  }
}

}  // namespace zvcsim
