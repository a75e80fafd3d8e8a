// The IMX226 group (device types 96, 97, 122): whole-byte registers at
// 16-bit addresses. The group never reads the sensor's settings (only the
// shutter register): it writes its own defaults at start. Three fixed
// frame formats, chosen by mode registers 0x04, 0x05 and 0xB6: 4072 x 3046,
// 4152 x 2160, and 4152 x 2160 read 2 x 2. The exposure, pre-exposure,
// global-reset shutter and strobe are shared with the IMX183 group
// (fpga_timed_sony.h).
#include "ZVCApi.h"
#include "sensors/fpga_timed_sony.h"
#include "sensors/sensor.h"
#include "sensors/sensor_register_cache.h"
#include "sensors/window_fit.h"
#include "sensors/window_rules.h"

namespace zvc {

namespace {

enum Field {
  kShr,
  kSvr,
  kSpl,
  kPgc,
  kDgain,
  kFreq,
  kMdvrev,
  kBlkLevel,
  kShutterMode,
  kMode05,
  kModeB6,
  kMode04,
  kFieldCount
};

void RunFollowUps(Sensor& sensor, unsigned& pending);

constexpr unsigned kReadoutModeChanged = FpgaTimedSonyGroup::kReadoutModeChanged;
constexpr unsigned kShutterModeChanged = FpgaTimedSonyGroup::kShutterModeChanged;
constexpr unsigned kExposureChanged = FpgaTimedSonyGroup::kExposureChanged;

constexpr SensorRegisterField kFields[kFieldCount] = {
    {"SHR", 0x0B, 2, 0xFF, false, kExposureChanged},
    {"SVR", 0x0D, 2, 0xFF, false, kExposureChanged},
    {"SPL", 0x0F, 2, 0xFF, false, 0},
    {"PGC", 0x09, 2, 0xFF, false, 0},
    {"DGAIN", 0x11, 1, 0xFF, false, 0},
    {"FREQ", 0x12, 1, 0xFF, false, 0},
    {"MDVREV", 0x1A, 1, 0xFF, false, 0},
    {"BLKLEVEL", 0x45, 1, 0xFF, false, 0},
    {"SHUTTER_MODE", 0x08, 1, 0xFF, false, kShutterModeChanged},
    {"MODE_05", 0x05, 1, 0xFF, false, 0},
    {"MODE_B6", 0xB6, 1, 0xFF, false, 0},
    {"MODE_04", 0x04, 1, 0xFF, false, kReadoutModeChanged},
};

// The shutter and mode registers are left out of the dump.
constexpr uint8_t kDumpOrder[] = {kShr, kSvr, kSpl, kPgc, kDgain, kFreq, kMdvrev, kBlkLevel};
constexpr SensorMapOptions kOptions{{}, {}, {kDumpOrder, sizeof kDumpOrder}, SensorDumpStyle{}, nullptr};
constexpr SensorRegisterMap kMap("IMX226", kFields, kFieldCount, SensorAddressWidth::k16, 8, RunFollowUps, &kOptions);

// A frame format: its mode registers, what the sensor then delivers, its
// frame and line length, and the FPGA's readout mode.
struct Format {
  uint8_t mode05, modeB6, mode04;
  int32_t width, height;  // before binning
  int binning;            // address mode: 0 full, 1 read 2 x 2
  uint32_t frameLines, lineClocks;
  uint16_t fpgaMode;
};
constexpr Format kFormats[] = {
    {7, 71, 0, 4072, 3046, 0, 3120, 2184, 0},
    {71, 71, 128, 4152, 2160, 0, 2216, 2184, 0},
    {77, 103, 137, 4152, 2160, 1, 2224, 628, 3},
};
constexpr const Format& kDefaultFormat = kFormats[0];
constexpr uint16_t kDefaultShr = 7;

// The format register 0x04 selects; any value but 128 and 137 reads as the full format.
const Format& FormatOf(const Sensor& d) {
  const uint32_t mode04 = kMap.Value(d, kMode04);
  for (const Format& f : kFormats) {
    if (f.mode04 == mode04) return f;
  }
  return kDefaultFormat;
}

const Format* FormatFor(const SensorWindow& w) {
  if (w.colMode != w.rowMode) return nullptr;
  for (const Format& f : kFormats) {
    if (f.width == w.width && f.height == w.height && f.binning == w.colMode) return &f;
  }
  return nullptr;
}

class Imx226 final : public FpgaTimedSonyGroup {
 public:
  int Init(Sensor& d) const override {
    d.SetGeometry(
        SensorGeometry{0, 0, kDefaultFormat.width, kDefaultFormat.height, kDefaultFormat.width, kDefaultFormat.height});
    if (int ret = SetUp(d); ret != RET_SUCCESS) return ret;
    UpdateExposureTime(d);
    return RET_SUCCESS;
  }

