// Every call into the application (one of its callbacks) goes through
// CallApplication: in the checked builds the call aborts when the thread
// holds a library lock, since a callback may call any export and so take
// any lock. (What a callback's call back into the library may wait for is
// told by where its thread is: support/call_gate.h.)
//
// Frame steps that run under the camera's locks (auto exposure and focus on
// the raw frame, white balance and colour correction on the converted one)
// do not call the application there: they post their report, and the
// thread delivers it once it has left those locks. An export delivers the
// reports of its frames when it returns (ApplicationCallDeferral around its
// work); a preview thread before it shows the frame they came from.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace zvc::platform {

class ApplicationCallScope {
 public:
  // `what` names the callback in the checked builds' abort message.
  explicit ApplicationCallScope(const char* what);
  ApplicationCallScope(const ApplicationCallScope&) = delete;
  ApplicationCallScope& operator=(const ApplicationCallScope&) = delete;
};

// Calls `fn` (skipped when null) as an application callback.
template <class Fn, class... Args>
void CallApplication(const char* what, Fn* fn, Args&&... args) {
  if (fn == nullptr) return;
  ApplicationCallScope scope(what);
  fn(std::forward<Args>(args)...);
}

// A report for the application, made under locks: delivered by the
// thread's outermost open deferral when it ends (or delivers), or at once
// when the thread has none open. `report` calls its callbacks through
// CallApplication.
void PostApplicationCall(std::function<void()> report);

// Where a thread holds no library lock: the reports posted while it is
// open wait for it. Only the outermost deferral of a thread delivers;
// nested ones (an export called from a callback of another export, say)
// leave theirs to it.
class ApplicationCallDeferral {
 public:
  ApplicationCallDeferral();
  // Delivers what is still pending (outermost only).
  ~ApplicationCallDeferral();
  ApplicationCallDeferral(const ApplicationCallDeferral&) = delete;
  ApplicationCallDeferral& operator=(const ApplicationCallDeferral&) = delete;

  // Delivers the pending reports now, in the order they were posted (a
  // nested deferral delivers nothing).
  void Deliver();
  // Reports wait for Deliver (never on a nested deferral).
  bool Pending() const { return !m_Pending.empty(); }

 private:
  bool m_bOutermost;
  std::vector<std::function<void()>> m_Pending;
};

}  // namespace zvc::platform
