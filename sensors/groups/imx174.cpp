// The IMX174 group (device types 86, 87, 92, 93, 106, 107): sixteen cached
// quantities in 8-bit registers at 16-bit addresses, a frame-split sensor
// (sony_frame_split.h) whose line length follows the window width by
// device type.
#include <algorithm>
#include <cstdint>

#include "sensors/sony_frame_split.h"

namespace zvc {

namespace {

void RunFollowUps(Sensor& sensor, unsigned& pending);

constexpr SensorRegisterField kFields[kSplitFieldCount] = {
    {"HMAX", 0x21A, 2, 0xFF, false, kSplitLineOrFrame},
    {"VMAX", 0x217, 2, 0x0F, false, kSplitLineOrFrame},
    {"SHS", 0x29A, 2, 0x0F, true, kSplitExposureChanged},
    {"VIRTUAL_SVS", 0x29C, 2, 0xFF, false, kSplitExposureChanged},
    {"GAIN", 0x404, 2, 0x01, true, 0},
    {"BLKLEVEL", 0x458, 2, 0x01, true, 0},
    {"ROIPH1", 0x301, 2, 0x07, false, 0},
    {"ROIPV1", 0x303, 2, 0x07, false, 0},
    {"ROIWH1", 0x305, 2, 0x07, false, kSplitWidthChanged},
    {"ROIWV1", 0x307, 2, 0x07, false, kSplitHeightChanged},
    {"TOUTSEL", 0x22F, 1, 0xFF, false, 0},
    {"TRIG_TOUT_SEL", 0x232, 1, 0xFF, false, 0},
    {"PULSE1_SET", 0x276, 1, 0xFF, false, 0},
    {"PULSE1_UP", 0x277, 2, 0xFF, false, 0},
    {"PULSE1_DN", 0x27A, 2, 0xFF, false, 0},
    {"REVERSE", 0x216, 1, 0xFF, false, 0},
};

constexpr SensorRegisterMap kMap("IMX174", kFields, kSplitFieldCount, SensorAddressWidth::k16, 8, RunFollowUps);

uint16_t LineLength(int deviceType, uint16_t width) {
  switch (deviceType) {
    case 92:
    case 93: return std::max<uint16_t>(static_cast<uint16_t>(width + 24), 616);
    case 86:
    case 87: return std::max<uint16_t>(static_cast<uint16_t>(width / 2 + 24), 608);
    default: return 608;
  }
}

// Column start down to 8 and width up to 8, row start down to 2 and height
// up to 2; full resolution only (the sensor reads no address mode).
const SonySplitModel kModel{kMap, {0, 0, 96, 2, 1936, 1216}, 38, LineLength, {8, 2, false}, "IMX174_SetExposureLines"};

void RunFollowUps(Sensor& d, unsigned& pending) { RunSonySplitFollowUps(d, pending, kModel); }

class Imx174 final : public SonyFrameSplitGroup {
 public:
  // The sensor takes its gain as an unsigned count: a negative one is above
  // the range, so the largest gain.
  int GainSet(Sensor& d, GainColour colour, int32_t gain) const override {
    return SonyFrameSplitGroup::GainSet(d, colour, gain < 0 ? INT32_MAX : gain);
  }

 protected:
  const SonySplitModel& ModelOf(const Sensor&) const override { return kModel; }
};

}  // namespace

const SensorGroup& Imx174Group() {
  static const Imx174 group;
  return group;
}

}  // namespace zvc
