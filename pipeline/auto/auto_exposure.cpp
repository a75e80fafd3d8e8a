/*
 * Software auto exposure and a focus measure over 8-bit raw frames, with their settings. Setting
 * calls store regions, target, exposure limits and callbacks under m_mtx and pass what the sensor
 * supports on to the host. RawData8_Do_3A_AE runs DoAEEx when the sensor's own AE is off, then
 * posts the outcome to the application's callbacks through PostApplicationCall. DoAEEx scales the
 * exposure lines by target/mean until the ratio starts crossing 1, then steps one line at a time,
 * and gives up after repeated reversals, at a line bound or at the try limit. AEInit and AFInit
 * set the state that the other calls rely on; DoAEEx drops the lock around the host's exposure
 * read and write.
 */
#include "pipeline/auto/auto_exposure.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "ZVCApi.h"
#include "platform/sync/application_call.h"

namespace zvc {

namespace {
constexpr float kTolerance = 10.0f;   // |target - mean| that counts as reached
constexpr int kMaxSameDirection = 5;  // steps one way before the counters restart
constexpr int kMaxWaves = 2;          // direction reversals before giving up
constexpr float kDefaultMaxExposureMs = 1000.0f;

// Device types whose sensor answers a target of its own AE by -3.
bool RefusesTarget(int type) {
  switch (type) {
    case 28:
    case 29:
    case 36:
    case 37:
    case 56:
    case 57:
    case 60:
    case 61: return true;
    default: return false;
  }
}

// Device types whose AR0130 or MT9M031 sensor has an AE control of its own
// when the AE bits of its configuration word are set.
bool HasSensorAE(int type) {
  switch (type) {
    case 17:
    case 18:
    case 62:
    case 63:
    case 79:
    case 80: return true;
    default: return false;
  }
}

// Only the low 32 bits of the pointer are kept for the log's hex format.
unsigned PointerWord(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }
}  // namespace

// Sharpness of a region: each pixel at least two in from the region's edges is compared with the
// pixels two rows above and below and two columns left and right; the four absolute differences
// (at most 1020) are averaged over (w-4)*(h-4) pixels and scaled by 10200, so a flat region gives
// 0 and the largest contrast 10200.
int FocusMeasure(const uint8_t* frame, int stride, const RealRegion& r) {
  // Below 5 there is no inner pixel and (w-4)*(h-4) would be zero or negative.
  if (r.w < 5 || r.h < 5) return 0;
  double sum = 0.0;
  for (int row = r.y + 2; row <= r.y + r.h - 3; ++row) {
    const uint8_t* p = frame + static_cast<size_t>(row) * stride;
    // The row pointers two rows up and down stay inside the region because the loop starts at
    // r.y+2 and ends at r.y+h-3.
    const uint8_t* up = p - 2 * static_cast<size_t>(stride);
    const uint8_t* down = p + 2 * static_cast<size_t>(stride);
    for (int c = r.x + 2; c <= r.x + r.w - 3; ++c) {
      const int v = p[c];
      const int d = std::abs(v - up[c]) + std::abs(v - down[c]) + std::abs(v - p[c - 2]) + std::abs(v - p[c + 2]);
      sum += d / 1020.0;
    }
  }
  return static_cast<int>(sum / (static_cast<double>(r.w - 4) * (r.h - 4)) * 10200);
}

// ---- construction

void AutoExposure::AEInit() {
  // Host queries run before the lock is taken; their answers are applied together under it.
  bool enabled = false;
  const int enableAnswer = m_Host.AECGetEnable(&enabled);
  int width = 0, height = 0;
  m_Host.CaptureSize(&width, &height);
  uint16_t minLines = 1, maxLines = 1;
  const int rangeAnswer = m_Host.AECGetRange(&minLines, &maxLines);
  // Where the sensor has an AE control of its own, its target is the start.
  int32_t sensorTarget = 0;
  // Only device types with sensor AE take the sensor's target; the others keep kDefaultTarget.
  const bool targetFromSensor = HasSensorAE(m_Host.DeviceType()) && m_Host.AECGetTarget(&sensorTarget) == RET_SUCCESS;
  // A sensor with an AE window of its own keeps it; it is given the whole
  // capture frame otherwise.
  int32_t region[4] = {0, 0, width, height};
  if (m_Host.SensorAEGetRegion(&region[0], &region[1], &region[2], &region[3]) != RET_SUCCESS) {
    region[0] = region[1] = 0;
    region[2] = width;
    region[3] = height;
    m_Host.SensorAESetRegion(0, 0, width, height);
  }
  std::lock_guard<platform::Mutex> lock(m_mtx);
  // Hardware AE counts as on only when the sensor answered and reported it enabled, and AE then
  // starts already running.
  m_bAEHardware = enableAnswer == RET_SUCCESS && enabled;
  m_bAEStart = m_bAEHardware;
  m_nAEX = region[0];
  m_nAEY = region[1];
  m_nAEW = region[2];
  m_nAEH = region[3];
  m_bAEShowRegion = false;
  m_fPeakAveRatio = 0.0f;
  RestoreDefaultsLocked();
  // Any sensor that answers the enable query, on or off, gets an unlimited try count (-1), which
  // DoAEEx reads as never giving up.
  if (enableAnswer == RET_SUCCESS) m_nAEMaxCount = -1;
  if (targetFromSensor) m_nAETarget = sensorTarget;
  // Any answer other than RET_NOTSUPPORT replaces the default range from RestoreDefaultsLocked
  // with the sensor's, in lines and in milliseconds.
  if (rangeAnswer != RET_NOTSUPPORT) {
    m_nAEMinLines = minLines;
    m_nAEMaxLines = maxLines;
    m_fAEMinExpMs = m_Host.ExposureLinesToTime(minLines);
    m_fAEMaxExpMs = m_Host.ExposureLinesToTime(maxLines);
  }
  // Callbacks are cleared by every init and must be set again afterwards.
  m_pfAECallback = nullptr;
  m_lpAECallbackContext = nullptr;
  m_pfAECallbackEx = nullptr;
  m_lpAECallbackExContext = nullptr;
}

void AutoExposure::RestoreDefaults() {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  RestoreDefaultsLocked();
}

// Needs m_mtx held. Resets target, try limit and range and clears the iteration state; region,
// show flag, peak ratio, start flags and callbacks stay as they are.
void AutoExposure::RestoreDefaultsLocked() {
  m_nAEMaxCount = kDefaultMaxCount;
  m_nAETarget = kDefaultTarget;
  ResetExposureRangeLocked();
  m_nAECounter = 0;
  ClearShakeAndWaveLocked();
  m_nAESameDirectionNum = 0;
}

void AutoExposure::AFInit() {
  int width = 0, height = 0;
  m_Host.CaptureSize(&width, &height);
  std::lock_guard<platform::Mutex> lock(m_mtx);
  m_pfAFCallback = nullptr;
  m_lpAFCallbackContext = nullptr;
  m_bAFShowRegion = false;
  m_nAFX = m_nAFY = 0;
  m_nAFW = width;
  m_nAFH = height;
  m_AFReal = RealRegion{};
  m_bAFStart = false;
}

void AutoExposure::ResetExposureRangeLocked() {
  m_nAEMinLines = 1;
  m_fAEMinExpMs = m_Host.ExposureLinesToTime(1);
  m_fAEMaxExpMs = kDefaultMaxExposureMs;
  // Line counts above INT_MAX are capped so the int field stays non-negative.
  m_nAEMaxLines = static_cast<int>(std::min<uint32_t>(m_Host.ExposureTimeToLines(kDefaultMaxExposureMs), INT_MAX));
}

void AutoExposure::ClearShakeAndWaveLocked() {
  m_nAEExShakeNum = 0;
  // A last ratio of 0 means no earlier step, so the next step cannot count as a shake.
  m_fAELastRatio = 0.0f;
  m_nAEExWaveNum = 0;
  m_nAELastDirection = 0;
}

// ---- AE settings

int AutoExposure::AESetRegion(int x, int y, int w, int h) {
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    m_nAEX = x, m_nAEY = y, m_nAEW = w, m_nAEH = h;
  }
  // The stored region changes even when the sensor has no window; the sensor's answer is ignored.
  m_Host.SensorAESetRegion(x, y, w, h);  // the sensor's own AE measures there too, when it has a window
  return RET_SUCCESS;
}

