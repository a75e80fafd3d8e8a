// The TestCam group (device type 110): a camera whose FPGA produces the
// frames, with no sensor the library programs. It reports the largest frame
// it delivers in two FPGA registers; the group reads that size and fits
// windows to it. Exposure, gain, strobe, flip and blanking are not offered.
#include <algorithm>
#include <cstdint>

#include "ZVCApi.h"
#include "sensors/sensor.h"
#include "sensors/sensor_group.h"
#include "sensors/window_fit.h"
#include "sensors/window_rules.h"

namespace zvc {

namespace {

constexpr SensorGeometry kPresetGeometry{0, 0, 8, 8, 2048, 2040};
constexpr uint8_t kMaxWidthReadAddress = 129, kMaxHeightReadAddress = 130;  // FPGA registers 1 and 2
constexpr int32_t kStep = 4;
constexpr int32_t kSaneExtent = 1 << 24;  // far from overflowing while aligned

// The largest frame as the camera reports it; 0 x 0 when it cannot be read.
int ReadFrameSize(Sensor& d) {
  SensorGeometry g = d.Geometry();
  g.maxWidth = g.maxHeight = 0;
  d.SetGeometry(g);
  if (d.Cap().Has(CapField::bmReadFpgaDead)) {
    d.Log().Print(3, "%s", fpga::kReadDeadLogLine);
    return RET_NOTSUPPORT;
  }
  uint16_t width = 0, height = 0;
  if (const int ret = d.Host().VendorCmd_RdFpga(kMaxWidthReadAddress, &width); ret != RET_SUCCESS) return ret;
  g.maxWidth = width;
  d.SetGeometry(g);
  const int ret = d.Host().VendorCmd_RdFpga(kMaxHeightReadAddress, &height);
  if (ret == RET_SUCCESS) {
    g.maxHeight = height;
    d.SetGeometry(g);
  }
  return ret;
}

// A size rounded up to the step and kept within [lowest, highest], highest
// taken down to the step so that the size stays on it.
int32_t FitSize(int32_t size, int32_t lowest, int32_t highest) {
  return std::clamp(AlignUp(std::clamp(size, -kSaneExtent, kSaneExtent), kStep), AlignUp(lowest, kStep),
                    AlignDown(highest, kStep));
}

int32_t FitStart(int32_t start, int32_t size, int32_t highest) {
  return std::clamp(AlignUp(std::clamp(start, -kSaneExtent, kSaneExtent), kStep), 0, AlignDown(highest - size, kStep));
}

class TestCam final : public SensorGroup {
 public:
  int Init(Sensor& d) const override {
    d.SetGeometry(kPresetGeometry);
    return ReadFrameSize(d);
  }

  int GetFieldOfView(const Sensor& d, FieldOfView* fov) const override {
    FillSensorFieldOfView(d, 0, 0, d.Geometry().maxWidth, d.Geometry().maxHeight, fov);
    return RET_SUCCESS;
  }
  // Sizes and starts on multiples of 4, inside the largest frame (a window
  // that cannot fit, on a camera whose size is unknown, is refused).
  int CheckFieldOfView(const Sensor& d, SensorWindow& w, uint16_t* frames) const override {
    if (!AddressModeAllowed(d.Cap(), w.colMode)) return RET_NOTSUPPORT;
    const SensorGeometry& g = d.Geometry();
    if (AlignDown(g.maxWidth, kStep) < AlignUp(g.minWidth, kStep) ||
        AlignDown(g.maxHeight, kStep) < AlignUp(g.minHeight, kStep)) {
      return RET_PARAMERROR;
    }
    w.width = FitSize(w.width, g.minWidth, g.maxWidth);
    w.height = FitSize(w.height, g.minHeight, g.maxHeight);
    w.colStart = FitStart(w.colStart, w.width, g.maxWidth);
    w.rowStart = FitStart(w.rowStart, w.height, g.maxHeight);
    if (frames != nullptr) {
      *frames = LimitMultiFrames(*frames, uint64_t(w.width) * uint64_t(w.height) * TransferBytesPerSample(d));
    }
    return RET_SUCCESS;
  }
  // The FPGA takes no window: nothing to program.
  int SetFieldOfView(Sensor&, const SensorWindow&, uint8_t* reprogrammed) const override {
    if (reprogrammed != nullptr) *reprogrammed = 0;
    return RET_SUCCESS;
  }
};

}  // namespace

const SensorGroup& TestCamGroup() {
  static const TestCam group;
  return group;
}

}  // namespace zvc
