// The sensor's operations: each finds the group of the camera's device
// type and hands the call over. What the operations do
// around the group (outputs zeroed first, the asked exposure kept, the
// pre-exposure clamp, the preview stopped for the shutter mode) is here.
// Each runs its group under the register lock (LockedSensorGroup).
#include <algorithm>
#include <cmath>

#include "ZVCApi.h"
#include "pipeline/geometry/field_of_view_rules.h"
#include "sensors/exposure_lines.h"
#include "sensors/locked_sensor_group.h"
#include "sensors/sensor.h"
#include "sensors/sensor_group.h"
#include "sensors/window_fit.h"
#include "sensors/window_rules.h"

namespace zvc {

namespace {
// Upper bound stored for pre-exposure lines. PreExposureLinesSet uses it only for a request above
// 0xFFFF; a request of exactly 0xFFFF is stored unchanged.
constexpr int32_t kPreExposureMax = 0xFFF5;

// Writes a value-initialised T through each non-null pointer. The range getters call it before
// locking, so both outputs read zero when no group answers or the group fails early. Either
// pointer may be null, and a null one is skipped.
template <class T>
void Zero(T* a, T* b = nullptr) {
  if (a) *a = T{};
  if (b) *b = T{};
}
}  // namespace

// Fills the record straight from the given window, with no address modes. The height is multiplied
// by the multi-frame count, and a count of 0 in the FPGA shadow is taken as 1. Example: a 640x480
// window with 4 frames gives nHeight 1920 and 1,228,800 pixels; with the 16-bit transfer bit set,
// ulTotalBytes is 2,457,600.
void FillSensorFieldOfView(const Sensor& d, int32_t colStart, int32_t rowStart, int32_t width, int32_t height,
                           FieldOfView* fov) {
  const uint16_t frames = d.FpgaShadow().wMultiFrameNum == 0 ? 1 : d.FpgaShadow().wMultiFrameNum;
  fov->nColStart = colStart;
  fov->nRowStart = rowStart;
  fov->nColSize = width;
  fov->nRowSize = height;
  fov->AmCol = fov->AmRow = 0;
  fov->usMultiFrameNum = frames;
  fov->nWidth = width;
  fov->nHeight = height * frames;
  fov->ulTotalPixels = static_cast<uint32_t>(fov->nWidth) * static_cast<uint32_t>(fov->nHeight);
  fov->ulTotalBytes = fov->ulTotalPixels * ((d.FpgaShadow().WorkingMode & fpga::k16BitTransferBit) ? 2 : 1);
}

// Takes the same frame count and 16-bit rule as the overload above, but DeriveFieldOfView builds
// the whole record. That lets the window's column and row modes take part, which the plain
// overload zeroes.
void FillSensorFieldOfView(const Sensor& d, const SensorWindow& w, FieldOfView* fov) {
  const uint16_t frames = d.FpgaShadow().wMultiFrameNum == 0 ? 1 : d.FpgaShadow().wMultiFrameNum;
  *fov = DeriveFieldOfView(w.colStart, w.rowStart, w.width, w.height, w.colMode, w.rowMode, frames,
                           (d.FpgaShadow().WorkingMode & fpga::k16BitTransferBit) != 0);
}

// The group is held only while Init runs. A device type with no group reports RET_NOTSUPPORT.
int Sensor::Sensor_Init() {
  const LockedSensorGroup g(*this);
  return g ? g->Init(*this) : RET_NOTSUPPORT;
}

int Sensor::SetUp() {
  // The steps after this call run whether or not init succeeded. The caller sees only init's
  // result.
  const int ret = Sensor_Init();
  // Every exposure time starts from the initial time. The default, requested and effective Bayer
  // modes all start from the capability table's value.
  m_fExposureMs = m_fInitExposureMs;
  m_nBayerModeDefault = m_nBayerMode = m_nBayerModeEffective = static_cast<int>(m_Cap.Get(CapField::bmBayerMode));
  ReadBackOrientation();
  return ret;
}

// Looks the group up directly rather than through LockedSensorGroup. The register lock is
// therefore not taken here.
int Sensor::RestoreRegisters() {
  const SensorGroup* group = SensorGroupOf(DeviceType());
  return group ? group->Restore(*this) : RET_NOTSUPPORT;
}

// A device type with no group leaves the working mode untouched and reports nothing.
void Sensor::Sensor_ApplyWorkingMode() {
  // Some sensors change their own registers with the trigger mode.
  if (const SensorGroup* group = SensorGroupOf(DeviceType())) group->ApplyWorkingMode(*this);
}

// ---- exposure

float Sensor::ExposureLinesToTime(uint32_t lines) {
  // Converts using the sensor's live line length. With no group the answer is 0 ms, so a caller
  // cannot tell that apart from a real zero.
  const LockedSensorGroup g(*this);
  return g ? g->ExposureLinesToTimeLive(*this, lines) : 0.0f;
}

uint32_t Sensor::ExposureTimeToLines(float ms) {
  // Returns 0 lines when the device type has no group.
  const LockedSensorGroup g(*this);
  return g ? g->ExposureTimeToLines(*this, ms) : 0;
}

int Sensor::ExposureLinesGetRange(int32_t* min, int32_t* max) {
  // Both outputs are zeroed before the lock, so a caller that ignores the return code still reads
  // a defined range.
  Zero(min, max);
  const LockedSensorGroup g(*this);
  return g ? g->ExposureLinesGetRange(*this, min, max) : RET_NOTSUPPORT;
}

int Sensor::ExposureLinesGet(int32_t* lines) {
  // Unlike the range getters, this one does not zero its output. On any failure the caller's old
  // value stays.
  if (lines == nullptr) return RET_PARAMERROR;
  const LockedSensorGroup g(*this);
  return g ? g->ExposureLinesGetLive(*this, lines) : RET_NOTSUPPORT;
}

int Sensor::ExposureLinesSet(uint32_t lines) {
  // The lock is held across both the register write and the reset of the stored time. That keeps
  // the two consistent for other locked callers.
  const LockedSensorGroup g(*this);
  if (!g) return RET_NOTSUPPORT;
  const int ret = g->SetExposureLines(*this, lines);
  // Any answer except RET_NOTSUPPORT, a failure included, drops the last asked time back to the
  // initial one. A later line-length change then no longer converts a user time.
  if (ret != RET_NOTSUPPORT) m_fExposureMs = m_fInitExposureMs;
  return ret;
}

// The sensor's own auto exposure programs lines through exactly the same path, so it resets the
// stored time as well.
int Sensor::AEExposureLinesSet(uint32_t lines) { return ExposureLinesSet(lines); }

bool Sensor::NegativeLinesAreLongest() const {
  // With no group this returns false: the range keeps its plain order, and larger line counts stay
  // the longer exposures.
  const SensorGroup* g = SensorGroupOf(DeviceType());
  return g != nullptr && g->NegativeLinesAreLongest();
}

int Sensor::ExposureTimeGetRange(float* min, float* max) {
  // Outputs are zeroed first; the group fills them from live registers.
  Zero(min, max);
  const LockedSensorGroup g(*this);
  return g ? g->ExposureTimeGetRangeLive(*this, min, max) : RET_NOTSUPPORT;
}

int Sensor::ExposureTimeGet(float* ms) {
  // The output is cleared before the lock. A missing group therefore leaves 0 ms alongside
  // RET_NOTSUPPORT.
  if (ms == nullptr) return RET_PARAMERROR;
  *ms = 0.0f;
  const LockedSensorGroup g(*this);
  return g ? g->ExposureTimeGetLive(*this, ms) : RET_NOTSUPPORT;
}

int Sensor::ExposureTimeSet(float ms) {
  const LockedSensorGroup g(*this);
  if (!g) return RET_NOTSUPPORT;
  // Not a time at all. A time below zero is the shortest exposure; how an
  // infinite or huge time is taken (the longest exposure, or refused) is
  // the group's rule.
  if (std::isnan(ms)) return RET_PARAMERROR;
  const int ret = g->ExposureTimeSet(*this, ms);
  // The time asked for is kept even when the sensor refused it: the next
  // line-length change converts it again. A time the group refused as no
  // time it can program (-1) is not kept.
  if (ret != RET_NOTSUPPORT && ret != RET_PARAMERROR) m_fExposureMs = ms;
  return ret;
}

// ---- pre-exposure and global-reset shutter

int Sensor::PreExposureRangeGet(int32_t* min, int32_t* max) {
  // Same pattern as the other range getters: zeroed outputs, then the group's answer.
  Zero(min, max);
  const LockedSensorGroup g(*this);
  return g ? g->PreExposureRangeGet(*this, min, max) : RET_NOTSUPPORT;
}

int Sensor::PreExposureLinesSet(int32_t lines) {
  const LockedSensorGroup g(*this);
  // A group whose pre-exposure line time is zero or negative has no pre-exposure. Set and get both
  // refuse it the same way, before anything is stored.
  if (!g || g->PreExposureLineMs(*this) <= 0.0f) return RET_NOTSUPPORT;
  // The count is clamped into 16 bits before storing. For example, -5 stores 0, 70000 stores
  // kPreExposureMax, and 0xFFFF stores 0xFFFF. The group then applies the stored count.
  m_wPreExposureLines = static_cast<uint16_t>(lines < 0 ? 0 : (lines > 0xFFFF ? kPreExposureMax : lines));
  g->PreExposureApply(*this);
  return RET_SUCCESS;
}

// Reads back the stored count, not the registers, so it returns whatever PreExposureLinesSet last
// clamped.
int Sensor::PreExposureLinesGet(int32_t* lines) {
  if (lines == nullptr) return RET_PARAMERROR;
  const LockedSensorGroup g(*this);
  if (!g || g->PreExposureLineMs(*this) <= 0.0f) return RET_NOTSUPPORT;
  *lines = m_wPreExposureLines;
  return RET_SUCCESS;
}

int Sensor::PreExposureTimeSet(float ms) {
  const LockedSensorGroup g(*this);
  if (!g || g->PreExposureLineMs(*this) <= 0.0f) return RET_NOTSUPPORT;
  // A negative time, or one that is no number or beyond any line count, is refused.
  if (!(ms >= 0) || !LinesOfTime(ms, g->PreExposureLineMs(*this), 0)) return RET_PARAMERROR;
  // Converts with the group's exposure conversion, then caps any count above 16 bits at 0x10000.
  // PreExposureLinesSet turns that cap into kPreExposureMax.
  const uint32_t lines = g->ExposureTimeToLines(*this, ms);
  return PreExposureLinesSet(lines > 0xFFFF ? 0x10000 : static_cast<int32_t>(lines));
}

int Sensor::PreExposureTimeGet(float* ms) {
  if (ms == nullptr) return RET_PARAMERROR;
  const LockedSensorGroup g(*this);
  // The time is rebuilt from the stored count times the live line time. It follows line-length
  // changes without a new set.
  const float line = g ? g->PreExposureLineMs(*this) : 0.0f;
  if (line <= 0.0f) return RET_NOTSUPPORT;
  *ms = m_wPreExposureLines * line;
  return RET_SUCCESS;
}

int Sensor::GlobalResetShutterSet(bool on) {
  // The shutter mode is switched only while the preview is stopped. The lambda's result is the
  // group's answer.
  return m_Host.WithPreviewStopped([&]() -> int {
    const LockedSensorGroup g(*this);  // released before the preview starts again
    m_bGlobalResetShutter = on;        // kept whatever the group answers
    return g ? g->GlobalResetShutterSet(*this) : RET_NOTSUPPORT;
  });
}

// The reported state comes from the group, not from m_bGlobalResetShutter. The two can differ when
// the group refused the last set.
int Sensor::GlobalResetShutterGet(bool* on) {
  if (on == nullptr) return RET_PARAMERROR;
  const LockedSensorGroup g(*this);
  return g ? g->GlobalResetShutterGet(*this, on) : RET_NOTSUPPORT;
}

// ---- strobe

int Sensor::FlashEnableSet(bool on) {
  // Enable and invert are forwarded unchecked. The group decides whether a device type has a
  // strobe at all.
  const LockedSensorGroup g(*this);
  return g ? g->FlashEnableSet(*this, on) : RET_NOTSUPPORT;
}

int Sensor::FlashInvertSet(bool on) {
  const LockedSensorGroup g(*this);
  return g ? g->FlashInvertSet(*this, on) : RET_NOTSUPPORT;
}

// The output is cleared before the lock, so a failed read reports the strobe as off.
int Sensor::FlashEnableGet(bool* on) {
  if (on == nullptr) return RET_PARAMERROR;
  *on = false;
  const LockedSensorGroup g(*this);
  return g ? g->FlashEnableGet(*this, on) : RET_NOTSUPPORT;
}

int Sensor::FlashInvertGet(bool* on) {
  if (on == nullptr) return RET_PARAMERROR;
  *on = false;
  const LockedSensorGroup g(*this);
  return g ? g->FlashInvertGet(*this, on) : RET_NOTSUPPORT;
}

// The mode value is not range-checked here; the group accepts or refuses it.
int Sensor::FlashSetMode(int32_t mode) {
  const LockedSensorGroup g(*this);
  return g ? g->FlashSetMode(*this, mode) : RET_NOTSUPPORT;
}

int Sensor::FlashGetMode(int32_t* mode) {
  if (mode == nullptr) return RET_PARAMERROR;
  const LockedSensorGroup g(*this);
  return g ? g->FlashGetMode(*this, mode) : RET_NOTSUPPORT;
}

// All three outputs are cleared first. The getters below each take and release the lock
// separately, so the three values are not read under one hold.
int Sensor::FlashControlGet(bool* enable, bool* invert, int32_t* mode) {
  if (enable) *enable = false;
  if (invert) *invert = false;
  if (mode) *mode = 0;
  // A null enable or invert pointer is never passed on. It counts as RET_PARAMERROR in the
  // combined result.
  const int e = enable ? FlashEnableGet(enable) : RET_PARAMERROR;
  const int i = invert ? FlashInvertGet(invert) : RET_PARAMERROR;
  // A null mode pointer goes to FlashGetMode, which itself answers RET_PARAMERROR.
  const int m = FlashGetMode(mode);
  // A failure of the mode read is returned as-is. Any other failure becomes RET_NOTSUPPORT. For
  // example, enable succeeding, invert null and mode succeeding gives RET_NOTSUPPORT.
  return e == RET_SUCCESS && i == RET_SUCCESS && m == RET_SUCCESS ? RET_SUCCESS
                                                                  : (m != RET_SUCCESS ? m : RET_NOTSUPPORT);
}

// ---- field of view

bool Sensor::Sensor_GetFieldOfView(FieldOfView* fov) {
  // True means the record can be used. With no record there is nothing to check, so this is not
  // reported as a failure.
  if (fov == nullptr) return true;
  const LockedSensorGroup g(*this);
  if (!g || g->GetFieldOfView(*this, fov) != RET_SUCCESS) {
    // Without a sensor window the record shows the geometry's largest one.
    FillSensorFieldOfView(*this, m_SensorGeometry.colOffset, m_SensorGeometry.rowOffset, m_SensorGeometry.maxWidth,
                          m_SensorGeometry.maxHeight, fov);
    // The fallback is still counted as success: the geometry's window is one the sensor has.
    return true;
  }
  // The registers are the camera's: a window they give that cannot be on
  // the sensor (an end before its start, no size, past the edge) would size
  // every frame read after it. A sensor whose set-up failed has no limits
  // to check against.
  const SensorWindow read{fov->nColStart, fov->nRowStart, fov->nColSize, fov->nRowSize, fov->AmCol, fov->AmRow};
  // Geometry with a zero or negative maximum width or height means set-up never filled the limits.
  const bool noLimits = m_SensorGeometry.maxWidth <= 0 || m_SensorGeometry.maxHeight <= 0;
  if (noLimits || WindowInsideGeometry(m_SensorGeometry, read)) return true;
  m_Log.Print(9,
              "ZVCAPI::Sensor_GetFieldOfView. ( Window %d,%d %dx%d modes %d,%d is not on the sensor: the full window "
              "%dx%d is used! )",
              read.colStart, read.rowStart, read.width, read.height, read.colMode, read.rowMode,
              m_SensorGeometry.maxWidth, m_SensorGeometry.maxHeight);
  // The replacement window starts at 0,0, not at the geometry's offsets like the fallback above.
  // Both modes are reset to 0.
  FillSensorFieldOfView(*this, SensorWindow{0, 0, m_SensorGeometry.maxWidth, m_SensorGeometry.maxHeight, 0, 0}, fov);
  // False only here: the registers held a window that was replaced.
  return false;
}

int Sensor::Sensor_CheckFieldOfView(int32_t* colStart, int32_t* rowStart, int32_t* colSize, int32_t* rowSize,
                                    int32_t* colMode, int32_t* rowMode, uint16_t* multiFrames) {
  const LockedSensorGroup g(*this);
  // The lock is taken before the pointer check, so a missing group wins over bad arguments.
  if (!g) return RET_NOTSUPPORT;
  // multiFrames is not checked. It goes to the group as given, null included.
  if (!colStart || !rowStart || !colSize || !rowSize || !colMode || !rowMode) return RET_PARAMERROR;
  // The modes index the divisor table later: one outside it is refused here
  // unless the group maps it into the table itself.
  if (!g->TakesAnyAddressMode() && (!AddressModeInRange(*colMode) || !AddressModeInRange(*rowMode))) {
    return RET_PARAMERROR;
  }
  // The group may move, resize or remap the window in place. The caller's values are overwritten
  // only once the group accepts it, so a refusal leaves them as they were.
  SensorWindow w{*colStart, *rowStart, *colSize, *rowSize, *colMode, *rowMode};
  const int ret = g->CheckFieldOfView(*this, w, multiFrames);
  if (ret != RET_SUCCESS) return ret;
  *colStart = w.colStart;
  *rowStart = w.rowStart;
  *colSize = w.width;
  *rowSize = w.height;
  *colMode = w.colMode;
  *rowMode = w.rowMode;
  return RET_SUCCESS;
}

int Sensor::Sensor_SetFieldOfView(int32_t colStart, int32_t rowStart, int32_t colSize, int32_t rowSize, int32_t colMode,
                                  int32_t rowMode, uint8_t* reprogrammed) {
  const LockedSensorGroup g(*this);
  if (!g) return RET_NOTSUPPORT;
  // The window is not pre-checked here. Callers are expected to pass it through
  // Sensor_CheckFieldOfView first, and the group reports through reprogrammed.
  return g->SetFieldOfView(*this, SensorWindow{colStart, rowStart, colSize, rowSize, colMode, rowMode}, reprogrammed);
}

bool Sensor::Sensor_IsFieldOfViewChanged(const FieldOfView* next, const FieldOfView* current) {
  const LockedSensorGroup g(*this);
  // A missing group or record is reported as unchanged.
  if (!g || next == nullptr || current == nullptr) return false;
  // Any size, address-mode or frame-count difference counts as a resize.
  const bool resized = next->nColSize != current->nColSize || next->nRowSize != current->nRowSize ||
                       next->AmCol != current->AmCol || next->AmRow != current->AmRow ||
                       next->usMultiFrameNum != current->usMultiFrameNum;
  const bool moved = next->nColStart != current->nColStart || next->nRowStart != current->nRowStart;
  // A pure move restarts the preview only for groups that say so. For example, 640x480 moving from
  // 0,0 to 16,16 is a change only when MoveNeedsPreviewRestart is true.
  return resized || (moved && g->MoveNeedsPreviewRestart());
}

// ---- gains

int Sensor::GainGetRange(int32_t* min, int32_t* max) {
  // Outputs zeroed first; the group fills the shared gain range for all colours.
  Zero(min, max);
  const LockedSensorGroup g(*this);
  return g ? g->GainGetRange(*this, min, max) : RET_NOTSUPPORT;
}

// Expands into a set/get pair for one colour, passing the colour tag to the group's shared gain
// calls. The getter refuses a null pointer but does not zero it.
#define ZVC_GAIN_DISPATCH(Colour, Tag)                                    \
  int Sensor::GainSet##Colour(int32_t gain) {                             \
    const LockedSensorGroup g(*this);                                     \
    return g ? g->GainSet(*this, GainColour::Tag, gain) : RET_NOTSUPPORT; \
  }                                                                       \
  int Sensor::GainGet##Colour(int32_t* gain) {                            \
    if (gain == nullptr) return RET_PARAMERROR;                           \
    const LockedSensorGroup g(*this);                                     \
    return g ? g->GainGet(*this, GainColour::Tag, gain) : RET_NOTSUPPORT; \
  }