int AutoExposure::AEGetRegion(int* x, int* y, int* w, int* h, bool* show) const {
  // The sensor's window, as it holds it, where there is one.
  int32_t region[4] = {};
  const bool sensorWindow = m_Host.SensorAEGetRegion(&region[0], &region[1], &region[2], &region[3]) == RET_SUCCESS;
  std::lock_guard<platform::Mutex> lock(m_mtx);
  // Without a sensor window the stored region from AESetRegion or AEInit is reported.
  if (!sensorWindow) region[0] = m_nAEX, region[1] = m_nAEY, region[2] = m_nAEW, region[3] = m_nAEH;
  if (show != nullptr) *show = m_bAEShowRegion;
  if (x != nullptr) *x = region[0];
  if (y != nullptr) *y = region[1];
  if (w != nullptr) *w = region[2];
  if (h != nullptr) *h = region[3];
  return RET_SUCCESS;
}

int AutoExposure::AEShowRegion(bool show) {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  m_bAEShowRegion = show;
  return RET_SUCCESS;
}

int AutoExposure::AESetPeakAveRatio(float ratio) {
  // A ratio that is no number would make every mean one and drive the AE to its longest exposure.
  if (std::isnan(ratio)) return RET_PARAMERROR;
  std::lock_guard<platform::Mutex> lock(m_mtx);
  // Clamped to [0, 1]: 1.5 is stored as 1, -0.2 as 0.
  m_fPeakAveRatio = ratio < 0.0f ? 0.0f : ratio > 1.0f ? 1.0f : ratio;
  return RET_SUCCESS;
}

