// One machine word per thread for each of the library's per-thread values.
//
// The rule: every per-thread value of the library is a ThreadWord, kept
// under a thread-specific key; the library declares no thread_local (its
// shared object has no thread-local storage at all, which a test checks).
// A value larger than a word lives in a scope object on the thread's stack,
// and the word points to the innermost one (the call place, the libav
// message scope); a few small ones are packed into the word (the write
// signals' holds).
//
// Why keys: the library is loaded and unloaded many times into one process
// (a plugin host), and copies of it with their own settings are loaded side
// by side. Thread-local storage makes each copy a module of its own in
// every thread: the loader gives each thread that touches it a block per
// copy, which stays with the thread after the copy is unloaded, and a
// thread_local with a destructor keeps its copy from being unloaded at all
// while a thread that touched it lives (the next load then finds the old
// copy, state and all). A key is one slot of the process, made at the load
// and given back at the unload, and a word holds no memory: an unloaded copy
// leaves nothing behind in any thread. Constant-initialised, a word works in
// the load and unload hooks (from its keys' making at the load to their
// deletion after the unload hooks) and on threads the library did not
// start (the application's, libav's), and is the same on the 32-bit build,
// where a word has 32 bits (every value fits: a pointer, a count with a few
// flags). The price: keys are few (1024 in a process) and each word takes
// one per loaded copy, so words are kept for what must be per thread.
//
// A copy's keys are made together, when it is loaded (or at the first use of
// a word, in a program built from the library's objects), and deleted when
// it is unloaded, so a host that loads and unloads the library again and
// again runs out of none. A process with no key left gets no keys at all:
// the failure is said on the debug channel, and the words then read 0 and
// keep nothing (never another key's value), as they do after the unload.
#pragma once

#include <cstdint>

namespace zvc::platform {

enum class ThreadWordId : uint8_t {
  kLastError,       // the Win32-style last error
  kLockOrder,       // the checked builds' innermost lock held
  kPendingReports,  // the reports the outermost deferral will deliver
  kCallPlace,       // where the thread is: the exports it is inside, the run it serves
  kWriteSignals,    // the write signals' holds: how many are open, what the outermost found
  kAvMessageScope,  // the innermost scope that takes libav's messages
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
