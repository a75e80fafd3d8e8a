// One machine word per thread, kept under a thread-specific key rather than
// in a thread_local: the library is also loaded several times into one
// process (copies with their own settings), and keys keep each copy free of
// a dynamic TLS block of its own. Constant-initialised, so it may be used
// from load and unload hooks.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <mutex>

namespace zvc::platform {

class ThreadWord {
 public:
  constexpr ThreadWord() = default;
  ThreadWord(const ThreadWord&) = delete;
  ThreadWord& operator=(const ThreadWord&) = delete;

  uintptr_t Get() { return reinterpret_cast<uintptr_t>(pthread_getspecific(Key())); }
  void Set(uintptr_t value) { pthread_setspecific(Key(), reinterpret_cast<void*>(value)); }

 private:
  pthread_key_t Key() {
    std::call_once(m_once, [this] { pthread_key_create(&m_key, nullptr); });
    return m_key;
  }
  std::once_flag m_once;
  pthread_key_t m_key{};
};

}  // namespace zvc::platform
