// What differs between the two libraries built from these sources: the
// 64-bit release library libZVCApi64.so and the 32-bit debug library
// libZVCApid.so, which keeps the behaviour of an earlier revision where
// applications rely on it. The build fixes the profile (ZVC_DEBUG32 selects
// the 32-bit one); every rule that differs takes a profile, so the tests
// exercise both on any machine.
#pragma once

#include <cstdint>

namespace zvc {

struct BuildProfile {
  bool debug32;  // the 32-bit debug library
  int version[4];

  // Library load and logs.
  bool readsLogLevelAndAutoCheck;  // else only LogEnable and IniOutput are read
  bool logThreshold;               // else every line of level 0 or more is written
  int debugChannelMinLevel;        // lowest level the debug channel passes
  bool ownWordingExportLines;      // 120 exports log at level 10 in their own wording, the rest not at all

  // Device manager.
  bool usbTreeCheck;
  bool buildsDevicesAtInit;  // else a slot is built by the first call that needs it
  bool countOpensShared;     // else the count opens without sharing and probes the ownership mutex
  bool logsFailedCountOpens;
  bool logsFailedSlotBuild;  // else the forwarders of the device information trace their slot
  // A device object opens only a camera no process owns yet (no sharing),
  // so it always owns its camera; the lost-camera search does the same.
  bool exclusiveOpen;

  // Requests and frame reads.
  bool requestTraces;            // request trace lines in the camera log
  bool ownershipRuleOnRequests;  // a process that does not own the camera may send only a few requests
  uint32_t requestWaitMs;        // 0: the wait the request chooses
  bool ioErrorCode;              // lost-device system errors of a read answer -25

  // Exports that answer differently.
  bool init3DAfterInit;   // ZVC3D_Inital sets the cameras up also when the manager existed
  bool count3DIsWritten;  // ZVC3D_GetDeviceCount writes the count and answers 1
  bool readLutAnswers;    // ZVC_ReadLUT answers -3 at once; else -5 without a manager and -3 with one

  // Stored data and presets.
  uint8_t paramBlockVersion[2];  // major, minor written into a parameter block
  bool presetForType131;
  int aeGiveUpDivisor;  // 0: the 64-bit rule (5, or 2 in trigger mode 2)

  // Conversion: filter mode 5 takes the fast bilinear members (the same
  // images as the bilinear members of filter mode 1).
  bool fastBilinearForFilterMode5;

  // What ZVC_ReadLUT answers: no camera offers the read (-3), and the
  // 32-bit library first tells a missing manager (-5).
  constexpr int ReadLutAnswer(bool managerExists) const { return readLutAnswers || managerExists ? -3 : -5; }
  // The software AE gives up when its counter divided by this reaches the
  // maximum count.
  constexpr int AEGiveUpDivisor(int triggerMode) const {
    if (aeGiveUpDivisor != 0) return aeGiveUpDivisor;
    return triggerMode == 2 ? 2 : 5;
  }
};

inline constexpr BuildProfile kProfile64{
    false, {6, 0, 122, 71}, true,  true,  10,   false,   true, true, true,  true, true, false, true, true,
    0,     false,           false, false, true, {1, 11}, true, 0,    false,
};

inline constexpr BuildProfile kProfile32{
    true,  {6, 0, 122, 61}, false, false, 0,    true, false, false,   false, false, false, true,
    false, false,           5000,  true,  true, true, false, {1, 10}, false, 3,     true,
};

#if defined(ZVC_DEBUG32)
inline constexpr const BuildProfile& kBuild = kProfile32;
#else
inline constexpr const BuildProfile& kBuild = kProfile64;
#endif

}  // namespace zvc
