/*
 * Sizes and resets the slot ring of one writer and one reader; Commit and Release shift the
 * full-slot count and wake the other side.
 */
#include "pipeline/scan3d/frame_ring.h"

#include <new>

namespace zvc {

bool FrameRing::Allocate(int slots, size_t slotBytes) {
  Free();
  // The product check keeps slots times slotBytes from wrapping.
  if (slots < 1 || slotBytes == 0 || slotBytes > SIZE_MAX / static_cast<size_t>(slots)) return false;
  m_pRawRing.reset(new (std::nothrow) uint8_t[static_cast<size_t>(slots) * slotBytes]());
  if (!m_pRawRing) return false;
  m_nRingSize = slots;
  m_nSlotBytes = slotBytes;
  return true;
}

void FrameRing::Free() {
  m_pRawRing.reset();
  m_nRingSize = 0;
  m_nSlotBytes = 0;
  m_nImagecount = 0;
  m_nCurWriteIndex = m_nCurReadIndex = 0;
  frameReady.Reset();
  frameFreed.Reset();
}

void FrameRing::Commit() {
  // Counted before frameReady is set, so a woken reader finds the slot full.
  ++m_nImagecount;
  frameReady.Set();
  m_nCurWriteIndex = (m_nCurWriteIndex + 1) % m_nRingSize;
}

void FrameRing::Release() {
  --m_nImagecount;
  frameFreed.Set();
  m_nCurReadIndex = (m_nCurReadIndex + 1) % m_nRingSize;
}

}  // namespace zvc
