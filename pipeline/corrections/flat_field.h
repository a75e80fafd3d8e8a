// Flat-field correction of one camera: out = (in - dark) x gain per byte of
// an 8-bit raw frame, with a dark frame (averaged frames taken with the lens
// covered) and per-byte gains from a flat frame (averaged frames of a
// uniform bright scene). It has a field of view of its own and corrects only
// frames of that field of view, on the roads (preview, capture) it is
// switched on for. Dark frame and gains are saved to and loaded from a file:
// the 42-byte field-of-view record, the dark frame, then the gains.
//
// The making captures belong to the device; this part averages what they
// read and keeps the result. Frames, gains and the record are replaced
// whole under a lock, and a correction step works on the set it found when
// it started, so a load or a making never changes data under a running step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "pipeline/geometry/field_of_view.h"
#include "platform/sync/sync.h"

namespace zvc {

constexpr size_t kFlatFieldHeaderBytes = sizeof(FieldOfView);

// The mean of frames of one size added one at a time, so its memory does
// not grow with their count: each byte of the result = trunc(min(255, mean
// of its samples + 0.5)), the samples summed in single precision in the
// order the frames came.
class FrameMean {
 public:
  // Starts over for frames of `bytes` bytes; false when the sums cannot be
  // allocated.
  bool Start(size_t bytes);
  void Add(const uint8_t* frame);
  // The mean of the frames added (at least one) into out[bytes].
  void Result(uint8_t* out) const;

 private:
  std::vector<float> m_sums;
  int m_count = 0;
};

// The gains of a dark and a flat frame: mean / (flat - dark) where flat is
// above dark, else 1, the mean of flat - dark taken in single precision.
std::vector<float> FlatFieldGains(const std::vector<uint8_t>& dark, const std::vector<uint8_t>& flat);

class FlatField {
 public:
  // The correction starts with the camera's current field of view, both
  // switches off and no data.
  explicit FlatField(const FieldOfView& current = FieldOfView{});

  void SetFieldOfView(const FieldOfView& fov);  // already fitted to the sensor
  FieldOfView GetFieldOfView() const;

  // -6 unless the dark frame and the gains exist; else 1.
  int SetPreview(bool enable);
  int SetCapture(bool enable);
  bool Preview() const;
  bool Capture() const;
  bool SwitchedOn() const { return Preview() || Capture(); }

  // New frames (the byte count of the record they were taken for). A new
  // dark frame drops the gains; both recompute them when the other exists.
  void SetDarkFrame(std::vector<uint8_t> dark);
  void SetFlatFrame(std::vector<uint8_t> flat);
  bool HasDarkFrame() const;
  bool HasFlatFrame() const;
  // -6 unless a dark and a flat frame of one size exist; else 1.
  int MakeFlatFieldGain();

  // -8 without a dark frame and gains that fit the record, or when the file
  // cannot be written whole; else 1.
  int SaveFlatFieldCorrection(const char* path) const;
  // -8 when the file cannot be read or does not hold a record, a dark frame
  // and finite gains of the record's size; on failure nothing changes. The
  // flat frame and the switches stay as they are.
  int LoadFlatFieldCorrection(const char* path);
  int LoadBytes(const uint8_t* data, size_t size);

  // The correction of one 8-bit frame in place, `frameFov` being its field
  // of view and `currentFov` the road (kCaptureFov or kPreviewFov). -3 when
  // the frame is not this correction's or its road is switched off, -6
  // without data, else 1.
  int RawData8_Do_FlatField(uint8_t* data, const FieldOfView& frameFov, int currentFov) const;

 private:
  // A flat-field file's bytes from `source` (a DataFileReader or
  // MemoryReader).
  template <typename Reader>
  int Load(Reader& source);

  mutable platform::Mutex m_mtx{platform::LockId::kFlatField};
  FieldOfView m_FlatFieldFov;
  bool m_bFlatFieldPreview = false;
  bool m_bFlatFieldCapture = false;
  std::shared_ptr<const std::vector<uint8_t>> m_pbyDarkFrame;
  std::shared_ptr<const std::vector<uint8_t>> m_pbyFlatFrame;
  std::shared_ptr<const std::vector<float>> m_pfFlatFieldGain;
};

}  // namespace zvc
