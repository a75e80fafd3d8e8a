// The IMX183 group (device types 102, 103, 123): whole-byte registers at
// 16-bit addresses. Two readout modes, full frame (5472 x 3648) and 2 x 2
// (mode 1), chosen by the mode-select registers; the 2 x 2 mode has a
// shorter line. Cameras with the newer FPGA cut any window from the frame
// in the FPGA; the others deliver the full frame only. The exposure,
// pre-exposure, global-reset shutter and strobe are shared with the IMX226
// group (fpga_timed_sony.h).
#include <algorithm>

#include "ZVCApi.h"
#include "pipeline/geometry/field_of_view_rules.h"
#include "sensors/fpga_timed_sony.h"
#include "sensors/sensor.h"
#include "sensors/sensor_register_cache.h"
#include "sensors/window_fit.h"
#include "sensors/window_rules.h"

namespace zvc {

namespace {

enum Field {
  kShutterMode,
  kShr,
  kSvr,
  kSpl,
  kPgc,
  kDgain,
  kMdvrev,
  kBlkLevel,
  kMdsel1,
  kMdsel2,
  kMdsel3,
  kMdsel4,
  kFieldCount
};

void RunFollowUps(Sensor& sensor, unsigned& pending);

constexpr unsigned kReadoutModeChanged = FpgaTimedSonyGroup::kReadoutModeChanged;
constexpr unsigned kShutterModeChanged = FpgaTimedSonyGroup::kShutterModeChanged;
constexpr unsigned kExposureChanged = FpgaTimedSonyGroup::kExposureChanged;

constexpr SensorRegisterField kFields[kFieldCount] = {
    {"SHUTTER_MODE", 0x08, 1, 0xFF, false, kShutterModeChanged},
    {"SHR_LSB/MSB", 0x0B, 2, 0xFF, false, kExposureChanged},
    {"SVR_LSB/MSB", 0x0D, 2, 0xFF, false, kExposureChanged},
    {"SPL_LSB/MSB", 0x0F, 2, 0xFF, false, 0},
    {"PGC_LSB/MSB", 0x09, 2, 0xFF, false, 0},
    {"DGAIN", 0x11, 1, 0xFF, false, 0},
    {"MDVREV", 0x1A, 1, 0xFF, false, 0},
    {"BLKLEVEL", 0x45, 1, 0xFF, false, 0},
    {"MDSEL1", 0x04, 1, 0xFF, false, kReadoutModeChanged},
    {"MDSEL2", 0x05, 1, 0xFF, false, 0},
    {"MDSEL3", 0x06, 1, 0xFF, false, 0},
    {"MDSEL4", 0x07, 1, 0xFF, false, 0},
};

// The shutter register is restored first and once more at the end, and
// left out of the dump.
constexpr uint8_t kRestoreOrder[] = {kShutterMode, kShr,    kSvr,    kSpl,    kPgc,    kDgain,      kMdvrev,
                                     kBlkLevel,    kMdsel1, kMdsel2, kMdsel3, kMdsel4, kShutterMode};
constexpr uint8_t kDumpOrder[] = {kShr,      kSvr,    kSpl,    kPgc,    kDgain, kMdvrev,
                                  kBlkLevel, kMdsel1, kMdsel2, kMdsel3, kMdsel4};
constexpr SensorMapOptions kOptions{
    {}, {kRestoreOrder, sizeof kRestoreOrder}, {kDumpOrder, sizeof kDumpOrder}, SensorDumpStyle{40, false}, nullptr};
constexpr SensorRegisterMap kMap("IMX183", kFields, kFieldCount, SensorAddressWidth::k16, 8, RunFollowUps, &kOptions);

constexpr int32_t kFullWidth = 5472, kFullHeight = 3648;
constexpr uint32_t kFrameLines = 3740;
constexpr uint32_t kFullLineClocks = 1080, kBinnedLineClocks = 440;

// Mode-select values (MDSEL1..MDSEL4) of the two readout modes.
struct ReadoutMode {
  uint8_t mdsel[4];
};
constexpr ReadoutMode kFullFrame{{0, 3, 16, 0}};
constexpr ReadoutMode kBinned{{25, 17, 80, 0}};

class Imx183 final : public FpgaTimedSonyGroup {
 public:
  int Init(Sensor& d) const override {
    d.SetGeometry(NewFpga(d) ? SensorGeometry{0, 0, 8, 4, kFullWidth, kFullHeight}
                             : SensorGeometry{0, 0, kFullWidth, kFullHeight, kFullWidth, kFullHeight});
    if (int ret = Read(d); ret != RET_SUCCESS) return ret;
    UpdateExposureTime(d);
    return RET_SUCCESS;
  }

