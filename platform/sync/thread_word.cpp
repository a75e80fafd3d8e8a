#include "platform/sync/thread_word.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/debug_channel.h"

namespace zvc::platform {

namespace {

constexpr size_t kWords = static_cast<size_t>(ThreadWordId::kCount);

// This copy's keys, from their making to its unload.
class ThreadKeys {
 public:
  constexpr ThreadKeys() = default;
  ThreadKeys(const ThreadKeys&) = delete;
  ThreadKeys& operator=(const ThreadKeys&) = delete;
  // At the unload (or the program's end) the keys go back to the process;
  // a word used later reads 0.
  ~ThreadKeys() {
    if (m_state.exchange(kGone) != kMade) return;
    for (pthread_key_t key : m_keys) pthread_key_delete(key);
  }

  // The key of a word, made with the others on the first use; null when
  // there is none.
  const pthread_key_t* Key(ThreadWordId id) {
    if (m_state.load(std::memory_order_acquire) == kNotMade) Make();
    if (m_state.load(std::memory_order_acquire) != kMade) return nullptr;
    return &m_keys[static_cast<size_t>(id)];
  }

 private:
  enum State : int { kNotMade, kMade, kNoneLeft, kGone };

  void Make() {
    std::call_once(m_once, [this] {
      for (size_t made = 0; made < kWords; ++made) {
        const int error = pthread_key_create(&m_keys[made], nullptr);
        if (error == 0) continue;
        for (size_t i = 0; i < made; ++i) pthread_key_delete(m_keys[i]);
        // Settled before the line goes out: writing it uses words too.
        int notMade = kNotMade;
        m_state.compare_exchange_strong(notMade, kNoneLeft);
        char line[192];
        std::snprintf(line, sizeof line,
                      "ZVCAPI:: no thread-specific key is left in this process (error %d): the library keeps no "
                      "per-thread state and opens no camera (ZVC_Init answers -8)",
                      error);
        DebugWrite(line, false);
        return;
      }
      int notMade = kNotMade;
      if (!m_state.compare_exchange_strong(notMade, kMade)) {
        for (pthread_key_t key : m_keys) pthread_key_delete(key);
      }
    });
  }

  std::once_flag m_once;
  std::atomic<int> m_state{kNotMade};
  pthread_key_t m_keys[kWords]{};
};

ThreadKeys g_keys;

}  // namespace

bool ThreadWordsReady() { return g_keys.Key(ThreadWordId::kLastError) != nullptr; }

uintptr_t ThreadWord::Get() const {
  const pthread_key_t* key = g_keys.Key(m_id);
  return key != nullptr ? reinterpret_cast<uintptr_t>(pthread_getspecific(*key)) : 0;
}

void ThreadWord::Set(uintptr_t value) const {
  if (const pthread_key_t* key = g_keys.Key(m_id)) pthread_setspecific(*key, reinterpret_cast<void*>(value));
}

}  // namespace zvc::platform
