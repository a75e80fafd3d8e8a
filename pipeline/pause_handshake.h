// The pause handshake between a preview thread and the captures or the
// application that need the camera for a while. A request is answered by the
// thread between two frames; the thread then waits (in bounded steps, so a
// paused preview still redraws) until it is resumed. Requests, answers and
// resumes are counted rather than signalled, so a resume the thread has not
// seen yet is never undone by the next request.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace zvc {

class PauseHandshake {
 public:
  // ---- the side that wants the camera
  // Nothing asked and the thread running: before a thread starts.
  void Reset();
  // Asks the thread to pause between frames.
  void Request();
  // True once the thread has answered every request made so far, or ended.
  bool WaitAnswered(uint32_t timeoutMs);
  // Lets the thread go on; also takes back a request it has not answered.
  void Resume();

  // ---- the preview thread
  // A request stands that was not resumed yet.
  bool Requested() const;
  // The thread has answered the standing request: the preview is paused.
  bool Paused() const;
  // Answers the standing requests, then waits up to timeoutMs for the
  // resume: true when resumed.
  bool AnswerAndWait(uint32_t timeoutMs);
  // The thread ends: every request, now and later, counts as answered.
  void AnswerFinal();

 private:
  mutable std::mutex m_mtx;
  std::condition_variable m_cv;
  uint64_t m_nRequests = 0;
  uint64_t m_nAnswered = 0;
  uint64_t m_nResumed = 0;
  bool m_bEnded = false;
};

}  // namespace zvc
