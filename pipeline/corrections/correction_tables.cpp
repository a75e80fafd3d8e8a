/*
 * Builds the 256-entry tables of the contrast, brightness, gamma and shift settings, and the
 * per-pixel saturation and hue/saturation/lightness steps on B, G, R bytes. Each table builder
 * fills all 256 entries of the caller's table. HueSaturateColour converts a pixel to HSL with
 * ToHsl, adjusts it by the scales of its colour range averaged with the overall entry 0, and
 * converts back with FromHsl.
 */
#include "pipeline/corrections/correction_tables.h"

#include <algorithm>
#include <cmath>

namespace zvc {

namespace {

uint8_t ClampByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Exponent of each gamma setting -9..9: 1.9 down to 0.1, 1.0 at 0.
constexpr float kGammaExponents[19] = {1.9f, 1.8f, 1.7f, 1.6f, 1.5f, 1.4f, 1.3f, 1.2f, 1.1f, 1.0f,
                                       0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f};

struct Hsl {
  double hue;  // degrees, 0..360
  double saturation;
  double lightness;
};

Hsl ToHsl(const uint8_t bgr[3]) {
  const double b = bgr[0] / 255.0, g = bgr[1] / 255.0, r = bgr[2] / 255.0;
  const double high = std::max({r, g, b}), low = std::min({r, g, b});
  const double d = high - low;
  Hsl hsl{0.0, 0.0, (high + low) / 2};
  if (d > 0 && hsl.lightness > 0) {
    // For example, pure red (0, 0, 255) has lightness 0.5, saturation 1 / 1 = 1 and hue 0. Grey
    // keeps hue and saturation at 0.
    hsl.saturation = hsl.lightness <= 0.5 ? d / (high + low) : d / (2 - high - low);
    if (high == r) {
      hsl.hue = (g - b) * 60 / d;
      if (hsl.hue < 0) hsl.hue += 360;
    } else if (high == g) {
      hsl.hue = (b - r) * 60 / d + 120;
    } else {
      hsl.hue = (r - g) * 60 / d + 240;
    }
  }
  hsl.hue = std::clamp(hsl.hue, 0.0, 360.0);
  hsl.saturation = std::clamp(hsl.saturation, 0.0, 1.0);
  hsl.lightness = std::clamp(hsl.lightness, 0.0, 1.0);
  return hsl;
}

double HueToChannel(double p, double q, double t) {
  // The hue offset is wrapped into 0..1 once, then the piecewise ramp gives the channel.
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 1.0 / 2) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

uint8_t RoundChannel(double v) { return static_cast<uint8_t>(std::clamp(v * 255 + 0.5, 0.0, 255.0)); }

// hue as a fraction of a turn.
void FromHsl(double hue, double saturation, double lightness, uint8_t bgr[3]) {
  const double q = lightness < 0.5 ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
  const double p = 2 * lightness - q;
  // Red reads the hue a third of a turn ahead and blue a third behind, writing back in B, G, R
  // order.
  bgr[2] = RoundChannel(HueToChannel(p, q, hue + 1.0 / 3));
  bgr[1] = RoundChannel(HueToChannel(p, q, hue));
  bgr[0] = RoundChannel(HueToChannel(p, q, hue - 1.0 / 3));
}

// The colour range of a hue (fraction of a turn): the nearest 60-degree
// sector, 1..6, red also above 330 degrees.
int ColourRange(double hue) {
  int k = 0;
  while (k < 6 && !(6 * hue < k + 0.5)) ++k;
  return (k == 6 ? 0 : k) + 1;
}

}  // namespace

void IdentityTable(ByteTable table) {
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
}

void BuildContrastTable(int contrast, ByteTable table) {
  // Division truncates toward zero. Contrast 64 maps 0 to 128 - 192 = -64, which clamps to 0.
  for (int i = 0; i < 256; ++i) table[i] = ClampByte(128 + (i - 128) * (contrast + 128) / 128);
}

void BuildBrightnessTable(int brightness, ByteTable table) {
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(std::min(255, i * (brightness + 128) / 128));
}

void BuildGammaTable(int gamma, ByteTable table) {
  // Out-of-range settings are clamped before indexing. Positive settings have exponents below 1
  // and lift the middle values.
  const float exponent = kGammaExponents[std::clamp(gamma, kGammaMin, kGammaMax) - kGammaMin];
  for (int i = 0; i < 256; ++i) {
    const float v = std::pow((static_cast<float>(i) + 0.5f) / 256.0f, exponent) * 256.0f - 0.5f;
    table[i] = ClampByte(static_cast<int>(v));
  }
}

void BuildShiftTable(int shift, ByteTable table) {
  for (int i = 0; i < 256; ++i) table[i] = ClampByte(i + shift);
}

// 0.0078125 is 1/128, so setting 0 gives factor 1.
float SaturationFactor(int saturation) { return static_cast<float>(saturation + 128) * 0.0078125f; }

void SaturateColour(uint8_t pixel[3], int saturation) {
  const int factor = std::clamp(saturation, kSaturationMin, kSaturationMax) + 128;  // x 128
  const int high = std::max(std::max(pixel[0], pixel[1]), pixel[2]);
  const int low = std::min(std::min(pixel[0], pixel[1]), pixel[2]);
  const int lightness2 = high + low;  // twice the lightness, in channel units
  // A zero factor or a grey pixel sets every channel to the lightness, with the halving truncated.
  if (factor == 0 || high == low) {
    pixel[0] = pixel[1] = pixel[2] = static_cast<uint8_t>(lightness2 / 2);
    return;
  }
  for (int c = 0; c < 3; ++c) {
    // Setting 0 keeps the pixel. For (200, 100, 50): 128 x 250 + 128 x 150 + 128 = 51328, and /
    // 256 gives 200.
    const int n = 128 * lightness2 + factor * (2 * pixel[c] - lightness2) + 128;
    pixel[c] = n < 0 ? 0 : ClampByte(n / 256);  // a negative n floors below 0 anyway
  }
}

void HueSaturateColour(uint8_t bgr[3], const HueSaturationScales& scales) {
  const Hsl hsl = ToHsl(bgr);
  const double hue = hsl.hue / 360;
  const int k = ColourRange(hue);
  // Turned by the mean of the range's and the overall hue scale, then wrapped once into 0..1.
  double turned = hue + (scales.hue[k] + scales.hue[0]) * 0.5;
  if (turned > 1) {
    turned -= 1;
  } else if (turned < 0) {
    turned += 1;
  }
  const double saturation = std::clamp((scales.saturation[k] + scales.saturation[0] + 1) * hsl.saturation, 0.0, 1.0);
  const double a = (scales.lightness[k] + scales.lightness[0]) * 0.5;
  // A negative scale moves lightness toward 0 and a positive one toward 1.
  const double lightness = a < 0 ? (a + 1) * hsl.lightness : hsl.lightness + (1 - hsl.lightness) * a;
  FromHsl(turned, saturation, lightness, bgr);
}

}  // namespace zvc
