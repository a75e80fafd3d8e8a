// A sensor group: the device types that share one sensor driver, and the
// operations that driver offers. The sensor's operations (sensor.h) pick
// the group of the camera's device type and call it; an operation a group
// does not offer answers -3 (the conversions 0). Groups keep no state of
// their own: the register cache and the other sensor members live in the
// Sensor they are handed.
#pragma once

#include <cstdint>

#include "pipeline/geometry/field_of_view.h"

namespace zvc {

class Sensor;
class SensorGroup;
class SensorRegisterMap;

enum class SensorGroupId : uint8_t {
  kNone,
  kMT9M001,
  kCMOS2048,
  kCMOS2592,
  kMT9V034,
  kCMOS4608,
  kCCD1628,
  kCMOS1280,
  kEV76C560,
  kMT9M031,
  kIMX174,
  kCMOS3096,
  kAR0130,
  kIMX250,
  kIMX226,
  kDR2K,
  kDR4K,
  kIMX183,
  kISG4006,
  kTestCam,
  kISG4006A,
  kIMX287,
  kIMX290,
  kISG1307,
  kIMX265,
};

// The group of a device type (kNone for a type of no group).
SensorGroupId SensorGroupIdOf(int deviceType);
// The driver of a device type's group, or null for a type of no group.
const SensorGroup* SensorGroupOf(int deviceType);

// A record filled from the sensor's current window: address modes 0, the
// multi-frame count of the FPGA, sizes derived as the field-of-view store does.
void FillSensorFieldOfView(const Sensor& sensor, int32_t colStart, int32_t rowStart, int32_t width, int32_t height,
                           FieldOfView* fov);

enum class GainColour : uint8_t { kRed, kGreen, kBlue };

// A field-of-view window as the sensor takes it.
struct SensorWindow {
  int32_t colStart, rowStart, width, height, colMode, rowMode;
};

// The same with the sensor's address modes: sizes over the modes' divisors.
void FillSensorFieldOfView(const Sensor& sensor, const SensorWindow& window, FieldOfView* fov);

// Writes a range to whichever of the outputs are given; answers 1.
template <class T>
int ReportRange(T* min, T* max, T low, T high) {
  if (min) *min = low;
  if (max) *max = high;
  return 1;
}

class SensorGroup {
 public:
  static constexpr int kNotSupported = -3;
  virtual ~SensorGroup() = default;

  // Geometry, the initial read of the cache and the exposure it gives.
  virtual int Init(Sensor&) const = 0;
  // Sends the cache to the sensor again; -3 for a group without its own.
  virtual int Restore(Sensor&) const { return kNotSupported; }
  // After a working-mode write, for sensors that change with the trigger mode.
  virtual int ApplyWorkingMode(Sensor&) const { return 1; }

  // Exposure.
  virtual float ExposureLinesToTime(const Sensor&, uint32_t) const { return 0.0f; }
  virtual uint32_t ExposureTimeToLines(const Sensor&, float) const { return 0; }
  virtual int ExposureLinesGetRange(const Sensor&, int32_t*, int32_t*) const { return kNotSupported; }
  virtual int ExposureLinesGet(const Sensor&, int32_t*) const { return kNotSupported; }
  virtual int SetExposureLines(Sensor&, uint32_t) const { return kNotSupported; }
  // Whether a negative count asked for through the parameter interface is
  // the longest exposure (else it is refused).
  virtual bool NegativeLinesAreLongest() const { return false; }
  virtual int ExposureTimeGetRange(const Sensor&, float*, float*) const { return kNotSupported; }
  virtual int ExposureTimeGet(const Sensor&, float*) const { return kNotSupported; }
  // Programs a time; the dispatcher stores the time asked for afterwards.
  // A time below zero is the shortest exposure on every group.
  virtual int ExposureTimeSet(Sensor&, float) const { return kNotSupported; }
  // The forms the dispatchers call. A group whose answer needs a register
  // the sensor changes by itself (a line length it computes, the exposure
  // its own auto exposure chose) reads it here; by default they answer
  // from the cache as the forms above do.
  virtual float ExposureLinesToTimeLive(Sensor& d, uint32_t lines) const { return ExposureLinesToTime(d, lines); }
  virtual int ExposureLinesGetLive(Sensor& d, int32_t* lines) const { return ExposureLinesGet(d, lines); }
  virtual int ExposureTimeGetRangeLive(Sensor& d, float* min, float* max) const {
    return ExposureTimeGetRange(d, min, max);
  }
  virtual int ExposureTimeGetLive(Sensor& d, float* ms) const { return ExposureTimeGet(d, ms); }

  // Pre-exposure and the global-reset shutter.
  virtual int PreExposureRangeGet(const Sensor&, int32_t*, int32_t*) const { return kNotSupported; }
  virtual int PreExposureApply(Sensor&) const { return kNotSupported; }
  virtual float PreExposureLineMs(const Sensor&) const { return 0.0f; }
  virtual int GlobalResetShutterSet(Sensor&) const { return kNotSupported; }
  virtual int GlobalResetShutterGet(const Sensor&, bool*) const { return kNotSupported; }

  // Strobe.
  virtual int FlashEnableSet(Sensor&, bool) const { return kNotSupported; }
  virtual int FlashEnableGet(const Sensor&, bool*) const { return kNotSupported; }
  virtual int FlashInvertSet(Sensor&, bool) const { return kNotSupported; }
  virtual int FlashInvertGet(const Sensor&, bool*) const { return kNotSupported; }
  virtual int FlashSetMode(Sensor&, int32_t) const { return kNotSupported; }
  virtual int FlashGetMode(const Sensor&, int32_t*) const { return kNotSupported; }

