#include "platform/files/write_signals.h"

#include <errno.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/sync/thread_word.h"

namespace zvc::platform {

namespace {

constexpr int kHeld[] = {SIGPIPE, SIGXFSZ};
constexpr int kKinds = sizeof kHeld / sizeof kHeld[0];
constexpr unsigned kEveryKind = (1u << kKinds) - 1;

// The holds of one thread, packed into its word: how many are open, and
// per held signal (a bit each) what the outermost one found and what a
// write under them raised.
struct Holds {
  uintptr_t depth = 0;
  unsigned blockedBefore = 0;  // blocked when the outermost began: it stays blocked
  unsigned pendingBefore = 0;  // pending when the outermost began: the application's
  unsigned raised = 0;         // a write under the holds raised it
};
constexpr int kDepthShift = 3 * kKinds;

ThreadWord g_holds{ThreadWordId::kWriteSignals};

uintptr_t Pack(const Holds& holds) {
  return holds.depth << kDepthShift | holds.raised << (2 * kKinds) | holds.pendingBefore << kKinds |
         holds.blockedBefore;
}

Holds Unpack(uintptr_t word) {
  Holds holds;
  holds.depth = word >> kDepthShift;
  holds.blockedBefore = word & kEveryKind;
  holds.pendingBefore = (word >> kKinds) & kEveryKind;
  holds.raised = (word >> (2 * kKinds)) & kEveryKind;
  return holds;
}

int IndexOf(int error) { return error == EPIPE ? 0 : error == EFBIG ? 1 : -1; }

// Sends a signal that was not ours again, with what it said of its sender:
// to the process, or, where a thread other than the main one may send such
// a signal only to itself, to this thread.
void SendAgain(int signal, siginfo_t* info) {
  if (syscall(SYS_rt_sigqueueinfo, getpid(), signal, info) == 0) return;
  if (syscall(SYS_rt_tgsigqueueinfo, getpid(), gettid(), signal, info) == 0) return;
  kill(getpid(), signal);
}

// Takes the signal the kernel sent this thread for a failed write of ours.
// The thread's own pending signal is taken before the process's; the
// kernel's names this process as its sender. Anything else is sent again.
void TakeBack(int signal) {
  sigset_t pending;
  if (sigpending(&pending) != 0 || !sigismember(&pending, signal)) return;  // a failure without a signal
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  siginfo_t info{};
  const timespec noWait{0, 0};
  int taken;
  while ((taken = sigtimedwait(&one, &info, &noWait)) < 0 && errno == EINTR) {
  }
  if (taken != signal || (info.si_code == SI_USER && info.si_pid == getpid())) return;
  SendAgain(signal, &info);
}

}  // namespace

WriteSignalsHeld::WriteSignalsHeld() {
  Holds holds = Unpack(g_holds.Get());
  if (holds.depth > 0) {
    ++holds.depth;
    g_holds.Set(Pack(holds));
    return;
  }
  const int error = errno;
  sigset_t held, before;
  sigemptyset(&held);
  for (const int signal : kHeld) sigaddset(&held, signal);
  pthread_sigmask(SIG_BLOCK, &held, &before);
  holds.depth = 1;
  for (int i = 0; i < kKinds; ++i) {
    if (sigismember(&before, kHeld[i]) == 1) holds.blockedBefore |= 1u << i;
  }
  // Only a signal the thread held already can be pending now.
  if (holds.blockedBefore != 0) {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    for (int i = 0; i < kKinds; ++i) {
      if (sigismember(&pending, kHeld[i]) == 1) holds.pendingBefore |= 1u << i;
    }
  }
  m_began = Pack(holds);
  g_holds.Set(m_began);
  errno = error;
}

WriteSignalsHeld::~WriteSignalsHeld() {
  Holds holds = Unpack(g_holds.Get());
  if (holds.depth > 1) {
    --holds.depth;
    g_holds.Set(Pack(holds));
    return;
  }
  if (holds.depth == 0) {
    // The word kept nothing: this hold began alone and cannot know what its
    // writes raised, so it takes back whatever the kernel sent meanwhile.
    if (m_began == 0) return;
    holds = Unpack(m_began);
    holds.raised = kEveryKind;
  }
  const int error = errno;
  sigset_t release;
  sigemptyset(&release);
  for (int i = 0; i < kKinds; ++i) {
    const unsigned bit = 1u << i;
    if ((holds.raised & bit) != 0 && (holds.pendingBefore & bit) == 0) TakeBack(kHeld[i]);
    if ((holds.blockedBefore & bit) == 0) sigaddset(&release, kHeld[i]);
  }
  pthread_sigmask(SIG_UNBLOCK, &release, nullptr);
  g_holds.Set(0);
  errno = error;
}

void WriteSignalsHeld::WriteFailed(int error) {
  const int index = IndexOf(error);
  Holds holds = Unpack(g_holds.Get());
  if (index < 0 || holds.depth == 0) return;
  holds.raised |= 1u << index;
  g_holds.Set(Pack(holds));
}

}  // namespace zvc::platform
