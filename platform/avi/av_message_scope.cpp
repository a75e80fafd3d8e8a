// The per-thread sink of libav's messages; the router itself is in
// av_messages.cpp.
#include <atomic>
#include <cstdint>

#include "platform/avi/av_messages.h"
#include "platform/sync/thread_word.h"

namespace zvc::platform {

namespace {
// Holds the address of this thread's innermost scope, zero when there is none; each scope reaches
// the one it replaced through m_outer.
ThreadWord g_innermost{ThreadWordId::kAvMessageScope};
std::atomic<bool> g_routed{false};
}  // namespace

AvMessageScope::AvMessageScope(AvMessageSink sink, void* context)
    : m_sink(sink), m_context(context), m_outer(Innermost()) {
  g_innermost.Set(reinterpret_cast<uintptr_t>(this));
}

// Puts back the scope that was innermost when this one was made, which is right only while scopes
// end in the reverse of their creation order.
AvMessageScope::~AvMessageScope() { g_innermost.Set(reinterpret_cast<uintptr_t>(m_outer)); }

const AvMessageScope* AvMessageScope::Innermost() { return reinterpret_cast<const AvMessageScope*>(g_innermost.Get()); }

bool AvMessagesRouted() { return g_routed; }
void SetAvMessagesRouted(bool routed) { g_routed = routed; }

}  // namespace zvc::platform
