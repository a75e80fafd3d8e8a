// A thread of a run (RunThread): a preview engine's or a 3D acquisition's,
// a library thread serving its run for its whole life (support/call_gate.h). It is never
// killed: a stop asks it to end (its waits are all bounded or cancellable)
// and then waits for it, first within bounds the caller chooses, then for
// as long as it takes. Waiting for it orders like a lock of its id's level:
// the thread holds that for its life, and whoever waits for it may hold
// only locks before it.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <utility>

#include "platform/sync/sync.h"
#include "support/call_gate.h"

namespace zvc {

class RunThread {
 public:
  // `run`: the run owner or 3D acquisition the thread serves.
  RunThread(platform::LockId order, const void* run) : m_order(order), m_run(run) {}
  RunThread(const RunThread&) = delete;
  RunThread& operator=(const RunThread&) = delete;
  // A thread still running at destruction is waited for.
  ~RunThread() { Join(); }

  // Runs body on a new thread. False when the thread cannot be made (or one
  // still exists).
  template <class Body>
  bool Start(Body&& body) {
    if (m_thread.joinable()) return false;
    m_hDone.Reset();
    try {
      m_thread = std::thread([this, body = std::forward<Body>(body)]() mutable {
        {
          const LibraryThreadScope place(m_run);
          m_workerId = std::this_thread::get_id();
          m_order.Held();
          body();
          m_order.Released();
        }
        m_hDone.Set();
      });
    } catch (...) {
      return false;
    }
    return true;
  }
  bool Exists() const { return m_thread.joinable(); }
  // Safe from any thread: answers whether the caller is this worker.
  bool IsWorkerThread() const { return m_workerId.load() == std::this_thread::get_id(); }
  // The running thread's id (none before it runs and after the join).
  std::thread::id Id() const { return m_workerId.load(); }
  // True when the thread has ended within timeoutMs (or there is none).
  bool WaitFor(uint32_t timeoutMs) {
    if (!m_thread.joinable()) return true;
    m_order.CheckBeforeWait(false);
    return m_hDone.Wait(timeoutMs) == platform::kWaitObject0;
  }
  // Waits for the thread to end, however long, and releases it.
  void Join() {
    if (m_thread.joinable() && !IsWorkerThread()) {
      m_order.CheckBeforeWait(false);
      m_thread.join();
      m_workerId = std::thread::id();
    }
  }

 private:
  [[no_unique_address]] platform::LockOrderEntry m_order;
  const void* const m_run;
  std::thread m_thread;
  std::atomic<std::thread::id> m_workerId{};
  platform::Event m_hDone{true, false};
};

}  // namespace zvc
