// SIGPIPE (a reader that went away) and SIGXFSZ (a file-size limit) end the
// process by default. A writer of the library holds them on its thread
// while it writes, so that the write answers its error (EPIPE, EFBIG)
// instead; the ones its writes raised are taken back when it ends, and
// the application's own handling of them stays as it was.
#pragma once

#include <signal.h>

namespace zvc::platform {

class WriteSignalsHeld {
 public:
  WriteSignalsHeld();
  ~WriteSignalsHeld();
  WriteSignalsHeld(const WriteSignalsHeld&) = delete;
  WriteSignalsHeld& operator=(const WriteSignalsHeld&) = delete;

 private:
  sigset_t m_previousMask;
  sigset_t m_pendingBefore;
};

}  // namespace zvc::platform
