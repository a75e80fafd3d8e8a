// The CCD1628 group (device types 46-51, 90, 91): a CCD behind an AD9923A
// analog front end. The library reaches no sensor register; exposure and the
// analog gains are five front-end parameters, written with the front-end
// request and kept in a cache so that unchanged values are not sent again.
// The frame is fixed by the device type. An exposure in lines is split into
// whole frames (parameter 99) and the lines to take off the last frame
// (parameter 100).
#include <algorithm>
#include <cmath>

#include "ZVCApi.h"
#include "sensors/sensor.h"
#include "sensors/sensor_group.h"

namespace zvc {

namespace {

// Front-end parameter ids.
constexpr uint16_t kCdsGainId = 4;
constexpr uint16_t kVgaGainId = 5;
constexpr uint16_t kClampLevelId = 6;
constexpr uint16_t kFrameFieldId = 99;
constexpr uint16_t kLineFieldId = 100;

// The cache, in the sensor's register cache: one field per parameter.
enum Field { kVga, kCds, kClamp, kLineField, kFrameField, kFieldCount };

constexpr uint32_t kInitialVga = 180;
constexpr uint32_t kInitialCds = 1;
constexpr uint32_t kInitialClamp = 0;
constexpr uint32_t kInitialFrameField = 4096;  // 0 whole frames in bits 0-11
constexpr uint32_t kInitialLineField = 4096;   // 1 line taken off the last frame

constexpr uint32_t kFrameFieldBits = 0xFFF;
constexpr uint32_t kLineFieldMask = 0xFFF000;
constexpr uint32_t kMaxFrames = 4096;  // the frame field holds 12 bits
constexpr int32_t kVgaMax = 1023, kClampMax = 1023, kCdsMax = 3;
constexpr uint32_t kTenBits = 0x3FF, kTwoBits = 0x3;
constexpr uint16_t kStrobeEnableBit = 0x2000, kStrobeInvertBit = 0x4000, kWorkingModeBit15 = 0x8000;

// What the device type fixes: the frame height in lines, the line length in
// pixel clocks, the frame and the smallest exposure in lines.
struct CcdType {
  uint32_t frameLines;
  uint32_t lineClocks;
  int32_t width, height;
  uint32_t minLines;
};

const CcdType* TypeOf(int deviceType) {
  static constexpr CcdType k1360{1068, 1790, 1360, 1024, 0};
  static constexpr CcdType k1628{1493, 1920, 1628, 1236, 1};
  static constexpr CcdType k1360Min1{1068, 1790, 1360, 1024, 1};
  static constexpr CcdType k1360Double{2136, 1790, 1360, 1024, 0};
  switch (deviceType) {
    case 46:
    case 47: return &k1360;
    case 48:
    case 49: return &k1628;
    case 50:
    case 51: return &k1360Min1;
    case 90:
    case 91: return &k1360Double;
    default: return nullptr;
  }
}

// The group is only reached for its own types.
const CcdType& Type(const Sensor& d) { return *TypeOf(d.DeviceType()); }

uint32_t& Cached(Sensor& d, Field f) { return d.Registers().field[f]; }
uint32_t Cached(const Sensor& d, Field f) { return d.Registers().field[f]; }

bool RemainingLinesSent(const Sensor& d) { return d.Cap().Has(CapField::bmSubCkNumInvert); }

// The line field as the camera wants it: the field itself, or the lines
// that remain of the last frame.
uint32_t LineFieldOnWire(const Sensor& d, uint32_t lineField) {
  if (!RemainingLinesSent(d)) return lineField;
  const int64_t remaining = int64_t{Type(d).frameLines} - (lineField >> 12);
  return remaining < 0 ? 0 : static_cast<uint32_t>(remaining);
}

double LineMs(const Sensor& d) { return double{d.Cap().m_fClkPeriodMs} * Type(d).lineClocks; }

uint32_t LinesFromCache(const Sensor& d) {
  const int64_t frames = Cached(d, kFrameField) & kFrameFieldBits;
  const int64_t takenOff = (Cached(d, kLineField) >> 12) & kFrameFieldBits;
  const int64_t lines = frames * Type(d).frameLines - takenOff + Type(d).frameLines;
  return lines < 0 ? 0 : static_cast<uint32_t>(lines);
}

uint32_t MaxRangeLines(const Sensor& d) { return Type(d).frameLines * kMaxFrames; }

void UpdateExposureTime(Sensor& d) { d.SetInitExposureMs(static_cast<float>(LinesFromCache(d) * LineMs(d))); }

// The cached write: ids 4, 5, 6, 99 and 100 only; an unchanged value sends
// nothing; a failed request keeps the cache.
int WriteParameter(Sensor& d, uint16_t id, uint32_t value) {
  RegisterScope sensor(d.Locks());
  Field field;
  switch (id) {
    case kCdsGainId: field = kCds; break;
    case kVgaGainId: field = kVga; break;
    case kClampLevelId: field = kClamp; break;
    case kFrameFieldId: field = kFrameField; break;
    case kLineFieldId: field = kLineField; break;
    default: return RET_NOTSUPPORT;
  }
  if (Cached(d, field) == value) return RET_SUCCESS;
  const uint32_t sent = field == kLineField ? LineFieldOnWire(d, value) : value;
  if (int ret = d.Host().VendorCmd_WrAD9923AReg(id, sent); ret != RET_SUCCESS) return ret;
  if (field == kLineField && RemainingLinesSent(d)) {
    Cached(d, field) = ((Type(d).frameLines - sent) << 12) & kLineFieldMask;
  } else {
    Cached(d, field) = value;
  }
  if (field == kLineField || field == kFrameField) UpdateExposureTime(d);
  return RET_SUCCESS;
}

// Whole frames and the lines taken off the last one. The two fields express
// at most 4095 frames with one line taken off; longer requests get that.
int SetExposureLines(Sensor& d, uint32_t lines) {
  const uint32_t frameLines = Type(d).frameLines;
  const uint32_t m = std::min(lines, frameLines * kMaxFrames - 1);
  RegisterScope sensor(d.Locks());
  if (int ret = WriteParameter(d, kLineFieldId, ((frameLines - m % frameLines) << 12) & kLineFieldMask);
      ret != RET_SUCCESS) {
    return ret;
  }
  return WriteParameter(d, kFrameFieldId, (m / frameLines) & kFrameFieldBits);
}

uint32_t TimeToLines(const Sensor& d, float ms) {
  const double line = LineMs(d);
  if (!(line > 0)) return Type(d).minLines;
  const double lines = std::floor(ms / line + 0.5);
  // A negative or unusable time is the shortest exposure; a huge one the longest.
  if (!(lines >= 0)) return Type(d).minLines;
  return lines >= MaxRangeLines(d) ? MaxRangeLines(d) : static_cast<uint32_t>(lines);
}

// The low bits of a cached parameter replaced by a clamped value.
uint32_t Merge(uint32_t cached, int32_t value, int32_t low, int32_t high, uint32_t bits) {
  return (cached & ~bits) | static_cast<uint32_t>(std::clamp(value, low, high));
}

class Ccd1628 final : public SensorGroup {
 public:
  int Init(Sensor& d) const override {
    const CcdType& t = Type(d);
    // The frame is the type's whatever the front end answers.
    d.SetGeometry(SensorGeometry{0, 0, t.width, t.height, t.width, t.height});
    const int ret = InitFrontEnd(d);
    UpdateExposureTime(d);
    return ret;
  }

