// The -6 rule in one place: a call that could only be served by waiting for
// its own caller answers -6 at once.
//
// Whether a call could wait for its own caller depends on where the calling
// thread is, which the gate keeps for each thread: the exports it is inside
// (an application's callback of an export's frame steps runs inside that
// export) and whether it is one of the library's own threads, with the run
// it serves (a preview's threads, where its callbacks run, and a 3D
// acquisition's, where the 3D callbacks run). From a library thread a call
// waits for no library thread of any camera: the one it would wait for may
// be running a callback that waits for this one in turn. From inside an
// export a call waits for no retirement of the library, which waits for
// that very export.
//
// The export frame asks the gate, with what its export may wait for, after
// the index test and before the work (api/export_frame.h). The operations
// whose waiting depends on their camera's state ask it the same: a setting
// that would restart a running preview, a 3D start while a stop may be
// under way, a callback setter that would wait for a show, ZVC_Init while
// a retirement may be under way.
#pragma once

#include <cstdint>

namespace zvc {

// What serving a call may wait for.
enum class CallWait : uint8_t {
  kNothing,
  // A thread of a preview or of a 3D acquisition, of any camera, or an
  // operation that waits for one: a preview's start, stop, pause, ring
  // size and restart, a device close, a 3D stop.
  kLibraryThreads,
  // Every call inside the library to end, library threads included: the
  // retirement of ZVC_UnInit.
  kCallsInside,
  // The build of a camera's object on its first use: the process's slot
  // lock, which another thread's build may hold, and the new camera's own
  // start-up, both ordered before the waits a library thread holds.
  kCameraBuild,
};

// Whether the calling thread may wait for that: a library thread waits for
// none of them, a thread inside an export for no retirement.
bool MayWaitFor(CallWait wait);

// Whether the calling thread is one of the threads `run` started (a preview
// engine, a 3D acquisition).
bool ServesRun(const void* run);

// Where a thread is, kept as a chain of scopes on its stack, innermost
// first; nothing to free when the thread ends.
class CallPlace {
 public:
  CallPlace(const CallPlace&) = delete;
  CallPlace& operator=(const CallPlace&) = delete;

 protected:
  // `run` null: inside an export; else a library thread serving `run`.
  explicit CallPlace(const void* run);
  ~CallPlace();

 private:
  friend bool MayWaitFor(CallWait wait);
  friend bool ServesRun(const void* run);
  const void* const m_run;
  CallPlace* const m_pOuter;
};

// The calling thread is inside an export for the scope's life (the frame's
// ManagerCall holds one).
class ExportScope : public CallPlace {
 public:
  ExportScope() : CallPlace(nullptr) {}
};

// The calling thread is a library thread of `run` for the scope's life (its
// body's whole life).
class LibraryThreadScope : public CallPlace {
 public:
  explicit LibraryThreadScope(const void* run) : CallPlace(run) {}
};

}  // namespace zvc
