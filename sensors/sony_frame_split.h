// The Sony sensors whose exposure spans frames (IMX174, IMX250, IMX265,
// IMX287): one register layout of sixteen quantities, the exposure split
// into extra frames (VIRTUAL_SVS) and a shutter line (SHS) in frames of
// VMAX lines of HMAX clocks. The line length follows the window width, the
// frame length the window height, the exposure is converted again when
// either changes, and the strobe pulse (PULSE1) ends with the exposure. A
// group is a model: its map, geometry, line and frame length rules and
// window alignment.
#pragma once

#include <cstdint>

#include "sensors/sensor_group.h"
#include "sensors/sensor_register_cache.h"
#include "sensors/sensor_state.h"

namespace zvc {

// Fields of every frame-split map, in this order.
enum SonySplitField {
  kSplitHmax,
  kSplitVmax,
  kSplitShs,
  kSplitVirtualSvs,
  kSplitGain,
  kSplitBlkLevel,
  kSplitRoiPh1,
  kSplitRoiPv1,
  kSplitRoiWh1,
  kSplitRoiWv1,
  kSplitToutSel,
  kSplitTrigToutSel,
  kSplitPulse1Set,
  kSplitPulse1Up,
  kSplitPulse1Dn,
  kSplitReverse,
  kSplitFieldCount
};

// Follow-up bits of the frame-split maps.
enum SonySplitFollowUp : unsigned {
  kSplitWidthChanged = 1u << 0,    // line length from the window width
  kSplitHeightChanged = 1u << 1,   // frame length from the window height
  kSplitLineOrFrame = 1u << 2,     // exposure converted again
  kSplitExposureChanged = 1u << 3  // strobe pulse end and the exposure the registers give
};

// How a group fits a window: starts aligned down (or all four values up)
// to their steps, sizes up. The sensor reads no address mode.
struct SonySplitWindowRule {
  int32_t colStep, rowStep;
  bool startsUp;
};

struct SonySplitModel {
  const SensorRegisterMap& map;  // fields in SonySplitField order
  SensorGeometry geometry;
  uint16_t frameOverHeight;  // VMAX = window height + this
  // HMAX for a window width; null keeps the line length the sensor started with.
  uint16_t (*lineLength)(int deviceType, uint16_t width);
  SonySplitWindowRule window;
  const char* exposureLogName;  // the group's lines setter logs under this name; null: no log
};

// The follow-ups of a frame-split map, for the group's runner.
void RunSonySplitFollowUps(Sensor& d, unsigned& pending, const SonySplitModel& model);

class SonyFrameSplitGroup : public SensorGroup {
 public:
  int Init(Sensor& d) const override;
  int Restore(Sensor& d) const override;

  float ExposureLinesToTime(const Sensor& d, uint32_t lines) const override;
  uint32_t ExposureTimeToLines(const Sensor& d, float ms) const override;
  int ExposureLinesGetRange(const Sensor& d, int32_t* min, int32_t* max) const override;
  int ExposureLinesGet(const Sensor& d, int32_t* lines) const override;
  int SetExposureLines(Sensor& d, uint32_t lines) const override;
  int ExposureTimeGetRange(const Sensor& d, float* min, float* max) const override;
  int ExposureTimeGet(const Sensor& d, float* ms) const override;
  int ExposureTimeSet(Sensor& d, float ms) const override;

  int FlashEnableSet(Sensor& d, bool on) const override;
  int FlashEnableGet(const Sensor& d, bool* on) const override;
  int FlashInvertSet(Sensor& d, bool on) const override;
  int FlashInvertGet(const Sensor& d, bool* on) const override;

  int FlipWrite(Sensor& d, bool on) const override;
  int FlipRead(const Sensor& d, int32_t* on) const override;
  int MirrorWrite(Sensor& d, bool on) const override;
  int MirrorRead(const Sensor& d, int32_t* on) const override;

  int GetFieldOfView(const Sensor& d, FieldOfView* fov) const override;
  int CheckFieldOfView(const Sensor& d, SensorWindow& w, uint16_t* frames) const override;
  int SetFieldOfView(Sensor& d, const SensorWindow& w, uint8_t* sizeChanged) const override;

  int GainGetRange(const Sensor& d, int32_t* min, int32_t* max) const override;
  int GainSet(Sensor& d, GainColour colour, int32_t gain) const override;
  int GainGet(const Sensor& d, GainColour colour, int32_t* gain) const override;

 protected:
  virtual const SonySplitModel& ModelOf(const Sensor& d) const = 0;
};

}  // namespace zvc