  int Restore(Sensor& d) const override { return kMap.RestoreAll(d); }

  int GetFieldOfView(const Sensor& d, FieldOfView* fov) const override {
    const int mode = Binned(d) ? 1 : 0;
    int32_t col = 0, row = 0, width = kFullWidth, height = kFullHeight;
    if (NewFpga(d)) {
      // The FPGA holds the window of the delivered (binned) frame.
      const int32_t factor = AddressModeDivisor(mode);
      col = d.FpgaShadow().usXStart * factor;
      row = d.FpgaShadow().usYStart * factor;
      width = d.FpgaShadow().usXSize * factor;
      height = d.FpgaShadow().usYSize * factor;
    }
    *fov = DeriveFieldOfView(col, row, width, height, mode, mode,
                             d.FpgaShadow().wMultiFrameNum == 0 ? 1 : d.FpgaShadow().wMultiFrameNum,
                             (d.FpgaShadow().WorkingMode & fpga::k16BitTransferBit) != 0);
    return RET_SUCCESS;
  }

  int CheckFieldOfView(const Sensor& d, SensorWindow& w, uint16_t* frames) const override {
    if (!AddressModeAllowed(d.Cap(), w.colMode)) return RET_NOTSUPPORT;
    if (w.colMode > 1) return RET_NOTSUPPORT;
    SensorWindow fitted = w;
    fitted.rowMode = w.colMode;
    if (!NewFpga(d)) {
      if (w.colMode == 0 && (w.width != kFullWidth || w.height != kFullHeight)) return RET_NOTSUPPORT;
      fitted.colStart = fitted.rowStart = 0;
      fitted.width = kFullWidth;
      fitted.height = kFullHeight;
    } else if (int ret = FitWindow(d.Geometry(), fitted); ret != RET_SUCCESS) {
      return ret;
    }
    w = fitted;
    if (frames != nullptr) {
      const int divisor = AddressModeDivisor(w.colMode);
      *frames = LimitFramesOfSize(d, *frames, w.width / divisor, w.height / divisor);
    }
    return RET_SUCCESS;
  }

  int SetFieldOfView(Sensor& d, const SensorWindow& w, uint8_t* sizeChanged) const override {
    if (sizeChanged != nullptr) *sizeChanged = 0;
    if (w.colMode != w.rowMode || w.colMode < 0 || w.colMode > 1) return RET_NOTSUPPORT;
    if (!NewFpga(d) && (w.width != kFullWidth || w.height != kFullHeight)) return RET_NOTSUPPORT;
    const ReadoutMode& mode = w.colMode == 1 ? kBinned : kFullFrame;
    uint8_t changed = 0;
    {
      // MDSEL1 last: its follow-up re-times the exposure for the new line.
      SensorWriteBatch batch(d, kMap);
      for (Field f : {kMdsel2, kMdsel3, kMdsel4, kMdsel1}) {
        if (int ret = kMap.WriteField(d, f, mode.mdsel[f - kMdsel1], &changed); ret != RET_SUCCESS) return ret;
      }
    }
    if (changed) {
      if (NewFirmware(d)) {
        d.Host().Device_EmptyFrameBuffer();
      } else if (sizeChanged != nullptr) {
        *sizeChanged = 1;
      }
    }
    if (!NewFpga(d)) return RET_SUCCESS;
    // The FPGA cuts the window from the delivered frame, binned in mode 1.
    const int32_t factor = AddressModeDivisor(w.colMode);
    const std::pair<uint8_t, int32_t> window[] = {
        {fpga::kXStart, w.colStart}, {fpga::kYStart, w.rowStart}, {fpga::kXSize, w.width}, {fpga::kYSize, w.height}};
    int ret = RET_SUCCESS;
    for (const auto& [reg, value] : window) {
      ret = d.Host().Fpga_WriteRelateRegValue(reg, static_cast<uint16_t>(value / factor), nullptr);
      if (ret != RET_SUCCESS && ret != RET_NOTSUPPORT) return ret;
    }
    return ret;
  }

