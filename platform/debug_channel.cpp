#include "platform/debug_channel.h"

#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/sync/sync.h"
#include "platform/files/write_signals.h"

namespace zvc::platform {

namespace {
Mutex g_sinkLock{LockId::kDebugSink};
DebugSink g_sink = nullptr;
void* g_sinkContext = nullptr;

// One non-blocking write: a full pipe drops the message instead of stalling
// the camera thread that logs it, and a closed one (a reader that went
// away, no standard error at all) drops it without ending the process.
void WriteStandardError(const std::string& line) {
  const WriteSignalsHeld signals;
  const int flags = fcntl(STDERR_FILENO, F_GETFL);
  if (flags >= 0 && !(flags & O_NONBLOCK)) {
    // Do not flip the caller's descriptor flags; use a zero-timeout poll.
    fd_set set;
    FD_ZERO(&set);
    FD_SET(STDERR_FILENO, &set);
    timeval zero{0, 0};
    if (select(STDERR_FILENO + 1, nullptr, &set, nullptr, &zero) <= 0) return;
  }
  if (write(STDERR_FILENO, line.data(), line.size()) < 0) WriteSignalsHeld::WriteFailed(errno);
}
}  // namespace

void DebugWrite(const char* text, bool messageBox) {
  if (text == nullptr) return;
  {
    std::lock_guard<Mutex> lock(g_sinkLock);
    if (g_sink != nullptr) {
      g_sink(text, messageBox, g_sinkContext);
      return;
    }
  }
  std::string line = messageBox ? std::string("[ZVCDBG OUTPUT] ") + text : std::string(text);
  if (line.empty() || line.back() != '\n') line += '\n';
  WriteStandardError(line);
}

void DebugMessageBox(const char* caption, const char* text) {
  if (caption == nullptr || text == nullptr) return;
  const std::string boxed = std::string("[") + caption + "] " + text;
  {
    std::lock_guard<Mutex> lock(g_sinkLock);
    if (g_sink != nullptr) {
      g_sink(boxed.c_str(), true, g_sinkContext);
      return;
    }
  }
  WriteStandardError(boxed.empty() || boxed.back() != '\n' ? boxed + "\n" : boxed);
}

void SetDebugSink(DebugSink sink, void* context) {
  std::lock_guard<Mutex> lock(g_sinkLock);
  g_sink = sink;
  g_sinkContext = context;
}

}  // namespace zvc::platform
