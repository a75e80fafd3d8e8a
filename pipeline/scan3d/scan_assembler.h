// What a 3D acquisition makes of its frames: one profile per frame through
// the 3D computation library, the profile and point-cloud images, point
// clouds of a scan's profiles, lost frames counted from the watermarks, and
// the frame and trigger rates. Runs on the acquisition's processing thread;
// nothing is allocated once the arrays are made.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "ZVCApi.h"
#include "pipeline/scan3d/lib3d_entry_points.h"
#include "platform/sync/sync.h"

namespace zvc {

struct Scan3DCallbacks {
  ZVC3D_LIVE_IMAGE_CALLBACK live = nullptr;
  void* liveContext = nullptr;
  ZVC3D_PROFILE_DATA_CALLBACK profileData = nullptr;
  void* profileDataContext = nullptr;
  ZVC3D_PROFILE_IMAGE_CALLBACK profileImage = nullptr;
  void* profileImageContext = nullptr;
  ZVC3D_POINT_CLOUD_DATA_CALLBACK pointCloudData = nullptr;
  void* pointCloudDataContext = nullptr;
  ZVC3D_POINT_CLOUD_IMAGE_CALLBACK pointCloudImage = nullptr;
  void* pointCloudImageContext = nullptr;
};

// Settings read at every frame: the application may change them while an
// acquisition runs. The Z range and Y step are checked where they enter, so
// that every image row and every Y they give is one.
struct Scan3DSettings {
  std::atomic<float> zMapMin{0.0f};
  std::atomic<float> zMapMax{5.0f};
  std::atomic<float> yResolution{1.0f};
  std::atomic<int> laserLineThreshold{0};  // any int: the library weighs pixels above it
  std::atomic<bool> obliterateInvalidData{true};

  // Finite bounds, the first not above the second (equal bounds split the
  // heights at them). False, with nothing changed, otherwise.
  bool SetZMap(float zMin, float zMax);
  // A positive step small enough that Y (trigger signals since the scan's
  // first frame x step) stays a float for every count the watermark can
  // give (2^32 - 1 signals): at most about 7.9e28. False, with nothing
  // changed, otherwise.
  bool SetYResolution(float step);
};

// The watermark header's id (high half at 16, low half at 6) and time
// stamp (u64 at 8, microseconds; 0 for a frame that ends a scan).
struct FrameMark {
  uint32_t watermark;
  uint64_t timeStamp;
};
FrameMark ReadFrameMark(const uint8_t* frame);

class ScanAssembler {
 public:
  struct Setup {
    int deviceIndex = 0;        // passed first to every callback
    int columns = 0, rows = 0;  // frame size
    int profiles = 0;           // profiles per point cloud
    int profileImageHeight = 0;
    double signalsPerFrame = 1.0;  // the camera's trigger signal period, at least 1
    const Lib3DEntryPoints* lib = nullptr;
    ZVC3DHANDLE handle = nullptr;
    Scan3DCallbacks callbacks;
  };

  explicit ScanAssembler(const Scan3DSettings& settings) : m_settings(settings) {}
  ScanAssembler(const ScanAssembler&) = delete;
  ScanAssembler& operator=(const ScanAssembler&) = delete;

  // Makes and zeroes the arrays for `setup` and starts with an empty scan
  // and no rates. False when memory is short (nothing is kept then).
  bool Allocate(const Setup& setup);
  // Back to an empty scan with no rates (the arrays stay).
  void ResetScan();
  // Releases the arrays.
  void Free();

  // One frame, header first. A zero time stamp ends the scan: the profiles
  // so far become a point cloud. A watermark below the previous frame's
  // restarts the scan without a cloud. Otherwise the frame becomes the
  // scan's next profile, and the last profile of a scan delivers the cloud.
  // `stop` is looked at between the callbacks: false when it was set, the
  // frame then left unfinished.
  bool Process(uint8_t* frame, platform::Event& stop);

  float TransmissionRate() const { return m_fTransmissionRate.load(); }
  float ExternalTriggerRate() const { return m_fExternalTriggerRate.load(); }
  int ProfileIndex() const { return m_nCurProfileIndex; }

 private:
  void DeliverPointCloud(int profiles, int lostFrames);
  int LostFrames(uint32_t signals, int received) const;
  void UpdateTransmissionRate(uint32_t watermark, uint64_t timeStamp);
  size_t Points() const { return static_cast<size_t>(m_setup.columns) * static_cast<size_t>(m_setup.profiles); }
  float* Row(const std::unique_ptr<float[]>& array, int profile) const {
    return array.get() + static_cast<size_t>(profile) * static_cast<size_t>(m_setup.columns);
  }

  const Scan3DSettings& m_settings;
  Setup m_setup;
  std::unique_ptr<float[]> m_pProfileX, m_pProfileY, m_pProfileZ;
  std::unique_ptr<float[]> m_pValidX, m_pValidY, m_pValidZ;
  std::unique_ptr<uint8_t[]> m_pProfileImage, m_pPointCloudImage;
  // The scan.
  int m_nValidPointNum = 0;
  int m_nCurProfileIndex = 0;
  uint32_t m_nFirstImageWaterMark = 0;
  uint32_t m_nPreImageWaterMark = 0;
  uint32_t m_nSignalCount = 0;  // trigger signals since the scan's first frame
  // Rates over the last 100 frames.
  int m_nRateFrameCount = 0;
  uint32_t m_nRateStartWaterMark = 0;
  uint64_t m_ullRateStartTime = 0;
  std::atomic<float> m_fTransmissionRate{0.0f};
  std::atomic<float> m_fExternalTriggerRate{0.0f};
};

}  // namespace zvc