int AutoExposure::AEGetPeakAveRatio(float* ratio) const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  if (ratio != nullptr) *ratio = m_fPeakAveRatio;
  return RET_SUCCESS;
}

int AutoExposure::AESetExposureTimeRange(float minMs, float maxMs) {
  // Infinities take the sensor's limits below; a time that is no number has none.
  if (std::isnan(minMs) || std::isnan(maxMs)) return RET_PARAMERROR;
  float sensorMin = 0.0f, sensorMax = 0.0f;
  m_Host.ExposureTimeGetRange(&sensorMin, &sensorMax);
  // The request is intersected with the sensor's range: asking 0.01 to 5000 ms of a sensor with
  // 0.05 to 2000 ms stores 0.05 to 2000.
  const float low = std::max(minMs, sensorMin);
  const float high = std::min(maxMs, sensorMax);
  const uint32_t lowLines = m_Host.ExposureTimeToLines(low);
  const uint32_t highLines = m_Host.ExposureTimeToLines(high);
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    m_fAEMinExpMs = low;
    m_fAEMaxExpMs = high;
    m_nAEMinLines = static_cast<int>(std::min<uint32_t>(lowLines, INT_MAX));
    m_nAEMaxLines = static_cast<int>(std::min<uint32_t>(highLines, INT_MAX));
  }
  // The sensor's own AE range follows; a sensor without one answers -3, and the answer is ignored.
  m_Host.AECSetRange(static_cast<uint16_t>(lowLines), static_cast<uint16_t>(highLines));
  return RET_SUCCESS;
}

int AutoExposure::AEGetExposureTimeRange(float* minMs, float* maxMs) const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  if (minMs != nullptr) *minMs = m_fAEMinExpMs;
  if (maxMs != nullptr) *maxMs = m_fAEMaxExpMs;
  return RET_SUCCESS;
}

int AutoExposure::AESetMaxCount(int maxCount) {
  bool enabled = false;
  const bool sensorAE = m_Host.AECGetEnable(&enabled) == RET_SUCCESS;
  std::lock_guard<platform::Mutex> lock(m_mtx);
  // A sensor that answers the enable query keeps the unlimited count (-1) whatever maxCount is, as
  // in AEInit; only other sensors take the given value.
  m_nAEMaxCount = sensorAE ? -1 : maxCount;
  return RET_SUCCESS;
}

int AutoExposure::AESetTarget(int target) {
  // When the sensor's AE accepts the target, it is stored unclamped.
  if (m_Host.AECSetTarget(target) == RET_SUCCESS) {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    m_nAETarget = target;
    return RET_SUCCESS;
  }
  const int type = m_Host.DeviceType();
  if (RefusesTarget(type)) return RET_NOTSUPPORT;
  if (HasSensorAE(type)) {
    // A target the sensor's own AE refused is not taken for the software's.
    bool enabled = false;
    if (m_Host.AECGetEnable(&enabled) != RET_NOTSUPPORT) return RET_NOTSUPPORT;
  }
  std::lock_guard<platform::Mutex> lock(m_mtx);
  // The software AE's target is clamped to the byte range: 300 becomes 255.
  m_nAETarget = std::clamp(target, 0, 255);
  return RET_SUCCESS;
}

