// The IMX250 (device types 94, 95, 104, 105), IMX265 (119, 120) and IMX287
// (113, 114) groups: frame-split sensors (sony_frame_split.h) with one
// register map. They differ in geometry, line length (the IMX287 keeps the
// one it started with) and frame length, how the top registers are kept,
// and the window alignment.
#include <algorithm>

#include "sensors/sensor.h"
#include "sensors/sony_frame_split.h"

namespace zvc {

namespace {

void RunFollowUps(Sensor& sensor, unsigned& pending);

// The 24-bit quantities compare their third register whole and store it
// with bits 0-3 only (the field's last flag; the one before is read-only).
constexpr bool kStoredMasked = true;

// IMX250 and IMX287 keep some bits of the top registers; the 24-bit
// quantities keep bits 0-3 of their third register.
constexpr SensorRegisterField kFields250[kSplitFieldCount] = {
    {"HMAX", 0x214, 2, 0xFF, false, kSplitLineOrFrame},
    {"VMAX", 0x210, 3, 0x0F, false, kSplitLineOrFrame, false, kStoredMasked},
    {"SHS", 0x28D, 3, 0x0F, false, kSplitExposureChanged, false, kStoredMasked},
    {"VIRTUAL_SVS", 0x290, 2, 0xFF, false, kSplitExposureChanged},
    {"GAIN", 0x404, 2, 0x01, true, 0},
    {"BLKLEVEL", 0x454, 2, 0x0F, true, 0},
    {"ROIPH1", 0x510, 2, 0x1F, false, 0},
    {"ROIPV1", 0x512, 2, 0x0F, false, 0},
    {"ROIWH1", 0x514, 2, 0x1F, false, kSplitWidthChanged},
    {"ROIWV1", 0x516, 2, 0x0F, false, kSplitHeightChanged},
    {"TOUTSEL", 0x226, 1, 0xFF, false, 0},
    {"TRIG_TOUT_SEL", 0x229, 1, 0xFF, false, 0},
    {"PULSE1_SET", 0x26D, 1, 0xFF, false, 0},
    {"PULSE1_UP", 0x270, 3, 0x0F, false, 0, false, kStoredMasked},
    {"PULSE1_DN", 0x274, 3, 0x0F, false, 0, false, kStoredMasked},
    {"REVERSE", 0x20E, 1, 0xFF, false, 0},
};

// IMX265 keeps whole top registers except the third of the 24-bit ones.
constexpr SensorRegisterField kFields265[kSplitFieldCount] = {
    {"HMAX", 0x214, 2, 0xFF, false, kSplitLineOrFrame},
    {"VMAX", 0x210, 3, 0x0F, false, kSplitLineOrFrame, false, kStoredMasked},
    {"SHS", 0x28D, 3, 0x0F, false, kSplitExposureChanged, false, kStoredMasked},
    {"VIRTUAL_SVS", 0x290, 2, 0xFF, false, kSplitExposureChanged},
    {"GAIN", 0x404, 2, 0xFF, false, 0},
    {"BLKLEVEL", 0x454, 2, 0xFF, false, 0},
    {"ROIPH1", 0x510, 2, 0xFF, false, 0},
    {"ROIPV1", 0x512, 2, 0xFF, false, 0},
    {"ROIWH1", 0x514, 2, 0xFF, false, kSplitWidthChanged},
    {"ROIWV1", 0x516, 2, 0xFF, false, kSplitHeightChanged},
    {"TOUTSEL", 0x226, 1, 0xFF, false, 0},
    {"TRIG_TOUT_SEL", 0x229, 1, 0xFF, false, 0},
    {"PULSE1_SET", 0x26D, 1, 0xFF, false, 0},
    {"PULSE1_UP", 0x270, 3, 0x0F, false, 0, false, kStoredMasked},
    {"PULSE1_DN", 0x274, 3, 0x0F, false, 0, false, kStoredMasked},
    {"REVERSE", 0x20E, 1, 0xFF, false, 0},
};

constexpr SensorRegisterMap kMap250("IMX250", kFields250, kSplitFieldCount, SensorAddressWidth::k16, 8, RunFollowUps);
constexpr SensorRegisterMap kMap265("IMX265", kFields265, kSplitFieldCount, SensorAddressWidth::k16, 8, RunFollowUps);
// The IMX287 has the IMX250's registers (and so its restore) under its own
// name, and no closing rule under its dump.
constexpr SensorMapOptions kOptions287{{}, {}, {}, SensorDumpStyle{36, false}, nullptr};
constexpr SensorRegisterMap kMap287("IMX287", kFields250, kSplitFieldCount, SensorAddressWidth::k16, 8, RunFollowUps,
                                    &kOptions287);

// Line lengths (16-bit arithmetic).
uint16_t Imx250NarrowLine(int, uint16_t width) { return static_cast<uint16_t>(width / 2 + (width < 1024 ? 200 : 24)); }
uint16_t Imx250WideLine(int, uint16_t width) {
  return std::max<uint16_t>(static_cast<uint16_t>((width / 8 + 12) * 2), 519);
}
uint16_t Imx265Line(int, uint16_t width) {
  return std::max<uint16_t>(static_cast<uint16_t>((width / 4 + 16) * 2), 519);
}

constexpr SensorGeometry kImx250Geometry{0, 0, 4, 4, 2464, 2056};
// Types 94, 95: column start down, width up to 4; 104, 105: to 8; rows to 4.
const SonySplitModel kImx250Narrow{kMap250, kImx250Geometry, 38, Imx250NarrowLine, {4, 4, false}, nullptr};
const SonySplitModel kImx250Wide{kMap250, kImx250Geometry, 38, Imx250WideLine, {8, 4, false}, nullptr};
// IMX265 and IMX287: starts and sizes all up to 4.
const SonySplitModel kImx265{kMap265, {0, 0, 260, 4, 2064, 1544}, 32, Imx265Line, {4, 4, true}, nullptr};
const SonySplitModel kImx287{kMap287, {0, 0, 260, 4, 728, 544}, 42, nullptr, {4, 4, true}, nullptr};

const SonySplitModel& ModelOfType(int deviceType) {
  switch (deviceType) {
    case 94:
    case 95: return kImx250Narrow;
    case 104:
    case 105: return kImx250Wide;
    case 119:
    case 120: return kImx265;
    default: return kImx287;
  }
}

void RunFollowUps(Sensor& d, unsigned& pending) { RunSonySplitFollowUps(d, pending, ModelOfType(d.DeviceType())); }

class Imx250Family final : public SonyFrameSplitGroup {
 protected:
  const SonySplitModel& ModelOf(const Sensor& d) const override { return ModelOfType(d.DeviceType()); }
};

}  // namespace

const SensorGroup& Imx250FamilyGroup() {
  static const Imx250Family group;
  return group;
}

}  // namespace zvc
