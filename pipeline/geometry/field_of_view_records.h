// The camera's two field-of-view records, capture and preview. Each has one
// writer at a time (the capture window under the capture entry lock, the
// preview window by the preview's owner, whose operations are serialised),
// and any thread may read one: always whole, as a copy, so a frame thread
// or a getter never meets half a record.
#pragma once

#include <cstdint>
#include <mutex>

#include "pipeline/geometry/field_of_view.h"
#include "platform/sync/sync.h"

namespace zvc {

class FieldOfViewRecords {
 public:
  // A copy of record `index` (kCaptureFov or kPreviewFov).
  FieldOfView operator[](int index) const {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    return m_records[index];
  }
  void Set(int index, const FieldOfView& fov) {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    m_records[index] = fov;
  }
  // The samples' width changed: each record's byte count follows.
  void SetBytesPerSample(uint32_t bytesPerSample) {
    std::lock_guard<platform::Mutex> lock(m_mtx);
    for (FieldOfView& fov : m_records) fov.ulTotalBytes = fov.ulTotalPixels * bytesPerSample;
  }

 private:
  mutable platform::Mutex m_mtx{platform::LockId::kFieldOfViewRecords};
  FieldOfView m_records[2];
};

}  // namespace zvc
