// The simulator's C interface for watermarks and 3D laser-profile cameras.
#include <cmath>
#include <cstring>

#include "ZVC3DApi.h"
#include "ZVCSim.h"
#include "sim_access.h"

using namespace zvcsim;

namespace {

// Type 1 is the chip with 18-bit addresses; both addresses below lie above 0xFFFF, so a 16-bit
// chip could not hold them.
constexpr int kEepromType = 1;
constexpr uint32_t kRunParametersAddress = 0x3F900;
constexpr uint32_t kNameAddress = 0x3FF9F;
constexpr int kProfilesRegister = 68;
constexpr uint16_t kProfilesPerScan = 800;

// False at the first NaN or infinity; an empty list counts as finite.
bool Finite(std::initializer_list<float> values) {
  for (float v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

ZVC3DParamBlock RunParameters(const ZVCSim3DCamera& c) {
  // Zero-initialised, so fields not set here read 0; flip is normalised to 0 or 1.
  ZVC3DParamBlock b{};
  b.magic = 'Z';
  b.colStart = c.colStart;
  b.rowStart = c.rowStart;
  b.width = c.width;
  b.height = c.height;
  std::memcpy(b.rangeMax, c.rangeMax, sizeof b.rangeMax);
  b.flip = c.flip != 0 ? 1 : 0;
  b.xScale = c.xScale;
  b.zScale = c.zScale;
  b.xOffset = c.xOffset;
  b.zOffset = c.zOffset;
  return b;
}

}  // namespace

extern "C" {

int ZVCSim_Make3DCamera(int path, const ZVCSim3DCamera* c) {
  // Checked before the driver lock is taken; OnCamera adds -1 for an invalid path or an empty
  // slot.
  if (c == nullptr || c->colStart < 0 || c->rowStart < 0 || c->width < 1 || c->height < 1 ||
      !Finite({c->xScale, c->zScale, c->xOffset, c->zOffset})) {
    return -1;
  }
  return OnCamera(path, [&](Driver&, SimCamera& camera) {
    // Only a chip of another type is replaced; an existing type-1 chip keeps its other contents.
    if (camera.Storage().Type() != kEepromType) {
      camera.Storage() = Eeprom::Fresh(kEepromType, static_cast<uint8_t>(camera.Identity().serial));
    }
    const ZVC3DParamBlock block = RunParameters(*c);
    camera.Storage().Write(kRunParametersAddress, reinterpret_cast<const uint8_t*>(&block), sizeof block);
    camera.Storage().Write(kNameAddress, reinterpret_cast<const uint8_t*>(c->name), sizeof c->name);
    camera.fpga.Set(kProfilesRegister, kProfilesPerScan);
    CameraConfig& config = camera.MutableConfig();
    config.scene = Scene{SceneKind::kLaserLine, 0};
    config.laser.windowColumn = c->colStart;
    config.laser.windowRow = c->rowStart;
    config.laser.surface = LaserSurface{};
    // The line starts on the window's middle row: height 481 gives row 240 by integer division.
    config.laser.surface.row = static_cast<float>(c->height / 2);
    return 1;
  });
}

int ZVCSim_Set3DSurface(int path, const ZVCSim3DSurface* s) {
  // Brightness 1..255 with background strictly below it, so brightness 1 allows only background 0.
  if (s == nullptr || !Finite({s->row, s->slope, s->stepRows}) || s->brightness < 1 || s->brightness > 255 ||
      s->background < 0 || s->background >= s->brightness) {
    return -1;
  }
  return OnCamera(path, [&](Driver&, SimCamera& camera) {
    camera.MutableConfig().laser.surface =
        LaserSurface{s->row, s->slope, s->stepColumn, s->stepRows, s->brightness, s->background};
    return 1;
  });
}

int ZVCSim_SetNextWatermarkId(int path, uint32_t id) {
  // Any id is accepted; -1 comes only from a missing camera.
  return OnCamera(path, [&](Driver&, SimCamera& camera) {
    camera.watermark.nextId = id;
    return 1;
  });
}

}  // extern "C"