  int Restore(Sensor& d) const override {
    RegisterScope sensor(d.Locks());
    const struct {
      uint16_t id;
      uint32_t value;
    } order[] = {
        {kVgaGainId, Cached(d, kVga)},           {kClampLevelId, Cached(d, kClamp)},
        {kCdsGainId, Cached(d, kCds)},           {kLineFieldId, LineFieldOnWire(d, Cached(d, kLineField))},
        {kFrameFieldId, Cached(d, kFrameField)},
    };
    for (const auto& p : order) {
      if (int ret = d.Host().VendorCmd_WrAD9923AReg(p.id, p.value); ret != RET_SUCCESS) return ret;
    }
    return RET_SUCCESS;
  }

  float ExposureLinesToTime(const Sensor& d, uint32_t lines) const override {
    return static_cast<float>(lines * LineMs(d));
  }
  uint32_t ExposureTimeToLines(const Sensor& d, float ms) const override {
    const double lines = std::floor(ms / LineMs(d) + 0.5);
    if (!(lines >= 0)) return 0;
    return lines >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(lines);
  }
  int ExposureLinesGetRange(const Sensor& d, int32_t* min, int32_t* max) const override {
    if (min) *min = static_cast<int32_t>(Type(d).minLines);
    if (max) *max = static_cast<int32_t>(MaxRangeLines(d));
    return RET_SUCCESS;
  }
  int ExposureLinesGet(const Sensor& d, int32_t* lines) const override {
    *lines = static_cast<int32_t>(LinesFromCache(d));
    return RET_SUCCESS;
  }
  int SetExposureLines(Sensor& d, uint32_t lines) const override { return zvc::SetExposureLines(d, lines); }
  int ExposureTimeGetRange(const Sensor& d, float* min, float* max) const override {
    if (min) *min = Type(d).minLines == 0 ? 0.0f : static_cast<float>(LineMs(d));
    if (max) *max = static_cast<float>(MaxRangeLines(d) * LineMs(d));
    return RET_SUCCESS;
  }
  int ExposureTimeGet(const Sensor& d, float* ms) const override {
    *ms = d.InitExposureMs();
    return RET_SUCCESS;
  }
  int ExposureTimeSet(Sensor& d, float ms) const override { return zvc::SetExposureLines(d, TimeToLines(d, ms)); }

