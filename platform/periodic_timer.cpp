#include "platform/periodic_timer.h"

#include <chrono>
#include <utility>

namespace zvc::platform {

bool PeriodicTimer::Start(uint32_t periodMs, std::function<void()> tick) {
  Kill();
  m_tick = std::move(tick);
  m_bKilled = false;
  try {
    m_thread = std::thread([this, periodMs] { Run(periodMs); });
  } catch (...) {
    m_tick = nullptr;
    return false;
  }
  return true;
}

void PeriodicTimer::Kill() {
  if (!m_thread.joinable()) return;
  {
    std::lock_guard<Mutex> lock(m_mtx);
    m_bKilled = true;
  }
  m_cv.notify_all();
  m_thread.join();
  m_tick = nullptr;
}

void PeriodicTimer::Run(uint32_t periodMs) {
  // Ticks keep their period: the next one is due a period after the last
  // one was due, however long a tick took.
  auto due = std::chrono::steady_clock::now();
  std::unique_lock<Mutex> lock(m_mtx);
  for (;;) {
    due += std::chrono::milliseconds(periodMs);
    if (m_cv.wait_until(lock, due, [this] { return m_bKilled; })) return;
    lock.unlock();
    m_tick();
    lock.lock();
  }
}

}  // namespace zvc::platform
