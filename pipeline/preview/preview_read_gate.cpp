/*
 * Keeps every flag under one mutex and wakes all waiters on each change: Pause only raises the
 * count, WaitStopped sleeps until StoppedLocked holds, and the reading thread's BeginRead/EndRead,
 * SetHeldUp and SetShowing flip the flags that predicate reads, so a pauser is woken whenever a
 * read, a show or a hold-up ends.
 */
#include "pipeline/preview/preview_read_gate.h"

#include <chrono>

#include "platform/sync/sync.h"

namespace zvc {

// The reader's id is cleared too; the thread sets it again on its first BeginRead.
void PreviewReadGate::Reset(int pauses) {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  m_nPauses = pauses;
  m_bReading = m_bFrameOwed = m_bHeldUp = m_bShowing = m_bStopping = m_bEnded = false;
  m_Reader = std::thread::id();
}

void PreviewReadGate::Stop() {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  m_bStopping = true;
  m_cv.notify_all();
}

void PreviewReadGate::End() {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  m_bEnded = true;
  m_bReading = m_bFrameOwed = m_bShowing = false;
  m_cv.notify_all();
}

void PreviewReadGate::Pause() {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  ++m_nPauses;
}

bool PreviewReadGate::WaitStopped(uint32_t timeoutMs, bool shown) {
  (shown ? m_ShowOrder : m_ReadOrder).CheckBeforeWait(false);
  std::unique_lock<platform::Mutex> lock(m_mtx);
  const auto stopped = [this, shown] { return StoppedLocked(shown); };
  // The reading thread asking (from a callback of its own) is between reads.
  if (std::this_thread::get_id() != m_Reader) {
    if (timeoutMs == platform::kInfinite) {
      m_cv.wait(lock, stopped);
    } else if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), stopped)) {
      return false;
    }
  }
  m_bFrameOwed = false;  // granted before the thread could take its frame
  return true;
}

void PreviewReadGate::Resume() {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  if (m_nPauses == 0) return;
  // Only the last resume owes a frame: 2 pauses going to 1 owes nothing, 1 going to 0 sets
  // m_bFrameOwed, unless the thread has already ended.
  if (--m_nPauses == 0 && !m_bEnded) m_bFrameOwed = true;
  m_cv.notify_all();
}

bool PreviewReadGate::BeginRead(uint32_t timeoutMs) {
  std::unique_lock<platform::Mutex> lock(m_mtx);
  m_Reader = std::this_thread::get_id();
  const auto mayRead = [this] { return m_bStopping || m_nPauses == 0 || m_bFrameOwed; };
  // The wait's result is ignored; the check below decides, so a stop that comes during the wait
  // wins even over an owed frame.
  m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), mayRead);
  if (m_bStopping || !(m_nPauses == 0 || m_bFrameOwed)) return false;
  m_bFrameOwed = false;
  m_bReading = true;
  m_ReadOrder.Held();
  return true;
}

void PreviewReadGate::EndRead() {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  m_ReadOrder.Released();
  m_bReading = false;
  m_cv.notify_all();
}

void PreviewReadGate::SetHeldUp(bool held) {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  m_bHeldUp = held;
  m_cv.notify_all();
}

void PreviewReadGate::SetShowing(bool showing) {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  if (showing) {
    m_ShowOrder.Held();
  } else {
    m_ShowOrder.Released();
  }
  m_bShowing = showing;
  m_cv.notify_all();
}

bool PreviewReadGate::Paused() const {
  std::lock_guard<platform::Mutex> lock(m_mtx);
  // An owed frame not read yet keeps this false, so a paused show thread does not redraw until
  // that frame is in.
  return m_nPauses > 0 && !m_bReading && !m_bFrameOwed;
}

}  // namespace zvc
