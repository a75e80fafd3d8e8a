// The look-up tables of the software corrections, built from their settings
// with the exact arithmetic the corrections are defined by: the 256-entry
// tables of the raw chain (gamma, contrast, brightness), the colour shift
// tables, single entries of the hue-and-saturation table, and the
// saturation of one pixel. Pure functions; nothing here keeps state.
#pragma once

#include <cstdint>

namespace zvc {

using ByteTable = uint8_t[256];

// Ranges of the settings; setters clamp into them.
constexpr int kContrastMin = -128, kContrastMax = 127;
constexpr int kBrightnessMin = -128, kBrightnessMax = 127;
constexpr int kGammaMin = -9, kGammaMax = 9;
constexpr int kSaturationMin = -128, kSaturationMax = 127;
constexpr int kShiftMin = -255, kShiftMax = 255;
constexpr int kHueMin = -180, kHueMax = 180;
constexpr int kHueSaturationMin = -100, kHueSaturationMax = 100;
constexpr int kLightnessMin = -100, kLightnessMax = 100;
// Colour ranges of the hue-and-saturation settings: 0 every colour, 1..6 the
// 60-degree sectors centred on red, yellow, green, cyan, blue, magenta.
constexpr int kHueRanges = 7;

void IdentityTable(ByteTable table);
// entry i = clamp(128 + (i - 128) x (contrast + 128) / 128), dividing toward zero.
void BuildContrastTable(int contrast, ByteTable table);
// entry i = min(255, i x (brightness + 128) / 128).
void BuildBrightnessTable(int brightness, ByteTable table);
// entry i = trunc(powf((i + 0.5) / 256, 1 - gamma / 10) x 256 - 0.5) in single precision.
void BuildGammaTable(int gamma, ByteTable table);
// entry i = clamp(i + shift).
void BuildShiftTable(int shift, ByteTable table);

// The saturation factor of a setting: (saturation + 128) / 128.
float SaturationFactor(int saturation);

// One pixel through the saturation step: its HSL saturation scaled by the
// factor of `saturation`, hue and lightness kept. With hue and lightness
// fixed, scaling the saturation moves every channel c away from the
// lightness l (the mean of the largest and smallest channel) in proportion:
// c' = l + factor x (c - l), each channel then clamped and rounded half up,
// which in whole numbers is
//   c' = clamp(floor((128 x (max + min) + (saturation + 128) x (2c - max - min) + 128) / 256), 0, 255).
// This is the conversion to HSL and back done exactly, without the rounding
// of floating point at exact halves; it is the same for every channel order.
// A grey result (a grey pixel, or factor 0) is the lightness truncated:
// floor((max + min) / 2).
void SaturateColour(uint8_t pixel[3], int saturation);

// The hue-and-saturation settings of the seven colour ranges, as the table
// uses them: hue / 180, saturation / 100, lightness / 100.
struct HueSaturationScales {
  double hue[kHueRanges] = {};
  double saturation[kHueRanges] = {};
  double lightness[kHueRanges] = {};
};

// One pixel (blue, green, red) through the hue-and-saturation step.
void HueSaturateColour(uint8_t bgr[3], const HueSaturationScales& scales);

}  // namespace zvc
