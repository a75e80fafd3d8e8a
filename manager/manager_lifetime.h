// The life of the one device manager of the process: built by ZVC_Init,
// deleted by ZVC_UnInit, and used by every export in between. An export
// holds a ManagerCall for as long as it works with the manager; ZVC_UnInit
// takes the manager out of use at once (calls that begin later see none and
// answer -5), cancels the frame reads still pending, and deletes it only
// when no call is inside the library any more. The reports an export's
// frames posted for the application's callbacks are delivered as the call
// ends, with no camera lock held and the manager still alive.
#pragma once

#include "platform/sync/application_call.h"
#include "support/call_gate.h"

namespace zvc {

class CDeviceManager;

class ManagerCall {
 public:
  ManagerCall();
  ~ManagerCall();
  ManagerCall(const ManagerCall&) = delete;
  ManagerCall& operator=(const ManagerCall&) = delete;

  // The manager, or null before ZVC_Init and from ZVC_UnInit on.
  CDeviceManager* Manager() const { return m_pManager; }

 private:
  const ExportScope m_Place;  // first in, last out
  CDeviceManager* m_pManager;
  platform::ApplicationCallDeferral m_Reports;
};

// Builds the manager unless one exists. 1 (with *built false when it
// existed already), -8 when it cannot be made (or the process had no
// thread-specific key left for the library), -6 while there is none on a
// library worker thread or inside an export (from a callback): a
// retirement is then waiting for that very thread.
int InstallManager(bool* built);

// Retires the manager as described above and answers 1. Its caller waits
// for the calls inside the library: ZVC_UnInit's frame has asked the gate
// (CallWait::kCallsInside) first.
int RetireManager();

// The manager as it is now, for log lines only.
const void* CurrentManagerForLog();

}  // namespace zvc
