// Where the messages of libavformat, libavcodec and libswscale go: to the
// log of whoever works on an AVI file on that thread, never to the
// application's standard error.
//
// libav has one message callback per process and no way to ask which one
// is set. So the library sets its own only where no one else can have set
// one before: when this library is loaded, and only if libavutil came into
// the process with it (loaded after it). When libavutil was there already
// (the application or another library uses libav itself) the callback is
// left as it is, and so are our messages. Messages of threads without a
// sink go on to libav's default callback, as if we had set nothing. When
// this library is unloaded, libav gets its default callback back, unless
// someone has set another one since.
#pragma once

namespace zvc::platform {

enum class AvMessageKind { kError, kWarning, kInfo };

// Receives one message (without its line end).
using AvMessageSink = void (*)(AvMessageKind kind, const char* text, void* context);

// While one lives, libav's messages on this thread go to its sink
// (verbose and debugging messages are dropped). Scopes nest: the innermost
// takes them. A scope stays where it was made (the thread's word points to
// it), so it is neither copied nor moved.
class AvMessageScope {
 public:
  AvMessageScope(AvMessageSink sink, void* context);
  ~AvMessageScope();
  AvMessageScope(const AvMessageScope&) = delete;
  AvMessageScope& operator=(const AvMessageScope&) = delete;

  // For the router (av_messages.cpp): the innermost scope of this thread,
  // null when there is none.
  static const AvMessageScope* Innermost();
  void Deliver(AvMessageKind kind, const char* text) const { m_sink(kind, text, m_context); }
  // Whether the scope's next message starts a line (libav's line prefix
  // state, which a message without a line end leaves off).
  int* LineStart() const { return &m_lineStart; }

 private:
  const AvMessageSink m_sink;
  void* const m_context;
  const AvMessageScope* const m_outer;
  mutable int m_lineStart = 1;
};

// True when libav's messages are routed in this process.
bool AvMessagesRouted();

// For the router: whether the route is in place.
void SetAvMessagesRouted(bool routed);

}  // namespace zvc::platform
