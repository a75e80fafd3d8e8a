/*
 * Three counters under one mutex track requests, answers and resumes. Comparisons between them,
 * not flags, decide whether a pause stands or was answered, and one condition variable wakes both
 * sides.
 */
#include "pipeline/pause_handshake.h"

#include <chrono>

namespace zvc {

void PauseHandshake::Reset() {
  std::lock_guard<std::mutex> lock(m_mtx);
  m_nRequests = m_nAnswered = m_nResumed = 0;
  m_bEnded = false;
}

void PauseHandshake::Request() {
  std::lock_guard<std::mutex> lock(m_mtx);
  ++m_nRequests;
}

bool PauseHandshake::WaitAnswered(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(m_mtx);
  // An ended thread counts as having answered, so a requester never waits on a preview that is
  // gone.
  const auto answered = [this] { return m_bEnded || m_nAnswered >= m_nRequests; };
  if (timeoutMs == UINT32_MAX) {
    m_cv.wait(lock, answered);
    return true;
  }
  return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), answered);
}

void PauseHandshake::Resume() {
  std::lock_guard<std::mutex> lock(m_mtx);
  // Catching up to the request count clears every request, answered or not, so Requested turns
  // false.
  m_nResumed = m_nRequests;
  m_cv.notify_all();
}

bool PauseHandshake::Requested() const {
  std::lock_guard<std::mutex> lock(m_mtx);
  return m_nRequests > m_nResumed;
}

bool PauseHandshake::Paused() const {
  std::lock_guard<std::mutex> lock(m_mtx);
  return m_nRequests > m_nResumed && m_nAnswered >= m_nRequests;
}

bool PauseHandshake::AnswerAndWait(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(m_mtx);
  m_nAnswered = m_nRequests;
  m_cv.notify_all();
  // A snapshot of the answered count, so any later Resume ends the wait even if new requests
  // arrive first.
  const uint64_t answered = m_nAnswered;
  return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_nResumed >= answered; });
}

void PauseHandshake::AnswerFinal() {
  std::lock_guard<std::mutex> lock(m_mtx);
  m_bEnded = true;
  m_nAnswered = m_nRequests;
  m_cv.notify_all();
}

}  // namespace zvc
