/*
 * Fits a requested window to a skipping sensor in a fixed order: mode checks, even starts, sizes
 * cut to their modes and rounded to even, clamping into the geometry, a test that pixels remain,
 * and a multi-frame limit from the delivered frame's bytes.
 */
#include "sensors/window_fit.h"

#include <algorithm>

#include "ZVCApi.h"
#include "sensors/sensor.h"
#include "sensors/window_rules.h"

namespace zvc {

namespace {
constexpr int kHighestSkipMode = 4;
constexpr int32_t kWidthSteps[kHighestSkipMode + 1] = {4, 8, 12, 16, 32};
// Far beyond any sensor, and far from overflowing while sizes are aligned.
constexpr int32_t kSaneExtent = 1 << 24;
}  // namespace

uint32_t TransferBytesPerSample(const Sensor& sensor) {
  return (sensor.FpgaShadow().WorkingMode & fpga::k16BitTransferBit) ? 2 : 1;
}

int FitSkipWindow(const Sensor& sensor, SensorWindow& w, uint16_t* multiFrames, SkipWindowRule rule) {
  // Modes are checked here before CutSizesToModes indexes kWidthSteps with the column mode.
  if (w.colMode < 0 || w.colMode > kHighestSkipMode || w.rowMode < 0 || w.rowMode > kHighestSkipMode) {
    return RET_PARAMERROR;
  }
  if (!AddressModeAllowed(sensor.Cap(), w.colMode)) return RET_NOTSUPPORT;
  if (rule.rowModeNeedsCapability && !AddressModeAllowed(sensor.Cap(), w.rowMode)) return RET_NOTSUPPORT;
  const SensorGeometry& g = sensor.Geometry();
  if (rule.evenStarts) {
    // Clearing bit 0 moves an odd start down, e.g. 1001 to 1000.
    w.colStart &= ~1;
    w.rowStart &= ~1;
  }
  CutSizesToModes(w);
  w.width = AlignUp(w.width, 2);
  w.height = AlignUp(w.height, 2);
  ClampToGeometry(g, w);
  // Cutting can leave nothing: a width of 20 in column mode 4 is cut to 0 and is refused here
  // unless the geometry's minimum raises it.
  if (!DeliversPixels(w)) return RET_PARAMERROR;
  if (multiFrames != nullptr) {
    *multiFrames = LimitFramesOfSize(sensor, *multiFrames, w.width / AddressModeDivisor(w.colMode),
                                     w.height / AddressModeDivisor(w.rowMode));
  }
  return RET_SUCCESS;
}

void CutSizesToModes(SensorWindow& w) {
  w.width = AlignDown(std::clamp(w.width, -kSaneExtent, kSaneExtent), kWidthSteps[w.colMode]);
  w.height = AlignDown(std::clamp(w.height, -kSaneExtent, kSaneExtent), AddressModeDivisor(w.rowMode));
}

void ClampToGeometry(const SensorGeometry& g, SensorWindow& w) {
  w.width = std::clamp(w.width, g.minWidth, g.maxWidth);
  w.height = std::clamp(w.height, g.minHeight, g.maxHeight);
  // Example: with a largest width of 1936, a width of 1000 and a start of 1000, the start becomes
  // 936.
  w.colStart = std::max(0, std::min(w.colStart, g.maxWidth - w.width));
  w.rowStart = std::max(0, std::min(w.rowStart, g.maxHeight - w.height));
}

uint16_t LimitFramesOfSize(const Sensor& sensor, uint16_t count, int32_t width, int32_t height) {
  // Example: 1936 x 1216 samples at 2 bytes are 4708352 bytes, so at most 3 frames fit in 16 MiB;
  // a size of 0 or less counts as no bytes.
  const uint64_t samples = width > 0 && height > 0 ? uint64_t(width) * uint64_t(height) : 0;
  return LimitMultiFrames(count, samples * TransferBytesPerSample(sensor));
}

bool DeliversPixels(const SensorWindow& w) {
  const int32_t colDivisor = AddressModeDivisor(w.colMode), rowDivisor = AddressModeDivisor(w.rowMode);
  return colDivisor > 0 && rowDivisor > 0 && w.width / colDivisor > 0 && w.height / rowDivisor > 0;
}

bool WindowInsideGeometry(const SensorGeometry& g, const SensorWindow& w) {
  const auto modeOk = [](int32_t mode) { return mode >= 0 && mode <= kHighestSkipMode; };
  return modeOk(w.colMode) && modeOk(w.rowMode) && w.colStart >= 0 && w.rowStart >= 0 && w.width >= g.minWidth &&
         w.width <= g.maxWidth && w.height >= g.minHeight && w.height <= g.maxHeight &&
         w.colStart <= g.maxWidth - w.width && w.rowStart <= g.maxHeight - w.height && DeliversPixels(w);
}

}  // namespace zvc