// The three expansions give red, green and blue the same locking and error rules.
ZVC_GAIN_DISPATCH(Red, kRed)
ZVC_GAIN_DISPATCH(Green, kGreen)
ZVC_GAIN_DISPATCH(Blue, kBlue)
#undef ZVC_GAIN_DISPATCH

// ---- blanking

int Sensor::HorizontalBlankGetRange(int32_t* min, int32_t* max) {
  // The flag selects horizontal (true) or vertical (false) blanking in the group's shared calls.
  // The same rule holds for every blanking method below.
  Zero(min, max);
  const LockedSensorGroup g(*this);
  return g ? g->BlankGetRange(*this, true, min, max) : RET_NOTSUPPORT;
}

int Sensor::VerticalBlankGetRange(int32_t* min, int32_t* max) {
  Zero(min, max);
  const LockedSensorGroup g(*this);
  return g ? g->BlankGetRange(*this, false, min, max) : RET_NOTSUPPORT;
}

// The output is cleared before the lock, so a missing group reads as zero blanking.
int Sensor::HorizontalBlankGet(int32_t* value) {
  if (value == nullptr) return RET_PARAMERROR;
  *value = 0;
  const LockedSensorGroup g(*this);
  return g ? g->BlankGet(*this, true, value) : RET_NOTSUPPORT;
}

