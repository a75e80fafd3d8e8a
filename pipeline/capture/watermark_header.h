// The watermark header of the last 8-bit frame, kept for the watermark
// getters. A frame thread stores each header whole and a getter on another
// thread loads one whole header: never one frame's id beside the next
// frame's time stamp. The store never waits: a sequence count, odd while a
// store is under way, tells a load to read again, so the frame path takes
// no lock for it. Stores come one at a time (the raw capture lock orders
// the frames that carry one).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>

namespace zvc {

class WatermarkHeaderStore {
 public:
  static constexpr size_t kBytes = 24;

  void Store(const uint8_t* header) {
    uint32_t words[kWords];
    std::memcpy(words, header, kBytes);
    const uint32_t sequence = m_sequence.load(std::memory_order_relaxed);
    m_sequence.store(sequence + 1, std::memory_order_relaxed);
    // Each word is released after the odd count: a load that sees a new
    // word sees the count changed too.
    for (size_t i = 0; i < kWords; ++i) m_words[i].store(words[i], std::memory_order_release);
    m_sequence.store(sequence + 2, std::memory_order_release);
  }

  // The last header stored (zeros before the first).
  void Load(uint8_t* header) const {
    uint32_t words[kWords];
    for (;;) {
      const uint32_t before = m_sequence.load(std::memory_order_acquire);
      if ((before & 1) != 0) {
        std::this_thread::yield();
        continue;
      }
      for (size_t i = 0; i < kWords; ++i) words[i] = m_words[i].load(std::memory_order_acquire);
      if (m_sequence.load(std::memory_order_relaxed) == before) break;
    }
    std::memcpy(header, words, kBytes);
  }

 private:
  static constexpr size_t kWords = kBytes / sizeof(uint32_t);
  std::atomic<uint32_t> m_sequence{0};
  std::atomic<uint32_t> m_words[kWords] = {};
};

}  // namespace zvc
