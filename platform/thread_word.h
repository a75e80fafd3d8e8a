// One machine word per thread for each of the library's few per-thread
// values, kept under thread-specific keys rather than in thread_locals: the
// library is also loaded several times into one process (copies with their
// own settings), and keys keep each copy free of a dynamic TLS block of its
// own.
//
// A copy's keys are made together, when it is loaded (or at the first use of
// a word, in a program built from the library's objects), and deleted when
// it is unloaded, so a host that loads and unloads the library again and
// again runs out of none. A process with no key left gets no keys at all:
// the failure is said on the debug channel, and the words then read 0 and
// keep nothing (never another key's value), as they do after the unload.
// Constant-initialised, so the words may be used from load and unload hooks.
#pragma once

#include <cstdint>

namespace zvc::platform {

enum class ThreadWordId : uint8_t {
  kLastError,       // the Win32-style last error
  kLockOrder,       // the checked builds' innermost lock held
  kPendingReports,  // the reports the outermost deferral will deliver
  kCallPlace,       // where the thread is: the exports it is inside, the run it serves
  kCount
};

// Makes every key (once): true when they exist. False when the process had
// none left for one of them (then none is kept), or after the unload.
bool ThreadWordsReady();

class ThreadWord {
 public:
  constexpr explicit ThreadWord(ThreadWordId id) : m_id(id) {}
  ThreadWord(const ThreadWord&) = delete;
  ThreadWord& operator=(const ThreadWord&) = delete;

  uintptr_t Get() const;
  void Set(uintptr_t value) const;

 private:
  const ThreadWordId m_id;
};

}  // namespace zvc::platform