int Sensor::VerticalBlankGet(int32_t* value) {
  if (value == nullptr) return RET_PARAMERROR;
  *value = 0;
  const LockedSensorGroup g(*this);
  return g ? g->BlankGet(*this, false, value) : RET_NOTSUPPORT;
}

// The value is limited to 16 bits by its type. Its valid range is the group's.
int Sensor::HorizontalBlankSet(uint16_t value) {
  const LockedSensorGroup g(*this);
  return g ? g->BlankSet(*this, true, value) : RET_NOTSUPPORT;
}

int Sensor::VerticalBlankSet(uint16_t value) {
  const LockedSensorGroup g(*this);
  return g ? g->BlankSet(*this, false, value) : RET_NOTSUPPORT;
}

// ---- sensor mode, binning, black level

int Sensor::SensorModeSet(int32_t mode) {
  // The mode is forwarded unchecked; the group owns its meaning and range.
  const LockedSensorGroup g(*this);
  return g ? g->SensorModeSet(*this, mode) : RET_NOTSUPPORT;
}

int Sensor::SensorModeGet(int32_t* mode) {
  if (mode == nullptr) return RET_PARAMERROR;
  const LockedSensorGroup g(*this);
  return g ? g->SensorModeGet(*this, mode) : RET_NOTSUPPORT;
}

