/*
 * An event built on a mutex, a condition variable and a flag: Set raises the flag and wakes
 * waiters; Wait blocks until it is raised or times out.
 */
#include "platform/sync.h"

#include <chrono>
#include <system_error>

namespace zvc::platform {

void Event::Set() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bSet = true;
  }
  // An auto-reset event wakes one waiter, since the first wait to see the flag clears it.
  if (m_bManualReset) {
    m_cv.notify_all();
  } else {
    m_cv.notify_one();
  }
}

void Event::Reset() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bSet = false;
}

bool Event::IsSet() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bSet;
}

uint32_t Event::Wait(uint32_t timeoutMs) {
  try {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto ready = [this] { return m_bSet; };
    if (timeoutMs == kInfinite) {
      m_cv.wait(lock, ready);
    } else if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
      return kWaitTimeout;
    }
    if (!m_bManualReset) m_bSet = false;
    return kWaitObject0;
  } catch (const std::system_error&) {
    return kWaitFailed;
  }
}

}  // namespace zvc::platform
