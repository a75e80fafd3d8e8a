/*
 * Implements the reader-writer lock and the event. The lock's state sits under its own mutex, with
 * one condition variable for all waiters. A writer counts itself in m_nWriters once it starts
 * waiting, which keeps new shared entries out, and each outer shared entry links itself into
 * m_pReaders.
 */
#include "platform/sync/sync.h"

#include <chrono>
#include <system_error>

namespace zvc::platform {

bool ReaderWriterLock::SharedByThisThread(std::thread::id thread) const {
  for (const Shared* reader = m_pReaders; reader != nullptr; reader = reader->m_pNext) {
    if (reader->m_thread == thread) return true;
  }
  return false;
}

ReaderWriterLock::Shared::Shared(ReaderWriterLock& lock, uint32_t timeoutMs) : m_lock(lock), m_order(lock.m_id) {
  std::unique_lock<std::mutex> state(m_lock.m_mutex);
  // A thread already inside re-enters at once, even past a waiting writer, since that writer waits
  // for its outer entry; the nested entry is neither checked nor linked.
  if (m_lock.SharedByThisThread(m_thread)) {
    m_bEntered = m_bNested = true;
    return;
  }
  m_order.CheckBeforeWait(false);
  ++m_lock.m_nSharedWaiting;
  const bool mayEnter =
      m_lock.m_cv.wait_for(state, std::chrono::milliseconds(timeoutMs), [this] { return m_lock.m_nWriters == 0; });
  --m_lock.m_nSharedWaiting;
  // Timed out: nothing is linked and the destructor does nothing.
  if (!mayEnter) return;
  m_pNext = m_lock.m_pReaders;
  m_lock.m_pReaders = this;
  m_bEntered = true;
  state.unlock();
  m_order.Held();
}

int ReaderWriterLock::SharedEntriesWaiting() const {
  std::lock_guard<std::mutex> state(m_mutex);
  return m_nSharedWaiting;
}

ReaderWriterLock::Shared::~Shared() {
  if (!m_bEntered || m_bNested) return;
  m_order.Released();
  std::lock_guard<std::mutex> state(m_lock.m_mutex);
  Shared** link = &m_lock.m_pReaders;
  while (*link != this) link = &(*link)->m_pNext;
  *link = m_pNext;
  // Writers wake only when the last shared holder leaves, as their condition needs an empty list.
  if (m_lock.m_pReaders == nullptr && m_lock.m_nWriters > 0) m_lock.m_cv.notify_all();
}

ReaderWriterLock::Exclusive::Exclusive(ReaderWriterLock& lock, uint32_t timeoutMs) : m_lock(lock), m_order(lock.m_id) {
  m_order.CheckBeforeWait(false);
  std::unique_lock<std::mutex> state(m_lock.m_mutex);
  // Counted before the wait, so shared entries arriving meanwhile already stay out.
  ++m_lock.m_nWriters;
  m_bEntered = m_lock.m_cv.wait_for(state, std::chrono::milliseconds(timeoutMs),
                                    [this] { return m_lock.m_pReaders == nullptr && !m_lock.m_bExclusive; });
  if (!m_bEntered) {
    // Given up: the shared entries it kept out may go in.
    --m_lock.m_nWriters;
    // Shared entries kept out by this writer's count re-check now.
    m_lock.m_cv.notify_all();
    return;
  }
  m_lock.m_bExclusive = true;
  state.unlock();
  m_order.Held();
}

ReaderWriterLock::Exclusive::~Exclusive() {
  if (!m_bEntered) return;
  m_order.Released();
  std::lock_guard<std::mutex> state(m_lock.m_mutex);
  m_lock.m_bExclusive = false;
  --m_lock.m_nWriters;
  m_lock.m_cv.notify_all();
}

void Event::Set() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bSet = true;
  }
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