 protected:
  const SensorRegisterMap& Map() const override { return kMap; }
  Fields FieldsOf() const override { return Fields{kShr, kSvr, kPgc, kMdvrev, kShutterMode}; }
  bool NewFirmware(const Sensor& d) const override {
    if (d.DeviceType() == 123) return true;
    return d.FirmwareMajor() > 20 || (d.FirmwareMajor() == 20 && d.FirmwareMinor() >= 20);
  }
  uint32_t FrameLines(const Sensor&) const override { return kFrameLines; }
  uint32_t LineClocks(const Sensor& d) const override {
    return kMap.Value(d, kMdsel1) == kBinned.mdsel[0] ? kBinnedLineClocks : kFullLineClocks;
  }
  int WriteReadoutTiming(Sensor& d, uint8_t* changed) const override {
    const bool binned = kMap.Value(d, kMdsel1) == kBinned.mdsel[0];
    if (int ret =
            d.Host().Fpga_WriteRelateRegValue(kFpgaLineClocks, binned ? kBinnedLineClocks : kFullLineClocks, changed);
        ret != RET_SUCCESS) {
      return ret;
    }
    return d.Host().Fpga_WriteRelateRegValue(kFpgaReadoutMode, binned ? 3 : 0, changed);
  }

 private:
  static bool NewFpga(const Sensor& d) { return d.DeviceType() == 123 || d.FpgaMajor() >= 20; }

  static bool Binned(const Sensor& d) {
    for (int i = 0; i < 4; ++i) {
      if (kMap.Value(d, kMdsel1 + i) != kBinned.mdsel[i]) return false;
    }
    return true;
  }

  // Any window of the frame, its start moved back to keep it on the
  // sensor, then aligned: column start down and width up to 8, row start
  // down and height up to 2. A window that then leaves the frame is refused
  // (-3); one below the smallest window is no window (-1).
  static int FitWindow(const SensorGeometry& g, SensorWindow& w) {
    w.colStart = std::max(w.colStart, 0);
    w.rowStart = std::max(w.rowStart, 0);
    if (int64_t{w.colStart} + w.width > kFullWidth) w.colStart = kFullWidth - w.width;
    if (int64_t{w.rowStart} + w.height > kFullHeight) w.rowStart = kFullHeight - w.height;
    w.colStart = AlignDown(w.colStart, 8);
    w.width = AlignUp(w.width, 8);
    w.rowStart = AlignDown(w.rowStart, 2);
    w.height = AlignUp(w.height, 2);
    if (w.width < g.minWidth || w.height < g.minHeight) return RET_PARAMERROR;
    if (w.colStart < 0 || w.rowStart < 0 || int64_t{w.colStart} + w.width > kFullWidth ||
        int64_t{w.rowStart} + w.height > kFullHeight) {
      return RET_NOTSUPPORT;
    }
    return RET_SUCCESS;
  }

  static int Read(Sensor& d) {
    const int ret = kMap.ReadAll(d);
    // The shutter register (read first) tells whether the global-reset shutter was on.
    d.SetGlobalResetShutter(kMap.Bit(d, kShutterMode, 0x01));
    if (ret != RET_SUCCESS) return ret;
    kMap.Dump(d);
    return RET_SUCCESS;
  }
};

const Imx183& Group() {
  static const Imx183 group;
  return group;
}

void RunFollowUps(Sensor& d, unsigned& pending) { Group().RunFollowUps(d, pending); }

}  // namespace

const SensorGroup& Imx183Group() { return Group(); }

}  // namespace zvc
