#include "platform/sync/application_call.h"

#include "platform/sync/lock_order.h"
#include "platform/sync/thread_word.h"

namespace zvc::platform {

namespace {
// The reports of the thread's outermost open deferral (its vector).
ThreadWord g_pendingReports{ThreadWordId::kPendingReports};

std::vector<std::function<void()>>* PendingOfThisThread() {
  return reinterpret_cast<std::vector<std::function<void()>>*>(g_pendingReports.Get());
}
}  // namespace

ApplicationCallScope::ApplicationCallScope(const char* what) { LockOrderEntry::CheckNoneHeldToCall(what); }

void PostApplicationCall(std::function<void()> report) {
  if (!report) return;
  if (auto* pending = PendingOfThisThread()) {
    pending->push_back(std::move(report));
    return;
  }
  report();
}

ApplicationCallDeferral::ApplicationCallDeferral() : m_bOutermost(PendingOfThisThread() == nullptr) {
  if (m_bOutermost) g_pendingReports.Set(reinterpret_cast<uintptr_t>(&m_Pending));
}

ApplicationCallDeferral::~ApplicationCallDeferral() {
  if (!m_bOutermost) return;
  Deliver();
  g_pendingReports.Set(0);
}

void ApplicationCallDeferral::Deliver() {
  if (!m_bOutermost) return;
  // A report may post further reports (a callback that captures): they
  // join the queue and are delivered in this loop.
  for (size_t i = 0; i < m_Pending.size(); ++i) {
    std::function<void()> report = std::move(m_Pending[i]);
    report();
  }
  m_Pending.clear();
}

}  // namespace zvc::platform
