// SIGPIPE (a reader that went away) and SIGXFSZ (a file-size limit) end the
// process by default. Every write of the library (images, recordings,
// settings, logs, standard error) holds them on its thread while it
// writes, so that the write answers its error (EPIPE, EFBIG) instead.
//
// A hold takes back only the signal its own write raised: the writer tells
// it of a write that failed with EPIPE or EFBIG (WriteFailed), and the
// signal the kernel sent this thread for it is taken when the outermost
// hold ends. Any other (one another process sent meanwhile, one pending
// before the hold began) is left pending or sent again as it came, so the
// application's own handling of it runs once the hold ends. Holds nest on
// a thread: an inner one costs nothing. A thread's holds are kept in its
// thread word (platform/sync/thread_word.h). Where that keeps nothing (a
// process with no thread-specific key left) each hold works alone and,
// not knowing what its writes raised, takes back every such signal that
// names this process as its sender.
#pragma once

#include <signal.h>

#include <cstdint>

namespace zvc::platform {

class WriteSignalsHeld {
 public:
  WriteSignalsHeld();
  ~WriteSignalsHeld();
  WriteSignalsHeld(const WriteSignalsHeld&) = delete;
  WriteSignalsHeld& operator=(const WriteSignalsHeld&) = delete;

  // A write under a hold of this thread failed with `error` (errno): EPIPE
  // and EFBIG mean it raised SIGPIPE or SIGXFSZ, which the hold takes back.
  // Nothing without a hold.
  static void WriteFailed(int error);

 private:
  // What this hold found as the outermost one (0 for an inner one), for a
  // thread whose word keeps nothing.
  uintptr_t m_began = 0;
};

}  // namespace zvc::platform
