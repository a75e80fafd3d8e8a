// The ring of raw frames between a 3D acquisition's capture thread, which
// fills slots in turn, and its processing thread, which empties them in the
// same order. One writer and one reader; the count of full slots is the
// only state both change.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/sync/sync.h"

namespace zvc {

class FrameRing {
 public:
  // Makes `slots` zeroed slots of `slotBytes` bytes, all empty. False when
  // memory is short or a size is not positive (the ring is then empty).
  bool Allocate(int slots, size_t slotBytes);
  void Free();

  int Slots() const { return m_nRingSize; }
  size_t SlotBytes() const { return m_nSlotBytes; }
  int Count() const { return m_nImagecount.load(); }

  // Writer.
  bool Full() const { return m_nImagecount.load() >= m_nRingSize; }
  int WriteIndex() const { return m_nCurWriteIndex; }
  uint8_t* WriteSlot() { return Slot(m_nCurWriteIndex); }
  // The write slot is full: it goes to the reader (frame-ready is set).
  void Commit();

  // Reader.
  bool Empty() const { return m_nImagecount.load() <= 0; }
  int ReadIndex() const { return m_nCurReadIndex; }
  uint8_t* ReadSlot() { return Slot(m_nCurReadIndex); }
  // The read slot is used: it goes back to the writer (frame-freed is set).
  void Release();

  platform::Event frameReady{false, false};  // auto-reset
  platform::Event frameFreed{false, false};  // auto-reset

 private:
  uint8_t* Slot(int index) { return m_pRawRing.get() + static_cast<size_t>(index) * m_nSlotBytes; }

  std::unique_ptr<uint8_t[]> m_pRawRing;
  int m_nRingSize = 0;
  size_t m_nSlotBytes = 0;
  std::atomic<int> m_nImagecount{0};
  int m_nCurWriteIndex = 0;  // the writer's own
  int m_nCurReadIndex = 0;   // the reader's own
};

}  // namespace zvc
