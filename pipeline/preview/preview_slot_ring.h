// The ring of frame slots of the parallel preview. Each slot is one raw
// frame buffer with an empty and a full event: the capture thread writes a
// slot only while its empty event is set and the show thread reads it only
// while its full event is set, so the ring needs no lock of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sync/sync.h"

namespace zvc {

class PreviewSlotRing {
 public:
  // The ring size: 1 to 4096 slots, 5 when none was chosen.
  static constexpr int kDefaultSlots = 5;
  static constexpr int kMaxSlots = 4096;
  // What a chosen count becomes: 0 or less the default, at most kMaxSlots.
  static int LimitCount(int count);

  // Makes `count` empty slots of `bytes` each. False (and no slot) when a
  // buffer cannot be allocated.
  bool Allocate(int count, size_t bytes);
  void Release();

  int Count() const { return static_cast<int>(m_slots.size()); }
  size_t SlotBytes() const { return m_nSlotBytes; }
  uint8_t* Buffer(int slot) { return m_slots[static_cast<size_t>(slot)]->buffer.get(); }
  int Next(int slot) const { return slot + 1 >= Count() ? 0 : slot + 1; }

  // The capture side: a slot to write, then handed over full.
  bool WaitEmpty(int slot, uint32_t timeoutMs);
  void MarkFull(int slot);
  // The show side: a slot to read, then given back empty.
  bool WaitFull(int slot, uint32_t timeoutMs);
  void MarkEmpty(int slot);

 private:
  struct Slot {
    std::unique_ptr<uint8_t[]> buffer;
    platform::Event empty{true, true};
    platform::Event full{true, false};
  };
  std::vector<std::unique_ptr<Slot>> m_slots;
  size_t m_nSlotBytes = 0;
};

}  // namespace zvc
