#include "platform/write_signals.h"

#include <errno.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zvc::platform {

namespace {

constexpr int kHeld[] = {SIGPIPE, SIGXFSZ};
constexpr int kKinds = sizeof kHeld / sizeof kHeld[0];

// The holds of one thread: the outermost one blocks and restores.
struct Holds {
  int depth = 0;
  sigset_t previousMask;
  bool raised[kKinds];         // a write under the hold raised it
  bool pendingBefore[kKinds];  // pending when the hold began: the application's
};
thread_local Holds t_holds;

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
  Holds& holds = t_holds;
  if (holds.depth++ > 0) return;
  const int error = errno;
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : kHeld) sigaddset(&held, signal);
  pthread_sigmask(SIG_BLOCK, &held, &holds.previousMask);
  // Only a signal the thread held already can be pending now.
  sigset_t pending;
  sigemptyset(&pending);
  for (const int signal : kHeld) {
    if (sigismember(&holds.previousMask, signal)) {
      sigpending(&pending);
      break;
    }
  }
  for (int i = 0; i < kKinds; ++i) {
    holds.raised[i] = false;
    holds.pendingBefore[i] = sigismember(&pending, kHeld[i]) == 1;
  }
  errno = error;
}

WriteSignalsHeld::~WriteSignalsHeld() {
  Holds& holds = t_holds;
  if (--holds.depth > 0) return;
  const int error = errno;
  for (int i = 0; i < kKinds; ++i) {
    if (holds.raised[i] && !holds.pendingBefore[i]) TakeBack(kHeld[i]);
  }
  pthread_sigmask(SIG_SETMASK, &holds.previousMask, nullptr);
  errno = error;
}

void WriteSignalsHeld::WriteFailed(int error) {
  Holds& holds = t_holds;
  const int index = IndexOf(error);
  if (holds.depth > 0 && index >= 0) holds.raised[index] = true;
}

}  // namespace zvc::platform
