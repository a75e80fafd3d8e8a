/*
 * Maps a device type to its sensor profile and answers the frame engine's register questions
 * through it: window size and start, exposure, readout direction, frame period, read size and
 * power-on values. SensorProfileFor checks its own IMX174 table first, then each group lookup in a
 * fixed order, and returns the line-scan lookup's result (possibly null) last. Each query looks
 * the profile up again from the camera's device type. It uses the profile's SensorModel hook where
 * one is set, and otherwise decodes the profile's plain register fields with SensorValue.
 */
#include "sensor_profile.h"

#include "platform/driver/camera_variants.h"
#include "sim_camera.h"

#include <cmath>

namespace zvcsim {

namespace {

// FPGA register with the frame count per read; both SensorFramePeriod and ProgrammedReadBytes
// count 0 as one frame.
constexpr uint16_t kMultiFrameRegister = 8;
// Working-mode bit that makes ProgrammedReadBytes count two bytes per sample instead of one.
constexpr uint16_t k16BitTransferBit = 0x0010;

// IMX174: full 1936 x 1216 window, frame length 1254 lines, about 10 ms of
// exposure; the line length follows the window width by device type.
std::vector<std::pair<uint16_t, uint16_t>> Imx174PowerOn(uint16_t lineLength) {
  // Each quantity spans consecutive byte registers, lowest byte first, as SensorValue reads them
  // back; e.g. lineLength 1960 (0x7A8) stores 0xA8 at 0x21A and 0x07 at 0x21B.
  return {
      {0x21A, lineLength & 0xFF},
      {0x21B, lineLength >> 8},  // HMAX
      {0x217, 0xE6},
      {0x218, 0x04},  // VMAX 1254
      {0x29A, 0xED},
      {0x29B, 0x02},  // SHS 749
      {0x29C, 0x00},
      {0x29D, 0x00},  // extra frames 0
      {0x301, 0x00},
      {0x302, 0x00},
      {0x303, 0x00},
      {0x304, 0x00},
      {0x305, 0x90},
      {0x306, 0x07},  // width 1936
      {0x307, 0xC0},
      {0x308, 0x04},  // height 1216
  };
}

// One gain for every colour, in steps of 0.1 dB.
float Imx174Gain(const SimCamera& camera, int) {
  // Register 0x404 gives the low bits, and bit 0 of 0x405 is shifted in as bit 8.
  const uint32_t steps = camera.sensor.Get(0x404) | (camera.sensor.Get(0x405) & 0x01u) << 8;
  // At 0.1 dB per step the amplitude gain is 10^(steps/200); e.g. 200 steps (20 dB) give 10.0 and
  // 0 steps give 1.0. The channel is ignored.
  return std::pow(10.0f, static_cast<float>(steps) / 200.0f);
}
const SensorResponse kImx174Response{FrameLengthExposureLines, Imx174Gain};

SensorProfile Imx174(uint16_t lineLength, int bayer) {
  // The window is at 0x301/0x303/0x305/0x307, two registers each, keeping 3 bits of the top one;
  // e.g. width 0x90 | (0x07 & 0x07) << 8 = 1936. Samples are 12-bit. The exposure fields are
  // 0x217, 0x29A, 0x29C and 0x21A. The readout register is 0x216 with flip bit 0x01 and mirror bit
  // 0x02.
  SensorProfile p{"IMX174",
                  Imx174PowerOn(lineLength),
                  {0x301, 0x303, 0x305, 0x307, 2, 0x07},
                  12,
                  bayer,
                  0x217,
                  0x29A,
                  0x29C,
                  0x21A,
                  0x216,
                  0x01,
                  0x02};
  // No model is set and strictRegisters stays false, so every address is accepted and the window
  // and exposure come from the plain fields.
  p.response = &kImx174Response;
  return p;
}

uint32_t WindowValue(const SimCamera& camera, uint16_t address, const SensorWindowRegisters& w) {
  return SensorValue(camera, address, w.registers, w.topBits);
}

}  // namespace

uint32_t SensorValue(const SimCamera& camera, uint16_t address, int registers, uint16_t topBits) {
  uint32_t value = 0;
  for (int i = 0; i < registers; ++i) {
    uint32_t part = camera.sensor.Get(static_cast<uint16_t>(address + i)) & 0xFF;
    // Only the top register is masked; e.g. two registers 0x90, 0x0F with topBits 0x07 give 0x790.
    // With zero registers the result is 0.
    if (i == registers - 1) part &= topBits;
    value |= part << (8 * i);
  }
  return value;
}

const SensorProfile* SensorProfileFor(int deviceType) {
  // Even types carry the colour sensor (RGGB), odd ones the monochrome one.
  static const SensorProfile kImx174Wide = Imx174(992, 2);  // 86, 87: half-width line length
  static const SensorProfile kImx174WideMono = Imx174(992, -1);
  static const SensorProfile kImx174 = Imx174(1960, 2);  // 92, 93
  static const SensorProfile kImx174Mono = Imx174(1960, -1);
  static const SensorProfile kImx174Fixed = Imx174(608, 2);  // 106, 107
  static const SensorProfile kImx174FixedMono = Imx174(608, -1);
  // The profiles are built once, on the first call, and the returned pointers stay valid
  // afterwards. The first non-null group lookup wins.
  switch (deviceType) {
    case 86: return &kImx174Wide;
    case 87: return &kImx174WideMono;
    case 92: return &kImx174;
    case 93: return &kImx174Mono;
    case 106: return &kImx174Fixed;
    case 107: return &kImx174FixedMono;
    default: break;
  }
  if (const SensorProfile* group1 = Group1SensorProfileFor(deviceType)) return group1;
  if (const SensorProfile* group2 = Group2SensorProfileFor(deviceType)) return group2;
  if (const SensorProfile* group3 = Group3SensorProfileFor(deviceType)) return group3;
  if (const SensorProfile* ccd = CcdSensorProfile(deviceType)) return ccd;
  return LineScanSensorProfile(deviceType);
}

int SensorBayerPhase(const SimCamera& camera, const SensorProfile& profile) {
  // Monochrome profiles skip the generation table. Colour ones take LaterBayerPhase's answer when
  // it is 0 or more, and otherwise the profile's phase.
  if (profile.bayerPhase < 0) return profile.bayerPhase;
  const CameraIdentity& id = camera.Identity();
  const int later = zvc::camera::LaterBayerPhase(id.deviceType, static_cast<uint16_t>(id.firmwareVersion),
                                                 static_cast<uint16_t>(id.fpgaVersion));
  return later >= 0 ? later : profile.bayerPhase;
}

bool SensorHasRegister(const SimCamera& camera, uint16_t address) {
  const SensorProfile* profile = SensorProfileFor(camera.Identity().deviceType);
  // Without a profile, or with a non-strict one, every address exists. A strict profile accepts
  // only addresses in its power-on list.
  if (profile == nullptr || !profile->strictRegisters) return true;
  for (const auto& reg : profile->powerOn) {
    if (reg.first == address) return true;
  }
  return false;
}

void SensorRegisterWritten(SimCamera& camera, uint16_t address) {
  const SensorProfile* profile = SensorProfileFor(camera.Identity().deviceType);
  if (profile != nullptr && profile->model != nullptr && profile->model->written != nullptr) {
    profile->model->written(camera.sensor, address);
  }
}

std::optional<std::chrono::microseconds> SensorFramePeriod(const SimCamera& camera) {
  const SensorProfile* profile = SensorProfileFor(camera.Identity().deviceType);
  if (profile == nullptr || profile->model == nullptr || profile->model->framePeriod == nullptr) return std::nullopt;
  const uint16_t frames = camera.fpga.Get(kMultiFrameRegister);
  // One frame's period is scaled by the frames per read; e.g. 4 frames of 20 ms report 80 ms.
  return profile->model->framePeriod(camera, *profile) * (frames == 0 ? 1 : frames);
}

const std::vector<std::pair<uint16_t, uint16_t>>& FpgaPowerOn(int deviceType) {
  // Static, so the returned reference outlives the call for types without a profile.
  static const std::vector<std::pair<uint16_t, uint16_t>> kNone;
  const SensorProfile* profile = SensorProfileFor(deviceType);
  return profile != nullptr ? profile->fpgaPowerOn : kNone;
}

bool ProgrammedExposure(const SimCamera& camera, uint32_t* lines, uint32_t* lineClocks) {
  const SensorProfile* profile = SensorProfileFor(camera.Identity().deviceType);
  if (profile == nullptr) return false;
  // A model's exposure hook takes precedence and always reports success.
  if (profile->model != nullptr && profile->model->exposure != nullptr) {
    profile->model->exposure(camera, lines, lineClocks);
    return true;
  }
  if (profile->frameLength == 0) return false;  // the profile describes no exposure
  // IMX174 power-on traces as (0 + 1) x 1254 - 749 = 505 lines. A negative result is clamped to 0.
  const int64_t exposure =
      (int64_t{SensorValue(camera, profile->extraFrames, 2)} + 1) * SensorValue(camera, profile->frameLength, 2) -
      SensorValue(camera, profile->shutterLine, 2);
  *lines = exposure < 0 ? 0 : static_cast<uint32_t>(exposure);
  *lineClocks = SensorValue(camera, profile->lineLength, 2);
  return true;
}

void PowerOnSensor(SensorRegisters& sensor, int deviceType) {
  // Cleared first so that no register of a previous device type survives.
  sensor.values.clear();
  if (const SensorProfile* profile = SensorProfileFor(deviceType)) {
    for (const auto& [address, value] : profile->powerOn) sensor.values[address] = value;
  }
}

bool ProgrammedWindow(const SimCamera& camera, uint32_t* width, uint32_t* height) {
  const SensorProfile* profile = SensorProfileFor(camera.Identity().deviceType);
  if (profile == nullptr) return false;
  if (profile->model != nullptr && profile->model->frameSize != nullptr) {
    if (!profile->model->frameSize(camera, width, height)) return false;
  } else {
    *width = WindowValue(camera, profile->window.width, profile->window);
    *height = WindowValue(camera, profile->window.height, profile->window);
  }
  // A zero width or height means no window, even when the frameSize hook returned true.
  return *width > 0 && *height > 0;
}

bool ProgrammedWindowStart(const SimCamera& camera, uint32_t* colStart, uint32_t* rowStart) {
  const SensorProfile* profile = SensorProfileFor(camera.Identity().deviceType);
  if (profile == nullptr) return false;
  *colStart = WindowValue(camera, profile->window.colStart, profile->window);
  *rowStart = WindowValue(camera, profile->window.rowStart, profile->window);
  // Returns true whenever a profile exists; profiles with no window registers report 0, 0.
  return true;
}

void ReadoutDirection(const SimCamera& camera, bool* flip, bool* mirror) {
  *flip = *mirror = false;
  const SensorProfile* profile = SensorProfileFor(camera.Identity().deviceType);
  if (profile == nullptr || profile->readoutRegister == 0) return;
  // The flip bit's state is inverted by flipWhenClear, so such a sensor reads a clear bit as
  // flipped. Mirror has no inversion.
  const uint16_t value = camera.sensor.Get(profile->readoutRegister);
  *flip = ((value & profile->flipBit) != 0) != profile->flipWhenClear;
  *mirror = (value & profile->mirrorBit) != 0;
}

uint32_t ProgrammedReadBytes(const SimCamera& camera) {
  const SensorProfile* profile = SensorProfileFor(camera.Identity().deviceType);
  // Sizes that the camera doesn't fix report 0, the same as no profile.
  if (profile == nullptr || (profile->model != nullptr && profile->model->readsAnySize)) return 0;
  uint32_t width = 0, height = 0;
  if (!ProgrammedWindow(camera, &width, &height)) return 0;
  const uint16_t frames = camera.fpga.Get(kMultiFrameRegister);
  const uint32_t sample = (camera.fpga.WorkingMode() & k16BitTransferBit) ? 2 : 1;
  // e.g. a 1936 x 1216 window, one frame, 16-bit transfer: 1936 x 1216 x 2 = 4,708,352 bytes.
  return width * height * (frames == 0 ? 1 : frames) * sample;
}

uint32_t FrameLengthExposureLines(const SimCamera& camera, const SensorProfile& profile) {
  // Unlike SensorValue, both bytes of every pair are kept in full, with no top-bits mask.
  auto pair = [&](uint16_t address) {
    return static_cast<int64_t>((camera.sensor.Get(address) & 0xFF) | (camera.sensor.Get(address + 1) & 0xFF) << 8);
  };
  // Computed in int64_t so that a shutter line past the frame end goes negative and is clamped,
  // not wrapped.
  const int64_t lines = (pair(profile.extraFrames) + 1) * pair(profile.frameLength) - pair(profile.shutterLine);
  return lines < 0 ? 0 : static_cast<uint32_t>(lines);
}

}  // namespace zvcsim
