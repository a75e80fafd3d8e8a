// The segmented line-scan sensors: DR2K (device types 98, 99; 2048 pixels)
// and DR4K (100, 101; 4096 pixels). Their pixel line is divided into
// segments, each with its own analog settings in ten registers at
// segment x 16 + 1..10; registers 112-114 are global (exposure in lines,
// line period, control). A change of a segment register is followed by a
// latch of that segment (bit 0 of its register 1).
//
// Beside the operations every sensor group offers, the line-scan group has
// per-segment gain and black level and the automatic black-level search,
// which captures frames and steps a segment's black level until the mean
// of the pixels it measures falls to a threshold.
#pragma once

#include <cstdint>

#include "sensors/sensor_group.h"

namespace zvc {

// What tells the two sensors apart, as data.
struct LineScanModel {
  const char* name;    // "DR2K": the prefix of the log lines
  int32_t width;       // pixels of a line
  int measureStride;   // the search averages every pixel (1) or every second pixel (2) of the first row
  bool gainPerColour;  // red, green and blue gains set segments 0, 1 and 2 (else every segment)
  // Log lines of the search whose wording differs between the sensors.
  const char* searchEntry;  // with the segment
  const char* searchNotFound;
  const char* searchFound;  // with the black level found
  const char* searchExit;
};

class LineScanGroup final : public SensorGroup {
 public:
  explicit constexpr LineScanGroup(const LineScanModel& model) : m_model(model) {}

  // ---- registers
  // The write rule: registers 1..10 of segments 0..3 and 112..114, else -3
  // with nothing sent; an unchanged value sends nothing; a refused request
  // keeps the cache; a segment register of a segment below the count is
  // latched afterwards (that request's answer is not looked at). Register 9
  // is kept as its 8-bit value.
  int WriteRegister(Sensor& sensor, uint8_t address, uint16_t value) const;
  // Sends the whole cache again, each segment register followed by its
  // latch, then 112, 113 and 114 with the search bit cleared.
  int Rewrite(Sensor& sensor) const;

  // ---- segments: -3 for a segment not below the count
  int SegmentGainSet(Sensor& sensor, int32_t segment, int32_t gain) const override;
  int SegmentGainGet(const Sensor& sensor, int segment, int32_t* gain) const;
  int SegmentBlackLevelSet(Sensor& sensor, int segment, uint16_t level) const;
  int SegmentBlackLevelGet(const Sensor& sensor, int segment, int32_t* level) const;

  // ---- the black-level search
  // One segment, as an application asks for it (-3 for a segment not below
  // the count). A running preview is stopped around it. The search reads
  // eight frames at a time, or as many as the camera sends when it refuses
  // that count. It ends at the first refused step with that step's code;
  // the multi-frame count and the working mode are put back on every path;
  // a search cut short puts the sensor's registers back as they were before
  // it, and after a search that succeeded the camera gets the whole cache
  // back.
  int AutoBlackLevelSegment(Sensor& sensor, int segment) const;
  // Every segment, stopping at the first failure, then the rewrite (the
  // device clears its re-initialise flag when all succeeded). From inside a frame
  // read (`fromFrameRead`) a running preview is left alone: the preview's
  // own thread may be the caller.
  int AutoBlackLevel(Sensor& sensor, bool fromFrameRead) const;

  // ---- the operations every group offers
  int Init(Sensor& sensor) const override;
  int ApplyWorkingMode(Sensor& sensor) const override;
  float ExposureLinesToTime(const Sensor& sensor, uint32_t lines) const override;
  uint32_t ExposureTimeToLines(const Sensor& sensor, float ms) const override;
  int ExposureLinesGetRange(const Sensor& sensor, int32_t* min, int32_t* max) const override;
  int ExposureLinesGet(const Sensor& sensor, int32_t* lines) const override;
  int SetExposureLines(Sensor& sensor, uint32_t lines) const override;
  int ExposureTimeGetRange(const Sensor& sensor, float* min, float* max) const override;
  int ExposureTimeGet(const Sensor& sensor, float* ms) const override;
  int ExposureTimeSet(Sensor& sensor, float ms) const override;
  int GetFieldOfView(const Sensor& sensor, FieldOfView* fov) const override;
  int CheckFieldOfView(const Sensor& sensor, SensorWindow& window, uint16_t* frames) const override;
  int SetFieldOfView(Sensor& sensor, const SensorWindow& window, uint8_t* reprogrammed) const override;
  bool TakesAnyAddressMode() const override { return true; }
  int GainGetRange(const Sensor& sensor, int32_t* min, int32_t* max) const override;
  int GainSet(Sensor& sensor, GainColour colour, int32_t gain) const override;
  int GainGet(const Sensor& sensor, GainColour colour, int32_t* gain) const override;
  int BlackLevelGetRange(const Sensor& sensor, int32_t* min, int32_t* max) const override;
  int BlackLevelGet(const Sensor& sensor, int32_t* level) const override;
  int BlackLevelSet(Sensor& sensor, int32_t level) const override;

  const LineScanModel& Model() const { return m_model; }

 private:
  int ReadRegisters(Sensor& sensor) const;
  void Latch(Sensor& sensor, int segment) const;
  int CalibrationPreset(Sensor& sensor, int segment) const;
  // The search of one segment with the preview stop, the set-up and the
  // restore around it; `rewrite` sends the whole cache after a success.
  int SearchSegment(Sensor& sensor, int segment, bool fromFrameRead, bool rewrite) const;
  // Steps of the search between the set-up and the restore; the first
  // refused step's code, or 1.
  int SearchBlackLevel(Sensor& sensor, int segment, uint8_t* frame, uint32_t bytes) const;
  int Measure(Sensor& sensor, int segment, uint8_t* frame, uint32_t bytes, int* mean) const;

  const LineScanModel& m_model;
};

// The line-scan group of a device type, or null for any other type.
const LineScanGroup* LineScanGroupOf(int deviceType);

}  // namespace zvc
