// The generic parameter interface: one switch per operation over the
// parameter id, each branch handing the value to the setter or getter that
// owns it (sensor dispatchers, field-of-view setters, FPGA trigger
// registers). Ids outside 0..32 answer -3 before anything is touched.
#include "ZVCApi.h"
#include "device/device.h"
#include "sensors/sensor_group.h"

namespace zvc {

namespace {

// Every id from the first to the last, inclusive, passes ParamInRange. The switches still answer
// RET_NOTSUPPORT for any id in that span that has no branch.
constexpr int kFirstParam = ZVC_EXPOSURE;
constexpr int kLastParam = ZVC_BLACKLEVEL_THRESHOLD_HI;

// Names of the ids 0..31 in log lines; everything else logs as "Unknow".
constexpr const char* kParamNames[] = {
    "ZVC_EXPOSURE",
    "ZVC_RED",
    "ZVC_GREEN",
    "ZVC_BLUE",
    "ZVC_GAMMA",
    "ZVC_PREVIEW_COLUMNSTART",
    "ZVC_PREVIEW_ROWSTART",
    "ZVC_CAPTURE_COLUMNSTART",
    "ZVC_CAPTURE_ROWSTART",
    "ZVC_HORIZONTALBLANK",
    "ZVC_VERTICALBLANK",
    "ZVC_FLIP",
    "ZVC_BIN",
    "ZVC_MIRROR",
    "ZVC_CONTRAST",
    "ZVC_BRIGHTNESS",
    "ZVC_VGAGAIN",
    "ZVC_CLAMPLEVEL",
    "ZVC_CDSGAIN",
    "ZVC_RED_SHIFT",
    "ZVC_GREEN_SHIFT",
    "ZVC_BLUE_SHIFT",
    "ZVC_COMPANDING",
    "ZVC_EXPOSURE_LINES",
    "ZVC_SATURATION",
    "ZVC_TRIGGERDELAY",
    "ZVC_STROBEDELAY",
    "ZVC_TRIGGER_MODE",
    "ZVC_TRIGGER_METHOD",
    "ZVC_BLACKLEVEL",
    "ZVC_BLACKLEVEL_THRESHOLD_AUTO",
    "ZVC_BLACKLEVEL_THRESHOLD_LO",
};
// The table is indexed by id, so its order must follow the id values. The assert fixes its length
// at 32, so adding a name without updating it fails to compile.
static_assert(sizeof kParamNames / sizeof kParamNames[0] == 32, "ids 0..31 are named");

// This is the shared gate of all three operations, checked before any hardware or correction state
// is touched.
bool ParamInRange(int param) { return param >= kFirstParam && param <= kLastParam; }

using Threshold = SensorGroup::CalibrationThreshold;

// The black-level calibration threshold an id stands for.
Threshold ThresholdOf(int param) {
  // Any id other than the auto and low ids maps to kUpper. Callers pass only the three threshold
  // ids, so the fallback stands for ZVC_BLACKLEVEL_THRESHOLD_HI.
  return param == ZVC_BLACKLEVEL_THRESHOLD_AUTO ? Threshold::kAuto
         : param == ZVC_BLACKLEVEL_THRESHOLD_LO ? Threshold::kLower
                                                : Threshold::kUpper;
}

// These compare the group id of the device's sensor. The setters and getters use them to pick the
// CCD front-end branches and the per-sensor ranges.
bool IsCcd1628(const CDevice& d) { return d.Sensor().GroupId() == SensorGroupId::kCCD1628; }
bool IsMt9m001(const CDevice& d) { return d.Sensor().GroupId() == SensorGroupId::kMT9M001; }
bool IsMt9v034(const CDevice& d) { return d.Sensor().GroupId() == SensorGroupId::kMT9V034; }

// It writes both bounds and always succeeds, so a range case can return it directly: SetRange(min,
// max, 0, 1) writes 0 and 1 and answers RET_SUCCESS.
int SetRange(int32_t* min, int32_t* max, int32_t low, int32_t high) {
  *min = low;
  *max = high;
  return RET_SUCCESS;
}

// A 16-bit getter's value as an int parameter.
template <class Get>
int ReadWord(int32_t* value, Get&& get) {
  // The word starts at 0 and is copied out whatever get answers, so a failed read yields 0 unless
  // get wrote first. A delay of 0xFFFF arrives as 65535, never negative.
  uint16_t word = 0;
  const int ret = get(&word);
  *value = word;
  return ret;
}

// Unlike ReadWord, this leaves min and max as the caller set them when the range read fails;
// GetParamRange has already zeroed them.
template <class GetRange>
int ReadWordRange(int32_t* min, int32_t* max, GetRange&& getRange) {
  uint16_t low = 0, high = 0;
  const int ret = getRange(&low, &high);
  if (ret == RET_SUCCESS) SetRange(min, max, low, high);
  return ret;
}

}  // namespace

// The bounds check on the table size means any id outside the table, negative or too large, logs
// as "Unknow" instead of indexing past the array.
const char* CDevice::ParamLogName(int param) {
  return (param >= 0 && param < static_cast<int>(sizeof kParamNames / sizeof kParamNames[0])) ? kParamNames[param]
                                                                                              : "Unknow";
}

int CDevice::SetParam(int param, int value) {
  // The log comes before the range check, so refused ids are logged too.
  LogPrint(4, "ZVCAPI::++SetParam. ( Param = %04d, Value = %04d [%s] )", param, value, ParamLogName(param));
  if (!ParamInRange(param)) return RET_NOTSUPPORT;

  // Each branch returns its owner's answer unchanged; no branch stores the value itself.
  switch (param) {
    case ZVC_EXPOSURE: return ExposureTimeSet(static_cast<float>(value));
    case ZVC_RED: return GainSetRed(value);
    case ZVC_GREEN: return GainSetGreen(value);
    case ZVC_BLUE: return GainSetBlue(value);
    // MoveFieldOfView takes the window index and true for the column start, false for the row
    // start.
    case ZVC_PREVIEW_COLUMNSTART: return MoveFieldOfView(kPreviewFov, true, value);
    case ZVC_PREVIEW_ROWSTART: return MoveFieldOfView(kPreviewFov, false, value);
    case ZVC_CAPTURE_COLUMNSTART: return MoveFieldOfView(kCaptureFov, true, value);
    case ZVC_CAPTURE_ROWSTART: return MoveFieldOfView(kCaptureFov, false, value);
    case ZVC_HORIZONTALBLANK:
      // The check comes first because the cast to uint16_t would otherwise wrap: 70000 would
      // program 4464.
      if (value < 0 || value > 0xFFFF) return RET_PARAMERROR;
      return HorizontalBlankSet(static_cast<uint16_t>(value));
    case ZVC_VERTICALBLANK:
      if (value < 0 || value > 0xFFFF) return RET_PARAMERROR;
      return VerticalBlankSet(static_cast<uint16_t>(value));
    // Any non-zero value switches these on, so 5 acts as 1.
    case ZVC_FLIP: return FlipSet(value != 0);
    case ZVC_BIN: return BinSet(value != 0);
    case ZVC_MIRROR: return MirrorSet(value != 0);
    case ZVC_EXPOSURE_LINES: {
      // A negative count is refused where the sensor gives it no meaning.
      if (value >= 0) return ExposureLinesSet(static_cast<uint32_t>(value));
      // On sensors that report it, any negative count is turned into UINT32_MAX, the longest
      // exposure; elsewhere it is RET_PARAMERROR.
      return m_Sensor.NegativeLinesAreLongest() ? ExposureLinesSet(UINT32_MAX) : RET_PARAMERROR;
    }
    // The delays take the low 16 bits of the value.
    case ZVC_TRIGGERDELAY: return m_Trigger.TriggerDelaySet(static_cast<uint16_t>(value));
    // As with the trigger delay, 65537 programs 1 and -1 programs 65535.
    case ZVC_STROBEDELAY: return m_Trigger.StrobeDelaySet(static_cast<uint16_t>(value));
    case ZVC_TRIGGER_MODE: return m_Trigger.TriggerModeSet(value);
    case ZVC_TRIGGER_METHOD: return m_Trigger.TriggerMethodSet(value);
    case ZVC_BLACKLEVEL: return BlackLevelSet(value);
    case ZVC_COMPANDING: return m_Sensor.CompandingSet(value != 0);
    case ZVC_BLACKLEVEL_THRESHOLD_AUTO:
    case ZVC_BLACKLEVEL_THRESHOLD_LO:
    // The three thresholds share one sensor setter and are told apart by ThresholdOf.
    case ZVC_BLACKLEVEL_THRESHOLD_HI: return m_Sensor.CalibrationThresholdSet(ThresholdOf(param), value);
    // The CCD front end's gains are also its colour gains.
    case ZVC_VGAGAIN: return IsCcd1628(*this) ? GainSetRed(value) : RET_NOTSUPPORT;
    case ZVC_CLAMPLEVEL: return IsCcd1628(*this) ? GainSetGreen(value) : RET_NOTSUPPORT;
    case ZVC_CDSGAIN: return IsCcd1628(*this) ? GainSetBlue(value) : RET_NOTSUPPORT;
    // The software corrections.
    case ZVC_GAMMA: return m_Corrections.GammaSetValue(value);
    case ZVC_CONTRAST: return m_Corrections.ProcessContrastSet(value);
    case ZVC_BRIGHTNESS: return m_Corrections.ProcessBrightnessSet(value);
    case ZVC_SATURATION: return m_Corrections.ProcessSaturationSet(value);
    case ZVC_RED_SHIFT: return m_Corrections.ColourCorrect().SetShift(ColourCorrection::kRed, value);
    case ZVC_GREEN_SHIFT: return m_Corrections.ColourCorrect().SetShift(ColourCorrection::kGreen, value);
    case ZVC_BLUE_SHIFT: return m_Corrections.ColourCorrect().SetShift(ColourCorrection::kBlue, value);
    default: return RET_NOTSUPPORT;
  }
}

int CDevice::GetParam(int param, int32_t* value) {
  // The value is zeroed first, so every refusal leaves a defined 0 behind a non-null pointer.
  if (value != nullptr) *value = 0;
  if (!ParamInRange(param)) return RET_NOTSUPPORT;
  // Exposure is handled before the null check, so a null pointer still reads the time and answers
  // its code. The milliseconds are rounded half up: 12.5 gives 13, 12.4 gives 12.
  if (param == ZVC_EXPOSURE) {
    float ms = 0.0f;
    const int ret = ExposureTimeGet(&ms);
    if (value != nullptr) *value = static_cast<int32_t>(ms + 0.5f);
    return ret;
  }
  // Every other id needs somewhere to write.
  if (value == nullptr) return RET_PARAMERROR;

  // This is computed once for the colour cases: on a CCD1628, ZVC_RED/GREEN/BLUE read the VGA
  // gain, clamp level and CDS gain instead of the colour gains.
  const bool ccd = IsCcd1628(*this);
  switch (param) {
    // On CCD cameras the colour gains are the analog front end's.
    case ZVC_RED: return ccd ? VgaGainGet(value) : GainGetRed(value);
    case ZVC_GREEN: return ccd ? ClampLevelGet(value) : GainGetGreen(value);
    case ZVC_BLUE: return ccd ? CdsGainGet(value) : GainGetBlue(value);
    // Window starts come from the stored field-of-view records, not from the sensor.
    case ZVC_PREVIEW_COLUMNSTART: *value = m_Fov[kPreviewFov].nColStart; return RET_SUCCESS;
    case ZVC_PREVIEW_ROWSTART: *value = m_Fov[kPreviewFov].nRowStart; return RET_SUCCESS;
    case ZVC_CAPTURE_COLUMNSTART: *value = m_Fov[kCaptureFov].nColStart; return RET_SUCCESS;
    case ZVC_CAPTURE_ROWSTART: *value = m_Fov[kCaptureFov].nRowStart; return RET_SUCCESS;
    case ZVC_HORIZONTALBLANK: return HorizontalBlankGet(value);
    case ZVC_VERTICALBLANK: return VerticalBlankGet(value);
    case ZVC_FLIP: return FlipGet(value);
    case ZVC_BIN: return BinGet(value);
    case ZVC_MIRROR: return MirrorGet(value);
    case ZVC_VGAGAIN: return VgaGainGet(value);
    case ZVC_CLAMPLEVEL: return ClampLevelGet(value);
    case ZVC_CDSGAIN: return CdsGainGet(value);
    case ZVC_EXPOSURE_LINES: return ExposureLinesGet(value);
    case ZVC_TRIGGERDELAY: return ReadWord(value, [&](uint16_t* w) { return m_Trigger.TriggerDelayGet(w); });
    case ZVC_STROBEDELAY: return ReadWord(value, [&](uint16_t* w) { return m_Trigger.StrobeDelayGet(w); });
    // The trigger mode is derived from the FPGA shadow's working mode rather than read from the
    // camera.
    case ZVC_TRIGGER_MODE: *value = m_Trigger.WorkingModeToTriggerMode(m_FpgaReg.WorkingMode); return RET_SUCCESS;
    case ZVC_TRIGGER_METHOD: return m_Trigger.TriggerMethodGet(value);
    case ZVC_BLACKLEVEL: return BlackLevelGet(value);
    case ZVC_BLACKLEVEL_THRESHOLD_AUTO: return BlackLevelThresholdAutoGet(value);
    case ZVC_BLACKLEVEL_THRESHOLD_LO:
    // Only LO and HI go to the sensor's threshold getter; AUTO has its own getter above.
    case ZVC_BLACKLEVEL_THRESHOLD_HI: return m_Sensor.CalibrationThresholdGet(ThresholdOf(param), value);
    case ZVC_COMPANDING: return m_Sensor.CompandingGet(value);
    // The correction values live in m_Corrections and are answered without touching the camera.
    case ZVC_GAMMA: *value = m_Corrections.Gamma(); return RET_SUCCESS;
    case ZVC_CONTRAST: *value = m_Corrections.Contrast(); return RET_SUCCESS;
    case ZVC_BRIGHTNESS: *value = m_Corrections.Brightness(); return RET_SUCCESS;
    case ZVC_SATURATION: *value = m_Corrections.Saturation(); return RET_SUCCESS;
    case ZVC_RED_SHIFT: *value = m_Corrections.ColourCorrect().GetShift(ColourCorrection::kRed); return RET_SUCCESS;
    case ZVC_GREEN_SHIFT: *value = m_Corrections.ColourCorrect().GetShift(ColourCorrection::kGreen); return RET_SUCCESS;
    case ZVC_BLUE_SHIFT: *value = m_Corrections.ColourCorrect().GetShift(ColourCorrection::kBlue); return RET_SUCCESS;
    default: return RET_NOTSUPPORT;
  }
}

int CDevice::GetParamRange(int param, int32_t* min, int32_t* max) {
  // Unlike GetParam's exposure case, both pointers are required here. They are zeroed before the
  // id check, so a refused id reports 0..0.
  if (min == nullptr || max == nullptr) return RET_PARAMERROR;
  *min = *max = 0;
  if (!ParamInRange(param)) return RET_NOTSUPPORT;

  const bool ccd = IsCcd1628(*this);
  const bool mt9m001 = IsMt9m001(*this);
  switch (param) {
    // The exposure bounds are truncated, not rounded: 0.9..1000.7 ms reports 0..1000. They are
    // written even when the range read fails.
    case ZVC_EXPOSURE: {
      float low = 0.0f, high = 0.0f;
      const int ret = ExposureTimeGetRange(&low, &high);
      *min = static_cast<int32_t>(low);
      *max = static_cast<int32_t>(high);
      return ret;
    }
    case ZVC_RED: return ccd ? VgaGainGetRange(min, max) : GainGetRange(min, max);
    case ZVC_GREEN: return ccd ? ClampLevelGetRange(min, max) : GainGetRange(min, max);
    case ZVC_BLUE: return ccd ? CdsGainGetRange(min, max) : GainGetRange(min, max);
    case ZVC_GAMMA: return SetRange(min, max, -9, 9);
    case ZVC_PREVIEW_COLUMNSTART:
      // A start may run from 0 to the sensor's full size minus the window size: a 1280-wide sensor
      // with a 640-wide preview window gives 0..640.
      return SetRange(min, max, 0, m_Sensor.Geometry().maxWidth - m_Fov[kPreviewFov].nColSize);
    case ZVC_PREVIEW_ROWSTART:
      return SetRange(min, max, 0, m_Sensor.Geometry().maxHeight - m_Fov[kPreviewFov].nRowSize);
    case ZVC_CAPTURE_COLUMNSTART:
      return SetRange(min, max, 0, m_Sensor.Geometry().maxWidth - m_Fov[kCaptureFov].nColSize);
    case ZVC_CAPTURE_ROWSTART:
      return SetRange(min, max, 0, m_Sensor.Geometry().maxHeight - m_Fov[kCaptureFov].nRowSize);
    case ZVC_HORIZONTALBLANK: return HorizontalBlankGetRange(min, max);
    case ZVC_VERTICALBLANK: return VerticalBlankGetRange(min, max);
    case ZVC_FLIP: return SetRange(min, max, 0, 1);
    case ZVC_BIN: return BinGetRange(min, max);
    case ZVC_MIRROR: return SetRange(min, max, 0, 1);
    case ZVC_CONTRAST: return SetRange(min, max, -128, 127);
    case ZVC_BRIGHTNESS: return SetRange(min, max, -128, 127);
    case ZVC_VGAGAIN: return VgaGainGetRange(min, max);
    case ZVC_CLAMPLEVEL: return ClampLevelGetRange(min, max);
    case ZVC_CDSGAIN: return CdsGainGetRange(min, max);
    case ZVC_RED_SHIFT:
    case ZVC_GREEN_SHIFT:
    case ZVC_BLUE_SHIFT: return SetRange(min, max, -255, 255);
    case ZVC_EXPOSURE_LINES: return ExposureLinesGetRange(min, max);
    // Mono cameras have no saturation range; colour ones share the contrast and brightness span.
    case ZVC_SATURATION: return m_Cap.Has(CapField::bmMono) ? RET_NOTSUPPORT : SetRange(min, max, -128, 127);
    case ZVC_TRIGGERDELAY:
      return ReadWordRange(min, max, [&](uint16_t* a, uint16_t* b) { return m_Trigger.TriggerDelayGetRange(a, b); });
    case ZVC_STROBEDELAY:
      return ReadWordRange(min, max, [&](uint16_t* a, uint16_t* b) { return m_Trigger.StrobeDelayGetRange(a, b); });
    // Trigger modes run 0..3, with 4 added when the bmTriggerModeHighLowFixFramerate capability is
    // set.
    case ZVC_TRIGGER_MODE: return SetRange(min, max, 0, m_Cap.Has(CapField::bmTriggerModeHighLowFixFramerate) ? 4 : 3);
    case ZVC_TRIGGER_METHOD:
      // A method range exists only when either the external or the fixed-frame-rate trigger
      // capability is present.
      if (!m_Cap.Has(CapField::bmTriggerModeExternal) && !m_Cap.Has(CapField::bmTriggerModeHighLowFixFramerate)) {
        return RET_NOTSUPPORT;
      }
      return SetRange(min, max, 0, 3);
    case ZVC_BLACKLEVEL: return BlackLevelGetRange(min, max);
    // Threshold ranges exist only on the MT9M001 group; other groups answer RET_NOTSUPPORT here
    // even though SetParam hands their values to the sensor.
    case ZVC_BLACKLEVEL_THRESHOLD_AUTO: return mt9m001 ? SetRange(min, max, 0, 1) : RET_NOTSUPPORT;
    case ZVC_BLACKLEVEL_THRESHOLD_LO: return mt9m001 ? SetRange(min, max, 0, 63) : RET_NOTSUPPORT;
    case ZVC_BLACKLEVEL_THRESHOLD_HI: return mt9m001 ? SetRange(min, max, 0, 127) : RET_NOTSUPPORT;
    // The companding range exists only on the MT9V034 group, as an on/off pair.
    case ZVC_COMPANDING: return IsMt9v034(*this) ? SetRange(min, max, 0, 1) : RET_NOTSUPPORT;
    default: return RET_NOTSUPPORT;
  }
}

}  // namespace zvc
