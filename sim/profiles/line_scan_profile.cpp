// The segmented line-scan cameras (device types 98-101). The pixel line is
// divided into equal segments, each with its own gain (register 3, stored
// inverted), black level (register 4) and dark offset; a sensor of more
// than one segment reads the two halves of a row at once and sends their
// pixels in turn. While the black-level search runs (bit 8 of register 114)
// the sensor delivers its dark level alone.
#include <algorithm>
#include <mutex>

#include "ZVCSim.h"
#include "driver_state.h"
#include "sensor_profile.h"
#include "sim_camera.h"

namespace zvcsim {

namespace {

constexpr int kSegments = 4;
constexpr int kDarkBase = 160;  // dark level of a segment with offset 0 at black level 0
constexpr int kUnityGain = 64;  // gain register 255 - 64 passes the light as it is
constexpr uint16_t kSearchBit = 0x100;
constexpr uint16_t kControlRegister = 114;

int SegmentsOf(int deviceType) {
  switch (deviceType) {
    case 98: return 2;
    case 99: return 1;
    case 100: return 4;
    default: return 2;  // 101
  }
}

uint16_t SegmentRegister(int segment, int r) { return static_cast<uint16_t>(segment * 16 + r); }

uint32_t ImageColumn(const SimCamera& camera, uint32_t column, uint32_t width) {
  if (SegmentsOf(camera.Identity().deviceType) <= 1) return column;
  const uint32_t left = (width + 1) / 2;
  return (column % 2 == 0) ? column / 2 : left + column / 2;
}

int Output(const SimCamera& camera, uint32_t x, uint32_t width, int light) {
  const int segments = SegmentsOf(camera.Identity().deviceType);
  const int segment = static_cast<int>(uint64_t{x} * static_cast<uint64_t>(segments) / width);
  const int gain = 255 - (camera.sensor.Get(SegmentRegister(segment, 3)) & 0xFF);
  const int blackLevel = camera.sensor.Get(SegmentRegister(segment, 4)) & 0xFF;
  const bool searching = (camera.sensor.Get(kControlRegister) & kSearchBit) != 0;
  const int dark = kDarkBase + camera.Config().segmentOffsets[static_cast<size_t>(segment)] - blackLevel;
  const int lit = searching ? 0 : (light * (kUnityGain + gain) + kUnityGain) / (2 * kUnityGain);
  return std::clamp(lit + dark, 0, 255);
}

constexpr PixelPath kSegmentPath{ImageColumn, Output};

std::vector<std::pair<uint16_t, uint16_t>> PowerOn() {
  std::vector<std::pair<uint16_t, uint16_t>> values = {{112, 1000}, {113, 1090}, {kControlRegister, 0}};
  // Unity gain, black level 100; registers 6-10 as the maker sets them.
  constexpr uint16_t kSegmentDefaults[10] = {0, 0, 255 - kUnityGain, 100, 0, 1, 4, 16, 127, 0};
  for (int segment = 0; segment < kSegments; ++segment) {
    for (int r = 1; r <= 10; ++r) values.emplace_back(SegmentRegister(segment, r), kSegmentDefaults[r - 1]);
  }
  return values;
}

bool LineScanFrame(const SimCamera& camera, uint32_t* width, uint32_t* height) {
  const int type = camera.Identity().deviceType;
  *width = type <= 99 ? 2048 : 4096;
  *height = (type == 98 || type == 100) ? 2 : 1;
  return true;
}

constexpr SensorModel kLineScanModel{LineScanFrame, nullptr, nullptr, false};

SensorProfile LineScan(int bayer) {
  SensorProfile profile{"LINESCAN", PowerOn(), {0, 0, 0, 0, 0, 0}, 12, bayer, 0, 0, 0, 0};
  profile.model = &kLineScanModel;
  profile.pixelPath = &kSegmentPath;
  return profile;
}

}  // namespace

const SensorProfile* LineScanSensorProfile(int deviceType) {
  // The two-row types carry a colour filter (GRBG), the one-row types none.
  static const SensorProfile kColour = LineScan(1), kMono = LineScan(-1);
  switch (deviceType) {
    case 98:
    case 100: return &kColour;
    case 99:
    case 101: return &kMono;
    default: return nullptr;
  }
}

}  // namespace zvcsim

extern "C" int ZVCSim_SetSegmentOffset(int path, int segment, int offset) {
  using namespace zvcsim;
  if (path < 0 || path >= kSlots || segment < 0 || segment >= kSegments || offset < -255 || offset > 255) return -1;
  Driver& d = TheDriver();
  std::lock_guard<std::mutex> lock(d.lock);
  SimCamera* camera = d.slots[path].camera.get();
  if (camera == nullptr) return -1;
  camera->MutableConfig().segmentOffsets[static_cast<size_t>(segment)] = offset;
  return 1;
}
