// The automatic black-level search of the line-scan sensors: with a
// segment put into its calibration state, frames are read while the
// segment's black level steps up from 100 until the mean of the measured
// pixels is 65 or less; the segment then keeps the level found plus 2.
#include <memory>
#include <new>

#include "ZVCApi.h"
#include "sensors/groups/line_scan.h"
#include "sensors/groups/line_scan_registers.h"
#include "sensors/sensor.h"

namespace zvc {

using namespace line_scan;

namespace {

constexpr int kFirstLevel = 100;
constexpr int kLevelLimit = 200;     // no level found below this ...
constexpr int kFallbackLevel = 158;  // ... and this one is taken
constexpr int kMeanThreshold = 65;
constexpr int kFinalRaise = 2;
constexpr int kMeasuredPixels = 2048;  // the divisor of the mean for both sensors
constexpr uint16_t kFramesPerRead = 8;

constexpr uint16_t kSensitivityLowest = 0x0080;  // the sensitivity mode of the search
constexpr uint16_t kSearchChangedBits = fpga::kTriggerBits | fpga::kLutEnableBit | fpga::kSensitivityBits;

constexpr uint8_t kPresetControl = 249;  // written to register 1 (segment 0's control register)
constexpr uint16_t kPresetBlackLevel = 200;
struct PresetValue {
  int r;
  uint16_t value;
};
constexpr PresetValue kPreset[] = {{2, 18},  {3, 29}, {4, kPresetBlackLevel}, {5, 23}, {6, 1}, {7, 4}, {8, 16},
                                   {9, 127}, {10, 0}};

}  // namespace

int LineScanGroup::CalibrationPreset(Sensor& d, int segment) const {
  if (int ret = d.Host().VendorCmd_WrSensorX(1, kPresetControl); ret != RET_SUCCESS) return ret;
  const bool latched = segment < SegmentCount(d);
  for (const PresetValue& p : kPreset) {
    if (int ret = d.Host().VendorCmd_WrSensorX(Address(segment, p.r), p.value); ret != RET_SUCCESS) return ret;
    if (latched) Latch(d, segment);
  }
  return RET_SUCCESS;
}

int LineScanGroup::Measure(Sensor& d, int segment, uint8_t* frame, uint32_t bytes, int* mean) const {
  // Two frames: the first after the change may still carry the old level.
  for (int i = 0; i < 2; ++i) {
    if (int ret = d.Host().ReadFreshFrame(frame, bytes); ret != RET_SUCCESS) return ret;
  }
  uint32_t sum = 0;
  for (int i = segment; i < m_model.width; i += m_model.measureStride) sum += frame[i];
  *mean = static_cast<int>(sum / kMeasuredPixels);
  return RET_SUCCESS;
}

int LineScanGroup::SearchBlackLevel(Sensor& d, int s, uint8_t* frame, uint32_t bytes) const {
  // Free run while the search reads.
  d.Host().SwitchToFreeRun();
  d.Host().ReadFreshFrame(frame, bytes);  // a stale frame, discarded; the measured reads decide

  const uint16_t e = static_cast<uint16_t>(Cached(d, s, 1));
  const uint16_t f = static_cast<uint16_t>(Cached(d, s, 2));
  const uint16_t g = static_cast<uint16_t>(Cached(d, s, 5));
  if (int ret = CalibrationPreset(d, s); ret != RET_SUCCESS) return ret;
  // The preset set the black level behind the cache's back: the cache now
  // says so, so the first level of the search is really sent.
  {
    RegisterScope registers(d.Locks());
    d.Registers().field[static_cast<size_t>(FieldOf(s, 4))] = kPresetBlackLevel;
  }
  const struct {
    uint8_t address;
    uint16_t value;
  } calibrate[] = {
      {Address(s, 1), static_cast<uint16_t>(e & ~0x10)},
      {Address(s, 2), static_cast<uint16_t>(f & ~0x04)},
      {Address(s, 5), static_cast<uint16_t>(g | 0x04)},
      {kReg114, static_cast<uint16_t>(d.Registers().field[kReg114Field] | kSearchBit)},
  };
  for (const auto& w : calibrate) {
    if (int ret = WriteRegister(d, w.address, w.value); ret != RET_SUCCESS) return ret;
  }
  if (int ret = WriteRegister(d, Address(s, 4), kFirstLevel); ret != RET_SUCCESS) return ret;

  int level = kFirstLevel;
  for (;;) {
    if (int ret = WriteRegister(d, Address(s, 4), static_cast<uint16_t>(level)); ret != RET_SUCCESS) return ret;
    int mean = 0;
    if (int ret = Measure(d, s, frame, bytes, &mean); ret != RET_SUCCESS) return ret;
    if (mean <= kMeanThreshold) {
      --level;
      break;
    }
    if (++level >= kLevelLimit) {
      d.Log().Print(4, "%s", m_model.searchNotFound);
      level = kFallbackLevel;
      break;
    }
  }

  if (int ret = WriteRegister(d, Address(s, 4), static_cast<uint16_t>(level)); ret != RET_SUCCESS) return ret;
  d.Log().Print(4, m_model.searchFound, level);
  const struct {
    uint8_t address;
    uint16_t value;
  } finish[] = {
      {Address(s, 2), static_cast<uint16_t>(f | 0x04)},  // pulse of bit 2
      {Address(s, 2), static_cast<uint16_t>(f & ~0x04)},
      {Address(s, 1), static_cast<uint16_t>(e | 0x10)},  // the search is done
      {Address(s, 5), static_cast<uint16_t>(g | 0x04)},
  };
  for (const auto& w : finish) {
    if (int ret = WriteRegister(d, w.address, w.value); ret != RET_SUCCESS) return ret;
  }
  if (int ret = WriteRegister(d, kReg114, static_cast<uint16_t>(d.Registers().field[kReg114Field] & ~kSearchBit));
      ret != RET_SUCCESS) {
    return ret;
  }
  return WriteRegister(d, Address(s, 4), static_cast<uint16_t>(Cached(d, s, 4) + kFinalRaise));
}

int LineScanGroup::AutoBlackLevelSegment(Sensor& d, int segment) const {
  return SearchSegment(d, segment, false, true);
}

int LineScanGroup::SearchSegment(Sensor& d, int s, bool fromFrameRead, bool rewrite) const {
  if (s < 0 || s >= SegmentCount(d)) return RET_NOTSUPPORT;
  d.Log().Print(3, m_model.searchEntry, s);
  const auto search = [&]() -> int {
    int ret;
    {
      FrameReadScope bus(d.Locks());
      const uint16_t mode = d.FpgaShadow().WorkingMode;
      if (d.Cap().Has(CapField::bmLutEnable))
        d.Host().Fpga_UpdateRelateRegBits(fpga::kWorkingMode, fpga::kLutEnableBit, 0);
      if (d.Cap().Has(CapField::bmSensitivityMode)) {
        d.Host().Fpga_UpdateRelateRegBits(fpga::kWorkingMode, fpga::kSensitivityBits, kSensitivityLowest);
      }
      const uint16_t frames = d.FpgaShadow().wMultiFrameNum;
      d.Host().Fpga_WriteRelateRegValue(fpga::kMultiFrameNum, kFramesPerRead, nullptr);
      // A camera that refused the count goes on sending as many frames per
      // read as before: the reads ask for what it sends.
      const uint32_t perRead = d.FpgaShadow().wMultiFrameNum == 0 ? 1 : d.FpgaShadow().wMultiFrameNum;

      const uint32_t sample = (d.FpgaShadow().WorkingMode & fpga::k16BitTransferBit) ? 2 : 1;
      const uint32_t bytes =
          static_cast<uint32_t>(d.Geometry().maxHeight) * perRead * static_cast<uint32_t>(m_model.width) * sample;
      std::unique_ptr<uint8_t[]> frame(new (std::nothrow) uint8_t[bytes]);
      // The register lock is never held across the search: it reads frames.
      const auto working = [&d] {
        RegisterScope registers(d.Locks());
        return d.Registers().field;
      }();
      const int searched = frame ? SearchBlackLevel(d, s, frame.get(), bytes) : RET_MALLOCFAIL;
      if (searched != RET_SUCCESS) {
        // A search cut short leaves the segment in its calibration state (no
        // light reaches the frames): the sensor gets its working registers back.
        RegisterScope registers(d.Locks());
        d.Registers().field = working;
        Rewrite(d);
      }

      d.Host().Fpga_WriteRelateRegValue(fpga::kMultiFrameNum, frames, nullptr);
      // Only the bits the search changed go back: a setter of other bits
      // meanwhile keeps its change.
      const int restored = d.Host().Fpga_UpdateRelateRegBits(fpga::kWorkingMode, kSearchChangedBits, mode);
      ret = searched != RET_SUCCESS ? searched : restored;
      // The calibration preset reached the camera past the cache (the gain
      // among others): the camera gets the cache back before frames go on.
      if (ret == RET_SUCCESS && rewrite) ret = Rewrite(d);
    }
    d.Log().Print(3, "%s", m_model.searchExit);
    return ret;
  };
  // From the frame read the caller may be the preview's own thread, and the
  // read in progress is the preview's: the preview keeps running.
  return fromFrameRead ? search() : d.Host().WithPreviewStopped(search);
}

int LineScanGroup::AutoBlackLevel(Sensor& d, bool fromFrameRead) const {
  for (int segment = 0; segment < SegmentCount(d); ++segment) {
    if (int ret = SearchSegment(d, segment, fromFrameRead, false); ret != RET_SUCCESS) return ret;
  }
  return Rewrite(d);
}

}  // namespace zvc