int Sensor::BinGetRange(int32_t* min, int32_t* max) {
  Zero(min, max);
  const LockedSensorGroup g(*this);
  return g ? g->BinGetRange(*this, min, max) : RET_NOTSUPPORT;
}

// Binning is reported as an int cleared to 0 first. The group writes the live state.
int Sensor::BinGet(int32_t* on) {
  if (on == nullptr) return RET_PARAMERROR;
  *on = 0;
  const LockedSensorGroup g(*this);
  return g ? g->BinGet(*this, on) : RET_NOTSUPPORT;
}

// Only on or off is passed; the range call says what the group supports.
int Sensor::BinSet(bool on) {
  const LockedSensorGroup g(*this);
  return g ? g->BinSet(*this, on) : RET_NOTSUPPORT;
}

int Sensor::BlackLevelGetRange(int32_t* min, int32_t* max) {
  Zero(min, max);
  const LockedSensorGroup g(*this);
  return g ? g->BlackLevelGetRange(*this, min, max) : RET_NOTSUPPORT;
}

// The output is not cleared, so a failure leaves the caller's value.
int Sensor::BlackLevelGet(int32_t* level) {
  if (level == nullptr) return RET_PARAMERROR;
  const LockedSensorGroup g(*this);
  return g ? g->BlackLevelGet(*this, level) : RET_NOTSUPPORT;
}