int AutoExposure::SensorAecEnable(bool enable) {
  const int ret = m_Host.AECSetEnable(enable);
  // Sensors without an AE control of their own answer -3 and store nothing.
  if (ret != RET_NOTSUPPORT) {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    // m_bAEHardware follows any answer but -3 and is true only on success, so a failed enable lets
    // the software AE run.
    m_bAEHardware = ret == RET_SUCCESS;
  }
  return ret;
}

int AutoExposure::AECSetEnable(bool enable) { return SensorAecEnable(enable); }

int AutoExposure::AEStart(bool start, int maxCount, int target) {
  m_Log.Print(3, "CDevice:: ++ AEStart(%d, %d, %d)", start, maxCount, target);
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    m_nAESameDirectionNum = 0;
    ClearShakeAndWaveLocked();
    m_nAECounter = 0;
    // Stored as given, without the clamping or the sensor call of AESetTarget.
    m_nAETarget = target;
    // Five times the count, saturating: 10 becomes 50, anything above INT_MAX/5 becomes INT_MAX,
    // and a negative count stays negative, meaning no limit.
    m_nAEMaxCount = maxCount > INT_MAX / 5 ? INT_MAX : maxCount < INT_MIN / 5 ? INT_MIN : 5 * maxCount;
  }
  AEStartEx(start);
  m_Log.Print(3, "CDevice:: -- AEStart()");
  return RET_SUCCESS;
}

int AutoExposure::AEStartEx(bool start) {
  m_Log.Print(3, "CDevice:: ++ AEStartEx(%d)", start);
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    m_nAESameDirectionNum = 0;
    ClearShakeAndWaveLocked();
    m_nAECounter = 0;
  }
  if (start) {
    // The sensor's AE is enabled before the start flag is set, and on stopping the flag is cleared
    // before it is disabled; either order reversed would let a frame step see AE started with
    // hardware off and run one software step.
    SensorAecEnable(true);
    std::lock_guard<platform::Mutex> lock(m_mtx);
    m_bAEStart = true;
  } else {
    {
      std::lock_guard<platform::Mutex> lock(m_mtx);
      m_bAEStart = false;
    }
    SensorAecEnable(false);
  }
  m_Log.Print(3, "CDevice:: -- AEStartEx()");
  return RET_SUCCESS;
}

int AutoExposure::AEGetStatusEx(bool* start, int* maxCount, int* target) const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  if (start != nullptr) *start = m_bAEStart;
  if (maxCount != nullptr) *maxCount = m_nAEMaxCount;
  if (target != nullptr) *target = m_nAETarget;
  return RET_SUCCESS;
}

int AutoExposure::AESetCallback(AECallback callback, void* context) {
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    m_pfAECallback = callback;
    m_lpAECallbackContext = context;
  }
  m_Log.Print(3, "CDevice:: >> AESetCallback(0x%04x, 0x%04x).", PointerWord(reinterpret_cast<const void*>(callback)),
              PointerWord(context));
  return RET_SUCCESS;
}

int AutoExposure::AESetCallbackEx(AECallbackEx callback, void* context) {
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    m_pfAECallbackEx = callback;
    m_lpAECallbackExContext = context;
  }
  m_Log.Print(3, "CDevice:: >> AESetCallbackEx(0x%04x, 0x%04x).", PointerWord(reinterpret_cast<const void*>(callback)),
              PointerWord(context));
  return RET_SUCCESS;
}

// ---- AF settings

int AutoExposure::AFSetRegion(int x, int y, int w, int h) {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  m_nAFX = x, m_nAFY = y, m_nAFW = w, m_nAFH = h;
  return RET_SUCCESS;
}

int AutoExposure::AFGetRegion(int* x, int* y, int* w, int* h, bool* show) const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  if (x != nullptr) *x = m_nAFX;
  if (y != nullptr) *y = m_nAFY;
  if (w != nullptr) *w = m_nAFW;
  if (h != nullptr) *h = m_nAFH;
  if (show != nullptr) *show = m_bAFShowRegion;
  return RET_SUCCESS;
}

int AutoExposure::AFShowRegion(bool show) {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  m_bAFShowRegion = show;
  return RET_SUCCESS;
}

