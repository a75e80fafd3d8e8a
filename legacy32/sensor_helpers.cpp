/*
 * Implements sensor-group helpers that find the camera's SensorRegisterMap or LineScanGroup from
 * its device type, take current values from the register cache and write through the map or group.
 * Each setter confirms the group first, then checks its arguments, then builds the new register
 * value, often keeping unrelated bits from the cached value. Writes that span registers or
 * segments are held inside a SensorWriteBatch or RegisterScope. SplitPeriod and
 * IMX183_WindowModeTest are pure calculations that touch no device.
 */
#include "legacy32/sensor_helpers.h"

#include <algorithm>
#include <cmath>

#include "ZVCApi.h"
#include "device/device.h"
#include "sensors/groups/line_scan.h"
#include "sensors/groups/line_scan_registers.h"
#include "sensors/sensor_group.h"
#include "sensors/sensor_register_cache.h"

namespace zvc::legacy {

namespace {

// The register map of the camera's group when it is the group asked for
// (kNone: any group that has one).
const SensorRegisterMap* MapOf(const Sensor& sensor, SensorGroupId group = SensorGroupId::kNone) {
  // When a group is asked for, a camera of another group answers null before any lookup.
  if (group != SensorGroupId::kNone && sensor.GroupId() != group) return nullptr;
  const SensorGroup* g = SensorGroupOf(sensor.DeviceType());
  return g != nullptr ? g->RegisterMap() : nullptr;
}

// The result of CachedRegister is ignored, so an address the cache lacks reads as 0.
uint16_t Cached(const Sensor& sensor, const SensorRegisterMap& map, uint16_t address) {
  uint16_t value = 0;
  map.CachedRegister(sensor, address, &value);
  return value;
}

// ---- MT9M001
constexpr uint16_t kMt9m001ReadMode1 = 30;

// ---- EV76C560
constexpr uint16_t kEvLineCfg = 0x04, kEvMonoGain = 0x11, kEvGreenGains = 0x36, kEvBlueRedGains = 0x37;
constexpr uint16_t kEvLineLengthBits = 0x07FF;
constexpr int kEvClocksPerUnit = 8;
constexpr int32_t kEvMaxGain = 255;

// ---- CMOS1280
constexpr double kCmos1280PixelClockHz = 66e6;
constexpr uint16_t kCmosControl = 192, kCmosLineLength = 199, kCmosFrameLength = 200, kCmosExposure = 201;
constexpr uint16_t kCmosColumnWindow = 256, kCmosRowStart = 257, kCmosRowEnd = 258;
constexpr uint16_t kCmosBinOn = 1u << 8;
constexpr int kCmosClocksPerRow = 68, kCmosClocksPerFrame = 2790, kCmosFrameLinesOver = 30;

// ---- mode tests
constexpr int32_t kImx183Width = 5472, kImx183Height = 3648;
constexpr uint16_t kCmos3096Mode20E = 0x20E, kCmos3096BinnedPattern = 0x23, kCmos3096PatternBits = 0x3F;
constexpr uint16_t kAr0130DigitalBinning = 0x3032, kAr0130BinningBits = 0x3, kAr0130BinningOn = 0x2;

}  // namespace

// ---- segmented line-scan sensors

int LineScan_WriteLinePeriod(CDevice& device) {
  Sensor& sensor = device.Sensor();
  const LineScanGroup* group = LineScanGroupOf(device.DeviceType());
  if (group == nullptr) return RET_NOTSUPPORT;
  // The exposure comes from the cached field, not from a read of the sensor.
  const uint32_t exposure = sensor.Registers().field[line_scan::kReg112Field];
  return group->WriteRegister(sensor, line_scan::kReg113, line_scan::LinePeriodFor(exposure));
}

int LineScan_SetFieldOfView(CDevice& device, int index, int32_t colStart, int32_t rowStart, int32_t colSize,
                            int32_t rowSize, int32_t colMode, int32_t rowMode, uint16_t multiFrames) {
  if (LineScanGroupOf(device.DeviceType()) == nullptr) return RET_NOTSUPPORT;
  // The index is checked only after the group. Sensor_CheckFieldOfView may then rewrite all seven
  // values through their pointers before anything is written.
  if (index != kCaptureFov && index != kPreviewFov) return RET_PARAMERROR;
  // The record is what frame reads are sized by: it gets the sensor's fixed
  // frame, as every field-of-view setter fits its window first.
  int ret = device.Sensor_CheckFieldOfView(&colStart, &rowStart, &colSize, &rowSize, &colMode, &rowMode, &multiFrames);
  if (ret != RET_SUCCESS) return ret;
  // The capture entry scope spans both the FPGA count write and the store of the record.
  const CaptureEntryScope api(device.Capture());
  ret = device.Fpga_WriteRelateRegValue(fpga::kMultiFrameNum, multiFrames, nullptr);
  // RET_NOTSUPPORT from the FPGA is let through: the record is still stored and -3 is returned.
  if (ret != RET_SUCCESS && ret != RET_NOTSUPPORT) return ret;
  device.StoreFieldOfView(index, colStart, rowStart, colSize, rowSize, colMode, rowMode, multiFrames);
  return ret;
}

int LineScan_SetGainAllSegments(CDevice& device, int32_t gain) {
  Sensor& sensor = device.Sensor();
  const LineScanGroup* group = LineScanGroupOf(device.DeviceType());
  if (group == nullptr) return RET_NOTSUPPORT;
  // One RegisterScope covers every segment write, so the loop runs under it from the first segment
  // to the last.
  RegisterScope registers(device.Locks());
  // The segment count is taken from the sensor on each pass; the first failing segment returns its
  // code, and earlier segments keep their new gain.
  for (int segment = 0; segment < line_scan::SegmentCount(sensor); ++segment) {
    if (const int ret = group->SegmentGainSet(sensor, segment, gain); ret != RET_SUCCESS) return ret;
  }
  return RET_SUCCESS;
}

// ---- flags and stubs

int GetFlagOff(bool* flag) {
  if (flag != nullptr) *flag = false;
  return RET_SUCCESS;
}

int StubAccepted() { return RET_SUCCESS; }

int StubNotSupported() { return RET_NOTSUPPORT; }

// ---- registers by address

int Sensor_GetCachedRegister(CDevice& device, uint16_t address, int32_t* value) {
  Sensor& sensor = device.Sensor();
  const SensorRegisterMap* map = MapOf(sensor);
  uint16_t cached = 0;
  // A missing map and an uncached address both answer -3, and value is left untouched.
  if (map == nullptr || !map->CachedRegister(sensor, address, &cached)) return RET_NOTSUPPORT;
  if (value != nullptr) *value = cached;
  return RET_SUCCESS;
}

int Sensor_GetCachedLowByte(CDevice& device, uint16_t address, int32_t* value) {
  int32_t cached = 0;
  const int ret = Sensor_GetCachedRegister(device, address, &cached);
  // A cached 0x1234 gives 0x34; on failure value is left untouched.
  if (ret == RET_SUCCESS && value != nullptr) *value = cached & 0xFF;
  return ret;
}

int MT9M001_ReadMode1BitSet(CDevice& device, int bit, bool on) {
  Sensor& sensor = device.Sensor();
  const SensorRegisterMap* map = MapOf(sensor, SensorGroupId::kMT9M001);
  if (map == nullptr) return RET_NOTSUPPORT;
  // The group is checked before the bit, so another group answers -3 even for a bad bit.
  if (bit != 9 && bit != 11) return RET_PARAMERROR;
  const uint16_t mask = static_cast<uint16_t>(1u << bit), current = Cached(sensor, *map, kMt9m001ReadMode1);
  // Read-modify-write on the cached value: a cached 0x0000 with bit 9 on writes 0x0200.
  return map->Write(sensor, kMt9m001ReadMode1, static_cast<uint16_t>(on ? current | mask : current & ~mask));
}

int MT9M001_ReadMode1BitGet(CDevice& device, int bit, bool* on) {
  Sensor& sensor = device.Sensor();
  const SensorRegisterMap* map = MapOf(sensor, SensorGroupId::kMT9M001);
  if (map == nullptr) return RET_NOTSUPPORT;
  if (bit != 9 && bit != 11) return RET_PARAMERROR;
  if (on != nullptr) *on = (Cached(sensor, *map, kMt9m001ReadMode1) >> bit & 1) != 0;
  return RET_SUCCESS;
}

int EV76C560_WriteLineModeExposure(CDevice& device, float ms) {
  Sensor& sensor = device.Sensor();
  const SensorRegisterMap* map = MapOf(sensor, SensorGroupId::kEV76C560);
  if (map == nullptr) return RET_NOTSUPPORT;
  // Written as a negated test so that NaN is refused along with negative times.
  if (!(ms >= 0.0f)) return RET_PARAMERROR;
  // One unit is 8 clock periods: a period of 0.0000125 ms makes a unit 0.0001 ms, so 0.1 ms rounds
  // to 1000 units. A period of 0 or less gives 0 units.
  const double unitMs = kEvClocksPerUnit * static_cast<double>(device.Capability().m_fClkPeriodMs);
  const double units = unitMs > 0 ? std::floor(ms / unitMs + 0.5) : 0.0;
  const uint16_t length = static_cast<uint16_t>(std::min(units, static_cast<double>(kEvLineLengthBits)));
  // Only the low 11 bits change; the cached high 5 bits are written back as they are.
  const uint16_t kept = Cached(sensor, *map, kEvLineCfg) & static_cast<uint16_t>(~kEvLineLengthBits);
  return map->Write(sensor, kEvLineCfg, static_cast<uint16_t>(kept | length));
}

int EV76C560_SetGain(CDevice& device, int32_t gain) {
  Sensor& sensor = device.Sensor();
  const SensorRegisterMap* map = MapOf(sensor, SensorGroupId::kEV76C560);
  if (map == nullptr) return RET_NOTSUPPORT;
  if (gain < 0) return RET_PARAMERROR;
  // Gains above 255 are cut to 255.
  const uint16_t value = static_cast<uint16_t>(std::min(gain, kEvMaxGain));
  if (device.Capability().Has(CapField::bmMono)) {
    return map->Write(sensor, kEvMonoGain, static_cast<uint16_t>((Cached(sensor, *map, kEvMonoGain) & 0xFF00) | value));
  }
  SensorWriteBatch batch(sensor, *map);
  // Multiplying by 257 puts the same byte in both halves: 100 becomes 0x6464. Blue and red are
  // written before green, within one batch.
  if (const int ret = map->Write(sensor, kEvBlueRedGains, static_cast<uint16_t>(value * 257u)); ret != RET_SUCCESS) {
    return ret;
  }
  return map->Write(sensor, kEvGreenGains, static_cast<uint16_t>(value * 257u));
}

int CMOS1280_SetFrameRate(CDevice& device, bool on, float fps) {
  Sensor& sensor = device.Sensor();
  const SensorRegisterMap* map = MapOf(sensor, SensorGroupId::kCMOS1280);
  if (map == nullptr) return RET_NOTSUPPORT;
  if (on && !(fps > 0.0f)) return RET_PARAMERROR;
  const uint16_t window = Cached(sensor, *map, kCmosColumnWindow);
  // The window register holds end and start columns in units of 8 in its high and low bytes:
  // 0x9F00 gives (159 - 0) x 8 + 8 = 1280 columns. Rows use the low 10 bits of the end and start
  // registers.
  int32_t columns = ((window >> 8) - (window & 0xFF)) * 8 + 8;
  int32_t rows = (Cached(sensor, *map, kCmosRowEnd) & 0x3FF) - (Cached(sensor, *map, kCmosRowStart) & 0x3FF) + 1;
  if (Cached(sensor, *map, kCmosControl) & kCmosBinOn) {
    columns /= 2;
    rows /= 2;
  }
  const double clock = 1.0 / kCmos1280PixelClockHz;
  // For 1280 x 1024 unbinned: 1024 x (320 + 68) + 2790 = 400102 clocks, about 6.06 ms at 66 MHz.
  const double frameTime = rows * ((columns / 4 + kCmosClocksPerRow) * clock) + kCmosClocksPerFrame * clock;
  // The line length register is in pixel clocks; converted to seconds here so it can divide the
  // frame time or the period.
  const double line = Cached(sensor, *map, kCmosLineLength) * clock;
  if (!(line > 0)) return RET_FAIL;
  double lines = 0;
  if (!on) {
    lines = std::floor(frameTime / line + 0.5) + kCmosFrameLinesOver;
  } else {
    const double period = 1.0 / fps;
    // A period shorter than the frame time answers -3 before any write.
    if (period < frameTime) return RET_NOTSUPPORT;
    lines = std::floor(period / line + 0.5);
  }
  // The range check runs before the batch opens, so an out-of-range length sends nothing.
  if (lines < 0 || lines > 0xFFFF) return RET_PARAMERROR;
  const uint16_t frameLength = static_cast<uint16_t>(lines);
  SensorWriteBatch batch(sensor, *map);
  // With the rate off, the result of the frame-length write is final; with it on, a successful
  // write goes on to check the exposure.
  if (const int ret = map->Write(sensor, kCmosFrameLength, frameLength); ret != RET_SUCCESS || !on) return ret;
  // The exposure is compared using its cached value and only cut when it exceeds the new frame
  // length.
  if (Cached(sensor, *map, kCmosExposure) <= frameLength) return RET_SUCCESS;
  return map->Write(sensor, kCmosExposure, frameLength);
}

int SplitPeriod(double time, double clockPeriod, uint16_t* factor, uint16_t* multiplier) {
  if (!(time > 0) || !(clockPeriod > 0)) return RET_PARAMERROR;
  // Worked case: 1 s at a period of 1/66e6 s is 66000000 clocks; the multiplier is ceil(66000000 /
  // 65535) = 1008, and the factor rounds 66000000 / 1008 to 65476, giving a product of 65999808.
  const double clocks = std::floor(time / clockPeriod + 0.5);
  // The upper bound keeps the multiplier within 16 bits.
  if (clocks < 1 || clocks > 65535.0 * 65535.0) return RET_PARAMERROR;
  const double times = std::ceil(clocks / 65535.0);
  // The min keeps a factor that rounds up past 65535 within 16 bits.
  const double first = std::min(std::floor(clocks / times + 0.5), 65535.0);
  if (factor != nullptr) *factor = static_cast<uint16_t>(first);
  if (multiplier != nullptr) *multiplier = static_cast<uint16_t>(times);
  return RET_SUCCESS;
}

// ---- mode tests

int IMX183_WindowModeTest(int32_t width, int32_t height, int32_t colMode, int32_t rowMode, bool anyWindow) {
  // anyWindow skips only the size check; the address modes are tested either way.
  if (!anyWindow && (width != kImx183Width || height != kImx183Height)) return 0;
  if (colMode == 0 && rowMode == 0) return 1;
  if (colMode == 1 && rowMode == 1) return 2;
  return 0;
}

bool CMOS3096_IsBinnedPattern(CDevice& device) {
  Sensor& sensor = device.Sensor();
  const SensorRegisterMap* map = MapOf(sensor, SensorGroupId::kCMOS3096);
  // A camera of another group also answers false.
  return map != nullptr && (Cached(sensor, *map, kCmos3096Mode20E) & kCmos3096PatternBits) == kCmos3096BinnedPattern;
}

bool AR0130_IsDigitalBinning(CDevice& device) {
  Sensor& sensor = device.Sensor();
  const SensorGroupId group = SensorGroupIdOf(device.DeviceType());
  // The group is looked up from the device type so that both AR0130 and MT9M031 pass; MapOf is
  // then called for any group.
  if (group != SensorGroupId::kAR0130 && group != SensorGroupId::kMT9M031) return false;
  const SensorRegisterMap* map = MapOf(sensor);
  return map != nullptr && (Cached(sensor, *map, kAr0130DigitalBinning) & kAr0130BinningBits) == kAr0130BinningOn;
}

}  // namespace zvc::legacy
