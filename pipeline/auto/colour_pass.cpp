#include "pipeline/auto/colour_pass.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "pipeline/auto/colour_balance_kernels.h"
#include "pipeline/corrections/correction_kernels.h"
#include "pipeline/corrections/correction_tables.h"
#if defined(ZVC_HAVE_AVX2_CORRECTIONS)
#include "demosaic/cpu_features.h"
#include "pipeline/auto/colour_pass_avx2.h"
#endif
#if defined(ZVC_HAVE_AVX512_CORRECTIONS)
#include "pipeline/auto/colour_pass_avx512.h"
#endif

namespace zvc {

namespace {

bool ProcessorHasAvx512() {
#if defined(ZVC_HAVE_AVX512_CORRECTIONS)
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi");
#else
  return false;
#endif
}

std::atomic<bool>& Avx512Flag() {
  static std::atomic<bool> flag{ProcessorHasAvx512()};
  return flag;
}

bool IsIdentity(const uint8_t* table) {
  for (int i = 0; i < 256; ++i) {
    if (table[i] != i) return false;
  }
  return true;
}

bool IsIdentityMatrix(const float* m) {
  static constexpr float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  return std::equal(m, m + 9, kIdentity);
}

// The steps left after dropping those that change nothing.
ColourSteps WithoutNeutralSteps(ColourSteps s) {
  if (s.gainRed != nullptr && IsIdentity(s.gainRed) && IsIdentity(s.gainGreen) && IsIdentity(s.gainBlue)) {
    s.gainRed = s.gainGreen = s.gainBlue = nullptr;
  }
  if (s.correct[0] != nullptr && IsIdentity(s.correct[0]) && IsIdentity(s.correct[1]) && IsIdentity(s.correct[2])) {
    s.correct[0] = s.correct[1] = s.correct[2] = nullptr;
  }
  if (s.matrix != nullptr && IsIdentityMatrix(s.matrix)) s.matrix = nullptr;
  return s;
}

// Each step a sweep of its own.
void StepByStep(uint8_t* pixels, int width, int height, int bitCount, bool rgbOrder, const ColourSteps& s) {
  if (width <= 0 || height <= 0) return;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (s.gainRed != nullptr)
    ApplyGainTables(pixels, width, height, bitCount, rgbOrder, s.gainRed, s.gainGreen, s.gainBlue);
  if (s.correct[0] != nullptr) LookUpChannels(pixels, count, bitCount / 8, s.correct[0], s.correct[1], s.correct[2]);
  if (s.matrix != nullptr) ApplyColourMatrix(pixels, width, height, bitCount, rgbOrder, s.matrix);
  if (s.saturation != 0) Saturate(pixels, count, bitCount / 8, s.saturation);
}

#if defined(ZVC_HAVE_AVX2_CORRECTIONS)
// The sweep over all steps at once; answers how many pixels it did: the
// bulk sixteen at a time where AVX-512 is on, the rest eight at a time.
size_t AllAtOnce(uint8_t* pixels, size_t count, int bitCount, bool rgbOrder, const ColourSteps& s) {
  ColourPassPlan plan;
  plan.redByte = rgbOrder ? 0 : 2;
  const uint8_t* gainTables[3] = {rgbOrder ? s.gainRed : s.gainBlue, s.gainGreen, rgbOrder ? s.gainBlue : s.gainRed};
  bool balance = s.gainRed != nullptr;
  // The white balance computed from its gains where they give its tables
  // (as they do when the tables were built from them) and no colour-correct
  // tables follow: no look-ups then.
  float gains[3];
  if (balance && s.gains != nullptr && s.correct[0] == nullptr) {
    const float byByte[3] = {rgbOrder ? s.gains[0] : s.gains[2], s.gains[1], rgbOrder ? s.gains[2] : s.gains[0]};
    bool agree = true;
    for (int k = 0; k < 3 && agree; ++k) {
      for (int i = 0; i < 256 && agree; ++i) agree = colour_pass_avx2::GainEntry(i, byByte[k]) == gainTables[k][i];
    }
    if (agree) {
      std::copy(byByte, byByte + 3, gains);
      plan.gains = gains;
      balance = false;
    }
  }
  // The table steps left composed: the white-balance table of the byte's
  // colour, then the byte's colour-correct table.
  int32_t tables[3][256];
  if (balance || s.correct[0] != nullptr) {
    for (int k = 0; k < 3; ++k) {
      for (int i = 0; i < 256; ++i) {
        const int balanced = balance ? gainTables[k][i] : i;
        tables[k][i] = s.correct[0] != nullptr ? s.correct[k][balanced] : balanced;
      }
      plan.tables[k] = tables[k];
    }
  }
  plan.matrix = s.matrix;
  if (s.saturation != 0) plan.saturationFactor = std::clamp(s.saturation, kSaturationMin, kSaturationMax) + 128;
  const int bytes = bitCount / 8;
  size_t done = 0;
#if defined(ZVC_HAVE_AVX512_CORRECTIONS)
  if (Avx512Flag().load(std::memory_order_relaxed))
    done = colour_pass_avx512::ApplyColourSteps(pixels, count, bytes, plan);
#endif
  return done + colour_pass_avx2::ApplyColourSteps(pixels + done * bytes, count - done, bytes, plan);
}
#endif

}  // namespace

void SetColourPassAvx512Enabled(bool enabled) {
  Avx512Flag().store(enabled && ProcessorHasAvx512(), std::memory_order_relaxed);
}

bool ColourPassUsesAvx512() { return Avx512Flag().load(std::memory_order_relaxed); }

void ApplyColourSteps(uint8_t* pixels, int width, int height, int bitCount, bool rgbOrder, const ColourSteps& steps) {
  if ((bitCount != 24 && bitCount != 32) || pixels == nullptr || width <= 0 || height <= 0) return;
  const ColourSteps s = WithoutNeutralSteps(steps);
  if (s.gainRed == nullptr && s.correct[0] == nullptr && s.matrix == nullptr && s.saturation == 0) return;
#if defined(ZVC_HAVE_AVX2_CORRECTIONS)
  static const bool kHasFma = __builtin_cpu_supports("fma");
  if (demosaic::UseAvx2() && kHasFma) {
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // The last few pixels (fewer than 8) step by step, as one row.
    const size_t done = AllAtOnce(pixels, count, bitCount, rgbOrder, s);
    StepByStep(pixels + done * static_cast<size_t>(bitCount / 8), static_cast<int>(count - done), 1, bitCount, rgbOrder,
               s);
    return;
  }
#endif
  StepByStep(pixels, width, height, bitCount, rgbOrder, s);
}

}  // namespace zvc
