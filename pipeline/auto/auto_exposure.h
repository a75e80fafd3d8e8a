// Software auto exposure (AE) and focus measure (AF) of one camera, run on
// its 8-bit raw frames. AE measures the mean brightness of a region and
// steps the sensor's exposure lines until the mean is within 10 of its
// target (by ratio first, then line by line once the ratio has crossed 1),
// gives up after its count, and reports through two callbacks; a sensor
// with its own AE control is switched to it instead and the step only
// reports. AF hands a sharpness figure of its region (0..10200) to a
// callback on every frame.
//
// Setters run on application threads, the steps on the thread that
// post-processes raw frames; one lock keeps settings and callback pairs
// whole between them. Sensor calls and callbacks run outside the lock.
#pragma once

#include <cstdint>
#include <mutex>

#include "pipeline/auto/auto_control_host.h"
#include "pipeline/auto/frame_regions.h"
#include "platform/sync/sync.h"
#include "support/build_profile.h"
#include "support/camera_log.h"

namespace zvc {

using AECallback = void (*)(bool success, int exposureMs, void* context);
using AECallbackEx = void (*)(int status, int exposureMs, void* context);
using AFCallback = void (*)(int sharpness, void* context);

// The focus figure of a region (0 flat .. 10200): the mean over its
// interior of the differences to the pixels two rows and two columns away.
int FocusMeasure(const uint8_t* frame, int stride, const RealRegion& region);

class AutoExposure {
 public:
  // Results of one iteration (the extended callback's status).
  enum Status : int {
    kInRange = 0,
    kMaxCount = 1,
    kOscillating = 2,
    kAtBound = 3,
    kChanged = 4,
    kInRangeContinuous = 5,
    kOscillatingContinuous = 6,
    kAtBoundContinuous = 7,
  };

  // The profile decides when a run gives up (tests run both libraries' rule).
  AutoExposure(AutoControlHost& host, const CameraLog& log, const BuildProfile& profile = kBuild)
      : m_Host(host), m_Log(log), m_profile(profile) {}
  AutoExposure(const AutoExposure&) = delete;
  AutoExposure& operator=(const AutoExposure&) = delete;

  // Construction, once the sensor and the capture size are known: the
  // defaults below, then what the sensor's own AE control answers.
  void AEInit();
  void AFInit();
  // Limit 10, target 128, the exposure range of a sensor without AE range
  // (1 line to 1000 ms), counters cleared; the region, the callbacks and a
  // run keep as they are.
  void RestoreDefaults();
  static constexpr int kDefaultMaxCount = 10;
  static constexpr int kDefaultTarget = 128;

  // ---- AE settings (1 unless said)
  // A sensor with an AE window of its own is given the region too, and
  // the getter answers the window as the sensor holds it.
  int AESetRegion(int x, int y, int w, int h);
  int AEGetRegion(int* x, int* y, int* w, int* h, bool* show) const;
  int AEShowRegion(bool show);
  int AESetPeakAveRatio(float ratio);  // clamped to 0..1; -1 for NaN, nothing stored
  int AEGetPeakAveRatio(float* ratio) const;
  // Bounds cut to the sensor's range and converted to lines (also handed
  // to the sensor's own AE).
  int AESetExposureTimeRange(float minMs, float maxMs);
  int AEGetExposureTimeRange(float* minMs, float* maxMs) const;
  // The limit as given, or -1 (continuous) when the sensor runs its own AE.
  int AESetMaxCount(int maxCount);
  // 1, or -3 for sensors whose own AE takes no target.
  int AESetTarget(int target);
  // Starts or stops a run; AEStart stores the target and five times the
  // count (iterations run on every fifth frame).
  int AEStart(bool start, int maxCount, int target);
  int AEStartEx(bool start);
  int AEGetStatusEx(bool* start, int* maxCount, int* target) const;
  int AESetCallback(AECallback callback, void* context);
  int AESetCallbackEx(AECallbackEx callback, void* context);
  // The sensor's own AE control; what it answers also says whether it is
  // in charge.
  int AECSetEnable(bool enable);

  // ---- AF settings (1)
  int AFSetRegion(int x, int y, int w, int h);
  int AFGetRegion(int* x, int* y, int* w, int* h, bool* show) const;
  int AFShowRegion(bool show);
  int AFSetCallback(AFCallback callback, void* context);
  int AFStart(bool start);

  // The regions as set, for the preview overlay; true when shown.
  bool AEOverlay(int* x, int* y, int* w, int* h) const;
  bool AFOverlay(int* x, int* y, int* w, int* h) const;

  // ---- frame steps on an 8-bit raw frame (row stride = width). Rows of
  // the regions count from the frame's other end when `rowsFromOtherEnd`.
  void RawData8_Do_3A_AE(const uint8_t* data, int width, int height, bool rowsFromOtherEnd);
  void RawData8_Do_3A_AF(const uint8_t* data, int width, int height, bool rowsFromOtherEnd);
  // One AE iteration: the status 0..7.
  int DoAEEx(const uint8_t* data, int width, int height, bool rowsFromOtherEnd);

 private:
  void RestoreDefaultsLocked();
  void ClearShakeAndWaveLocked();
  // The AE range of a sensor that has none of its own: 1 line to 1000 ms.
  void ResetExposureRangeLocked();
  int SensorAecEnable(bool enable);

  AutoControlHost& m_Host;
  const CameraLog& m_Log;
  const BuildProfile& m_profile;
  mutable platform::Mutex m_mtx{platform::LockId::kAutoExposure};

  int m_nAEX = 0, m_nAEY = 0, m_nAEW = 0, m_nAEH = 0;
  bool m_bAEShowRegion = false;
  float m_fPeakAveRatio = 0.0f;
  float m_fAEMinExpMs = 0.0f, m_fAEMaxExpMs = 0.0f;
  int m_nAEMinLines = 1, m_nAEMaxLines = 1;
  AECallbackEx m_pfAECallbackEx = nullptr;
  void* m_lpAECallbackExContext = nullptr;
  int m_nAEMaxCount = kDefaultMaxCount;
  int m_nAETarget = kDefaultTarget;
  bool m_bAEStart = false;
  AECallback m_pfAECallback = nullptr;
  void* m_lpAECallbackContext = nullptr;
  int m_nAECounter = 0;
  RealRegion m_AEReal;
  int m_nAEExShakeNum = 0;
  float m_fAELastRatio = 0.0f;
  int m_nAEExWaveNum = 0;
  int m_nAELastDirection = 0;
  int m_nAESameDirectionNum = 0;
  bool m_bAEHardware = false;

  int m_nAFX = 0, m_nAFY = 0, m_nAFW = 0, m_nAFH = 0;
  bool m_bAFShowRegion = false;
  RealRegion m_AFReal;
  AFCallback m_pfAFCallback = nullptr;
  void* m_lpAFCallbackContext = nullptr;
  bool m_bAFStart = false;
};

}  // namespace zvc
