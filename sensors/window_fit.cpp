#include "sensors/window_fit.h"

#include <algorithm>

#include "ZVCApi.h"
#include "device/device.h"
#include "sensors/window_rules.h"

namespace zvc {

namespace {
constexpr int kLastSkipMode = 4;
constexpr int32_t kWidthSteps[kLastSkipMode + 1] = {4, 8, 12, 16, 32};
}  // namespace

int CheckSkipModes(const CDevice& device, const SensorWindow& w, bool rowModeChecked, bool rowSkipTested) {
  if (w.colMode < 0 || w.colMode > kLastSkipMode) return RET_PARAMERROR;
  if (rowModeChecked && (w.rowMode < 0 || w.rowMode > kLastSkipMode)) return RET_PARAMERROR;
  if (!AddressModeAllowed(device.m_Cap, w.colMode)) return RET_NOTSUPPORT;
  if (rowSkipTested && !AddressModeAllowed(device.m_Cap, w.rowMode)) return RET_NOTSUPPORT;
  return RET_SUCCESS;
}

void CutSizesToModes(SensorWindow& w) {
  w.width = AlignDown(w.width, kWidthSteps[w.colMode]);
  w.height = AlignDown(w.height, AddressModeDivisor(w.rowMode));
}

void FitSizesToModes(const CDevice& device, SensorWindow& w, uint16_t* frames) {
  CutSizesToModes(w);
  w.width = AlignUp(w.width, 2);
  w.height = AlignUp(w.height, 2);
  KeepWindowOnSensor(w, device.m_SensorGeometry);
  LimitReadFrames(device, w, true, frames);
}

void KeepWindowOnSensor(SensorWindow& w, const SensorGeometry& g) {
  w.width = std::clamp(w.width, g.minWidth, g.maxWidth);
  w.height = std::clamp(w.height, g.minHeight, g.maxHeight);
  w.colStart = std::max(0, std::min(w.colStart, g.maxWidth - w.width));
  w.rowStart = std::max(0, std::min(w.rowStart, g.maxHeight - w.height));
}

void LimitReadFrames(const CDevice& device, const SensorWindow& w, bool divided, uint16_t* frames) {
  if (frames == nullptr) return;
  uint64_t width = static_cast<uint64_t>(std::max(w.width, 0));
  uint64_t height = static_cast<uint64_t>(std::max(w.height, 0));
  const int colDivisor = AddressModeDivisor(w.colMode), rowDivisor = AddressModeDivisor(w.rowMode);
  if (divided && colDivisor > 0 && rowDivisor > 0) {
    width /= static_cast<uint64_t>(colDivisor);
    height /= static_cast<uint64_t>(rowDivisor);
  }
  const uint64_t sample = (device.m_FpgaReg.WorkingMode & fpga::k16BitTransferBit) ? 2 : 1;
  *frames = LimitMultiFrames(*frames, width * height * sample);
}

}  // namespace zvc
