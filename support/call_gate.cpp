/*
 * Keeps a per-thread chain of CallPlace scopes in a thread word. Each constructor pushes itself as
 * the innermost scope and each destructor restores its outer scope, so scopes must end in reverse
 * order of their start. MayWaitFor and ServesRun walk the chain outward from the innermost scope.
 */
#include "support/call_gate.h"

#include "platform/sync/thread_word.h"

namespace zvc {

namespace {

// The calling thread's innermost place.
platform::ThreadWord g_place{platform::ThreadWordId::kCallPlace};

const CallPlace* Innermost() { return reinterpret_cast<const CallPlace*>(g_place.Get()); }

}  // namespace

CallPlace::CallPlace(const void* run) : m_run(run), m_pOuter(reinterpret_cast<CallPlace*>(g_place.Get())) {
  g_place.Set(reinterpret_cast<uintptr_t>(this));
}

CallPlace::~CallPlace() { g_place.Set(reinterpret_cast<uintptr_t>(m_pOuter)); }

bool MayWaitFor(CallWait wait) {
  switch (wait) {
    case CallWait::kNothing: return true;
    case CallWait::kLibraryThreads:
    case CallWait::kCameraBuild:
      for (const CallPlace* place = Innermost(); place != nullptr; place = place->m_pOuter) {
        // A library-thread scope anywhere in the chain forbids these waits.
        if (place->m_run != nullptr) return false;
      }
      return true;
    // Only a thread inside no scope at all may wait for a retirement.
    case CallWait::kCallsInside: return Innermost() == nullptr;
  }
  return false;
}

bool ServesRun(const void* run) {
  for (const CallPlace* place = Innermost(); place != nullptr; place = place->m_pOuter) {
    // The innermost library-thread scope decides, and export scopes are passed over.
    if (place->m_run != nullptr) return place->m_run == run;
  }
  return false;
}

}  // namespace zvc
