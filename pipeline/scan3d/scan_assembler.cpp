/*
 * Turns the raw frames of a 3D scan into profiles and point clouds. Process reads each frame's id
 * and stamp, has the 3D library convert the frame into one row of X and Z, gives the row a Y from
 * the signals counted since the scan's first frame, and calls the application's callbacks. After
 * the last row, or at a frame stamped 0, DeliverPointCloud sends the cloud and restarts the scan.
 * Allocate must succeed before Process.
 */
#include "pipeline/scan3d/scan_assembler.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "pipeline/scan3d/profile_images.h"
#include "platform/sync/application_call.h"

namespace zvc {

namespace {

// Frames per rate measurement window.
constexpr int kRateFrames = 100;
// Bits per pixel of every image handed to the callbacks.
constexpr int kBitCount = 8;
// The most trigger signals a scan can count: the watermark is 32 bits.
constexpr double kMostSignals = 4294967295.0;

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

template <class T>
std::unique_ptr<T[]> Zeroed(size_t count) {
  // Zero-filled; null when memory is short, as Allocate checks.
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

}  // namespace

bool Scan3DSettings::SetZMap(float zMin, float zMax) {
  // Equal bounds are allowed: MapZ clamps before it would divide by their difference.
  if (!std::isfinite(zMin) || !std::isfinite(zMax) || zMin > zMax) return false;
  zMapMin = zMin;
  zMapMax = zMax;
  return true;
}

bool Scan3DSettings::SetYResolution(float step) {
  // The negated test also rejects NaN; the bound keeps the Y of any 32-bit signal count finite.
  if (!(step > 0.0f) || static_cast<double>(step) * kMostSignals > FLT_MAX) return false;
  yResolution = step;
  return true;
}

FrameMark ReadFrameMark(const uint8_t* frame) {
  uint64_t stamp = 0;
  // Bytes 8..15, little-endian: byte 15 is shifted in first.
  for (int i = 7; i >= 0; --i) stamp = stamp << 8 | frame[8 + i];
  // The id's high half comes from bytes 16..17, its low half from bytes 6..7.
  return FrameMark{static_cast<uint32_t>(Get16(frame + 16)) << 16 | Get16(frame + 6), stamp};
}

bool ScanAssembler::Allocate(const Setup& setup) {
  m_setup = setup;
  const size_t points = Points();
  m_pProfileX = Zeroed<float>(points);
  m_pProfileY = Zeroed<float>(points);
  m_pProfileZ = Zeroed<float>(points);
  m_pValidX = Zeroed<float>(points);
  m_pValidY = Zeroed<float>(points);
  m_pValidZ = Zeroed<float>(points);
  m_pProfileImage = Zeroed<uint8_t>(static_cast<size_t>(setup.columns) * static_cast<size_t>(setup.profileImageHeight));
  m_pPointCloudImage = Zeroed<uint8_t>(points);
  const bool made = m_pProfileX && m_pProfileY && m_pProfileZ && m_pValidX && m_pValidY && m_pValidZ &&
                    m_pProfileImage && m_pPointCloudImage;
  // All or nothing: one failed buffer frees the rest; the scan counters are reset either way.
  if (!made) Free();
  ResetScan();
  return made;
}

void ScanAssembler::Free() {
  m_pProfileX.reset(), m_pProfileY.reset(), m_pProfileZ.reset();
  m_pValidX.reset(), m_pValidY.reset(), m_pValidZ.reset();
  m_pProfileImage.reset(), m_pPointCloudImage.reset();
}

void ScanAssembler::ResetScan() {
  m_nValidPointNum = 0;
  m_nCurProfileIndex = 0;
  m_nFirstImageWaterMark = m_nPreImageWaterMark = 0;
  m_nSignalCount = 0;
  m_nRateFrameCount = 0;
  m_nRateStartWaterMark = 0;
  m_ullRateStartTime = 0;
  m_fTransmissionRate = 0.0f;
  m_fExternalTriggerRate = 0.0f;
}

// The frames the camera made in `signals` trigger signals, less the
// `received` ones: ids count signals, a frame per signal period. Around a
// fractional period the signals between two frames are a whole number
// either side of it, so the frames are the nearest whole number. Never
// negative: a repeated or non-advancing id lost nothing. Any 32-bit count
// of signals, held to an int.
int ScanAssembler::LostFrames(uint32_t signals, int received) const {
  // At least one signal per frame, so the division is always defined.
  const double period = std::max(m_setup.signalsPerFrame, 1.0);
  // Example: period 2.5 and 10 signals give 4 frames made, 3 lost with 1 received; gaps of 2 or 3
  // signals each round to 1, none lost.
  const int64_t made = static_cast<int64_t>(std::floor(signals / period + 0.5));
  return static_cast<int>(std::clamp<int64_t>(made - received, 0, INT_MAX));
}

bool ScanAssembler::Process(uint8_t* frame, platform::Event& stop) {
  const Scan3DCallbacks& cb = m_setup.callbacks;
  const int columns = m_setup.columns;
  const FrameMark mark = ReadFrameMark(frame);
  if (mark.timeStamp == 0) {
    // The end of a scan: a cloud of the profiles so far, lost frames
    // counted as for a complete one.
    DeliverPointCloud(m_nCurProfileIndex, LostFrames(m_nSignalCount, m_nCurProfileIndex - 1));
  } else {
    platform::CallApplication("3D live image", cb.live, m_setup.deviceIndex, frame, columns, m_setup.rows, kBitCount,
                              cb.liveContext);
    // Each stop check abandons the frame at once; the previous id and the rate then stay as before
    // this frame.
    if (stop.IsSet()) return false;

    int lost = 0;
    // A zero profile index also marks a new scan's first frame: its id becomes the baseline for Y,
    // and nothing counts as lost.
    if (mark.watermark < m_nPreImageWaterMark || m_nCurProfileIndex == 0) {
      // Ids going backwards mean the camera started again: so does the scan.
      m_nValidPointNum = 0;
      m_nCurProfileIndex = 0;
      m_nFirstImageWaterMark = mark.watermark;
      m_nSignalCount = 0;
    } else {
      // Never wraps: a lower id restarts the scan above, and the previous id is never below the
      // first.
      m_nSignalCount = mark.watermark - m_nFirstImageWaterMark;
      lost = LostFrames(mark.watermark - m_nPreImageWaterMark, 1);
    }
    const int profile = m_nCurProfileIndex;
    float* z = Row(m_pProfileZ, profile);
    float* x = Row(m_pProfileX, profile);
    m_setup.lib->ImageToPointCloud(frame, m_setup.handle, m_settings.laserLineThreshold.load(), z, x);
    // In range for every count: the step was checked against the most signals.
    const float y = static_cast<float>(static_cast<double>(m_nSignalCount) * m_settings.yResolution.load());
    // Every column of the row shares Y; e.g. 200 signals at a step of 0.05 give 10.
    std::fill_n(Row(m_pProfileY, profile), columns, y);
    if (stop.IsSet()) return false;

    // Valid points are packed on from m_nValidPointNum, so they gather over the scan; the callback
    // gets this profile's slice only. E.g. 2 of 5 columns at -1000 give count 3.
    if (m_settings.obliterateInvalidData.load()) {
      const size_t first = static_cast<size_t>(m_nValidPointNum);
      size_t n = first;
      for (int c = 0; c < columns; ++c) {
        if (z[c] == kNoPoint3D) continue;
        m_pValidX[n] = x[c];
        m_pValidY[n] = y;
        m_pValidZ[n] = z[c];
        ++n;
      }
      const int count = static_cast<int>(n - first);
      platform::CallApplication("3D profile data", cb.profileData, m_setup.deviceIndex, count, y, profile,
                                m_pValidX.get() + first, m_pValidZ.get() + first, lost, cb.profileDataContext);
      m_nValidPointNum += count;
    } else {
      platform::CallApplication("3D profile data", cb.profileData, m_setup.deviceIndex, columns, y, profile, x, z, lost,
                                cb.profileDataContext);
    }
    if (stop.IsSet()) return false;

    if (cb.profileImage != nullptr) {
      CreateProfileImage(m_pProfileImage.get(), z, columns, m_setup.profileImageHeight, m_settings.zMapMin.load(),
                         m_settings.zMapMax.load());
      platform::CallApplication("3D profile image", cb.profileImage, m_setup.deviceIndex, m_pProfileImage.get(),
                                columns, m_setup.profileImageHeight, kBitCount, cb.profileImageContext);
    }
    if (stop.IsSet()) return false;

    if (profile < m_setup.profiles - 1) {
      ++m_nCurProfileIndex;
    } else {
      // The first frame opens the signal count at 0, so with one signal per frame and no loss, row
      // 99 of 100 has 99 signals and loses none.
      DeliverPointCloud(profile + 1, LostFrames(m_nSignalCount, profile));
    }
  }
  m_nPreImageWaterMark = mark.watermark;
  // Also taken from an end frame; its stamp 0 then makes the next frame open a new rate window.
  UpdateTransmissionRate(mark.watermark, mark.timeStamp);
  return true;
}

void ScanAssembler::DeliverPointCloud(int profiles, int lostFrames) {
  if (profiles <= 0) return;
  const Scan3DCallbacks& cb = m_setup.callbacks;
  const int columns = m_setup.columns;
  if (cb.pointCloudImage != nullptr) {
    CreatePointCloudImage(m_pPointCloudImage.get(), m_pProfileZ.get(), columns, profiles, m_settings.zMapMin.load(),
                          m_settings.zMapMax.load());
    platform::CallApplication("3D point cloud image", cb.pointCloudImage, m_setup.deviceIndex, m_pPointCloudImage.get(),
                              columns, profiles, kBitCount, cb.pointCloudImageContext);
  }
  if (cb.pointCloudData != nullptr) {
    if (m_settings.obliterateInvalidData.load()) {
      platform::CallApplication("3D point cloud data", cb.pointCloudData, m_setup.deviceIndex, m_nValidPointNum,
                                m_setup.profiles, m_pValidX.get(), m_pValidY.get(), m_pValidZ.get(), lostFrames,
                                cb.pointCloudDataContext);
    } else {
      // The rows after a shorter scan still hold an earlier scan's points:
      // they go out as points without a measurement.
      const size_t filled = static_cast<size_t>(profiles) * static_cast<size_t>(columns);
      std::fill(m_pProfileX.get() + filled, m_pProfileX.get() + Points(), kNoPoint3D);
      std::fill(m_pProfileY.get() + filled, m_pProfileY.get() + Points(), 0.0f);
      std::fill(m_pProfileZ.get() + filled, m_pProfileZ.get() + Points(), kNoPoint3D);
      // Every row goes out, `profiles` as set up, however many were filled.
      platform::CallApplication("3D point cloud data", cb.pointCloudData, m_setup.deviceIndex,
                                static_cast<int>(Points()), m_setup.profiles, m_pProfileX.get(), m_pProfileY.get(),
                                m_pProfileZ.get(), lostFrames, cb.pointCloudDataContext);
    }
  }
  // A zero index makes the next frame take a fresh baseline in Process.
  m_nValidPointNum = 0;
  m_nCurProfileIndex = 0;
}

void ScanAssembler::UpdateTransmissionRate(uint32_t watermark, uint64_t timeStamp) {
  // A window runs only from a nonzero start stamp, while ids and stamps move forward; otherwise it
  // restarts at this frame.
  if (m_ullRateStartTime != 0 && watermark >= m_nRateStartWaterMark && timeStamp > m_ullRateStartTime) {
    if (++m_nRateFrameCount < kRateFrames) return;
    // Stamps are taken as microseconds. E.g. 100 frames over 2,000,000 give 50 frames/s; ids 200
    // further on give 100 trigger signals/s.
    const double seconds = static_cast<double>(timeStamp - m_ullRateStartTime) / 1e6;
    m_fTransmissionRate = static_cast<float>(m_nRateFrameCount / seconds);
    m_fExternalTriggerRate = static_cast<float>((watermark - m_nRateStartWaterMark) / seconds);
  }
  m_nRateFrameCount = 0;
  m_nRateStartWaterMark = watermark;
  m_ullRateStartTime = timeStamp;
}

}  // namespace zvc
