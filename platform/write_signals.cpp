#include "platform/write_signals.h"

#include <errno.h>
#include <pthread.h>

#include <initializer_list>

namespace zvc::platform {

WriteSignalsHeld::WriteSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGPIPE);
  sigaddset(&held, SIGXFSZ);
  pthread_sigmask(SIG_BLOCK, &held, &m_previousMask);
  sigpending(&m_pendingBefore);
}

WriteSignalsHeld::~WriteSignalsHeld() {
  sigset_t pending;
  sigpending(&pending);
  for (const int signal : {SIGPIPE, SIGXFSZ}) {
    // One pending before the writer began is not ours to take.
    if (!sigismember(&pending, signal) || sigismember(&m_pendingBefore, signal)) continue;
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    const timespec noWait{0, 0};
    while (sigtimedwait(&one, nullptr, &noWait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
}

}  // namespace zvc::platform
