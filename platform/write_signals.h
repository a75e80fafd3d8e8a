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
// a thread: an inner one costs nothing.
#pragma once

#include <signal.h>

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
};

}  // namespace zvc::platform