  // The sensor's flip and mirror bits; -3 for a group without the bit.
  virtual int FlipWrite(Sensor&, bool) const { return kNotSupported; }
  virtual int FlipRead(const Sensor&, int32_t*) const { return kNotSupported; }
  virtual int MirrorWrite(Sensor&, bool) const { return kNotSupported; }
  virtual int MirrorRead(const Sensor&, int32_t*) const { return kNotSupported; }

  // Field of view.
  virtual int GetFieldOfView(const Sensor&, FieldOfView*) const { return kNotSupported; }
  virtual int CheckFieldOfView(const Sensor&, SensorWindow&, uint16_t*) const { return kNotSupported; }
  virtual int SetFieldOfView(Sensor&, const SensorWindow&, uint8_t*) const { return kNotSupported; }
  // Whether a pure move of the window needs the preview stopped.
  virtual bool MoveNeedsPreviewRestart() const { return false; }
  // Whether the check takes address modes outside the divisor table itself
  // (else the dispatcher refuses them first).
  virtual bool TakesAnyAddressMode() const { return false; }

  // Gains.
  virtual int GainGetRange(const Sensor&, int32_t*, int32_t*) const { return kNotSupported; }
  virtual int GainSet(Sensor&, GainColour, int32_t) const { return kNotSupported; }
  virtual int GainGet(const Sensor&, GainColour, int32_t*) const { return kNotSupported; }

  // Blanking (horizontal when `horizontal`, else vertical).
  virtual int BlankGetRange(const Sensor&, bool, int32_t*, int32_t*) const { return kNotSupported; }
  virtual int BlankGet(const Sensor&, bool, int32_t*) const { return kNotSupported; }
  virtual int BlankSet(Sensor&, bool, uint16_t) const { return kNotSupported; }

  // Sensor mode, binning, black level.
  virtual int SensorModeSet(Sensor&, int32_t) const { return kNotSupported; }
  virtual int SensorModeGet(const Sensor&, int32_t*) const { return kNotSupported; }
  virtual int BinGetRange(const Sensor&, int32_t*, int32_t*) const { return kNotSupported; }
  virtual int BinGet(const Sensor&, int32_t*) const { return kNotSupported; }
  virtual int BinSet(Sensor&, bool) const { return kNotSupported; }
  virtual int BlackLevelGetRange(const Sensor&, int32_t*, int32_t*) const { return kNotSupported; }
  virtual int BlackLevelGet(const Sensor&, int32_t*) const { return kNotSupported; }
  virtual int BlackLevelSet(Sensor&, int32_t) const { return kNotSupported; }
  virtual int BlackLevelThresholdAutoGet(const Sensor&, int32_t*) const { return kNotSupported; }

  // Black-level calibration thresholds: automatic (1 or 0), lower, upper.
  enum class CalibrationThreshold : uint8_t { kAuto, kLower, kUpper };
  virtual int CalibrationThresholdSet(Sensor&, CalibrationThreshold, int32_t) const { return kNotSupported; }
  virtual int CalibrationThresholdGet(const Sensor&, CalibrationThreshold, int32_t*) const { return kNotSupported; }
  // Companding of the sensor's samples.
  virtual int CompandingSet(Sensor&, bool) const { return kNotSupported; }
  virtual int CompandingGet(const Sensor&, int32_t*) const { return kNotSupported; }

  // The sensor's own auto exposure.
  virtual int AECSetEnable(Sensor&, bool) const { return kNotSupported; }
  virtual int AECGetEnable(const Sensor&, bool*) const { return kNotSupported; }
  virtual int AECSetRange(Sensor&, uint16_t, uint16_t) const { return kNotSupported; }
  virtual int AECGetRange(const Sensor&, uint16_t*, uint16_t*) const { return kNotSupported; }
  virtual int AECGetCur(Sensor&, uint16_t*) const { return kNotSupported; }
  virtual int AECSetTarget(Sensor&, int32_t) const { return kNotSupported; }
  // The target the sensor's own auto exposure aims at, from its cache.
  virtual int AECGetTarget(const Sensor&, int32_t*) const { return kNotSupported; }
  // The window the sensor's auto exposure measures (x, y, width, height).
  virtual int AESetRegion(Sensor&, int32_t, int32_t, int32_t, int32_t) const { return kNotSupported; }
  virtual int AEGetRegion(const Sensor&, int32_t*, int32_t*, int32_t*, int32_t*) const { return kNotSupported; }
  // The sensor's own gain control (register values as the sensor keeps them).
  virtual int AGCSetEnable(Sensor&, bool) const { return kNotSupported; }
  virtual int AGCGetEnable(const Sensor&, bool*) const { return kNotSupported; }
  virtual int AGCSetMax(Sensor&, uint16_t) const { return kNotSupported; }
  virtual int AGCGetMax(const Sensor&, uint16_t*) const { return kNotSupported; }
  virtual int AGCGetCur(Sensor&, uint16_t*) const { return kNotSupported; }

  // The group's register cache with its write rule, for helpers that work
  // on single registers by address; null for a group kept otherwise.
  virtual const SensorRegisterMap* RegisterMap() const { return nullptr; }

  // CCD front-end gains and line-scan segment gains.
  enum class FrontEndGain : uint8_t { kVga, kClamp, kCds };
  virtual int FrontEndGainGetRange(const Sensor&, FrontEndGain, int32_t*, int32_t*) const { return kNotSupported; }
  virtual int FrontEndGainGet(const Sensor&, FrontEndGain, int32_t*) const { return kNotSupported; }
  virtual int SegmentGainSet(Sensor&, int32_t, int32_t) const { return kNotSupported; }

 protected:
  // An answer of a getter: the value into the output, then 1.
  template <class T, class V>
  static int Report(T* out, V value) {
    *out = static_cast<T>(value);
    return 1;
  }
};

}  // namespace zvc
