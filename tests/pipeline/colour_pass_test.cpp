// The colour steps in one sweep against the steps run one after another
// with the plain kernels, byte for byte: random frames and settings, every
// pixel size and channel order, widths that leave a tail, and the settings
// whose arithmetic is at its edges (clamping, tables that do not follow
// their gains, neutral steps).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "demosaic/cpu_features.h"
#include "pipeline/auto/colour_balance_kernels.h"
#include "pipeline/auto/colour_pass.h"
#include "pipeline/corrections/correction_kernels.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One frame's settings, and the steps pointing into them.
struct Settings {
  zvc::ColourStepSettings room;
  zvc::ColourSteps steps;
};

// The steps as separate sweeps with the plain kernels: the reference.
Bytes OneAfterAnother(Bytes frame, int width, int height, int bitCount, bool rgbOrder, const zvc::ColourSteps& s) {
  zvc::demosaic::SetAvx2Enabled(false);
  const size_t count = size_t(width) * height;
  if (s.gainRed != nullptr)
    zvc::ApplyGainTables(frame.data(), width, height, bitCount, rgbOrder, s.gainRed, s.gainGreen, s.gainBlue);
  if (s.correct[0] != nullptr)
    zvc::LookUpChannels(frame.data(), count, bitCount / 8, s.correct[0], s.correct[1], s.correct[2]);
  if (s.matrix != nullptr) zvc::ApplyColourMatrix(frame.data(), width, height, bitCount, rgbOrder, s.matrix);
  if (s.saturation != 0) zvc::Saturate(frame.data(), count, bitCount / 8, s.saturation);
  zvc::demosaic::SetAvx2Enabled(true);
  return frame;
}

// The forms of the sweep: sixteen pixels at a time where the processor has
// AVX-512 (else the AVX2 form runs in its place), eight, or the plain steps.
enum class Form { kWidest, kAvx2, kPlain };

Bytes OneSweep(Bytes frame, int width, int height, int bitCount, bool rgbOrder, const zvc::ColourSteps& s, Form form) {
  zvc::demosaic::SetAvx2Enabled(form != Form::kPlain);
  zvc::SetColourPassAvx512Enabled(form == Form::kWidest);
  zvc::ApplyColourSteps(frame.data(), width, height, bitCount, rgbOrder, s);
  zvc::demosaic::SetAvx2Enabled(true);
  zvc::SetColourPassAvx512Enabled(true);
  return frame;
}

// Every form of the sweep against the reference.
void ExpectSameAsStepByStep(const Bytes& frame, int width, int height, int bitCount, bool rgbOrder,
                            const zvc::ColourSteps& s, const std::string& what) {
  const Bytes reference = OneAfterAnother(frame, width, height, bitCount, rgbOrder, s);
  for (Form form : {Form::kWidest, Form::kAvx2, Form::kPlain}) {
    EXPECT_EQ(OneSweep(frame, width, height, bitCount, rgbOrder, s, form), reference)
        << what << ", form " << static_cast<int>(form);
  }
}

Bytes RandomFrame(std::mt19937& rng, size_t bytes) {
  Bytes frame(bytes);
  for (uint8_t& b : frame) b = uint8_t(rng());
  return frame;
}

// Random settings: each step on or off; white-balance tables from their
// gains, or lagging them, or of a negative gain; colour-correct tables of
// any bytes; matrices with coefficients that clamp; every saturation.
Settings RandomSettings(std::mt19937& rng) {
  Settings s;
  std::uniform_real_distribution<float> gain(0.0f, 4.0f), coefficient(-1.5f, 2.5f);
  if (rng() % 4 != 0) {
    for (float& g : s.room.gains) g = rng() % 5 == 0 ? std::round(gain(rng) * 256) / 256 : gain(rng);
    if (rng() % 7 == 0) s.room.gains[rng() % 3] = -0.75f;
    for (int c = 0; c < 3; ++c) zvc::BuildGainTable(s.room.gains[c], s.room.gainTables[c]);
    if (rng() % 5 == 0) s.room.gains[rng() % 3] += 0.01f;  // tables not yet rebuilt
    s.steps.gainRed = s.room.gainTables[0];
    s.steps.gainGreen = s.room.gainTables[1];
    s.steps.gainBlue = s.room.gainTables[2];
    if (rng() % 6 != 0) s.steps.gains = s.room.gains;
  }
  if (rng() % 3 == 0) {
    for (auto& table : s.room.correct) {
      for (uint8_t& entry : table) entry = uint8_t(rng());
    }
    for (int k = 0; k < 3; ++k) s.steps.correct[k] = s.room.correct[k];
  }
  if (rng() % 4 != 0) {
    for (float& m : s.room.matrix) m = coefficient(rng);
    s.steps.matrix = s.room.matrix;
  }
  if (rng() % 5 != 0) s.steps.saturation = int(rng() % 301) - 150;  // beyond -128..127 too
  return s;
}

