// The per-thread sink of libav's messages; the router itself is in
// av_messages.cpp.
#include <atomic>

#include "platform/av_messages.h"

namespace zvc::platform {

namespace {
struct Sink {
  AvMessageSink sink = nullptr;
  void* context = nullptr;
};
// Each thread's own sink; a null sink means none, and CurrentAvMessageSink then reports false
// without touching its outputs.
thread_local Sink t_sink;
std::atomic<bool> g_routed{false};
}  // namespace

// Saves the sink in force before replacing it, so the destructor puts it back; this holds only
// while scopes end in the reverse of their creation order.
AvMessageScope::AvMessageScope(AvMessageSink sink, void* context)
    : m_prevSink(t_sink.sink), m_prevContext(t_sink.context) {
  t_sink = {sink, context};
}

AvMessageScope::~AvMessageScope() { t_sink = {m_prevSink, m_prevContext}; }

bool CurrentAvMessageSink(AvMessageSink* sink, void** context) {
  if (t_sink.sink == nullptr) return false;
  *sink = t_sink.sink;
  *context = t_sink.context;
  return true;
}

bool AvMessagesRouted() { return g_routed; }
void SetAvMessagesRouted(bool routed) { g_routed = routed; }

}  // namespace zvc::platform