int Sensor::BlackLevelSet(int32_t level) {
  const LockedSensorGroup g(*this);
  return g ? g->BlackLevelSet(*this, level) : RET_NOTSUPPORT;
}

int Sensor::BlackLevelThresholdAutoGet(int32_t* threshold) {
  if (threshold == nullptr) return RET_PARAMERROR;
  const LockedSensorGroup g(*this);
  return g ? g->BlackLevelThresholdAutoGet(*this, threshold) : RET_NOTSUPPORT;
}

// which picks the group's threshold. The value pointer in the get below is passed on without a
// null check.
int Sensor::CalibrationThresholdSet(SensorGroup::CalibrationThreshold which, int32_t value) {
  const LockedSensorGroup g(*this);
  return g ? g->CalibrationThresholdSet(*this, which, value) : RET_NOTSUPPORT;
}

int Sensor::CalibrationThresholdGet(SensorGroup::CalibrationThreshold which, int32_t* value) {
  const LockedSensorGroup g(*this);
  return g ? g->CalibrationThresholdGet(*this, which, value) : RET_NOTSUPPORT;
}

// On and off go straight to the group, as does the getter's unchecked pointer.
int Sensor::CompandingSet(bool on) {
  const LockedSensorGroup g(*this);
  return g ? g->CompandingSet(*this, on) : RET_NOTSUPPORT;
}

