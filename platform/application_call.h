// Every call into the application (one of its callbacks) goes through
// CallApplication. For the call's length the thread counts as inside an
// application callback, so a call back into the library can tell (and
// refuse what would wait for the thread it runs on); in the checked builds
// the call aborts when the thread holds a library lock, since a callback may
// call any export and so take any lock.
#pragma once

#include <utility>

namespace zvc::platform {

class ApplicationCallScope {
 public:
  // `what` names the callback in the checked builds' abort message.
  explicit ApplicationCallScope(const char* what);
  ~ApplicationCallScope();
  ApplicationCallScope(const ApplicationCallScope&) = delete;
  ApplicationCallScope& operator=(const ApplicationCallScope&) = delete;
};

// True while the calling thread runs an application callback (at any depth).
bool InsideApplicationCall();

// Calls `fn` (skipped when null) as an application callback.
template <class Fn, class... Args>
void CallApplication(const char* what, Fn* fn, Args&&... args) {
  if (fn == nullptr) return;
  ApplicationCallScope scope(what);
  fn(std::forward<Args>(args)...);
}

}  // namespace zvc::platform