  int Restore(Sensor& d) const override { return kMap.RestoreAll(d); }

  int GetFieldOfView(const Sensor& d, FieldOfView* fov) const override {
    FillSensorFieldOfView(d, 0, 0, kDefaultFormat.width, kDefaultFormat.height, fov);
    return RET_SUCCESS;
  }

  int CheckFieldOfView(const Sensor& d, SensorWindow& w, uint16_t* frames) const override {
    if (w.colMode != w.rowMode) return RET_PARAMERROR;
    if (w.colStart != 0 || w.rowStart != 0) return RET_NOTSUPPORT;
    if (w.colMode == 1) {
      const Format& binned = kFormats[2];
      w.width = binned.width;
      w.height = binned.height;
    } else if (w.colMode != 0 || FormatFor(w) == nullptr) {
      return RET_NOTSUPPORT;
    }
    if (frames != nullptr) {
      const int divisor = AddressModeDivisor(w.colMode);
      *frames = LimitFramesOfSize(d, *frames, w.width / divisor, w.height / divisor);
    }
    return RET_SUCCESS;
  }

  // The starts are not programmed: every format starts at 0, 0.
  int SetFieldOfView(Sensor& d, const SensorWindow& w, uint8_t* sizeChanged) const override {
    if (sizeChanged != nullptr) *sizeChanged = 0;
    const Format* format = FormatFor(w);
    if (format == nullptr) return RET_NOTSUPPORT;
    uint8_t written = 0;
    {
      // Register 0x04 last: its follow-up moves the frame, line and FPGA window.
      SensorWriteBatch batch(d, kMap);
      if (int ret = kMap.WriteField(d, kMode05, format->mode05, &written); ret != RET_SUCCESS) return ret;
      if (int ret = kMap.WriteField(d, kModeB6, format->modeB6, &written); ret != RET_SUCCESS) return ret;
      if (int ret = kMap.WriteField(d, kMode04, format->mode04, &written); ret != RET_SUCCESS) return ret;
    }
    if (sizeChanged != nullptr) *sizeChanged = written;
    if (NewFirmware(d)) d.Host().Device_EmptyFrameBuffer();
    return RET_SUCCESS;
  }

 protected:
  const SensorRegisterMap& Map() const override { return kMap; }
  Fields FieldsOf() const override { return Fields{kShr, kSvr, kPgc, kMdvrev, kShutterMode}; }
  bool NewFirmware(const Sensor& d) const override { return d.DeviceType() == 122 || d.FirmwareMajor() >= 20; }
  uint32_t FrameLines(const Sensor& d) const override { return FormatOf(d).frameLines; }
  uint32_t LineClocks(const Sensor& d) const override { return FormatOf(d).lineClocks; }
  int WriteReadoutTiming(Sensor& d, uint8_t* changed) const override {
    const Format& f = FormatOf(d);
    const int32_t divisor = AddressModeDivisor(f.binning);
    const std::pair<uint8_t, uint32_t> writes[] = {{fpga::kXSize, static_cast<uint32_t>(f.width / divisor)},
                                                   {fpga::kYSize, static_cast<uint32_t>(f.height / divisor)},
                                                   {kFpgaLineClocks, f.lineClocks},
                                                   {kFpgaReadoutMode, f.fpgaMode}};
    for (const auto& [reg, value] : writes) {
      if (int ret = d.Host().Fpga_WriteRelateRegValue(reg, static_cast<uint16_t>(value), changed); ret != RET_SUCCESS) {
        return ret;
      }
    }
    return RET_SUCCESS;
  }

 private:
  // The defaults go to the sensor whatever the shutter register's read gave;
  // that read's result is the answer.
  static int SetUp(Sensor& d) {
    d.Registers().field.fill(0);
    d.Registers().field[kShr] = kDefaultShr;
    d.Registers().field[kMode05] = kDefaultFormat.mode05;
    d.Registers().field[kModeB6] = kDefaultFormat.modeB6;
    const int ret = kMap.ReadField(d, kShutterMode);
    d.SetGlobalResetShutter(kMap.Bit(d, kShutterMode, 0x01));
    kMap.RestoreAll(d);
    kMap.Dump(d);
    return ret;
  }
};

const Imx226& Group() {
  static const Imx226 group;
  return group;
}

void RunFollowUps(Sensor& d, unsigned& pending) { Group().RunFollowUps(d, pending); }

}  // namespace

const SensorGroup& Imx226Group() { return Group(); }

}  // namespace zvc
