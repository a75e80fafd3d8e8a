/*
 * Builds the ring and moves each slot between its two events: MarkFull resets empty before setting
 * full, MarkEmpty the reverse. Every slot access indexes m_slots directly, so it needs a
 * successful Allocate and a slot below Count().
 */
#include "pipeline/preview/preview_slot_ring.h"

#include <algorithm>
#include <new>

namespace zvc {

// For example, 0 gives 5, 3 gives 3 and 10000 gives 4096.
int PreviewSlotRing::LimitCount(int count) { return count <= 0 ? kDefaultSlots : std::min(count, kMaxSlots); }

bool PreviewSlotRing::Allocate(int count, size_t bytes) {
  Release();
  // A zero-byte frame still gets a one-byte buffer, so Buffer never returns null, while SlotBytes
  // reports 0.
  const size_t allocation = bytes > 0 ? bytes : 1;
  for (int i = 0; i < LimitCount(count); ++i) {
    auto slot = std::unique_ptr<Slot>(new (std::nothrow) Slot);
    if (slot) slot->buffer.reset(new (std::nothrow) uint8_t[allocation]);
    if (!slot || !slot->buffer) {
      Release();
      return false;
    }
    m_slots.push_back(std::move(slot));
  }
  m_nSlotBytes = bytes;
  return true;
}

void PreviewSlotRing::Release() {
  m_slots.clear();
  m_nSlotBytes = 0;
}

bool PreviewSlotRing::WaitEmpty(int slot, uint32_t timeoutMs) {
  return m_slots[static_cast<size_t>(slot)]->empty.Wait(timeoutMs) == platform::kWaitObject0;
}

void PreviewSlotRing::MarkFull(int slot) {
  Slot& s = *m_slots[static_cast<size_t>(slot)];
  s.empty.Reset();
  s.full.Set();
}

bool PreviewSlotRing::WaitFull(int slot, uint32_t timeoutMs) {
  return m_slots[static_cast<size_t>(slot)]->full.Wait(timeoutMs) == platform::kWaitObject0;
}

void PreviewSlotRing::MarkEmpty(int slot) {
  Slot& s = *m_slots[static_cast<size_t>(slot)];
  s.full.Reset();
  s.empty.Set();
}

}  // namespace zvc