int Sensor::CompandingGet(int32_t* on) {
  const LockedSensorGroup g(*this);
  return g ? g->CompandingGet(*this, on) : RET_NOTSUPPORT;
}

// ---- the sensor's own auto exposure

int Sensor::AECSetEnable(bool on) {
  const LockedSensorGroup g(*this);
  if (!g) return RET_NOTSUPPORT;
  // The group alone decides whether the sensor's own auto exposure can run on this device type.
  const int ret = g->AECSetEnable(*this, on);
  // Whichever way the switch went, only a switch the sensor took counts.
  if (ret != RET_NOTSUPPORT) m_bAEHardware = ret == RET_SUCCESS;
  return ret;
}

int Sensor::AECGetEnable(bool* on) {
  if (on == nullptr) return RET_PARAMERROR;
  *on = false;
  const LockedSensorGroup g(*this);
  return g ? g->AECGetEnable(*this, on) : RET_NOTSUPPORT;
}

// Limits go through unchecked. A minimum above the maximum is the group's to refuse.
int Sensor::AECSetRange(uint16_t min, uint16_t max) {
  const LockedSensorGroup g(*this);
  return g ? g->AECSetRange(*this, min, max) : RET_NOTSUPPORT;
}

// Both outputs are required; with either one null, nothing is read.
int Sensor::AECGetRange(uint16_t* min, uint16_t* max) {
  if (min == nullptr || max == nullptr) return RET_PARAMERROR;
  const LockedSensorGroup g(*this);
  return g ? g->AECGetRange(*this, min, max) : RET_NOTSUPPORT;
}