  // The strobe output of types 46 and 47 is driven by the working mode.
  int FlashEnableSet(Sensor& d, bool on) const override {
    if (!HasStrobe(d)) return kNotSupported;
    return d.Host().Fpga_UpdateRelateRegBits(fpga::kWorkingMode, kStrobeEnableBit, on ? kStrobeEnableBit : 0);
  }
  int FlashEnableGet(const Sensor& d, bool* on) const override {
    if (!HasStrobe(d)) return kNotSupported;
    *on = (d.FpgaShadow().WorkingMode & kStrobeEnableBit) != 0;
    return RET_SUCCESS;
  }
  int FlashInvertSet(Sensor& d, bool on) const override {
    if (!HasStrobe(d)) return kNotSupported;
    return d.Host().Fpga_UpdateRelateRegBits(fpga::kWorkingMode, kStrobeInvertBit | kWorkingModeBit15,
                                             on ? kStrobeInvertBit : 0);
  }
  int FlashInvertGet(const Sensor& d, bool* on) const override {
    if (!HasStrobe(d)) return kNotSupported;
    *on = d.FpgaShadow().WorkingMode > 0x3FFF;  // bit 14 or 15
    return RET_SUCCESS;
  }

  // The frame is fixed: every window is accepted as asked and none is programmed.
  int GetFieldOfView(const Sensor& d, FieldOfView* fov) const override {
    FillSensorFieldOfView(d, d.Geometry().colOffset, d.Geometry().rowOffset, d.Geometry().maxWidth,
                          d.Geometry().maxHeight, fov);
    return RET_SUCCESS;
  }
  int CheckFieldOfView(const Sensor&, SensorWindow&, uint16_t*) const override { return RET_SUCCESS; }
  int SetFieldOfView(Sensor&, const SensorWindow&, uint8_t* reprogrammed) const override {
    if (reprogrammed != nullptr) *reprogrammed = 0;
    return kNotSupported;
  }