TEST(ColourPass, RandomSettingsGiveTheBytesOfTheStepsOneAfterAnother) {
  std::mt19937 rng(21);
  if (!zvc::ColourPassUsesAvx512()) std::printf("(No AVX-512 here: its form is not tested.)\n");
  const int widths[] = {1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 61};
  for (int round = 0; round < 144; ++round) {
    const int width = widths[round % 12], height = 1 + int(rng() % 5);
    const int bitCount = rng() % 2 ? 24 : 32;
    const bool rgbOrder = rng() % 2;
    const Settings s = RandomSettings(rng);
    const Bytes frame = RandomFrame(rng, size_t(width) * height * bitCount / 8);
    ExpectSameAsStepByStep(frame, width, height, bitCount, rgbOrder, s.steps,
                           "round " + std::to_string(round) + ", " + std::to_string(width) + " x " +
                               std::to_string(height) + ", " + std::to_string(bitCount) + " bits");
  }
}

TEST(ColourPass, EdgeSettingsGiveTheBytesOfTheStepsOneAfterAnother) {
  // Every byte value in every channel position over the frames.
  Bytes frame(256 * 3 * 4);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 7 + i / 256);
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::vector<float>> matrices = {
      {1, 0, 0, 0, 1, 0, 0, 0, 1},                            // neutral
      {1e30f, -1e30f, 0, 0, 1, 0, 0.5f, 0.25f, 0.25f},        // far beyond the byte range
      {inf, 0, 0, 0, -inf, 0, nan, 0, 1},                     // infinities and a NaN
      {0.299f, 0.587f, 0.114f, -0.2f, 1.4f, -0.2f, 1, 1, 1},  // rounding at halves
  };
  const std::vector<std::vector<float>> gainSets = {
      {1, 1, 1}, {1.5f, 1, 1.25f}, {300, 0, 0.5f}, {0.999f, 1.0001f, 2.0039f}};
  const int saturations[] = {0, -128, -127, -1, 1, 64, 127, 500, -500};
  for (const auto& gains : gainSets) {
    for (const auto& matrix : matrices) {
      for (int saturation : saturations) {
        Settings s;
        for (int c = 0; c < 3; ++c) {
          s.room.gains[c] = gains[c];
          zvc::BuildGainTable(gains[c], s.room.gainTables[c]);
        }
        s.steps.gainRed = s.room.gainTables[0];
        s.steps.gainGreen = s.room.gainTables[1];
        s.steps.gainBlue = s.room.gainTables[2];
        s.steps.gains = s.room.gains;
        s.steps.matrix = matrix.data();
        s.steps.saturation = saturation;
        for (int bitCount : {24, 32}) {
          for (bool rgbOrder : {false, true}) {
            ExpectSameAsStepByStep(frame, int(frame.size() / 4 / (bitCount / 8)), 4, bitCount, rgbOrder, s.steps,
                                   "saturation " + std::to_string(saturation));
          }
        }
      }
    }
  }
}

TEST(ColourPass, NothingChangesWithEveryStepNeutralOrAnotherBitCount) {
  std::mt19937 rng(5);
  const Bytes frame = RandomFrame(rng, 9 * 5 * 4);
  Settings s;
  for (int c = 0; c < 3; ++c) {
    s.room.gains[c] = 1.0f;
    zvc::BuildGainTable(1.0f, s.room.gainTables[c]);
    for (int i = 0; i < 256; ++i) s.room.correct[c][i] = uint8_t(i);
  }
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  s.steps.gainRed = s.room.gainTables[0];
  s.steps.gainGreen = s.room.gainTables[1];
  s.steps.gainBlue = s.room.gainTables[2];
  for (int k = 0; k < 3; ++k) s.steps.correct[k] = s.room.correct[k];
  s.steps.matrix = identity;
  for (Form form : {Form::kWidest, Form::kAvx2, Form::kPlain}) {
    EXPECT_EQ(OneSweep(frame, 9, 5, 32, false, s.steps, form), frame);
    EXPECT_EQ(OneSweep(frame, 15, 4, 24, true, s.steps, form), frame);
  }
  s.steps.saturation = 40;
  for (int bitCount : {8, 16, 48}) EXPECT_EQ(OneSweep(frame, 9, 5, bitCount, false, s.steps, Form::kWidest), frame);
}

}  // namespace