int Sensor::AECGetCur(uint16_t* value) {
  if (value == nullptr) return RET_PARAMERROR;
  const LockedSensorGroup g(*this);
  return g ? g->AECGetCur(*this, value) : RET_NOTSUPPORT;
}

int Sensor::AECSetTarget(int32_t target) {
  const LockedSensorGroup g(*this);
  return g ? g->AECSetTarget(*this, target) : RET_NOTSUPPORT;
}

int Sensor::AECGetTarget(int32_t* target) {
  if (target == nullptr) return RET_PARAMERROR;
  const LockedSensorGroup g(*this);
  return g ? g->AECGetTarget(*this, target) : RET_NOTSUPPORT;
}

// The region is forwarded as given. The getter's four pointers are not null-checked here.
int Sensor::SensorAESetRegion(int32_t x, int32_t y, int32_t w, int32_t h) {
  const LockedSensorGroup g(*this);
  return g ? g->AESetRegion(*this, x, y, w, h) : RET_NOTSUPPORT;
}

int Sensor::SensorAEGetRegion(int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  const LockedSensorGroup g(*this);
  return g ? g->AEGetRegion(*this, x, y, w, h) : RET_NOTSUPPORT;
}

// Unlike AECSetEnable, no stored flag follows the answer; only the group keeps the state.
int Sensor::AGCSetEnable(bool on) {
  const LockedSensorGroup g(*this);
  return g ? g->AGCSetEnable(*this, on) : RET_NOTSUPPORT;
}