  // Red is the VGA gain, green the clamp level, blue the CDS gain.
  int GainGetRange(const Sensor&, int32_t* min, int32_t* max) const override {
    if (min) *min = 1;
    if (max) *max = kVgaMax;
    return RET_SUCCESS;
  }
  // A VGA gain of 0 or below is 1, a clamp level or CDS gain below 0 is 0.
  int GainSet(Sensor& d, GainColour colour, int32_t value) const override {
    RegisterScope sensor(d.Locks());
    switch (colour) {
      case GainColour::kRed: return WriteParameter(d, kVgaGainId, Merge(Cached(d, kVga), value, 1, kVgaMax, kTenBits));
      case GainColour::kGreen:
        return WriteParameter(d, kClampLevelId, Merge(Cached(d, kClamp), value, 0, kClampMax, kTenBits));
      case GainColour::kBlue: return WriteParameter(d, kCdsGainId, Merge(Cached(d, kCds), value, 0, kCdsMax, kTwoBits));
    }
    return kNotSupported;
  }
  int GainGet(const Sensor& d, GainColour colour, int32_t* value) const override {
    return FrontEndGainGet(d, KindOf(colour), value);
  }
  int FrontEndGainGetRange(const Sensor&, FrontEndGain kind, int32_t* min, int32_t* max) const override {
    if (min) *min = kind == FrontEndGain::kVga ? 1 : 0;
    if (max) *max = kind == FrontEndGain::kCds ? kCdsMax : kVgaMax;
    return RET_SUCCESS;
  }
  int FrontEndGainGet(const Sensor& d, FrontEndGain kind, int32_t* value) const override {
    switch (kind) {
      case FrontEndGain::kVga: *value = static_cast<int32_t>(Cached(d, kVga) & kTenBits); break;
      case FrontEndGain::kClamp: *value = static_cast<int32_t>(Cached(d, kClamp) & kTenBits); break;
      case FrontEndGain::kCds: *value = static_cast<int32_t>(Cached(d, kCds) & kTwoBits); break;
    }
    return RET_SUCCESS;
  }

 private:
  static bool HasStrobe(const Sensor& d) { return d.DeviceType() == 46 || d.DeviceType() == 47; }
  static FrontEndGain KindOf(GainColour colour) {
    return colour == GainColour::kRed     ? FrontEndGain::kVga
           : colour == GainColour::kGreen ? FrontEndGain::kClamp
                                          : FrontEndGain::kCds;
  }

  // The initial parameters, in the order the front end takes them.
  static int InitFrontEnd(Sensor& d) {
    RegisterScope sensor(d.Locks());
    for (int f = 0; f < kFieldCount; ++f) d.Registers().field[f] = 0;
    if (int ret = d.Host().VendorCmd_WrAD9923AReg(kVgaGainId, kInitialVga); ret != RET_SUCCESS) return ret;
    if (int ret = d.Host().VendorCmd_WrAD9923AReg(kClampLevelId, kInitialClamp); ret != RET_SUCCESS) return ret;
    Cached(d, kVga) = kInitialVga;
    if (int ret = d.Host().VendorCmd_WrAD9923AReg(kCdsGainId, kInitialCds); ret != RET_SUCCESS) return ret;
    Cached(d, kClamp) = kInitialClamp;
    Cached(d, kCds) = kInitialCds;
    if (int ret = d.Host().VendorCmd_WrAD9923AReg(kFrameFieldId, kInitialFrameField); ret != RET_SUCCESS) return ret;
    Cached(d, kFrameField) = kInitialFrameField;
    WriteParameter(d, kLineFieldId, kInitialLineField);
    return RET_SUCCESS;
  }
};

}  // namespace

const SensorGroup& Ccd1628Group() {
  static const Ccd1628 group;
  return group;
}

}  // namespace zvc
