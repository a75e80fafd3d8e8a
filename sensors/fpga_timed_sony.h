// What the IMX183 and IMX226 groups share. Both keep the exposure in a
// shutter line (SHR) and a count of extra frames (SVR); on cameras with the
// newer firmware the FPGA times the exposure instead: the exposure lines,
// the frame length and three timing values go to FPGA registers 35-38 and
// 50-52, with the pre-exposure and the global-reset shutter (sensor register
// 0x08 bit 0) taking part. The shutter-mode step re-programs all of it
// whenever the trigger mode, the pre-exposure, the shutter request or the
// readout mode changes.
#pragma once

#include <cstdint>

#include "sensors/sensor_group.h"
#include "sensors/sensor_register_cache.h"

namespace zvc {

class FpgaTimedSonyGroup : public SensorGroup {
 public:
  // Fields of the group's map that the shared operations use.
  struct Fields {
    int shr, svr, pgc, mdvrev, shutterMode;
  };
  // Follow-ups the groups' maps raise.
  enum FollowUp : unsigned {
    kReadoutModeChanged = 1u << 0,  // line time and readout: exposure again, shutter step
    kShutterModeChanged = 1u << 1,
    kExposureChanged = 1u << 2,  // SHR or SVR: the exposure the registers give
  };
  void RunFollowUps(Sensor& d, unsigned& pending) const;

  // The exposure in lines the registers give: (SVR + 1) x V - SHR, or with
  // the newer firmware the FPGA's lines (trigger modes) or its frame length
  // - SHR + 1 (free run).
  uint32_t LinesFromRegisters(const Sensor& d) const;
  // m_fInitExposureMs from the registers.
  void UpdateExposureTime(Sensor& d) const;
  // Lines of the time asked for, after a change of the line time.
  void ReapplyExposure(Sensor& d) const;
  // Shutter register, exposure and readout timing in the FPGA as the trigger
  // mode, the pre-exposure and the shutter request want them; waits 50 ms
  // for the camera to settle when anything changed. Nothing without the
  // newer firmware.
  int ApplyShutterMode(Sensor& d) const;

  int ApplyWorkingMode(Sensor& d) const override { return ApplyShutterMode(d); }

  float ExposureLinesToTime(const Sensor& d, uint32_t lines) const override;
  uint32_t ExposureTimeToLines(const Sensor& d, float ms) const override;
  int ExposureLinesGetRange(const Sensor& d, int32_t* min, int32_t* max) const override;
  int ExposureLinesGet(const Sensor& d, int32_t* lines) const override;
  int SetExposureLines(Sensor& d, uint32_t lines) const override;
  int ExposureTimeGetRange(const Sensor& d, float* min, float* max) const override;
  int ExposureTimeGet(const Sensor& d, float* ms) const override;
  int ExposureTimeSet(Sensor& d, float ms) const override;

  int PreExposureRangeGet(const Sensor& d, int32_t* min, int32_t* max) const override;
  int PreExposureApply(Sensor& d) const override { return ApplyShutterMode(d); }
  float PreExposureLineMs(const Sensor& d) const override;
  int GlobalResetShutterSet(Sensor& d) const override;
  int GlobalResetShutterGet(const Sensor& d, bool* on) const override;

  int FlashEnableSet(Sensor& d, bool on) const override;
  int FlashEnableGet(const Sensor& d, bool* on) const override;
  int FlashInvertSet(Sensor& d, bool on) const override;
  int FlashInvertGet(const Sensor& d, bool* on) const override;

  int FlipWrite(Sensor& d, bool on) const override;
  int FlipRead(const Sensor& d, int32_t* on) const override;

  int GainGetRange(const Sensor& d, int32_t* min, int32_t* max) const override;
  int GainSet(Sensor& d, GainColour colour, int32_t gain) const override;
  int GainGet(const Sensor& d, GainColour colour, int32_t* gain) const override;

 protected:
  virtual const SensorRegisterMap& Map() const = 0;
  virtual Fields FieldsOf() const = 0;
  virtual bool NewFirmware(const Sensor& d) const = 0;
  // Frame length V and line length H (pixel clocks) of the readout mode.
  virtual uint32_t FrameLines(const Sensor& d) const = 0;
  virtual uint32_t LineClocks(const Sensor& d) const = 0;
  // The FPGA's readout values for the readout mode; sets *changed when one
  // was sent.
  virtual int WriteReadoutTiming(Sensor& d, uint8_t* changed) const = 0;
  // FPGA registers of the readout: line length in pixel clocks and mode.
  static constexpr uint8_t kFpgaLineClocks = 37, kFpgaReadoutMode = 48;

  // Whether the camera can take an exposure: with the newer firmware the
  // FPGA must take its exposure lines (else -3 before anything is sent).
  bool ExposureProgrammable(const Sensor& d) const;
  // The exposure registers (and FPGA timing) for `lines`; the time asked
  // for (m_fExposureMs) stays as it is.
  int ProgramExposureLines(Sensor& d, uint32_t lines) const;
  double LineMs(const Sensor& d) const;
  uint32_t MinLines(const Sensor& d) const;
  uint32_t MaxLines(const Sensor& d) const;
  bool InTriggerMode(const Sensor& d) const;
};

}  // namespace zvc
