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
// (verbose and debugging messages are dropped). Scopes nest.
class AvMessageScope {
 public:
  AvMessageScope(AvMessageSink sink, void* context);
  ~AvMessageScope();
  AvMessageScope(const AvMessageScope&) = delete;
  AvMessageScope& operator=(const AvMessageScope&) = delete;

 private:
  AvMessageSink m_prevSink;
  void* m_prevContext;
};

// True when libav's messages are routed in this process.
bool AvMessagesRouted();

// For the router (av_messages.cpp): the sink of this thread (false when
// none), and whether the route is in place.
bool CurrentAvMessageSink(AvMessageSink* sink, void** context);
void SetAvMessagesRouted(bool routed);

}  // namespace zvc::platform
