// Two threads meet here, round after round, before each makes its call:
// the spin (with yields) releases them close together, so their calls
// overlap as much as the machine lets them.
#pragma once

#include <atomic>
#include <thread>

class TwoThreadBarrier {
 public:
  void Arrive() {
    const int phase = m_phase.load();
    if (m_arrived.fetch_add(1) == 1) {
      m_arrived = 0;
      ++m_phase;
      return;
    }
    while (m_phase.load() == phase) std::this_thread::yield();
  }

 private:
  std::atomic<int> m_arrived{0};
  std::atomic<int> m_phase{0};
};
