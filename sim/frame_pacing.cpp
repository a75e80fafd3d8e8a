#include "frame_pacing.h"

#include <algorithm>

#include "profiles/sensor_profile.h"
#include "sim_camera.h"

namespace zvcsim {

namespace {
constexpr int kFixedFrameRate = 28;
constexpr int kFixedFrameRateExt = 69;
constexpr uint16_t kTimingBits =
    FpgaRegisters::kExternalTriggerBit | FpgaRegisters::kHighLowBit | FpgaRegisters::kSoftwareTriggerBit;

std::chrono::microseconds FramePeriod(const SimCamera& camera) {
  const FramePeriodClock& clock = camera.Config().framePeriodClock;
  uint64_t steps = camera.fpga.Get(kFixedFrameRate);
  if (clock.extended) steps |= uint64_t{camera.fpga.Get(kFixedFrameRateExt)} << 16;
  steps = std::max<uint64_t>(steps, 1);  // a zero period is the shortest one
  return std::chrono::microseconds(static_cast<int64_t>(static_cast<double>(steps) * 1e6 / clock.stepsPerSecond));
}
}  // namespace

std::optional<std::chrono::microseconds> ClaimPacedFrame(SimCamera& camera) {
  // Self-timed with any trigger bit set is a fixed frame rate; all clear is
  // free run, where a sensor with timing delivers at the rate its registers give.
  if (camera.fpga.AcquisitionMode() != FpgaRegisters::Acquisition::kSelfTimed) return std::nullopt;
  std::optional<std::chrono::microseconds> period;
  if ((camera.fpga.WorkingMode() & kTimingBits) != 0) {
    period = FramePeriod(camera);
  } else {
    period = SensorFramePeriod(camera);
  }
  if (!period) return std::nullopt;
  const auto now = std::chrono::steady_clock::now();
  const auto slot = std::max(now, camera.frames.nextPacedFrame);
  camera.frames.nextPacedFrame = slot + *period;
  return std::chrono::duration_cast<std::chrono::microseconds>(slot - now);
}

}  // namespace zvcsim