int AutoExposure::AFSetCallback(AFCallback callback, void* context) {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  m_pfAFCallback = callback;
  m_lpAFCallbackContext = context;
  return RET_SUCCESS;
}

int AutoExposure::AFStart(bool start) {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  m_bAFStart = start;
  return RET_SUCCESS;
}

bool AutoExposure::AEOverlay(int* x, int* y, int* w, int* h) const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  *x = m_nAEX, *y = m_nAEY, *w = m_nAEW, *h = m_nAEH;
  return m_bAEShowRegion;
}

bool AutoExposure::AFOverlay(int* x, int* y, int* w, int* h) const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  *x = m_nAFX, *y = m_nAFY, *w = m_nAFW, *h = m_nAFH;
  return m_bAFShowRegion;
}

// ---- frame steps

void AutoExposure::RawData8_Do_3A_AE(const uint8_t* data, int width, int height, bool rowsFromOtherEnd) {
  // A frame smaller than the region's minimum (a short line-scan frame)
  // has nothing to measure: no iteration, no callback.
  if (data == nullptr || width < kAERegionMin || height < kAERegionMin) return;
  // Every second frame in software-trigger mode, every fifth otherwise: after a change leaves the
  // counter at 1, frames at 1 to 4 only count up and the frame at 5 runs the next step.
  const int every = m_Host.TriggerModeFromShadow() == 2 ? 2 : 5;
  bool hardware;
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    if (!m_bAEStart) return;
    if (m_nAECounter % every != 0) {
      ++m_nAECounter;
      return;
    }
    // With the sensor's AE on no software step runs and the status stays kChanged, so only the
    // extended callback is called.
    hardware = m_bAEHardware;
  }
  int status = kChanged;
  if (!hardware) {
    m_Log.Print(3, "CDevice:: >> RawData8_Do_3A_AE DoAEEx + ");
    status = DoAEEx(data, width, height, rowsFromOtherEnd);
    m_Log.Print(3, "CDevice:: >> RawData8_Do_3A_AE DoAEEx - ");
  }
  AECallback callback;
  void* context;
  AECallbackEx callbackEx;
  void* contextEx;
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    // Callbacks and contexts are copied under the lock so the posted call uses one matching pair.
    callback = m_pfAECallback;
    context = m_lpAECallbackContext;
    callbackEx = m_pfAECallbackEx;
    contextEx = m_lpAECallbackExContext;
  }
  if (callback == nullptr && callbackEx == nullptr) return;
  // The exposure this step left, reported once the thread has left the
  // camera's locks.
  int32_t ms = 0;
  // Read after DoAEEx has released the lock and written the new lines.
  m_Host.ExposureMsGet(&ms);
  const CameraLog& log = m_Log;
  // The log is captured by reference and must outlive the posted call; everything else is copied.
  platform::PostApplicationCall([=, &log] {
    // The plain callback hears only final outcomes, with a flag that is true only for kInRange,
    // not kInRangeContinuous.
    if (callback != nullptr && status != kChanged) {
      log.Print(3, "CDevice:: >> RawData8_Do_3A_AE::Callback(%d ms)++", ms);
      platform::CallApplication("AE callback", callback, status == kInRange, static_cast<int>(ms), context);
      log.Print(3, "CDevice:: >> RawData8_Do_3A_AE::Callback--");
    }
    if (callbackEx != nullptr) {
      log.Print(3, "CDevice:: >> RawData8_Do_3A_AE::CallbackEx(%d ms)++", ms);
      platform::CallApplication("AE callback (extended)", callbackEx, status, static_cast<int>(ms), contextEx);
      log.Print(3, "CDevice:: >> RawData8_Do_3A_AE::CallbackEx--");
    }
  });
}

