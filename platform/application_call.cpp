/*
 * Counts, per thread, the application callbacks now running: a scope passes its name to the
 * lock-order check, then raises the count, which its destructor lowers again.
 */
#include "platform/application_call.h"

#include "platform/lock_order.h"
#include "platform/thread_word.h"

namespace zvc::platform {

namespace {
ThreadWord g_callDepth;
}  // namespace

ApplicationCallScope::ApplicationCallScope(const char* what) {
  LockOrderEntry::CheckNoneHeldToCall(what);
  g_callDepth.Set(g_callDepth.Get() + 1);
}

ApplicationCallScope::~ApplicationCallScope() { g_callDepth.Set(g_callDepth.Get() - 1); }

bool InsideApplicationCall() { return g_callDepth.Get() != 0; }

}  // namespace zvc::platform