int Sensor::AGCGetEnable(bool* on) {
  if (on == nullptr) return RET_PARAMERROR;
  *on = false;
  const LockedSensorGroup g(*this);
  return g ? g->AGCGetEnable(*this, on) : RET_NOTSUPPORT;
}

// The maximum is limited to 16 bits by its type; the group enforces its own ceiling.
int Sensor::AGCSetMax(uint16_t max) {
  const LockedSensorGroup g(*this);
  return g ? g->AGCSetMax(*this, max) : RET_NOTSUPPORT;
}

int Sensor::AGCGetMax(uint16_t* max) {
  if (max == nullptr) return RET_PARAMERROR;
  const LockedSensorGroup g(*this);
  return g ? g->AGCGetMax(*this, max) : RET_NOTSUPPORT;
}

int Sensor::AGCGetCur(uint16_t* gain) {
  if (gain == nullptr) return RET_PARAMERROR;
  const LockedSensorGroup g(*this);
  return g ? g->AGCGetCur(*this, gain) : RET_NOTSUPPORT;
}

// ---- CCD front end and line-scan segments

#define ZVC_FRONT_END_DISPATCH(Name, Kind)                                                                 \
  int Sensor::Name##GetRange(int32_t* min, int32_t* max) {                                                 \
    Zero(min, max);                                                                                        \
    const LockedSensorGroup g(*this);                                                                      \
    return g ? g->FrontEndGainGetRange(*this, SensorGroup::FrontEndGain::Kind, min, max) : RET_NOTSUPPORT; \
  }                                                                                                        \
  int Sensor::Name##Get(int32_t* value) {                                                                  \
    if (value == nullptr) return RET_PARAMERROR;                                                           \
    const LockedSensorGroup g(*this);                                                                      \
    return g ? g->FrontEndGainGet(*this, SensorGroup::FrontEndGain::Kind, value) : RET_NOTSUPPORT;         \
  }
// Each expansion gives a front-end gain a zeroing range getter and a null-checked getter. Both go
// through one group call keyed by the gain kind, and no setter is made here.
ZVC_FRONT_END_DISPATCH(VgaGain, kVga)
ZVC_FRONT_END_DISPATCH(ClampLevel, kClamp)
ZVC_FRONT_END_DISPATCH(CdsGain, kCds)
#undef ZVC_FRONT_END_DISPATCH

int Sensor::AWAIBA_SetGain(int32_t segment, int32_t gain) {
  // Segment and gain reach the group unchecked; a group without segments answers RET_NOTSUPPORT.
  const LockedSensorGroup g(*this);
  return g ? g->SegmentGainSet(*this, segment, gain) : RET_NOTSUPPORT;
}

// ---- group predicates

bool Sensor::IsRowStartFromBottomOnFlip() const {
  // Answers from the device type alone, with no group lookup and no lock. Only the listed
  // inclusive ranges and the two single types give true.
  const int t = DeviceType();
  return (t >= 46 && t <= 51) || (t >= 86 && t <= 97) || (t >= 102 && t <= 107) || (t >= 113 && t <= 116) ||
         (t >= 119 && t <= 124) || t == 127 || t == 128;
}
// Maps the device type through the same table the dispatchers use, so GroupId and the group
// lookups agree on a type.
SensorGroupId Sensor::GroupId() const { return SensorGroupIdOf(DeviceType()); }
// True only for device types whose group id is kCMOS2592.
bool Sensor::IsCMOS2592() const { return GroupId() == SensorGroupId::kCMOS2592; }

}  // namespace zvc