int AutoExposure::DoAEEx(const uint8_t* data, int width, int height, bool rowsFromOtherEnd) {
  std::unique_lock<platform::Mutex> lock(m_mtx);
  m_Log.Print(3, "CDevice:: ++ DoAEEx( AECounter = %d )=", m_nAECounter);
  // A negative maximum means unlimited: outcomes then keep AE running instead of stopping it.
  const bool limited = m_nAEMaxCount >= 0;
  // The counter also counts skipped frames and is divided by the profile's divisor for the trigger
  // mode: a maximum of 50 with divisor 5 gives up once the counter reaches 250.
  if (limited && m_nAECounter / m_profile.AEGiveUpDivisor(m_Host.TriggerModeFromShadow()) >= m_nAEMaxCount) {
    m_bAEStart = false;
    m_Log.Print(3, "CDevice:: -- DoAEEx( ZVC_AE_ONCE_FAIL_MAX_COUNT and Stop Auto )");
    return kMaxCount;
  }
  RealRegion r;
  if (!ClampRegion(m_nAEX, m_nAEY, m_nAEW, m_nAEH, width, height, kAERegionMin, rowsFromOtherEnd, &r)) {
    return kChanged;  // no region in so small a frame (the step skips such frames)
  }
  m_AEReal = r;
  m_Log.Print(3, "CDevice:: >> UpdateAERealRegion(%d, %d, %d, %d).", r.x, r.y, r.w, r.h);
  m_Log.Print(3,
              "ZVCAPI::DoAEEx:: m_nAERealX=%d, m_nAERealY=%d, m_nAERealW=%d, m_nAERealH=%d, m_nAEMaxCount=%d, "
              "nTotalValue=%d ",
              r.x, r.y, r.w, r.h, m_nAEMaxCount, m_nAECounter);
  uint64_t total = 0, peak = 0, pixels = 0;
  for (int row = r.y; row < r.y + r.h; ++row) {
    // Rows are read width bytes apart, so the frame must be tightly packed.
    const uint8_t* p = data + static_cast<size_t>(row) * width + r.x;
    for (int c = 0; c < r.w; ++c) {
      total += p[c];
      if (p[c] == 255) peak += 255;
    }
    pixels += static_cast<uint64_t>(r.w);
  }
  m_Log.Print(3, "ZVCAPI::DoAEEx:: nPeakValue=%llu, m_fPeakAveRatio=%.5f, nTotalValue=%llu, nTotalPixels=%llu ",
              static_cast<unsigned long long>(peak), m_fPeakAveRatio, static_cast<unsigned long long>(total),
              static_cast<unsigned long long>(pixels));
  // A saturated pixel adds 255 to peak as well as to total: with ratio 0.5, 100 pixels, half at
  // 255 and half at 55, give total 15500, peak 12750 and mean (6375 + 15500) / 100 = 218.75.
  const float mean =
      (static_cast<float>(peak) * m_fPeakAveRatio + static_cast<float>(total)) / static_cast<float>(pixels);
  m_Log.Print(3, "ZVCAPI::DoAEEx::fAEMean=%.2f", mean);
  // Within 10 of the target a limited run stops AE and reports kInRange; an unlimited one resets
  // its iteration state and keeps running.
  if (std::fabs(static_cast<float>(m_nAETarget) - mean) <= kTolerance) {
    m_Log.Print(3, "ZVCAPI::DoAEEx::Success In Range %d", static_cast<int>(kTolerance));
    if (limited) {
      m_bAEStart = false;
      return kInRange;
    }
    ClearShakeAndWaveLocked();
    m_nAESameDirectionNum = 0;
    m_nAECounter = 0;
    return kInRangeContinuous;
  }
  // A black region has no ratio: it asks for the longest exposure.
  const bool black = !(mean > 0.0f);
  // Target 128 with mean 64 gives ratio 2, doubling the lines.
  const float ratio = black ? static_cast<float>(INT_MAX) : static_cast<float>(m_nAETarget) / mean;
  m_Log.Print(3, "ZVCAPI::DoAEEx:: m_nAETarget=%d, fAERatio=%0.4f", m_nAETarget, ratio);
  // A shake is the ratio crossing 1 between two measured steps; from the first shake on, the loop
  // steps one line at a time instead of scaling.
  if (m_fAELastRatio != 0.0f && ((ratio > 1.0f && m_fAELastRatio < 1.0f) || (ratio < 1.0f && m_fAELastRatio > 1.0f))) {
    ++m_nAEExShakeNum;
    m_Log.Print(3, "ZVCAPI::DoAEEx::m_nAEExShakeNum = %d.(Shaking)", m_nAEExShakeNum);
  }
  m_fAELastRatio = ratio;
  // The lock is released around the host read; the ratio and black flag are already in locals.
  lock.unlock();
  int32_t current = 0;
  m_Host.ExposureLinesGet(&current);
  lock.lock();
  m_Log.Print(3, "ZVCAPI::DoAEEx::nExposureLineCur = %d", current);
  int64_t next;
  if (m_nAEExShakeNum < 1) {
    m_Log.Print(3, "ZVCAPI::DoAEEx::Ratio Adjustment.( m_nAEExShakeNum = %d )", m_nAEExShakeNum);
    const float product = static_cast<float>(current) * ratio;
    // Black regions and products at or above 2^31 ask for INT_MAX, which the clamp brings down to
    // the maximum; 400 lines at ratio 2 ask for 800.
    next = black || product >= 2147483648.0f ? int64_t{INT_MAX} : static_cast<int64_t>(product);
  } else {
    m_Log.Print(3, "ZVCAPI::DoAEEx::Step Adjustment. ( m_nAEExShakeNum = %d )", m_nAEExShakeNum);
    const int d = ratio > 1.0f ? 1 : -1;
    // The first step after a reset has no last direction and counts neither as a wave nor as a
    // same-direction step.
    if (m_nAELastDirection != 0) {
      if (d != m_nAELastDirection) {
        ++m_nAEExWaveNum;
        m_Log.Print(3, "ZVCAPI::DoAEEx::m_nAEExWaveNum = %d.(Waving)", m_nAEExWaveNum);
        m_nAESameDirectionNum = 0;
      } else {
        ++m_nAESameDirectionNum;
      }
    }
    m_nAELastDirection = d;
    // More than five repeats in one direction clear the shake and wave state, so the next step
    // scales proportionally again.
    if (m_nAESameDirectionNum > kMaxSameDirection) {
      ClearShakeAndWaveLocked();
      m_nAESameDirectionNum = 0;
    }
    // The third reversal gives up: wave and direction reset, and a limited run also stops AE.
    if (m_nAEExWaveNum > kMaxWaves) {
      m_nAEExWaveNum = 0;
      m_nAELastDirection = 0;
      if (!limited) return kOscillatingContinuous;
      m_bAEStart = false;
      return kOscillating;
    }
    next = int64_t{current} + d;
  }
  m_Log.Print(3, "ZVCAPI::DoAEEx::nExposureLineAft=%lld", static_cast<long long>(next));
  // A maximum below the minimum collapses the range to the minimum.
  const int64_t clamped = std::clamp<int64_t>(next, m_nAEMinLines, std::max(m_nAEMinLines, m_nAEMaxLines));
  if (clamped != next) {
    m_Log.Print(3, "ZVCAPI::DoAEEx::OverRange::nExposureLineAft=%lld[%d, %d]", static_cast<long long>(clamped),
                m_nAEMinLines, m_nAEMaxLines);
    // A clamp that leaves the lines where they are means a stuck bound: current 2000 at maximum
    // 2000 asking 2400.
    if (clamped == current) {
      if (!limited) return kAtBoundContinuous;
      m_bAEStart = false;
      return kAtBound;
    }
  }
  m_Log.Print(3, "ZVCAPI::DoAEEx::Setting to nExposureLineAft=%lld", static_cast<long long>(clamped));
  // Only an actual change advances the counter, which the frame step uses to skip frames and the
  // give-up test to count tries.
  ++m_nAECounter;
  lock.unlock();
  // The sensor write happens outside the lock.
  m_Host.AEExposureLinesSet(static_cast<uint32_t>(clamped));
  return kChanged;
}

void AutoExposure::RawData8_Do_3A_AF(const uint8_t* data, int width, int height, bool rowsFromOtherEnd) {
  if (data == nullptr) return;
  AFCallback callback;
  void* context;
  RealRegion r;
  {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    if (!m_bAFStart) return;
    // There is no frame-size check before this; ClampRegion with kAFRegionMin alone decides
    // whether the frame is measured.
    if (!ClampRegion(m_nAFX, m_nAFY, m_nAFW, m_nAFH, width, height, kAFRegionMin, rowsFromOtherEnd, &r)) return;
    m_AFReal = r;
    callback = m_pfAFCallback;
    context = m_lpAFCallbackContext;
  }
  if (callback == nullptr) return;
  // Measured outside the lock, with width as the stride, on the clamped region also kept in
  // m_AFReal.
  const int sharpness = FocusMeasure(data, width, r);
  // The sharpness is only reported to the application; nothing here moves the focus.
  platform::PostApplicationCall([=] { platform::CallApplication("AF callback", callback, sharpness, context); });
}

}  // namespace zvc
